#include "config/identity.h"

#include "station_profile.h" // generated from the station profile at configure time

#include <QStandardPaths>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <QDir>
#include <qt_windows.h> // windows.h without its min and max macros
#include <shlobj.h>
#endif

namespace ilvo {

const Identity &identity()
{
    static const Identity value {
        QStringLiteral(ILVO_PROFILE_PRODUCT_NAME),
        QStringLiteral(ILVO_PROFILE_TAGLINE),
        QStringLiteral(ILVO_PROFILE_VERSION),
        QStringLiteral(ILVO_PROFILE_IDENTIFIER),
    };
    return value;
}

QString radioServerHost()
{
    return QStringLiteral(ILVO_PROFILE_RADIO_SERVER);
}
QString streamProxyHost()
{
    return QStringLiteral(ILVO_PROFILE_STREAM_PROXY);
}
QString websiteHost()
{
    return QStringLiteral(ILVO_PROFILE_WEBSITE);
}

QString appDataDirectory()
{
#if defined(Q_OS_WIN)
    // The roaming folder itself, asked of Windows rather than read from an
    // environment variable a launcher may have dropped or changed; Qt's
    // AppDataLocation would add organisation and application names of its own.
    QString base;
    PWSTR roaming = nullptr;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming)))
        base = QDir::fromNativeSeparators(QString::fromWCharArray(roaming));
    CoTaskMemFree(roaming);
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    if (base.isEmpty())
        return {};
    return base + u'/' + identity().identifier;
}

} // namespace ilvo
