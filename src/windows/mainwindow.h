#pragma once

#include "common/result.h"
#include "windows/windowservice.h"

#include <functional>

namespace ilvo {

class QtWindowService;

inline const QString kMainWindowLabel = QStringLiteral("main");

// The main window as it is made at every start: centred at 1280 × 800, never
// smaller than 800 × 600, frameless, in the taskbar. `visible` is false only
// for a start that asked to stay in the tray.
WindowSettings mainWindowSettings(bool visible);

// Brings the main window back and gives it the keyboard focus. Every failure
// is ignored: a missing window or a refused focus leaves things as they were.
void showMainWindow(WindowService &windows);

// Whether a tray icon is there to bring a hidden window back. It is asked each
// time the main window is put away, not once: a start at login often comes
// before the desktop's notification area, which may also go away later.
using TrayPresence = std::function<bool()>;
bool systemTrayPresent();

// Makes every close of the main window (system shortcut, taskbar, the page's
// close) keep the window and its page: hidden, or minimised when there is no
// tray to bring it back from. Fails when there is no main window.
Result<void> attachMainCloseHandler(
    QtWindowService &windows, TrayPresence trayPresent = systemTrayPresent);

// Takes the main window out of the way the same way, for the mini player:
// hidden, or minimised without a tray. No main window is not a failure.
Result<void> putMainWindowAway(WindowService &windows, const TrayPresence &trayPresent);

} // namespace ilvo
