#include "app/displayplatform.h"

#include <QtGlobal>

namespace ilvo {

QByteArray preferredPlatform(const DisplaySession &session)
{
    if (!session.qtPlatform.isEmpty() || session.x11Display.isEmpty())
        return {};
    const bool wayland = session.sessionType == "wayland" || !session.waylandDisplay.isEmpty();
    return wayland ? QByteArray("xcb") : QByteArray();
}

DisplaySession currentDisplaySession()
{
    return { qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"),
        qgetenv("DISPLAY") };
}

} // namespace ilvo
