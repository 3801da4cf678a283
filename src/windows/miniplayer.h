#pragma once

#include "common/result.h"
#include "windows/mainwindow.h"
#include "windows/windowservice.h"

namespace ilvo {

class EventBus;

// The mini player's window, as the window service creates it.
WindowSettings miniPlayerSettings();

// Opens the mini player in place of the main window. If it is already open it
// is only focused. Returns the first failing step's text; steps already done
// stay done (a mini window created before hiding "main" failed stays open).
// Without a tray "main" is minimised rather than hidden: closing the mini
// window through the window manager leaves "main" as it is, and a hidden one
// could then only come back through a second launch.
Result<void> openMiniPlayer(
    WindowService &windows, EventBus &events, const TrayPresence &trayPresent = systemTrayPresent);

// Closes the mini player (if open) and brings the main window back, focused.
Result<void> closeMiniPlayerWindow(WindowService &windows);

} // namespace ilvo
