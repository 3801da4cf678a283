#pragma once

#include "common/result.h"
#include "services/jsonfetch.h"

#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <functional>

namespace ilvo {

class EventBus;
class KeyValueStore;
class MiniPlayerOperations;

using CommandReply = std::function<void(Result<QJsonValue>)>;

// The host's eleven commands. Names are compared byte for byte; arguments are
// decoded in the table's order before a body runs, so a refused call changes
// nothing. At-once commands answer before call() returns; task commands answer
// later, on this object's thread, in the order they finish.
class CommandTable : public QObject
{
    Q_OBJECT
public:
    using Fetcher = std::function<void(const QString &url, FetchDone done)>;

    CommandTable(KeyValueStore &store, EventBus &events, MiniPlayerOperations &miniPlayer,
        QObject *parent = nullptr);

    // Replaces the HTTP fetch (tests use a fake).
    void setFetcher(Fetcher fetcher) { m_fetch = std::move(fetcher); }

    static const QStringList &commandNames();

    void call(const QString &name, const QJsonValue &arguments, CommandReply reply);

private:
    enum class Runs { AtOnce, Task };
    struct Command
    {
        const char *name;
        QStringList keys;
        Runs runs;
        void (CommandTable::*body)(const QStringList &arguments, CommandReply &reply);
    };
    static const std::vector<Command> &table();

    void getPlatform(const QStringList &, CommandReply &reply);
    void storeGet(const QStringList &arguments, CommandReply &reply);
    void storeSet(const QStringList &arguments, CommandReply &reply);
    void storeRemove(const QStringList &arguments, CommandReply &reply);
    void fetch(const QStringList &arguments, CommandReply &reply);
    void relayRadioState(const QStringList &arguments, CommandReply &reply);
    void relayFreqData(const QStringList &arguments, CommandReply &reply);
    void relayRadioCommand(const QStringList &arguments, CommandReply &reply);
    void requestRadioState(const QStringList &, CommandReply &reply);
    void createMiniPlayer(const QStringList &, CommandReply &reply);
    void closeMiniPlayer(const QStringList &, CommandReply &reply);

    KeyValueStore &m_store;
    EventBus &m_events;
    MiniPlayerOperations &m_miniPlayer;
    Fetcher m_fetch;
};

} // namespace ilvo
