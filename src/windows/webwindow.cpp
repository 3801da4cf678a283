#include "windows/webwindow.h"

#include "config/appscheme.h"
#include "config/webprofile.h"
#include "windows/mapstate.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>

namespace ilvo {

namespace {

// The page keeps its console to itself (DevTools shows it): left to Qt, every
// warning of the player or of a station's embedded page goes to the host's
// standard error, a line every 15 s into the session's log while offline.
class QuietPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override
    {
    }
};

} // namespace

WebWindow::WebWindow(const WindowSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_view = new QWebEngineView(this);
    auto *page = new QuietPage(appWebProfile(), m_view);
    m_view->setPage(page);
    // No browser menu on a right click: its Back, Reload or Save Page have no
    // place in the player, and a reload would stop the radio.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_view);

    // The web view draws into a child widget it creates itself (and re-creates
    // after a renderer crash); watch every child for edge resizing and zoom keys.
    m_view->installEventFilter(this);
    for (QObject *child : m_view->children())
        watchViewChild(child);

    connect(page, &QWebEnginePage::renderProcessTerminated, this,
        &WebWindow::handleRenderProcessTerminated);
    applySettings();
}

WebWindow::~WebWindow() = default;

QWebEnginePage *WebWindow::page() const
{
    return m_view->page();
}

void WebWindow::applySettings()
{
    Qt::WindowFlags flags = m_settings.skipTaskbar ? Qt::Tool : Qt::Window;
    if (m_settings.frameless)
        flags |= Qt::FramelessWindowHint;
#ifdef Q_OS_WIN
    // A frameless window is a bare popup to Windows: without these it ignores
    // a click on its taskbar button and Win+Up/Down. They add no caption or
    // border, only the window's minimise, maximise and system menu.
    if (m_settings.frameless && !m_settings.skipTaskbar) {
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint;
        if (m_settings.resizable)
            flags |= Qt::WindowMaximizeButtonHint;
    }
#endif
    if (m_settings.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    // On macOS a tool window is a panel, which vanishes whenever another
    // program is in front; a window without a taskbar button must stay.
    // Other systems ignore the attribute.
    if (m_settings.skipTaskbar)
        setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setWindowTitle(m_settings.title);

    if (m_settings.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_view->setAttribute(Qt::WA_TranslucentBackground);
        page()->setBackgroundColor(Qt::transparent);
    } else if (m_settings.background.isValid()) {
        // Both the widget's own first paint and the view's, before any frame.
        QPalette ground = palette();
        ground.setColor(QPalette::Window, m_settings.background);
        setPalette(ground);
        setAutoFillBackground(true);
        page()->setBackgroundColor(m_settings.background);
    }

    if (m_settings.resizable) {
        resize(m_settings.size);
        if (!m_settings.minimumSize.isEmpty())
            setMinimumSize(m_settings.minimumSize);
    } else {
        setFixedSize(m_settings.size);
    }

    if (m_settings.centered) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect frame = centredFrame(m_settings.size, m_settings.minimumSize,
                m_settings.resizable, screen->availableGeometry());
            resize(frame.size());
            move(frame.topLeft());
        }
    }
}

QRect centredFrame(QSize wanted, QSize minimum, bool resizable, const QRect &available)
{
    QSize size = wanted;
    if (resizable)
        size = size.boundedTo(available.size()).expandedTo(minimum);
    QRect frame(QPoint(), size);
    frame.moveCenter(available.center());
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

void WebWindow::loadContent()
{
    m_view->setUrl(appUrl(m_settings.content));
}

// ---- window operations ----------------------------------------------------

// On X11 a window the window manager took off the screen while it stays shown
// (the listener moved to another virtual desktop) can be neither raised nor
// focused: Qt holds the request back until the window is mapped again, so no
// request reaches the window manager and the window stays behind. Mapped
// afresh it comes up on the desktop in view, as a hidden window does. Other
// systems also report a window that is merely covered as off the screen, and
// there raising it works.
void WebWindow::remapIfLeftBehind()
{
    QWindow *window = windowHandle();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb") || !isVisible()
        || isMinimized() || window->isExposed() || !m_exposedSinceShown)
        return;
    // Where the listener left it, say the mini player dragged to a corner: a
    // window Qt never placed itself would otherwise be placed anew.
    window->setPosition(window->position());
    hide();
    // Restored by the window manager after a minimise of the program's, it
    // may still be marked to start minimised (see restoreHiddenState).
    mapInNormalState(window);
    show();
}

void WebWindow::showEvent(QShowEvent *event)
{
    if (QWindow *window = windowHandle())
        window->installEventFilter(this); // once: a second install only moves it
    QWidget::showEvent(event);
}

void WebWindow::hideEvent(QHideEvent *event)
{
    m_exposedSinceShown = false;
    // Hidden by the program, not minimised: kept before the window manager
    // answers, since some take a hidden window's state away.
    if (!event->spontaneous()) {
        m_hiddenState = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        m_hiddenNormalGeometry = normalGeometry();
    }
    QWidget::hideEvent(event);
}

