#include "commands/commandtable.h"
#include "commands/miniplayeroperations.h"
#include "services/eventbus.h"
#include "services/keyvaluestore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ilvo;

namespace {

class RecordingBus : public EventBus
{
public:
    QList<QPair<QString, QByteArray>> sent;
    void emitEvent(const QString &name, const QByteArray &jsonPayload) override
    {
        sent.append({ name, jsonPayload });
    }
};

class FakeMiniPlayer : public MiniPlayerOperations
{
public:
    QStringList calls;
    QString failure;
    Result<void> open() override { return record("open"); }
    Result<void> close() override { return record("close"); }

private:
    Result<void> record(const QString &what)
    {
        calls << what;
        return failure.isEmpty() ? Result<void>() : Result<void>::failure(failure);
    }
};

QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The text a relayed payload holds after the page's JSON.parse.
QString decodedTextPayload(const QByteArray &payload)
{
    return QJsonDocument::fromJson('[' + payload + ']').array().first().toString();
}

} // namespace

class tst_Commands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void storeCommands();
    void relayedTextsArriveUnchanged_data();
    void relayedTextsArriveUnchanged();
    void relayEventsAndAnswers();
    void platform();
    void fetchRunsAsTaskAndAnswersInFinishOrder();
    void miniPlayerCommands();
    void commandNamesAreTheEleven();

private:
    Result<QJsonValue> callNow(const QString &name, const QJsonValue &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KeyValueStore> m_store;
    RecordingBus m_bus;
    FakeMiniPlayer m_mini;
    QStringList m_fetched;
    std::unique_ptr<CommandTable> m_table;
};

void tst_Commands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString folder = m_dir->path();
    m_store = std::make_unique<KeyValueStore>([folder] { return Result<QString>(folder); });
    QVERIFY(m_store->load().ok());
    m_bus.sent.clear();
    m_mini = {};
    m_fetched.clear();
    m_table = std::make_unique<CommandTable>(*m_store, m_bus, m_mini);
    m_table->setFetcher([this](const QString &url, FetchDone done) {
        m_fetched << url;
        // The slow address answers after the fast one.
        const int delay = url.contains("slow") ? 200 : 10;
        QTimer::singleShot(delay, [url, done] { done(QJsonValue(url)); });
    });
}

void tst_Commands::cleanup()
{
    m_table.reset();
    m_store.reset();
    m_dir.reset();
}

Result<QJsonValue> tst_Commands::callNow(const QString &name, const QJsonValue &arguments)
{
    std::optional<Result<QJsonValue>> answer;
    m_table->call(name, arguments, [&](Result<QJsonValue> result) { answer = std::move(result); });
    if (!answer && !QTest::qWaitFor([&] { return answer.has_value(); }, 5000))
        return Result<QJsonValue>::failure(QStringLiteral("<no answer>"));
    return *answer;
}

