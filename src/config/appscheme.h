#pragma once

#include "config/contentpolicy.h"
#include "config/documents.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace ilvo {

// Registers the application scheme with the web engine. Must run before the
// QApplication is created.
void registerAppScheme();

// An address at the application origin, e.g. appUrl("index.html#/mini")
// gives "ilvo://app/index.html#/mini".
QUrl appUrl(const QString &contentWithFragment);

// True for any address on the application origin (scheme and host).
bool isAppOrigin(const QUrl &url);

// The document an address at the application origin names, or nullptr. The
// path is decoded first (so "%2F" is a slash like any other); anything that
// then does not name a table entry exactly (dot segments, also encoded ones,
// backslashes, empty segments, control characters) gives nullptr.
const EmbeddedDocument *resolveDocument(const QUrl &url);

// Serves the embedded documents, decompressed, with their content types.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit AppSchemeHandler(QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

} // namespace ilvo
