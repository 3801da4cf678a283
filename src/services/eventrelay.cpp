#include "services/eventrelay.h"

#include "services/storefile.h"

#include <QThread>

namespace ilvo {

EventRelay::EventRelay(QObject *parent)
    : QObject(parent)
{
}

void EventRelay::addSink(EventSink *sink)
{
    if (!m_sinks.contains(sink))
        m_sinks.append(sink);
}

void EventRelay::removeSink(EventSink *sink)
{
    m_sinks.removeAll(sink);
}

void EventRelay::emitEvent(const QString &name, const QByteArray &jsonPayload)
{
    if (QThread::currentThread() != thread()) {
        // Queued, so events from one thread keep their order.
        QMetaObject::invokeMethod(
            this, [this, name, jsonPayload] { deliverHere(name, jsonPayload); },
            Qt::QueuedConnection);
        return;
    }
    deliverHere(name, jsonPayload);
}

void EventRelay::deliverHere(const QString &name, const QByteArray &jsonPayload)
{
    // A sink may go away while a handler runs; work on a copy of the list.
    const QList<EventSink *> sinks = m_sinks;
    for (EventSink *sink : sinks) {
        if (m_sinks.contains(sink) && sink->listensFor(name))
            sink->deliver(name, jsonPayload);
    }
}

QByteArray jsonStringPayload(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text);
    return out;
}

} // namespace ilvo
