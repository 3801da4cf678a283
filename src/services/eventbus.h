#pragma once

#include <QByteArray>
#include <QString>

namespace ilvo {

// Sends a named host event to the windows that listen for it. The payload is
// already JSON text (a relayed text arrives encoded once as a JSON string, the
// unit payload as "null"). Delivery failures are not reported to the sender.
class EventBus
{
public:
    virtual ~EventBus() = default;
    virtual void emitEvent(const QString &name, const QByteArray &jsonPayload) = 0;
};

} // namespace ilvo
