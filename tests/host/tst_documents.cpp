#include "config/appscheme.h"
#include "config/contentpolicy.h"
#include "config/documents.h"
#include "config/identity.h"
#include "config/webprofile.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEnginePage>
#include <set>

using namespace ilvo;

namespace {

// ---- fixtures -----------------------------------------------------------

// The hosts as the station profile of this build writes them.
PolicyHosts profileHosts()
{
    QFile file(QStringLiteral(ILVO_STATION_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject hosts
        = QJsonDocument::fromJson(file.readAll()).object().value(u"hosts").toObject();
    return { hosts.value(u"radioServer").toString(), hosts.value(u"website").toString() };
}

// Every file the UI build wrote, keyed by its table path.
QMap<QString, QString> builtFiles()
{
    QMap<QString, QString> files;
    const QDir dist(QStringLiteral(ILVO_UI_DIST_DIR));
    QDirIterator it(dist.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(u'/' + dist.relativeFilePath(file), file);
    }
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The content attribute of the page's meta policy marked data-policy="<which>".
QString policyMeta(const QByteArray &html, const QString &which)
{
    const QRegularExpression meta(
        QStringLiteral("<meta[^>]*data-policy=\"%1\"[^>]*content=\"([^\"]*)\"").arg(which));
    return meta.match(QString::fromUtf8(html)).captured(1);
}

// Directive name -> its sources.
QMap<QString, QStringList> directives(const QString &policy)
{
    QMap<QString, QStringList> result;
    for (const QString &directive : policy.split(u';', Qt::SkipEmptyParts)) {
        QStringList words = directive.simplified().split(u' ');
        const QString name = words.takeFirst();
        result.insert(name, words);
    }
    return result;
}

bool waitForJs(QWebEnginePage &page, const QString &script, QVariant &out)
{
    bool done = false;
    page.runJavaScript(script, [&](const QVariant &value) {
        out = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 10000);
}

} // namespace

class tst_Documents : public QObject
{
    Q_OBJECT

private slots:
    void everyBuiltFileIsServedExactly();
    void contentTypes_data();
    void contentTypes();
    void policyListsExactlyTheProfileHosts();
    void policyInsertion_data();
    void policyInsertion();
    void damagedDocumentDecodesToNothing();
    void appUrls();
    void resolution_data();
    void resolution();
    void pageLoadsFromTheAppOrigin();
    void unknownPathFailsToLoad();
    void policyRefusesUnlistedHosts();
};

// ---- table --------------------------------------------------------------

void tst_Documents::everyBuiltFileIsServedExactly()
{
    const auto files = builtFiles();
    QVERIFY2(files.contains(u"/index.html"_qs), ILVO_UI_DIST_DIR);
    QCOMPARE(qsizetype(embeddedDocuments().size()), files.size());

    const QString policy = contentSecurityPolicy(profileHosts());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const EmbeddedDocument *doc = findDocument(it.key());
        QVERIFY2(doc, qPrintable(it.key()));
        QByteArray expected = readFile(it.value());
        if (it.key() == u"/index.html")
            expected = withContentPolicy(expected, policy);
        const QByteArray served = decodeDocument(*doc);
        QCOMPARE(qsizetype(doc->size), expected.size());
        QVERIFY2(served == expected, qPrintable(it.key()));
        QVERIFY(doc->compressedSize > 0);
    }
}

void tst_Documents::contentTypes_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    QTest::newRow("page") << "html"
                          << "text/html";
    QTest::newRow("script") << "js"
                            << "text/javascript";
    QTest::newRow("style") << "css"
                           << "text/css";
    QTest::newRow("json") << "json"
                          << "application/json";
    QTest::newRow("icon") << "png"
                          << "image/png";
    QTest::newRow("font") << "woff2"
                          << "font/woff2";
}

void tst_Documents::contentTypes()
{
    QFETCH(QString, extension);
    QFETCH(QString, type);
    int seen = 0;
    for (const EmbeddedDocument &doc : embeddedDocuments()) {
        if (QLatin1StringView(doc.path).endsWith(u'.' + extension)) {
            QCOMPARE(QLatin1StringView(doc.contentType), type);
            ++seen;
        }
    }
    if (seen == 0 && (extension == u"css" || extension == u"woff2"))
        QSKIP("this build has no such document");
    QVERIFY(seen > 0);
}

// ---- content policy ------------------------------------------------------

void tst_Documents::policyListsExactlyTheProfileHosts()
{
    const PolicyHosts hosts = profileHosts();
    QVERIFY(!hosts.radioServer.isEmpty() && !hosts.website.isEmpty());
    const EmbeddedDocument *page = findDocument(u"/index.html");
    QVERIFY(page);
    const QByteArray html = decodeDocument(*page);

    const QString policy = policyMeta(html, QStringLiteral("host"));
    QVERIFY2(!policy.isEmpty(), html.constData());
    QVERIFY2(!policyMeta(html, QStringLiteral("fallback")).isEmpty(), "fallback policy kept");
    QVERIFY(html.indexOf("data-policy=\"host\"") < html.indexOf("data-policy=\"fallback\""));

    // Any source that is not a keyword, a scheme or the app origin is a host.
    std::set<QString> listed;
    const auto byName = directives(policy);
    for (const QStringList &sources : byName) {
        for (QString source : sources) {
            if (source.startsWith(u'\'') || source.endsWith(u':') || source == appOrigin())
                continue;
            if (source.endsWith(u'/'))
                source.chop(1);
            listed.insert(source);
        }
    }
    QCOMPARE(listed, (std::set<QString> { hosts.radioServer, hosts.website }));

    QCOMPARE(byName.value(u"default-src"_qs), QStringList { u"'self'"_qs });
    QVERIFY(byName.value(u"connect-src"_qs).contains(hosts.radioServer + u'/'));
    QVERIFY(byName.value(u"connect-src"_qs).contains(hosts.website));
    QVERIFY(byName.value(u"frame-src"_qs).contains(hosts.radioServer));
    QVERIFY(!byName.value(u"frame-src"_qs).contains(hosts.website));
    QVERIFY(byName.value(u"img-src"_qs).contains(hosts.website));
    QCOMPARE(byName.value(u"media-src"_qs).join(u' '), u"'self' https: blob: http:"_qs);
    QCOMPARE(byName.value(u"font-src"_qs).join(u' '), u"'self' data:"_qs);
}

void tst_Documents::policyInsertion_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray meta
        = "\n    <meta http-equiv=\"Content-Security-Policy\" data-policy=\"host\" "
          "content=\"img-src &quot;x&quot; &lt;y&gt; &amp;\" />";
    QTest::newRow("plain head") << QByteArray("<html><head><title>t</title></head></html>")
                                << "<html><head>" + meta + "<title>t</title></head></html>";
    QTest::newRow("head with attributes") << QByteArray("<HTML><HEAD lang=\"en\"></HEAD></HTML>")
                                          << "<HTML><HEAD lang=\"en\">" + meta + "</HEAD></HTML>";
    QTest::newRow("header element is not head")
        << QByteArray("<body><header></header></body>") << QByteArray();
    QTest::newRow("no head") << QByteArray("<p>hello</p>") << QByteArray();
}

void tst_Documents::policyInsertion()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, expected);
    QCOMPARE(withContentPolicy(page, QStringLiteral("img-src \"x\" <y> &")), expected);
}

