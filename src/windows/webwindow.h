#pragma once

#include "windows/windowservice.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QWebEnginePage;
class QWebEngineView;

namespace ilvo {

// Where a centred window of the wanted size opens in a screen's free area. A
// screen smaller than the window shrinks a resizable one to fit (never below
// its minimum), and the frame's top-left corner stays inside the area, so the
// title bar, the window's only drag handle, is never off screen.
QRect centredFrame(QSize wanted, QSize minimum, bool resizable, const QRect &available);

// One frameless top-level window holding a web view on the application's
// profile. The page transport attaches to page() (keyed by label()) before the
// content is loaded; see QtWindowService::windowCreated.
class WebWindow : public QWidget
{
    Q_OBJECT
public:
    // What asking the window to close does. The main window never really closes:
    // closing the view would discard its page and stop the audio.
    // Quit ends the application the way the tray's "Quit" does.
    enum class CloseAction { Destroy, Hide, Minimize, Quit };

    explicit WebWindow(const WindowSettings &settings, QWidget *parent = nullptr);
    ~WebWindow() override;

    const QString &label() const { return m_settings.label; }
    const WindowSettings &settings() const { return m_settings; }
    QWebEnginePage *page() const;
    QWebEngineView *view() const { return m_view; }

    // Asked at each close, with whether the system asked for it (the window
    // manager, the window list, the dock) rather than the program: what a
    // close should do may change while the window is open. Without one,
    // closing destroys the window.
    void setCloseAction(std::function<CloseAction(bool bySystem)> choose)
    {
        m_chooseCloseAction = std::move(choose);
    }

    // Loads the window's content from the application origin.
    void loadContent();
    // Shows the window, bringing it back from minimised if needed; a hidden
    // window comes back maximised if it was.
    void showWindow();
    // Maximises or restores a shown window; a hidden one takes the state for
    // when it is shown next and stays hidden.
    void setMaximized(bool maximized);
    // Whether the window is maximised, or, hidden, will be when shown.
    bool maximized() const;
    // Raises the window and asks for the keyboard focus.
    void focusWindow();
    // Starts a system move; only works while a mouse button is held.
    bool startSystemMove();

    // Width of the band along the edges that resizes a resizable window.
    static constexpr int kResizeBand = 5;

signals:
    // The window was closed for good (CloseAction::Destroy) and goes away soon.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySettings();
    void remapIfLeftBehind();
    void restoreHiddenState();
    void handleRenderProcessTerminated();
    void watchViewChild(QObject *child);
    Qt::Edges edgesAt(const QPoint &windowPos) const;
    bool handleEdgeMouse(QWidget *target, QEvent *event);
    bool isZoomShortcut(QEvent *event) const;

    WindowSettings m_settings;
    QWebEngineView *m_view = nullptr;
    std::function<CloseAction(bool bySystem)> m_chooseCloseAction
        = [](bool) { return CloseAction::Destroy; };
    // The page's own cursor while ours shows a resize edge.
    std::optional<QCursor> m_pageCursor;
    QPointer<QWidget> m_cursorTarget;
    // Renderer crashes: how long the page lived since the last reload, and
    // the wait before reloading.
    QElapsedTimer m_sinceReload;
    int m_reloadDelayMs = 0;
    // Whether the window has been on screen since it was last shown; see
    // remapIfLeftBehind().
    bool m_exposedSinceShown = false;
    // What a hidden window comes back as; see restoreHiddenState().
    Qt::WindowStates m_hiddenState = Qt::WindowNoState;
    QRect m_hiddenNormalGeometry;
};

// The wait before reloading a page whose renderer died, after `previousMs`
// before the last reload and a life of `aliveMs` since it (negative: the page
// was never reloaded after a crash). A page that dies again within 10 s of
// its reload waits twice as long each time, from 1 s up to 30 s; one that
// lived longer is reloaded at once.
int nextReloadDelayMs(int previousMs, qint64 aliveMs);

} // namespace ilvo
