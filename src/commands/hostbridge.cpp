/*
 * Builds the services that pages reach, each after the ones it needs, and attaches a page
 * transport to every window the window service creates, using pointers to those services.
 */
#include "commands/hostbridge.h"

#include "commands/commandtable.h"
#include "commands/miniplayeroperations.h"
#include "commands/pagetransport.h"
#include "services/autostart.h"
#include "services/eventrelay.h"
#include "services/keyvaluestore.h"
#include "windows/qtwindowservice.h"
#include "windows/webwindow.h"

namespace ilvo {

// Members are initialised in their declaration order, store, relay, mini-player, autostart,
// commands. That is why the mini-player can take *m_relay and the command table can take the
// store, relay and mini-player.
HostBridge::HostBridge(QtWindowService &windows, QObject *parent)
    : QObject(parent)
    , m_store(std::make_unique<KeyValueStore>())
    , m_relay(new EventRelay(this))
    , m_miniPlayer(std::make_unique<WindowMiniPlayer>(windows, *m_relay))
    , m_autostart(createAutostart(defaultAutostartEntry()))
    , m_commands(new CommandTable(*m_store, *m_relay, *m_miniPlayer, this))
{
    // The services struct holds raw pointers. The relay and the command table are children of this
    // bridge, and autostart is owned by it, so they last as long as the connection below.
    TransportServices services;
    services.commands = m_commands;
    services.windows = &windows;
    services.relay = m_relay;
    services.autostart = m_autostart.get();
    // Attached before the page loads, so the first document already has it.
    connect(&windows, &QtWindowService::windowCreated, this, [services](WebWindow *window) {
        PageTransport::attach(window->page(), window->label(), services);
    });
}

HostBridge::~HostBridge() = default;

// Forwards to the store; its result is the set-up step's.
Result<void> HostBridge::loadStore()
{
    return m_store->load();
}

} // namespace ilvo
