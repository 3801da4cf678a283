#include "tray/traycontroller.h"

#include "tray/trayhost.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>

namespace ilvo {

namespace {
struct MenuItem
{
    const char *id;
    const char *label;
};
// Separators go between consecutive items.
constexpr MenuItem kItems[] = {
    { "show", "Show Ilvo FM" },
    { "mini", "Mini Player" },
    { "quit", "Quit" },
};
bool s_iconMade = false;
} // namespace

bool trayIconMade()
{
    return s_iconMade;
}

// ---- construction ----------------------------------------------------------

TrayController::TrayController(TrayActions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
    , m_clicks(QApplication::doubleClickInterval())
{
    m_clock.start();
    m_pendingMenu.setSingleShot(true);
    m_pendingMenu.setInterval(QApplication::doubleClickInterval());
    connect(&m_pendingMenu, &QTimer::timeout, this, &TrayController::popUpMenu);
}

TrayController::~TrayController() = default;

Result<void> TrayController::prepare(const QImage &stationIcon)
{
    m_picture = applicationIconImage(stationIcon);
    if (m_picture.isNull())
        return Result<void>::failure(QStringLiteral("the application icon could not be decoded"));

    m_menu = std::make_unique<QMenu>();
    for (const MenuItem &item : kItems) {
        if (!m_menu->isEmpty())
            m_menu->addSeparator();
        // Plain text: no "&", so no accelerator.
        QAction *action = m_menu->addAction(QString::fromUtf8(item.label));
        action->setData(QString::fromLatin1(item.id));
    }
    connect(m_menu.get(), &QMenu::triggered, this,
        [this](QAction *action) { handleMenuId(action->data().toString()); });
    return {};
}

// Qt settles which kind of tray icon it makes, a StatusNotifierItem over
// D-Bus or an XEmbed icon, the first time one is made (or it is asked whether
// a tray exists), and keeps that for the run. Made before the desktop's panel
// is up, as at log-in, the icon is an XEmbed one, which a panel that hosts
// only StatusNotifierItems never shows. Hence the icon is made once a tray
// of either kind is there.
void TrayController::showIcon()
{
    if (m_icon || !m_menu)
        return;
    m_icon = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(m_picture)));
    s_iconMade = true;
    m_icon->setToolTip(QStringLiteral("Ilvo FM — Lunvar"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayController::handleActivation);
    qApp->installEventFilter(this);
    m_icon->show();
}

// ---- handlers --------------------------------------------------------------

void TrayController::handleMenuId(const QString &id)
{
    if (id == QLatin1String("show"))
        m_actions.showMainWindow();
    else if (id == QLatin1String("mini"))
        m_actions.openMiniPlayer();
    else if (id == QLatin1String("quit"))
        m_actions.quit();
}

void TrayController::handleClick(const TrayClick &click)
{
    if (click.doubleClick && click.button != Qt::NoButton)
        m_actions.showMainWindow();
}

void TrayController::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    handleMapped(m_clicks.map(reason, m_clock.elapsed()));
}

bool TrayController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const bool onIcon = watched->inherits("QSystemTrayIconSys");
    // Qt's own XEmbed tray widget turns only left double clicks into an
    // activation and drops the others, so catch those on their way to it.
    if (type == QEvent::MouseButtonDblClick && onIcon && mouse->button() != Qt::LeftButton)
        handleMapped(m_clicks.map(mouse->button(), true, m_clock.elapsed()));
    // A right press on the icon opens the menu, which then takes the pointer:
    // the second press of a right double click goes to the menu (as a double
    // click, and closes it), never to the icon. A right press outside the open
    // menu, in time and where the one that opened it was, is that second
    // click. (Qt does not know where an embedded icon sits, so the place is
    // the first press's.) A later press only closes the menu.
    if (mouse->button() == Qt::RightButton) {
        const QPoint at = mouse->globalPosition().toPoint();
        const qint64 now = m_clock.elapsed();
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        if (onIcon && type == QEvent::MouseButtonPress) {
            m_rightPress = { at, now };
        } else if (m_menu && watched == m_menu.get() && m_menu->isVisible()
            && !m_menu->rect().contains(mouse->position().toPoint())
            && now - m_rightPress.time <= QApplication::doubleClickInterval()
            && qAbs(at.x() - m_rightPress.at.x()) <= distance
            && qAbs(at.y() - m_rightPress.at.y()) <= distance) {
            handleMapped(m_clicks.map(Qt::RightButton, false, now));
        }
    }
    return QObject::eventFilter(watched, event);
}

void TrayController::handleMapped(const TrayClick &click)
{
    const qint64 now = m_clock.elapsed();
    if (click.doubleClick) {
        m_pendingMenu.stop();
        m_lastDoubleClickAt = now;
    } else if (click.button == Qt::LeftButton
        && now - m_lastDoubleClickAt > QApplication::doubleClickInterval()) {
        // (Some StatusNotifierItem hosts, GTK's among them, report a double
        // click as three activations: the third must not open the menu over
        // the window the double click has just shown.)
        // The right button's menu is opened by Qt or the tray host. For the
        // left button we open it ourselves, once the click has proved not to
        // be the first half of a double click. On macOS Qt's status item opens
        // the menu on any click itself; a second one would follow it.
#if !defined(Q_OS_MACOS)
        // Opened where the click was, next to the icon, wherever the pointer has gone since.
        m_pendingMenuAt = QCursor::pos();
        m_pendingMenu.start();
#endif
    }
    handleClick(click);
}

void TrayController::popUpMenu()
{
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(m_pendingMenuAt);
}

} // namespace ilvo
