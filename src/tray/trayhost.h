#pragma once

#include <functional>

class QObject;

namespace ilvo {

// Runs `then` once the desktop has somewhere to put a tray icon: a
// StatusNotifierItem host on the session bus or an XEmbed system tray (Linux;
// elsewhere at once). Looks now, then every second without ever blocking on
// the bus; stops when `context` goes. Asked without making a tray icon, which
// would settle Qt's choice of icon kind too early (see TrayController::showIcon).
void whenTrayHostPresent(QObject *context, std::function<void()> then);

// Whether the run's tray icon has been made. Until it is, nothing may ask Qt
// about trays, for the same reason.
bool trayIconMade();

} // namespace ilvo
