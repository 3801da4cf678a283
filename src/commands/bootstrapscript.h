#pragma once

#include <QString>

namespace ilvo {

// The script injected into every main-frame document of a window: the channel
// client, then window.__ilvoHost = { invoke, listen }, the drag-region handler
// and the link-click opener. `token` proves a call came from this script;
// `origin` is the application origin (the object exists only there).
QString bootstrapScript(const QString &token, const QString &origin);

// The script injected into the documents of every frame, in a world of its own
// that the frame's scripts cannot reach: a plain click on a link to another
// site opens it in a new browsing window, which the host hands to the system's
// browser. Followed in place, such a link leaves the frame on the engine's
// "content blocked" page, since the player's frames may show only the
// station's own server.
QString frameLinkScript();

} // namespace ilvo