void tst_Commands::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonValue>("arguments");
    QTest::addColumn<QString>("failure");

    const QJsonValue none(QJsonObject {});
    QTest::newRow("unknown name") << "play" << none << "Command play not found";
    QTest::newRow("wrong case keeps spelling")
        << "Store_get" << QJsonValue(parseObject(R"({"key":"a"})"))
        << "Command Store_get not found";
    QTest::newRow("trailing blank") << "get_platform " << none << "Command get_platform  not found";
    QTest::newRow("empty name") << "" << none << "Command  not found";
    QTest::newRow("shell op is not a command")
        << "shell:minimize" << none << "Command shell:minimize not found";

    QTest::newRow("store_get without key")
        << "store_get" << none << "command store_get missing required key key";
    QTest::newRow("store_set: key before value")
        << "store_set" << none << "command store_set missing required key key";
    QTest::newRow("store_set without value")
        << "store_set" << QJsonValue(parseObject(R"({"key":"a"})"))
        << "command store_set missing required key value";
    QTest::newRow("store_remove without key")
        << "store_remove" << QJsonValue(parseObject(R"({"value":"a"})"))
        << "command store_remove missing required key key";
    QTest::newRow("fetch_json without url")
        << "fetch_json" << QJsonValue(parseObject(R"({"URL":"http://x"})"))
        << "command fetch_json missing required key url";
    QTest::newRow("relay_radio_state without json")
        << "relay_radio_state" << none << "command relay_radio_state missing required key json";
    QTest::newRow("relay_freq_data without json")
        << "relay_freq_data" << QJsonValue(parseObject(R"({"cmd":"x"})"))
        << "command relay_freq_data missing required key json";
    QTest::newRow("relay_radio_command without cmd")
        << "relay_radio_command" << QJsonValue(parseObject(R"({"json":"x"})"))
        << "command relay_radio_command missing required key cmd";

    QTest::newRow("number for value")
        << "store_set" << QJsonValue(parseObject(R"({"key":"a","value":1})"))
        << "invalid args `value` for command `store_set`: invalid type: number, expected a string";
    QTest::newRow("null key")
        << "store_get" << QJsonValue(parseObject(R"({"key":null})"))
        << "invalid args `key` for command `store_get`: invalid type: null, expected a string";
    QTest::newRow("boolean key before bad value")
        << "store_set" << QJsonValue(parseObject(R"({"key":true,"value":2})"))
        << "invalid args `key` for command `store_set`: invalid type: boolean, expected a string";
    QTest::newRow("object json") << "relay_radio_state"
                                 << QJsonValue(parseObject(R"({"json":{"isPlaying":true}})"))
                                 << "invalid args `json` for command `relay_radio_state`: invalid "
                                    "type: object, expected a string";
    QTest::newRow("array url")
        << "fetch_json" << QJsonValue(parseObject(R"({"url":["http://x"]})"))
        << "invalid args `url` for command `fetch_json`: invalid type: array, expected a string";
    QTest::newRow("arguments not an object")
        << "store_get" << QJsonValue(QJsonArray { "a" })
        << "invalid args for command store_get: expected an object, found array";
}

void tst_Commands::refusals()
{
    QFETCH(QString, command);
    QFETCH(QJsonValue, arguments);
    QFETCH(QString, failure);

    const Result<QJsonValue> answer = callNow(command, arguments);
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error(), failure);
    // The body never ran.
    QVERIFY(m_bus.sent.isEmpty());
    QVERIFY(m_store->entries().empty());
    QVERIFY(!QFile::exists(m_dir->filePath("ilvo-storage.json")));
    QTest::qWait(20);
    QVERIFY(m_fetched.isEmpty());
    QVERIFY(m_mini.calls.isEmpty());
}

void tst_Commands::storeCommands()
{
    const QJsonValue key(QJsonObject { { "key", "ilvo_volume" } });
    QCOMPARE(callNow("store_get", key).value(), QJsonValue(QJsonValue::Null));
    // Members a command does not name are ignored.
    QCOMPARE(callNow("store_set", parseObject(R"({"key":"ilvo_volume","value":"0.4","extra":5})"))
                 .value(),
        QJsonValue(true));
    QCOMPARE(callNow("store_get", key).value(), QJsonValue("0.4"));
    QFile file(m_dir->filePath("ilvo-storage.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\n  \"ilvo_volume\": \"0.4\"\n}"));
    QCOMPARE(callNow("store_remove", key).value(), QJsonValue(true));
    QCOMPARE(callNow("store_remove", key).value(), QJsonValue(true));
    QCOMPARE(callNow("store_get", key).value(), QJsonValue(QJsonValue::Null));
    // The empty text is a key and a value like any other.
    QCOMPARE(
        callNow("store_set", parseObject(R"({"key":"","value":""})")).value(), QJsonValue(true));
    QCOMPARE(callNow("store_get", parseObject(R"({"key":""})")).value(), QJsonValue(""));
}

void tst_Commands::relayedTextsArriveUnchanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("text");

    QTest::newRow("not JSON") << "relay_radio_state"
                              << "json"
                              << "radio-state"
                              << "{not json";
    QTest::newRow("snapshot") << "relay_radio_state"
                              << "json"
                              << "radio-state"
                              << R"({"isPlaying":true,"volume":0.7,"title":"Ночь"})";
    QTest::newRow("quotes, backslashes, breaks") << "relay_freq_data"
                                                 << "json"
                                                 << "radio-freq-data"
                                                 << "a \"q\" \\ b\nc\r\n\t</script>";
    QTest::newRow("empty text") << "relay_freq_data"
                                << "json"
                                << "radio-freq-data"
                                << "";
    QTest::newRow("command") << "relay_radio_command"
                             << "cmd"
                             << "radio-execute"
                             << "togglePlay";
    QTest::newRow("lone surrogate")
        << "relay_radio_command"
        << "cmd"
        << "radio-execute" << QString(QChar(0xD83C)) + QStringLiteral("x");
}

void tst_Commands::relayedTextsArriveUnchanged()
{
    QFETCH(QString, command);
    QFETCH(QString, key);
    QFETCH(QString, event);
    QFETCH(QString, text);

    const Result<QJsonValue> answer = callNow(command, QJsonObject { { key, text } });
    QVERIFY(answer.ok());
    QCOMPARE(answer.value(), QJsonValue(QJsonValue::Null));
    QCOMPARE(m_bus.sent.size(), 1);
    QCOMPARE(m_bus.sent.first().first, event);
    const QByteArray payload = m_bus.sent.first().second;
    // Encoded once: a JSON string literal whose value is the text.
    QVERIFY(payload.startsWith('"') && payload.endsWith('"'));
    QCOMPARE(decodedTextPayload(payload), text);
}

void tst_Commands::relayEventsAndAnswers()
{
    QCOMPARE(callNow("request_radio_state", QJsonValue()).value(), QJsonValue(QJsonValue::Null));
    for (int i = 0; i < 5; ++i)
        QVERIFY(callNow("relay_freq_data", QJsonObject { { "json", QString::number(i) } }).ok());
    QCOMPARE(m_bus.sent.size(), 6);
    QCOMPARE(
        m_bus.sent.first(), qMakePair(QStringLiteral("radio-request-state"), QByteArray("null")));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_bus.sent[i + 1].second, "\"" + QByteArray::number(i) + "\"");
}

