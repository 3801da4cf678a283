#pragma once

#include "common/result.h"

#include <QJsonValue>
#include <QString>
#include <chrono>
#include <functional>

namespace ilvo {

using FetchDone = std::function<void(Result<QJsonValue>)>;

struct FetchOptions
{
    // A call fails when no byte moves for this long, so a stalled server
    // cannot leave a caller waiting for ever.
    std::chrono::milliseconds inactivityLimit = std::chrono::seconds(30);
    int maxRedirects = 10;
};

// GETs an http(s) address and parses the body as one JSON value. `done` runs
// exactly once, later, on the calling thread's event loop. Each call has its
// own connection and keeps nothing afterwards. The request carries only Host
// and "Accept: */*": no User-Agent, no language or encoding preferences.
void fetchJson(const QString &url, FetchDone done, FetchOptions options = {});

// One JSON value of any type in strict UTF-8, only whitespace around it.
Result<QJsonValue> parseJsonBody(const QByteArray &body);

} // namespace ilvo
