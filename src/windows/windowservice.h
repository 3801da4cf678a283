#pragma once

#include "common/result.h"

#include <QColor>
#include <QSize>
#include <QString>

namespace ilvo {

// How a window is made. The content is a path (and optional fragment) of the
// embedded documents, e.g. "index.html" or "index.html#/mini".
struct WindowSettings
{
    QString label;
    QString content;
    QString title;
    QSize size; // client area, logical pixels
    QSize minimumSize; // empty: none
    bool resizable = true;
    bool frameless = true;
    bool transparent = false;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool visible = true;
    bool focused = true;
    bool centered = false;
    // What an opaque window shows until its page draws; invalid: the web
    // view's own white.
    QColor background;
};

// Every host part reaches windows through this interface, by label, so the
// tray, the mini-player operations and the commands can be tested with a fake.
// Implementations carry out each operation on the event-loop thread, whatever
// thread asks; callers on other threads wait for the outcome.
class WindowService
{
public:
    virtual ~WindowService() = default;

    virtual bool exists(const QString &label) const = 0;
    virtual Result<void> create(const WindowSettings &settings) = 0;
    virtual Result<void> show(const QString &label) = 0;
    virtual Result<void> hide(const QString &label) = 0;
    virtual Result<void> focus(const QString &label) = 0;
    // Asks the window to close, as the system's close would; what that does is
    // the window's own close handling (the main window hides instead).
    virtual Result<void> close(const QString &label) = 0;
    virtual Result<void> minimize(const QString &label) = 0;
    virtual Result<void> maximize(const QString &label) = 0;
    virtual Result<void> unmaximize(const QString &label) = 0;
    virtual Result<bool> isMaximized(const QString &label) const = 0;
    virtual Result<void> startDragging(const QString &label) = 0;
};

} // namespace ilvo
