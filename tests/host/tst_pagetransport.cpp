#include "commands/commandtable.h"
#include "commands/miniplayeroperations.h"
#include "commands/pagetransport.h"
#include "config/permissions.h"
#include "fakewindowservice.h"
#include "services/autostart.h"
#include "services/eventrelay.h"
#include "services/keyvaluestore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace ilvo;

namespace {

class FakeAutostart : public Autostart
{
public:
    bool enabled = false;
    Result<void> enable() override
    {
        enabled = true;
        return {};
    }
    Result<void> disable() override
    {
        enabled = false;
        return {};
    }
    Result<bool> isEnabled() const override { return enabled; }
};

// One window's page without a web engine: calls go in through handleCall,
// answers and events are collected from the endpoint's signals.
struct Page
{
    Page(const QString &label, const TransportServices &services)
        : transport(nullptr, label, services)
    {
        transport.setPageUrlForTesting([this] { return url; });
        QObject::connect(transport.endpoint(), &HostEndpoint::answered,
            [this](const QString &doc, int id, bool ok, const QString &json) {
                // As the page reads it: one JSON value per answer.
                if (doc == documentId)
                    answers.insert(id,
                        { ok, QJsonDocument::fromJson('[' + json.toUtf8() + ']').array().first() });
            });
        QObject::connect(transport.endpoint(), &HostEndpoint::eventSent,
            [this](const QString &name, const QString &payload) {
                events.append({ name, payload });
            });
    }

    // Calls and waits for the answer: (ok, value or failure text).
    QPair<bool, QJsonValue> invoke(const QString &command,
        const QJsonValue &arguments = QJsonObject {}, const QString &token = {})
    {
        const int id = nextId++;
        transport.handleCall(
            token.isNull() ? transport.token() : token, documentId, id, command, arguments);
        if (!answers.contains(id) && !QTest::qWaitFor([&] { return answers.contains(id); }, 5000))
            return { false, QJsonValue("<no answer>") };
        return answers.take(id);
    }

    PageTransport transport;
    QUrl url = QUrl(QStringLiteral("ilvo://app/index.html"));
    QString documentId = QStringLiteral("doc-1");
    int nextId = 1;
    QHash<int, QPair<bool, QJsonValue>> answers;
    QList<QPair<QString, QString>> events;
};

} // namespace

class tst_PageTransport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void grantTable_data();
    void grantTable();
    void openableAddresses_data();
    void openableAddresses();
    void mainFrameNavigations_data();
    void mainFrameNavigations();
    void frameNavigations_data();
    void frameNavigations();
    void foreignDocumentsAreRefused_data();
    void foreignDocumentsAreRefused();
    void otherWindowsGetNoShellOperations();
    void windowOperationsActOnCallingWindow();
    void openChecksTheAddress();
    void autostartAndPlatform();
    void eventsReachOnlyListeningWindows();
    void unlistenAndNewDocumentStopDelivery();
    void relayOrderIsCallOrder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<EventRelay> m_relay;
    UnavailableMiniPlayer m_mini;
    std::unique_ptr<CommandTable> m_commands;
    FakeWindowService m_windows;
    FakeAutostart m_autostart;
    QList<QUrl> m_opened;
    bool m_openSucceeds = true;
    TransportServices m_services;
};

void tst_PageTransport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString folder = m_dir->path();
    m_store = std::make_unique<KeyValueStore>([folder] { return Result<QString>(folder); });
    QVERIFY(m_store->load().ok());
    m_relay = std::make_unique<EventRelay>();
    m_commands = std::make_unique<CommandTable>(*m_store, *m_relay, m_mini);
    m_windows.calls.clear();
    m_windows.windows = { "main", "mini" };
    m_autostart.enabled = false;
    m_opened.clear();
    m_openSucceeds = true;
    m_services = {};
    m_services.commands = m_commands.get();
    m_services.windows = &m_windows;
    m_services.relay = m_relay.get();
    m_services.autostart = &m_autostart;
    m_services.openUrl = [this](const QUrl &url) {
        m_opened << url;
        return m_openSucceeds;
    };
}

