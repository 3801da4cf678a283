#pragma once

#include <QByteArray>

namespace ilvo {

// What the desktop session tells a starting program about its display.
struct DisplaySession
{
    QByteArray qtPlatform; // QT_QPA_PLATFORM
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display; // DISPLAY
};

// The Qt platform the player asks for, or nothing for Qt's own choice.
//
// On a Wayland desktop that also runs XWayland, X11: Wayland lets no program
// keep a window above the others, so the mini player would sink behind the
// first window clicked, and the main window could not open centred. A
// platform the user names in QT_QPA_PLATFORM ("wayland", say) is kept.
QByteArray preferredPlatform(const DisplaySession &session);

// The session as the environment gives it.
DisplaySession currentDisplaySession();

} // namespace ilvo
