#pragma once

#include "common/result.h"

#include <QObject>
#include <memory>

namespace ilvo {

class Autostart;
class CommandTable;
class EventRelay;
class KeyValueStore;
class MiniPlayerOperations;
class QtWindowService;

// Everything the pages reach: the key-value store, the event relay, the
// command table, start-with-login, and a page transport on every window the
// window service creates. One per run, owned by the application.
class HostBridge : public QObject
{
    Q_OBJECT
public:
    explicit HostBridge(QtWindowService &windows, QObject *parent = nullptr);
    ~HostBridge() override;

    // The set-up step's first action; fails only when the data folder cannot
    // be determined.
    Result<void> loadStore();

    KeyValueStore &store() { return *m_store; }
    EventRelay &events() { return *m_relay; }
    CommandTable &commands() { return *m_commands; }

private:
    std::unique_ptr<KeyValueStore> m_store;
    EventRelay *m_relay = nullptr;
    std::unique_ptr<MiniPlayerOperations> m_miniPlayer;
    std::unique_ptr<Autostart> m_autostart;
    CommandTable *m_commands = nullptr;
};

} // namespace ilvo
