#include "windows/mainwindow.h"

#include "config/identity.h"
#include "tray/trayhost.h"
#include "windows/qtwindowservice.h"
#include "windows/webwindow.h"

#include <QSystemTrayIcon>

namespace ilvo {

WindowSettings mainWindowSettings(bool visible)
{
    WindowSettings settings;
    settings.label = kMainWindowLabel;
    settings.content = QStringLiteral("index.html");
    settings.title = identity().productName + QStringLiteral(" — ") + identity().tagline;
    settings.size = QSize(1280, 800);
    settings.minimumSize = QSize(800, 600);
    settings.resizable = true;
    settings.frameless = true;
    settings.centered = true;
    // The page's dark ground, the theme a first start has: the window shows it,
    // not a white flash, for the few hundred milliseconds before the first frame.
    // The light theme replaces it with the page's first frame.
    settings.background = QColor(0x0e, 0x0a, 0x14);
    settings.visible = visible;
    settings.focused = visible;
    return settings;
}

void showMainWindow(WindowService &windows)
{
    // Each step runs whatever the previous one gave; failures change nothing.
    (void)windows.show(kMainWindowLabel);
    (void)windows.focus(kMainWindowLabel);
}

bool systemTrayPresent()
{
    // No icon yet means no tray yet; asking Qt now would also settle its kind
    // of tray icon before the icon is made (see TrayController::showIcon).
    return trayIconMade() && QSystemTrayIcon::isSystemTrayAvailable();
}

Result<void> attachMainCloseHandler(QtWindowService &windows, TrayPresence trayPresent)
{
    WebWindow *main = windows.window(kMainWindowLabel);
    if (!main)
        return Result<void>::failure(QStringLiteral("window not found: main"));
    main->setCloseAction([main, trayPresent = std::move(trayPresent)](bool bySystem) {
        if (trayPresent())
            return WebWindow::CloseAction::Hide;
        // Without a tray there is no Quit in reach: a close the system asks
        // for once the window is minimised (the window list's "Close", the
        // dock's "Quit") is the listener's way to end the player. The page's
        // own × clicked twice (minimised by the first) only minimises.
        return bySystem && main->isMinimized() ? WebWindow::CloseAction::Quit
                                               : WebWindow::CloseAction::Minimize;
    });
    return {};
}

Result<void> putMainWindowAway(WindowService &windows, const TrayPresence &trayPresent)
{
    if (!windows.exists(kMainWindowLabel))
        return {};
    return trayPresent() ? windows.hide(kMainWindowLabel) : windows.minimize(kMainWindowLabel);
}

} // namespace ilvo
