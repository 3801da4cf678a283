#pragma once

// A window service without windows: it keeps labels and visibility, records
// every call as "<operation> <label>" and fails the operations a test names.

#include "services/eventbus.h"
#include "windows/windowservice.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <functional>

class FakeWindowService : public ilvo::WindowService
{
public:
    // Windows that exist, and the visible ones among them.
    QSet<QString> windows;
    QSet<QString> visible;
    // Calls to fail, e.g. "hide main"; each answers "<call> failed".
    QSet<QString> failing;
    mutable QStringList calls;
    QList<ilvo::WindowSettings> created;
    // Runs (outside the lock) after every look-up; lets a test line up racers.
    std::function<void(const QString &)> onLookUp;

    bool exists(const QString &label) const override
    {
        bool found;
        {
            QMutexLocker lock(&m_mutex);
            calls.append("exists " + label);
            found = windows.contains(label);
        }
        if (onLookUp)
            onLookUp(label);
        return found;
    }

    ilvo::Result<void> create(const ilvo::WindowSettings &settings) override
    {
        QMutexLocker lock(&m_mutex);
        const QString call = "create " + settings.label;
        calls.append(call);
        if (failing.contains(call))
            return ilvo::Result<void>::failure(call + " failed");
        if (windows.contains(settings.label))
            return ilvo::Result<void>::failure(
                QStringLiteral("a window labelled %1 already exists").arg(settings.label));
        windows.insert(settings.label);
        if (settings.visible)
            visible.insert(settings.label);
        created.append(settings);
        return {};
    }

    ilvo::Result<void> show(const QString &label) override
    {
        return act("show", label, [&] { visible.insert(label); });
    }
    ilvo::Result<void> hide(const QString &label) override
    {
        return act("hide", label, [&] { visible.remove(label); });
    }
    ilvo::Result<void> focus(const QString &label) override
    {
        return act("focus", label, [] {});
    }
    ilvo::Result<void> close(const QString &label) override
    {
        return act("close", label, [&] {
            windows.remove(label);
            visible.remove(label);
        });
    }
    ilvo::Result<void> minimize(const QString &label) override
    {
        return act("minimize", label, [] {});
    }
    ilvo::Result<void> maximize(const QString &label) override
    {
        return act("maximize", label, [] {});
    }
    ilvo::Result<void> unmaximize(const QString &label) override
    {
        return act("unmaximize", label, [] {});
    }
    ilvo::Result<bool> isMaximized(const QString &label) const override
    {
        QMutexLocker lock(&m_mutex);
        calls.append("isMaximized " + label);
        if (!windows.contains(label))
            return ilvo::Result<bool>::failure("no window " + label);
        return false;
    }
    ilvo::Result<void> startDragging(const QString &label) override
    {
        return act("startDragging", label, [] {});
    }

private:
    template <typename Change>
    ilvo::Result<void> act(const char *operation, const QString &label, Change change)
    {
        QMutexLocker lock(&m_mutex);
        const QString call = QString::fromLatin1(operation) + ' ' + label;
        calls.append(call);
        if (failing.contains(call))
            return ilvo::Result<void>::failure(call + " failed");
        if (!windows.contains(label))
            return ilvo::Result<void>::failure("no window " + label);
        change();
        return {};
    }

    mutable QMutex m_mutex;
};

class RecordingEventBus : public ilvo::EventBus
{
public:
    QList<QPair<QString, QByteArray>> sent;

    void emitEvent(const QString &name, const QByteArray &jsonPayload) override
    {
        QMutexLocker lock(&m_mutex);
        sent.append({ name, jsonPayload });
    }

private:
    QMutex m_mutex;
};
