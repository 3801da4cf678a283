#include "tray/trayhost.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace ilvo {

namespace {

// Two quick questions a second, to the X server and the session bus, only
// while no tray is there.
constexpr int kLookIntervalMs = 1000;
// A watcher that does not answer is asked again on a later look.
constexpr int kBusTimeoutMs = 2000;

// The screen an XEmbed tray serves is the display name's screen (":0.1" is 1).
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    bool ok = false;
    const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

bool xembedTrayPresent()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The tray owns this selection (the system tray protocol).
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(defaultScreenNumber());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

class TrayHostWait : public QObject
{
public:
    TrayHostWait(QObject *context, std::function<void()> then)
        : QObject(context)
        , m_then(std::move(then))
    {
        m_timer.setInterval(kLookIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, &TrayHostWait::look);
        m_timer.start();
    }

    // Once now, then at each tick until a tray is found; a question to the
    // bus still open when the next tick comes makes that tick wait its turn.
    void look()
    {
        if (m_asking)
            return;
        if (xembedTrayPresent()) {
            found();
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        QDBusMessage get
            = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
        // Asking must not start a watcher the desktop has not started.
        get.setAutoStartService(false);
        m_asking = true;
        auto *call = new QDBusPendingCallWatcher(bus.asyncCall(get, kBusTimeoutMs), this);
        connect(
            call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                m_asking = false;
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isValid() && reply.value().variant().toBool())
                    found();
            });
    }

private:
    void found()
    {
        m_timer.stop();
        const std::function<void()> then = std::move(m_then);
        deleteLater();
        then();
    }

    std::function<void()> m_then;
    QTimer m_timer;
    bool m_asking = false;
};

} // namespace

void whenTrayHostPresent(QObject *context, std::function<void()> then)
{
    (new TrayHostWait(context, std::move(then)))->look();
}

} // namespace ilvo
