#pragma once

#include "common/result.h"
#include "windows/windowservice.h"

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

// How closing the main window is handled once the set-up step attaches it.
enum class MainCloseBehaviour { Hide, Minimize };

// Makes every close of the main window (system shortcut, taskbar, the page's
// close) keep the window and its page: hidden, or minimised when there is no
// tray to bring it back from. Fails when there is no main window.
Result<void> attachMainCloseHandler(
    QtWindowService &windows, MainCloseBehaviour behaviour = MainCloseBehaviour::Hide);

} // namespace ilvo
