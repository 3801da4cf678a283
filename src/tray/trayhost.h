#pragma once

namespace ilvo {

// Whether the desktop has somewhere to put a tray icon now: a
// StatusNotifierItem host on the session bus or an XEmbed system tray (Linux;
// elsewhere always). Asked without making a tray icon, which would settle
// Qt's choice of icon kind too early (see TrayController::showIcon).
bool trayHostPresent();

// Whether the run's tray icon has been made. Until it is, nothing may ask Qt
// about trays, for the same reason.
bool trayIconMade();

} // namespace ilvo
