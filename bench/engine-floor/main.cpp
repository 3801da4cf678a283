// The engine floor: the least any player on Qt WebEngine can cost. One
// frameless window with one web view on a named, persistent profile set up like
// the player's (local storage, media without a user gesture, a secure custom
// scheme, the same choice of scene graph), showing a page from that scheme
// with one audio element that plays the stream given on the command line.
// Nothing else.
//
//   ilvo-engine-floor <stream-url> [--paused]
//
// The benchmark drives it over the DevTools protocol: the page's title "hide"
// hides the window and "show" shows it again, the way the player's main window
// goes to the tray and comes back.

#include "windows/scenegraph.h"

#include <QApplication>
#include <QBuffer>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

static const char kScheme[] = "floor";

static const char kPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Engine floor</title>
<style>html,body{margin:0;height:100%;background:#120c16}</style></head>
<body><audio id="audio" preload="none"></audio>
<script>
const query = new URLSearchParams(location.search);
const audio = document.getElementById("audio");
audio.src = query.get("src");
if (query.get("paused") !== "1") audio.play();
</script></body></html>
)";

class PageHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        if (job->requestUrl().path() != QLatin1String("/index.html")) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(QByteArray(kPage));
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html", buffer);
    }
};

int main(int argc, char *argv[])
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        qWarning("usage: ilvo-engine-floor <stream-url> [--paused]");
        return 2;
    }

    // The same drawing path as the player's windows on this machine.
    ilvo::chooseSceneGraphBackend();

    auto *profile = new QWebEngineProfile(QStringLiteral("engine-floor"), &app);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    profile->setPersistentStoragePath(data + QStringLiteral("/WebView"));
    profile->setCachePath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/WebView"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->installUrlSchemeHandler(kScheme, new PageHandler(profile));
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    QWebEngineView view;
    view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setWindowTitle(QStringLiteral("Engine floor"));
    view.setPage(new QWebEnginePage(profile, &view));
    view.resize(1280, 800); // the player's main window size
    QObject::connect(view.page(), &QWebEnginePage::titleChanged, &view, [&view](const QString &t) {
        if (t == QLatin1String("hide"))
            view.hide();
        else if (t == QLatin1String("show"))
            view.show();
    });

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("src"), args.at(1));
    if (args.contains(QStringLiteral("--paused")))
        query.addQueryItem(QStringLiteral("paused"), QStringLiteral("1"));
    QUrl url(QStringLiteral("floor://bench/index.html"));
    url.setQuery(query);
    url.setFragment(QStringLiteral("floor")); // a fixed end the benchmark finds the page by
    view.setUrl(url);
    view.show();
    return app.exec();
}
