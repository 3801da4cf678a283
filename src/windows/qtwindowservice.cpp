#include "windows/qtwindowservice.h"

#include "windows/webwindow.h"

#include <QMetaObject>
#include <QThread>
#include <optional>

namespace ilvo {

namespace {

QString missing(const QString &label)
{
    return QStringLiteral("window not found: %1").arg(label);
}

// Runs `work` on the thread that owns `owner` and hands back its outcome. The
// caller waits, so it must not be that thread's own event loop that is gone.
template <typename Work> auto onOwnerThread(const QObject *owner, Work &&work) -> decltype(work())
{
    using Outcome = decltype(work());
    if (QThread::currentThread() == owner->thread())
        return work();
    std::optional<Outcome> outcome;
    const bool delivered = QMetaObject::invokeMethod(
        const_cast<QObject *>(owner), [&] { outcome.emplace(work()); },
        Qt::BlockingQueuedConnection);
    if (!delivered || !outcome)
        return Outcome::failure(QStringLiteral("the event loop did not take the request"));
    return std::move(*outcome);
}

} // namespace

QtWindowService::QtWindowService(QObject *parent)
    : QObject(parent)
{
}

QtWindowService::~QtWindowService()
{
    for (const QPointer<WebWindow> &window : std::as_const(m_windows))
        delete window.data();
}

WebWindow *QtWindowService::window(const QString &label) const
{
    return m_windows.value(label).data();
}

bool QtWindowService::exists(const QString &label) const
{
    if (QThread::currentThread() == thread())
        return window(label) != nullptr;
    bool found = false;
    QMetaObject::invokeMethod(
        const_cast<QtWindowService *>(this), [&] { found = window(label) != nullptr; },
        Qt::BlockingQueuedConnection);
    return found;
}

// ---- creation -------------------------------------------------------------

Result<void> QtWindowService::create(const WindowSettings &settings)
{
    return onOwnerThread(this, [&] { return createHere(settings); });
}

Result<void> QtWindowService::createHere(const WindowSettings &settings)
{
    if (settings.label.isEmpty())
        return Result<void>::failure(QStringLiteral("a window needs a label"));
    if (window(settings.label))
        return Result<void>::failure(
            QStringLiteral("a window labelled %1 already exists").arg(settings.label));

    auto *created = new WebWindow(settings);
    QPointer<WebWindow> guard(created);
    m_windows.insert(settings.label, guard);
    // A destroyed window gives its label up at once, so the label can be reused
    // before the widget is actually deleted.
    connect(created, &WebWindow::closed, this, [this, label = settings.label, guard] {
        if (m_windows.value(label) == guard)
            m_windows.remove(label);
    });

    emit windowCreated(created);
    created->loadContent();
    if (settings.visible) {
        created->showWindow();
        if (settings.focused)
            created->focusWindow();
    }
    return {};
}

// ---- operations by label --------------------------------------------------

Result<void> QtWindowService::show(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        target->showWindow();
        return {};
    });
}

Result<void> QtWindowService::hide(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        target->hide();
        return {};
    });
}

Result<void> QtWindowService::focus(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        target->focusWindow();
        return {};
    });
}

Result<void> QtWindowService::close(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        // The window's own close handling decides: the main window hides.
        target->close();
        return {};
    });
}

Result<void> QtWindowService::minimize(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        // A hidden window stays hidden: only the host shows its windows again.
        if (target->isVisible())
            target->showMinimized();
        return {};
    });
}

Result<void> QtWindowService::maximize(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        // A hidden or minimised window stays as it is: only the host shows
        // its windows again.
        target->setMaximized(true);
        return {};
    });
}

Result<void> QtWindowService::unmaximize(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        // Only the maximised state goes: showNormal() would also bring back a
        // minimised or hidden window, which the page may not do.
        target->setMaximized(false);
        return {};
    });
}

Result<bool> QtWindowService::isMaximized(const QString &label) const
{
    return onOwnerThread(this, [&]() -> Result<bool> {
        WebWindow *target = window(label);
        if (!target)
            return Result<bool>::failure(missing(label));
        return target->maximized();
    });
}

Result<void> QtWindowService::startDragging(const QString &label)
{
    return onOwnerThread(this, [&]() -> Result<void> {
        WebWindow *target = window(label);
        if (!target)
            return Result<void>::failure(missing(label));
        if (!target->startSystemMove())
            return Result<void>::failure(QStringLiteral("the window cannot be moved now"));
        return {};
    });
}

} // namespace ilvo
