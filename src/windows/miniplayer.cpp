#include "windows/miniplayer.h"

#include "services/eventbus.h"

namespace ilvo {

namespace {
const QString kMini = QStringLiteral("mini");
const QString kMain = QStringLiteral("main");
} // namespace

WindowSettings miniPlayerSettings()
{
    WindowSettings s;
    s.label = kMini;
    s.content = QStringLiteral("index.html#/mini");
    s.title = QStringLiteral("Ilvo FM — Mini Player");
    s.size = QSize(340, 120);
    s.resizable = false;
    s.frameless = true;
    s.transparent = true;
    s.alwaysOnTop = true;
    s.skipTaskbar = true;
    s.visible = true;
    s.focused = true;
    // Placed by the window system: neither centred nor remembered.
    s.centered = false;
    return s;
}

Result<void> openMiniPlayer(
    WindowService &windows, EventBus &events, const TrayPresence &trayPresent)
{
    if (windows.exists(kMini))
        return windows.focus(kMini);

    // Two opens racing past the look-up both get here; the window service
    // refuses the second "mini", and that refusal is the loser's answer.
    if (auto created = windows.create(miniPlayerSettings()); !created.ok())
        return created;

    if (auto away = putMainWindowAway(windows, trayPresent); !away.ok())
        return away;

    // The new page asks for the state itself once it listens; this one may
    // reach the main page first, which is harmless.
    events.emitEvent(QStringLiteral("radio-request-state"), QByteArrayLiteral("null"));
    return {};
}

Result<void> closeMiniPlayerWindow(WindowService &windows)
{
    if (windows.exists(kMini)) {
        if (auto closed = windows.close(kMini); !closed.ok())
            return closed;
    }

    if (windows.exists(kMain)) {
        if (auto shown = windows.show(kMain); !shown.ok())
            return shown;
        if (auto focused = windows.focus(kMain); !focused.ok())
            return focused;
    }
    return {};
}

} // namespace ilvo