void tst_Commands::platform()
{
    const Result<QJsonValue> answer = callNow("get_platform", QJsonObject {});
#if defined(Q_OS_WIN)
    QCOMPARE(answer.value(), QJsonValue("win32"));
#elif defined(Q_OS_MACOS)
    QCOMPARE(answer.value(), QJsonValue("darwin"));
#else
    QCOMPARE(answer.value(), QJsonValue("linux"));
#endif
}

void tst_Commands::fetchRunsAsTaskAndAnswersInFinishOrder()
{
    QStringList answers;
    m_table->call("fetch_json", QJsonObject { { "url", "http://slow/" } },
        [&](Result<QJsonValue> r) { answers << r.value().toString(); });
    m_table->call("fetch_json", QJsonObject { { "url", "http://fast/" } },
        [&](Result<QJsonValue> r) { answers << r.value().toString(); });
    // Tasks return to the caller at once; at-once commands are still served.
    QVERIFY(answers.isEmpty());
    QVERIFY(callNow("get_platform", QJsonObject {}).ok());
    QTRY_COMPARE(answers, QStringList({ "http://fast/", "http://slow/" }));
    QCOMPARE(m_fetched, QStringList({ "http://slow/", "http://fast/" }));
}

void tst_Commands::miniPlayerCommands()
{
    QCOMPARE(callNow("create_mini_player", QJsonObject {}).value(), QJsonValue(QJsonValue::Null));
    QCOMPARE(callNow("close_mini_player", QJsonObject {}).value(), QJsonValue(QJsonValue::Null));
    QCOMPARE(m_mini.calls, QStringList({ "open", "close" }));
    m_mini.failure = "create mini failed";
    QCOMPARE(callNow("create_mini_player", QJsonObject {}).error(),
        QStringLiteral("create mini failed"));

    UnavailableMiniPlayer unavailable;
    CommandTable table(*m_store, m_bus, unavailable);
    std::optional<Result<QJsonValue>> answer;
    table.call("close_mini_player", QJsonObject {}, [&](Result<QJsonValue> r) { answer = r; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->error(), QStringLiteral("Mini player is not available"));
}

void tst_Commands::commandNamesAreTheEleven()
{
    QCOMPARE(CommandTable::commandNames(),
        QStringList({ "get_platform", "store_get", "store_set", "store_remove", "fetch_json",
            "relay_radio_state", "relay_freq_data", "relay_radio_command", "request_radio_state",
            "create_mini_player", "close_mini_player" }));
}

QTEST_GUILESS_MAIN(tst_Commands)
#include "tst_commands.moc"