void tst_Documents::damagedDocumentDecodesToNothing()
{
    const EmbeddedDocument *real = findDocument(u"/index.html");
    QVERIFY(real);
    const unsigned char garbage[] = { 0xff, 0x00, 0x13, 0x37, 0x42 };
    const EmbeddedDocument damaged { "/x", "text/plain", garbage, sizeof garbage, 100 };
    QVERIFY(decodeDocument(damaged).isEmpty());

    EmbeddedDocument wrongSize = *real;
    wrongSize.size = real->size + 1;
    QVERIFY(decodeDocument(wrongSize).isEmpty());
    wrongSize.size = real->size - 1;
    QVERIFY(decodeDocument(wrongSize).isEmpty());

    EmbeddedDocument truncated = *real;
    truncated.compressedSize = real->compressedSize / 2;
    QVERIFY(decodeDocument(truncated).isEmpty());
}

// ---- scheme -------------------------------------------------------------

void tst_Documents::appUrls()
{
    QCOMPARE(appUrl(u"index.html#/mini"_qs), QUrl(u"ilvo://app/index.html#/mini"_qs));
    QCOMPARE(appUrl(u"/index.html"_qs), QUrl(u"ilvo://app/index.html"_qs));
    QVERIFY(isAppOrigin(appUrl(u"index.html"_qs)));
    QVERIFY(isAppOrigin(QUrl(u"ILVO://APP/anything"_qs)));
    QVERIFY(!isAppOrigin(QUrl(u"ilvo://app:81/index.html"_qs)));
    QVERIFY(!isAppOrigin(QUrl(u"ilvo://user@app/index.html"_qs)));
    QVERIFY(!isAppOrigin(QUrl(u"ilvo://app.example/index.html"_qs)));
    QVERIFY(!isAppOrigin(QUrl(u"https://app/index.html"_qs)));
    QVERIFY(!isAppOrigin(QUrl()));
}