void tst_PageTransport::cleanup()
{
    m_commands.reset();
    m_relay.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_PageTransport::grantTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("granted");
    for (const char *name : { "shell:minimize", "shell:maximize", "shell:unmaximize",
             "shell:is_maximized", "shell:close", "shell:start_dragging", "shell:listen",
             "shell:unlisten", "shell:open", "shell:autostart_enable", "shell:autostart_disable",
             "shell:autostart_is_enabled", "shell:os_platform" })
        QTest::newRow(name) << name << true;
    // Destroying, un-minimising, toggling and every setter stay refused.
    for (const char *name : { "shell:destroy", "shell:unminimize", "shell:toggle_maximize",
             "shell:set_size", "shell:set_position", "shell:set_always_on_top", "shell:set_title",
             "shell:center", "shell:emit", "shell:Minimize", "shell:minimize ", "shell:" })
        QTest::newRow(name) << name << false;
}

void tst_PageTransport::grantTable()
{
    QFETCH(QString, name);
    QFETCH(bool, granted);
    QCOMPARE(grantedShellOperation(name).has_value(), granted);
    Page page("main", m_services);
    const auto answer = page.invoke(name);
    if (!granted) {
        QVERIFY(!answer.first);
        QVERIFY2(
            answer.second.toString().contains("not allowed"), qPrintable(answer.second.toString()));
    }
}

void tst_PageTransport::openableAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << "https://ilvo.example/schedule" << true;
    QTest::newRow("http") << "http://127.0.0.1:18473/" << true;
    QTest::newRow("mailto") << "mailto:studio@ilvo-fm.example" << true;
    QTest::newRow("tel") << "tel:+000112223333" << false; // "+" is not a word character
    QTest::newRow("tel digits") << "tel:000112223333" << true;
    QTest::newRow("non-ASCII host") << "https://ьлво.example" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("scheme case") << "HTTPS://ilvo.example" << false;
    QTest::newRow("nothing after") << "https://x" << false;
    QTest::newRow("leading blank") << " https://ilvo.example" << false;
    QTest::newRow("app origin") << "ilvo://app/index.html" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_PageTransport::openableAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QCOMPARE(isOpenableAddress(address), openable);
}

void tst_PageTransport::mainFrameNavigations_data()
{
    using Type = QWebEngineNavigationRequest::NavigationType;
    QTest::addColumn<QString>("url");
    QTest::addColumn<Type>("type");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the host loads the page")
        << "ilvo://app/index.html" << Type::TypedNavigation << true;
    QTest::newRow("the mini page")
        << "ilvo://app/index.html#/mini" << Type::TypedNavigation << true;
    QTest::newRow("reload after a crash")
        << "ilvo://app/index.html" << Type::ReloadNavigation << true;
    // What a link in the station's embedded pages could do with target="_top".
    QTest::newRow("a link to the page")
        << "ilvo://app/index.html" << Type::LinkClickedNavigation << false;
    QTest::newRow("a link to a document")
        << "ilvo://app/ads.json" << Type::LinkClickedNavigation << false;
    QTest::newRow("a form") << "ilvo://app/index.html" << Type::FormSubmittedNavigation << false;
    QTest::newRow("another document, even typed")
        << "ilvo://app/config.json" << Type::TypedNavigation << false;
    QTest::newRow("an unknown path") << "ilvo://app/nosuch" << Type::TypedNavigation << false;
    QTest::newRow("another host") << "ilvo://other/index.html" << Type::TypedNavigation << false;
    QTest::newRow("the web") << "https://example.invalid/" << Type::TypedNavigation << false;
}

void tst_PageTransport::mainFrameNavigations()
{
    using Type = QWebEngineNavigationRequest::NavigationType;
    QFETCH(QString, url);
    QFETCH(Type, type);
    QFETCH(bool, accepted);
    QCOMPARE(acceptsMainFrameNavigation(QUrl(url), type), accepted);
}

void tst_PageTransport::frameNavigations_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("the web") << "https://radio.example.invalid/schedule" << true;
    QTest::newRow("plain http") << "http://127.0.0.1:18471/" << true;
    QTest::newRow("srcdoc") << "about:srcdoc" << true;
    QTest::newRow("blank") << "about:blank" << true;
    QTest::newRow("data") << "data:text/html,x" << true;
    QTest::newRow("blob") << "blob:https://radio.example.invalid/1" << true;
    QTest::newRow("our own") << "ilvo://app/index.html" << true;
    // Handed to the system's programs: only what it may open gets there.
    QTest::newRow("mail") << "mailto:studio@example.invalid" << false;
    QTest::newRow("a program's scheme") << "ms-msdt:/id" << false;
    QTest::newRow("files") << "file:///etc/passwd" << false;
    QTest::newRow("shouting") << "HTTPS://radio.example.invalid/" << true;
}

