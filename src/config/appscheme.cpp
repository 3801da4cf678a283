#include "config/appscheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace ilvo {

void registerAppScheme()
{
    QWebEngineUrlScheme scheme(appSchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure: the page gets a secure context (storage, media). CORS-enabled:
    // module scripts and fonts are fetched in CORS mode.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl appUrl(const QString &contentWithFragment)
{
    QStringView content(contentWithFragment);
    while (content.startsWith(u'/'))
        content = content.mid(1);
    return QUrl(appOrigin() + u'/' + content.toString());
}

bool isAppOrigin(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1StringView(appSchemeName)
        && url.host() == QLatin1StringView(appHostName) && url.port() == -1
        && url.userInfo().isEmpty();
}

// Only a clean, absolute path can name a document: anything that would need
// normalising first (dot segments, empty segments, backslashes, control
// characters, also when percent-encoded) is refused rather than rewritten.
static bool isCleanPath(const QString &path)
{
    if (!path.startsWith(u'/') || path.size() < 2)
        return false;
    for (const QChar c : path) {
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const auto segments = QStringView(path).mid(1).split(u'/');
    for (const QStringView segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

const EmbeddedDocument *resolveDocument(const QUrl &url)
{
    if (!isAppOrigin(url))
        return nullptr;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!isCleanPath(path))
        return nullptr;
    return findDocument(path);
}

AppSchemeHandler::AppSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const EmbeddedDocument *document = resolveDocument(job->requestUrl());
    if (!document) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray bytes = decodeDocument(*document);
    if (bytes.size() != qsizetype(document->size)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // Parented to the job, so the buffer lives exactly as long as the reply.
    auto *buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray(document->contentType), buffer);
}

} // namespace ilvo
