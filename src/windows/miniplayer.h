#pragma once

#include "common/result.h"
#include "windows/windowservice.h"

namespace ilvo {

class EventBus;

// The mini player's window, as the window service creates it.
WindowSettings miniPlayerSettings();

// Opens the mini player in place of the main window. If it is already open it
// is only focused. Returns the first failing step's text; steps already done
// stay done (a mini window created before hiding "main" failed stays open).
Result<void> openMiniPlayer(WindowService &windows, EventBus &events);

// Closes the mini player (if open) and brings the main window back, focused.
Result<void> closeMiniPlayerWindow(WindowService &windows);

} // namespace ilvo