void tst_PageTransport::frameNavigations()
{
    QFETCH(QString, url);
    QFETCH(bool, inPlace);
    QCOMPARE(framesLoadInPlace(QUrl(url)), inPlace);
}

void tst_PageTransport::foreignDocumentsAreRefused_data()
{
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<bool>("rightToken");
    QTest::newRow("web page") << "https://evil.example/" << true;
    QTest::newRow("app scheme, other host") << "ilvo://other/index.html" << true;
    QTest::newRow("about:blank") << "about:blank" << true;
    QTest::newRow("app page, wrong token") << "ilvo://app/index.html" << false;
}

void tst_PageTransport::foreignDocumentsAreRefused()
{
    QFETCH(QString, pageUrl);
    QFETCH(bool, rightToken);
    Page page("main", m_services);
    page.url = QUrl(pageUrl);
    const QString token = rightToken ? QString() : QStringLiteral("guess");
    for (const QString &command : { QStringLiteral("store_set"), QStringLiteral("get_platform"),
             QStringLiteral("shell:open"), QStringLiteral("shell:close") }) {
        const auto answer = page.invoke(command,
            QJsonObject { { "key", "k" }, { "value", "v" }, { "url", "https://x.example" } },
            token);
        QVERIFY(!answer.first);
        QVERIFY2(answer.second.toString().startsWith("Call refused"),
            qPrintable(answer.second.toString()));
    }
    QVERIFY(m_store->entries().empty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_windows.calls.isEmpty());
}

void tst_PageTransport::otherWindowsGetNoShellOperations()
{
    Page other("settings", m_services);
    const auto refused = other.invoke("shell:minimize");
    QVERIFY(!refused.first);
    QCOMPARE(refused.second.toString(),
        QStringLiteral("shell:minimize not allowed in window \"settings\""));
    QVERIFY(m_windows.calls.isEmpty());
    // The host's own commands are not part of the grant.
    QCOMPARE(other.invoke("get_platform").first, true);
}

void tst_PageTransport::windowOperationsActOnCallingWindow()
{
    Page mini("mini", m_services);
    for (const char *operation : { "shell:minimize", "shell:maximize", "shell:unmaximize",
             "shell:start_dragging", "shell:close" }) {
        const auto answer = mini.invoke(operation);
        QVERIFY2(answer.first, operation);
        QCOMPARE(answer.second, QJsonValue(QJsonValue::Null));
    }
    QCOMPARE(m_windows.calls,
        QStringList({ "minimize mini", "maximize mini", "unmaximize mini", "startDragging mini",
            "close mini" }));
    Page main("main", m_services);
    QCOMPARE(main.invoke("shell:is_maximized").second.type(), QJsonValue::Bool);
    m_windows.failing.insert("minimize main");
    const auto failed = main.invoke("shell:minimize");
    QVERIFY(!failed.first);
    QCOMPARE(failed.second.toString(), QStringLiteral("minimize main failed"));
}

void tst_PageTransport::openChecksTheAddress()
{
    Page page("main", m_services);
    QCOMPARE(page.invoke("shell:open", QJsonObject { { "url", "https://ilvo.example/a?b=1" } }),
        qMakePair(true, QJsonValue(QJsonValue::Null)));
    QCOMPARE(m_opened, QList<QUrl>({ QUrl("https://ilvo.example/a?b=1") }));

    const auto refused = page.invoke("shell:open", QJsonObject { { "url", "file:///etc/passwd" } });
    QVERIFY(!refused.first);
    QCOMPARE(refused.second.toString(),
        QStringLiteral("Not allowed to open address: file:///etc/passwd"));
    QVERIFY(!page.invoke("shell:open", QJsonObject { { "url", 5 } }).first);
    QCOMPARE(m_opened.size(), 1);

    m_openSucceeds = false;
    QVERIFY(!page.invoke("shell:open", QJsonObject { { "url", "mailto:studio@ilvo-fm.example" } })
                 .first);
}

void tst_PageTransport::autostartAndPlatform()
{
    Page page("main", m_services);
    QCOMPARE(page.invoke("shell:autostart_is_enabled").second, QJsonValue(false));
    QVERIFY(page.invoke("shell:autostart_enable").first);
    QCOMPARE(page.invoke("shell:autostart_is_enabled").second, QJsonValue(true));
    QVERIFY(page.invoke("shell:autostart_disable").first);
    QCOMPARE(page.invoke("shell:autostart_is_enabled").second, QJsonValue(false));
#if defined(Q_OS_LINUX)
    QCOMPARE(page.invoke("shell:os_platform").second, QJsonValue("linux"));
#endif
}