// A hidden window comes back as it was hidden, but never minimised: it would
// come back as a taskbar entry only. Window managers such as metacity, mutter
// and xfwm4 take a hidden window's state away, and Qt forgets with them that
// it was maximised or minimised; openbox keeps it.
void WebWindow::restoreHiddenState()
{
    if ((windowState() & ~Qt::WindowActive) == m_hiddenState) {
        // Qt sees nothing to change, but a window minimised by the program
        // may still be marked to start minimised.
        mapInNormalState(windowHandle());
        return;
    }
    // Mapped maximised, the window manager takes the window's size at that
    // moment as the one to restore to: the normal one, not the screen's.
    if (m_hiddenState.testFlag(Qt::WindowMaximized) && !isMaximized()
        && m_hiddenNormalGeometry.isValid())
        setGeometry(m_hiddenNormalGeometry);
    setWindowState(m_hiddenState);
}

void WebWindow::showWindow()
{
    remapIfLeftBehind();
    if (!isVisible())
        restoreHiddenState();
    else if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
}

void WebWindow::setMaximized(bool maximized)
{
    if (!isVisible()) {
        m_hiddenState.setFlag(Qt::WindowMaximized, maximized);
        return;
    }
    if (maximized == isMaximized())
        return;
    // showMaximized() would also bring a minimised window back, which only
    // the host may do: a minimised one takes the state for when it is restored.
    if (maximized && !isMinimized())
        showMaximized();
    else
        setWindowState(windowState().setFlag(Qt::WindowMaximized, maximized));
}

bool WebWindow::maximized() const
{
    return isVisible() ? isMaximized() : m_hiddenState.testFlag(Qt::WindowMaximized);
}

void WebWindow::focusWindow()
{
    // A minimised window cannot take the focus, and on X11 Qt holds the
    // request back until the window is mapped again: the mini player, which
    // has no taskbar button, could then never be brought back. A hidden
    // window stays hidden; only showing it brings it back.
    if (isVisible() && isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    else
        remapIfLeftBehind();
    raise();
    activateWindow();
    m_view->setFocus(Qt::ActiveWindowFocusReason);
}

bool WebWindow::startSystemMove()
{
    QWindow *window = windowHandle();
    return window && window->startSystemMove();
}

void WebWindow::closeEvent(QCloseEvent *event)
{
    switch (m_chooseCloseAction(event->spontaneous())) {
    case CloseAction::Destroy:
        event->accept();
        emit closed();
        deleteLater();
        return;
    case CloseAction::Hide:
        event->ignore();
        hide();
        return;
    case CloseAction::Minimize:
        event->ignore();
        showMinimized();
        return;
    case CloseAction::Quit:
        event->ignore();
        QCoreApplication::exit(0);
        return;
    }
}

int nextReloadDelayMs(int previousMs, qint64 aliveMs)
{
    constexpr qint64 repeatWindowMs = 10000;
    constexpr int maxDelayMs = 30000;
    if (aliveMs < 0 || aliveMs >= repeatWindowMs)
        return 0;
    return qBound(1000, previousMs * 2, maxDelayMs);
}

void WebWindow::handleRenderProcessTerminated()
{
    // A renderer that dies again right after a reload would otherwise be
    // restarted in a tight loop: wait longer after each quick repeat. The
    // page's life counts from its reload, not from the crash before it, or
    // the wait itself would make every repeat look like a long life.
    m_reloadDelayMs = nextReloadDelayMs(
        m_reloadDelayMs, m_sinceReload.isValid() ? m_sinceReload.elapsed() : -1);
    // Reload outside the signal: the page is still tearing down its renderer here.
    QTimer::singleShot(m_reloadDelayMs, this, [this] {
        m_sinceReload.start();
        m_view->reload();
    });
}

// ---- edges, drag and zoom -------------------------------------------------

void WebWindow::watchViewChild(QObject *child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

Qt::Edges WebWindow::edgesAt(const QPoint &pos) const
{
    if (!m_settings.resizable || !m_settings.frameless || isMaximized() || isFullScreen())
        return {};
    Qt::Edges edges;
    if (pos.x() < kResizeBand)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeBand)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBand)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBand)
        edges |= Qt::BottomEdge;
    return edges;
}

static Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

bool WebWindow::handleEdgeMouse(QWidget *target, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Qt::Edges edges = edgesAt(target->mapTo(this, mouse->position().toPoint()));

    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        // Show a resize cursor over the band and give the page its own back after.
        if (edges && !m_pageCursor) {
            m_pageCursor = target->cursor();
            m_cursorTarget = target;
        }
        if (edges) {
            target->setCursor(cursorFor(edges));
        } else if (m_pageCursor) {
            if (m_cursorTarget)
                m_cursorTarget->setCursor(*m_pageCursor);
            m_pageCursor.reset();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
        if (QWindow *window = windowHandle(); window && window->startSystemResize(edges))
            return true; // the window manager has the mouse now; the page must not see it
    }
    return false;
}

bool WebWindow::isZoomShortcut(QEvent *event) const
{
    if (event->type() == QEvent::Wheel)
        return static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Equal:
    case Qt::Key_0:
        return true;
    default:
        return false;
    }
}

bool WebWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose && windowHandle()->isExposed())
            m_exposedSinceShown = true;
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded)
            watchViewChild(static_cast<QChildEvent *>(event)->child());
        return QWidget::eventFilter(watched, event);
    }
    if (isZoomShortcut(event))
        return true;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        return handleEdgeMouse(static_cast<QWidget *>(watched), event);
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace ilvo
