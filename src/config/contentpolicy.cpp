#include "config/contentpolicy.h"

#include <QRegularExpression>
#include <QStringList>

namespace ilvo {

QString appOrigin()
{
    return QStringLiteral("%1://%2").arg(
        QLatin1StringView(appSchemeName), QLatin1StringView(appHostName));
}

QString contentSecurityPolicy(const PolicyHosts &hosts)
{
    const QString radio = hosts.radioServer;
    const QString site = hosts.website;
    // Fonts are packed with the documents, so no font service is listed. The
    // station hosts are also image sources because the demo profile serves
    // cover art and banners over plain http, which "https:" does not cover.
    const QStringList directives {
        QStringLiteral("default-src 'self'"),
        QStringLiteral("script-src 'self' 'unsafe-inline' 'unsafe-eval'"),
        QStringLiteral("style-src 'self' 'unsafe-inline'"),
        QStringLiteral("img-src 'self' data: https: blob: %1 %2").arg(radio, site),
        QStringLiteral("media-src 'self' https: blob: http:"),
        QStringLiteral("font-src 'self' data:"),
        QStringLiteral("connect-src 'self' %1/ %2 wss: ws: ipc: %3").arg(radio, site, appOrigin()),
        QStringLiteral("frame-src 'self' %1 blob:").arg(radio),
    };
    return directives.join(u"; ");
}

static QString htmlAttributeEscaped(QString text)
{
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QByteArray withContentPolicy(const QByteArray &html, const QString &policy)
{
    static const QRegularExpression headTag(
        QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    const QString page = QString::fromUtf8(html);
    const auto match = headTag.match(page);
    if (!match.hasMatch())
        return {};
    const QString meta = QStringLiteral("\n    <meta http-equiv=\"Content-Security-Policy\" "
                                        "data-policy=\"host\" content=\"%1\" />")
                             .arg(htmlAttributeEscaped(policy));
    QString out = page;
    out.insert(match.capturedEnd(), meta);
    return out.toUtf8();
}

} // namespace ilvo
