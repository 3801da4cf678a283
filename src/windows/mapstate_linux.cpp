#include "windows/mapstate.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace ilvo {

void mapInNormalState(QWindow *window)
{
    if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());

    // WM_HINTS is nine numbers: flags, input, initial state, then icon and
    // group fields (ICCCM 4.1.2.4). Only the initial state is touched.
    constexpr uint32_t stateHint = 1U << 1;
    constexpr uint32_t normalState = 1;
    constexpr uint32_t iconicState = 3;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32)
        return;
    std::array<uint32_t, 9> hints {};
    const int count
        = std::min<int>(int(hints.size()), xcb_get_property_value_length(reply.get()) / 4);
    if (count < 3)
        return;
    std::memcpy(hints.data(), xcb_get_property_value(reply.get()), size_t(count) * 4);
    if (!(hints[0] & stateHint) || hints[2] != iconicState)
        return;
    hints[2] = normalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
        32, uint32_t(count), hints.data());
    xcb_flush(connection);
}

} // namespace ilvo
