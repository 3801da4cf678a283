#include "config/webprofile.h"

#include "config/appscheme.h"
#include "config/engineswitches.h"
#include "config/identity.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace ilvo {

static void placeStorage(QWebEngineProfile *profile)
{
    const QString data = appDataDirectory();
    if (!data.isEmpty())
        profile->setPersistentStoragePath(data + QStringLiteral("/WebView"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        profile->setCachePath(cache + u'/' + identity().identifier + QStringLiteral("/WebView"));
}

static void applySettings(QWebEngineSettings *settings)
{
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    // The radio starts from the page's own code (restored state, the mini
    // player's button relayed through the host), not always from a click.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // Something dropped on a window is the page's to handle (it ignores it); left
    // on, a dropped link would navigate the window and end up in the browser.
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // The page's favicon is the station picture the windows already carry as
    // their icon, and nothing shows a page icon. Left on, the engine fetched the
    // 512 px picture again after every page load, handed it to this process
    // decoded, and kept it: a megabyte per window, for nothing.
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
}

QWebEngineProfile *appWebProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    // A storage name makes the profile persistent; the default profile keeps
    // everything in memory.
    // The first profile starts the web engine, which reads its switches then.
    profile = startEngineWithSwitches(
        [] { return new QWebEngineProfile(identity().identifier, QCoreApplication::instance()); });
    placeStorage(profile);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->installUrlSchemeHandler(appSchemeName, new AppSchemeHandler(profile));
    applySettings(profile->settings());
    return profile;
}

} // namespace ilvo