void tst_Documents::resolution_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path"); // empty: not found
    QTest::newRow("page") << "ilvo://app/index.html"
                          << "/index.html";
    QTest::newRow("route") << "ilvo://app/index.html?x=1#/mini"
                           << "/index.html";
    QTest::newRow("icon") << "ilvo://app/assets/icon.png"
                          << "/assets/icon.png";
    QTest::newRow("shipped config") << "ilvo://app/config.json"
                                    << "/config.json";
    QTest::newRow("shipped promotions") << "ilvo://app/ads.json"
                                        << "/ads.json";
    QTest::newRow("unknown") << "ilvo://app/nothing.html"
                             << "";
    QTest::newRow("root") << "ilvo://app/"
                          << "";
    QTest::newRow("no path") << "ilvo://app"
                             << "";
    QTest::newRow("case differs") << "ilvo://app/INDEX.HTML"
                                  << "";
    QTest::newRow("dot dot") << "ilvo://app/assets/../index.html"
                             << "";
    QTest::newRow("leading dot dot") << "ilvo://app/../index.html"
                                     << "";
    QTest::newRow("dot") << "ilvo://app/./index.html"
                         << "";
    QTest::newRow("encoded dot dot") << "ilvo://app/assets/%2e%2e/index.html"
                                     << "";
    QTest::newRow("encoded slashes") << "ilvo://app/assets%2F..%2Findex.html"
                                     << "";
    QTest::newRow("backslashes") << "ilvo://app/assets%5C..%5Cindex.html"
                                 << "";
    QTest::newRow("double slash") << "ilvo://app//index.html"
                                  << "";
    QTest::newRow("encoded nul") << "ilvo://app/index.html%00"
                                 << "";
    QTest::newRow("system file") << "ilvo://app/etc/passwd"
                                 << "";
    QTest::newRow("other host") << "ilvo://evil/index.html"
                                << "";
    QTest::newRow("other scheme") << "file:///index.html"
                                  << "";
}

void tst_Documents::resolution()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    const EmbeddedDocument *doc = resolveDocument(QUrl(url));
    if (path.isEmpty()) {
        QVERIFY2(!doc, doc ? doc->path : "");
    } else {
        QVERIFY(doc);
        QCOMPARE(QLatin1StringView(doc->path), path);
    }
}

// ---- through the web engine --------------------------------------------------

void tst_Documents::pageLoadsFromTheAppOrigin()
{
    QWebEnginePage page(appWebProfile());
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    QSignalSpy icons(&page, &QWebEnginePage::iconChanged);
    page.load(appUrl(u"index.html"_qs));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
    QCOMPARE(loaded.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(page.title(), u"Ilvo FM"_qs, 10000);

    // The module script came through the scheme (CORS mode) and rendered.
    QVariant rendered;
    QTRY_VERIFY_WITH_TIMEOUT(
        waitForJs(page, u"document.getElementById('root').childElementCount"_qs, rendered)
            && rendered.toInt() > 0,
        10000);
    QVariant storage;
    QVERIFY(waitForJs(
        page, u"localStorage.setItem('probe','1'), localStorage.getItem('probe')"_qs, storage));
    QCOMPARE(storage.toString(), u"1"_qs);

    // The favicon (the station picture) is not fetched and decoded again for
    // the host: the windows carry that picture already.
    QTest::qWait(1000);
    QCOMPARE(icons.size(), 0);
    QVERIFY(page.icon().isNull());
}

void tst_Documents::unknownPathFailsToLoad()
{
    QWebEnginePage page(appWebProfile());
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(appUrl(u"nothing.html"_qs));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
    QCOMPARE(loaded.first().first().toBool(), false);
}

void tst_Documents::policyRefusesUnlistedHosts()
{
    QWebEnginePage page(appWebProfile());
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(appUrl(u"index.html"_qs));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
    QVERIFY(loaded.first().first().toBool());

    // Nothing needs to listen: a refusal by the policy is reported as a
    // violation before any connection is tried.
    const QString foreign = u"http://127.0.0.2:9/feed.json"_qs;
    const QString listed = profileHosts().radioServer + u"/api/nowplaying/ilvo-fm"_qs;
    const QString script = uR"(
        window.__blocked = [];
        document.addEventListener('securitypolicyviolation',
            e => window.__blocked.push(e.effectiveDirective + ' ' + e.blockedURI));
        fetch('%1').catch(() => {});
        fetch('%2').catch(() => {});
        true)"_qs.arg(foreign, listed);
    QVariant ignored;
    QVERIFY(waitForJs(page, script, ignored));
    QVariant blocked;
    QTRY_VERIFY_WITH_TIMEOUT(waitForJs(page, u"window.__blocked.join('\\n')"_qs, blocked)
            && !blocked.toString().isEmpty(),
        10000);
    QTest::qWait(500); // give the listed host's request the same chance to be reported
    QVERIFY(waitForJs(page, u"window.__blocked.join('\\n')"_qs, blocked));
    QCOMPARE(blocked.toString(), u"connect-src "_qs + foreign);
}

int main(int argc, char **argv)
{
    // Keep the test's web storage away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    registerAppScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_Documents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documents.moc"