void tst_PageTransport::eventsReachOnlyListeningWindows()
{
    Page main("main", m_services);
    Page mini("mini", m_services);
    QVERIFY(mini.invoke("shell:listen", QJsonObject { { "event", "radio-state" } }).first);
    QVERIFY(main.invoke("shell:listen", QJsonObject { { "event", "radio-execute" } }).first);

    const QString text = "{\"isPlaying\":true,\"title\":\"a \\\"b\\\"\\n\"}";
    QCOMPARE(main.invoke("relay_radio_state", QJsonObject { { "json", text } }),
        qMakePair(true, QJsonValue(QJsonValue::Null)));
    QVERIFY(mini.invoke("relay_radio_command", QJsonObject { { "cmd", "togglePlay" } }).first);
    QVERIFY(main.invoke("relay_freq_data", QJsonObject { { "json", "[1,2,3]" } }).first);

    // The sender is not among the receivers unless it listens itself.
    QCOMPARE(
        main.events, (QList<QPair<QString, QString>>({ { "radio-execute", "\"togglePlay\"" } })));
    QCOMPARE(mini.events.size(), 1);
    QCOMPARE(mini.events.first().first, QStringLiteral("radio-state"));
    const QJsonValue payload
        = QJsonDocument::fromJson("[" + mini.events.first().second.toUtf8() + "]").array().first();
    QCOMPARE(payload.toString(), text);
}

void tst_PageTransport::unlistenAndNewDocumentStopDelivery()
{
    Page mini("mini", m_services);
    const auto first = mini.invoke("shell:listen", QJsonObject { { "event", "radio-freq-data" } });
    const auto second = mini.invoke("shell:listen", QJsonObject { { "event", "radio-freq-data" } });
    QVERIFY(first.first && second.first);
    QVERIFY(first.second != second.second);

    auto relay = [&] {
        QVERIFY(mini.invoke("relay_freq_data", QJsonObject { { "json", "f" } }).first);
    };
    relay();
    QCOMPARE(mini.events.size(), 1); // one delivery per window; the page fans out to its handlers
    QVERIFY(mini.invoke("shell:unlisten", QJsonObject { { "id", first.second } }).first);
    relay();
    QCOMPARE(mini.events.size(), 2);
    QVERIFY(mini.invoke("shell:unlisten", QJsonObject { { "id", second.second } }).first);
    relay();
    QCOMPARE(mini.events.size(), 2);

    // A reloaded document starts without registrations.
    QVERIFY(mini.invoke("shell:listen", QJsonObject { { "event", "radio-state" } }).first);
    mini.documentId = "doc-2";
    QVERIFY(mini.invoke("shell:listen", QJsonObject { { "event", "radio-request-state" } }).first);
    QVERIFY(mini.invoke("relay_radio_state", QJsonObject { { "json", "s" } }).first);
    QVERIFY(mini.invoke("request_radio_state").first);
    QCOMPARE(mini.events.last(),
        qMakePair(QStringLiteral("radio-request-state"), QStringLiteral("null")));
    QCOMPARE(mini.events.size(), 3);

    QVERIFY(!mini.invoke("shell:listen", QJsonObject { { "event", 3 } }).first);
}

void tst_PageTransport::relayOrderIsCallOrder()
{
    Page main("main", m_services);
    Page mini("mini", m_services);
    QVERIFY(mini.invoke("shell:listen", QJsonObject { { "event", "radio-freq-data" } }).first);
    QVERIFY(mini.invoke("shell:listen", QJsonObject { { "event", "radio-state" } }).first);
    QStringList expected;
    for (int i = 0; i < 50; ++i) {
        const bool state = i % 3 == 0;
        QVERIFY(main.invoke(state ? "relay_radio_state" : "relay_freq_data",
                        QJsonObject { { "json", QString::number(i) } })
                    .first);
        expected << QStringLiteral("\"%1\"").arg(i);
    }
    QStringList received;
    for (const auto &event : std::as_const(mini.events))
        received << event.second;
    QCOMPARE(received, expected);
}

QTEST_GUILESS_MAIN(tst_PageTransport)
#include "tst_pagetransport.moc"
