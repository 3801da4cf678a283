#pragma once

#include "windows/windowservice.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace ilvo {

class WebWindow;

// The window service over real WebWindows. Every operation runs on the thread
// that owns this object (the event-loop thread); a caller on another thread
// waits until it has run there and gets its outcome.
class QtWindowService : public QObject, public WindowService
{
    Q_OBJECT
public:
    explicit QtWindowService(QObject *parent = nullptr);
    ~QtWindowService() override;

    bool exists(const QString &label) const override;
    Result<void> create(const WindowSettings &settings) override;
    Result<void> show(const QString &label) override;
    Result<void> hide(const QString &label) override;
    Result<void> focus(const QString &label) override;
    Result<void> close(const QString &label) override;
    Result<void> minimize(const QString &label) override;
    Result<void> maximize(const QString &label) override;
    Result<void> unmaximize(const QString &label) override;
    Result<bool> isMaximized(const QString &label) const override;
    Result<void> startDragging(const QString &label) override;

    // The window with that label, or nullptr. Event-loop thread only.
    WebWindow *window(const QString &label) const;

signals:
    // A window was made and its page exists, but nothing is loaded yet: the
    // place to attach the page transport, so it is there for the first script.
    void windowCreated(ilvo::WebWindow *window);

private:
    Result<void> createHere(const WindowSettings &settings);

    QHash<QString, QPointer<WebWindow>> m_windows;
};

} // namespace ilvo
