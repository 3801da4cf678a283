#pragma once

#include "services/eventbus.h"

#include <QList>
#include <QObject>

namespace ilvo {

// One receiver of host events: a window's page.
class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual bool listensFor(const QString &name) const = 0;
    virtual void deliver(const QString &name, const QByteArray &jsonPayload) = 0;
};

// The host's event bus: hands each event to the sinks that listen for its
// name, in the order the events were sent. Windows that registered nothing for
// a name never see it, so the per-frame spectrum costs nothing there.
class EventRelay : public QObject, public EventBus
{
    Q_OBJECT
public:
    explicit EventRelay(QObject *parent = nullptr);

    void addSink(EventSink *sink);
    void removeSink(EventSink *sink);

    // Safe from any thread; delivery always happens on this object's thread.
    void emitEvent(const QString &name, const QByteArray &jsonPayload) override;

private:
    void deliverHere(const QString &name, const QByteArray &jsonPayload);

    QList<EventSink *> m_sinks;
};

// A text payload, encoded once as a JSON string literal.
QByteArray jsonStringPayload(const QString &text);

} // namespace ilvo
