#pragma once

#include <QString>

namespace ilvo {

// The script injected into every main-frame document of a window: the channel
// client, then window.__ilvoHost = { invoke, listen }, the drag-region handler
// and the link-click opener. `token` proves a call came from this script;
// `origin` is the application origin (the object exists only there).
QString bootstrapScript(const QString &token, const QString &origin);

} // namespace ilvo
