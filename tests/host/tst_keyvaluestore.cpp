#include "services/keyvaluestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace ilvo;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

KeyValueStore::FolderResolver folderAt(const QString &folder)
{
    return [folder] { return Result<QString>(folder); };
}

// The writer the crash test kills: state n holds "counter" = n and a large
// "blob" made from n or n - 1, so every complete file names the state it is.
QString blobFor(int n)
{
    return QString(20000 + (n % 7) * 3000, QChar(u'a' + n % 26)) + QString::number(n);
}

[[noreturn]] void runWriter(const QString &folder)
{
    KeyValueStore store(folderAt(folder));
    (void)store.load();
    for (int n = 1;; ++n) {
        store.set(QStringLiteral("counter"), QString::number(n));
        if (n == 1) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
        store.set(QStringLiteral("blob"), blobFor(n));
    }
}

} // namespace

class tst_KeyValueStore : public QObject
{
    Q_OBJECT

private slots:
    void fileBytes_data();
    void fileBytes();
    void loadRules_data();
    void loadRules();
    void roundTripThroughFile_data();
    void roundTripThroughFile();
    void missingFileStartsEmptyAndWritesNothing();
    void unparsableFileReplacedOnFirstWrite();
    void deletedFolderIsCreatedAgain();
    void failedWriteKeepsChangeInMemory();
    void unresolvableFolderFailsLoad();
    void killedWriterLeavesCompleteState();
};

void tst_KeyValueStore::fileBytes_data()
{
    QTest::addColumn<StoreEntries>("entries");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << StoreEntries {} << QByteArray("{}");
    QTest::newRow("one entry") << StoreEntries { { "ilvo_volume", "0.7" } }
                               << QByteArray("{\n  \"ilvo_volume\": \"0.7\"\n}");
    QTest::newRow("two entries") << StoreEntries { { "a", "1" }, { "b", "" } }
                                 << QByteArray("{\n  \"a\": \"1\",\n  \"b\": \"\"\n}");
    QTest::newRow("standard escapes")
        << StoreEntries { { "q\"\\", "line\nbreak\ttab\r\b\f" } }
        << QByteArray("{\n  \"q\\\"\\\\\": \"line\\nbreak\\ttab\\r\\b\\f\"\n}");
    QTest::newRow("other controls as \\u")
        << StoreEntries { { "k", QString(QChar(0x01)) + QChar(0x1f) } }
        << QByteArray("{\n  \"k\": \"\\u0001\\u001f\"\n}");
    QTest::newRow("slash, non-ASCII and DEL as they are")
        << StoreEntries { { "url", QStringLiteral("https://x/é—🎵\x7f") } }
        << QStringLiteral("{\n  \"url\": \"https://x/é—🎵\x7f\"\n}").toUtf8();
    QTest::newRow("lone surrogate escaped") << StoreEntries { { "k", QString(QChar(0xD800)) } }
                                            << QByteArray("{\n  \"k\": \"\\ud800\"\n}");
}

void tst_KeyValueStore::fileBytes()
{
    QFETCH(StoreEntries, entries);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeStoreFile(entries), bytes);
    QCOMPARE(decodeStoreFile(bytes), std::optional<StoreEntries>(entries));
}

void tst_KeyValueStore::loadRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<StoreEntries>("loaded");

    const StoreEntries empty;
    QTest::newRow("written layout")
        << QByteArray("{\n  \"a\": \"1\"\n}") << StoreEntries { { "a", "1" } };
    QTest::newRow("compact, whitespace around") << QByteArray(" \r\n\t{\"a\":\"1\",\"b\":\"2\"} \n")
                                                << StoreEntries { { "a", "1" }, { "b", "2" } };
    QTest::newRow("repeated key: last wins")
        << QByteArray(R"({"k":"first","k":"second"})") << StoreEntries { { "k", "second" } };
    QTest::newRow("escapes incl. surrogate pair") << QByteArray(
        R"({"k":"\u00e9\/\ud83c\udfb5"})") << StoreEntries { { "k", QStringLiteral("é/🎵") } };
    QTest::newRow("empty file") << QByteArray() << empty;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":\"1\"}") << empty;
    QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xC3\x28\"}") << empty;
    QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xC0\xAF\"}") << empty;
    QTest::newRow("array") << QByteArray(R"(["a"])") << empty;
    QTest::newRow("string") << QByteArray(R"("a")") << empty;
    QTest::newRow("number value") << QByteArray(R"({"a":"1","b":2})") << empty;
    QTest::newRow("null value") << QByteArray(R"({"a":null})") << empty;
    QTest::newRow("object value") << QByteArray(R"({"a":{}})") << empty;
    QTest::newRow("trailing text") << QByteArray(R"({"a":"1"}x)") << empty;
    QTest::newRow("second object") << QByteArray(R"({"a":"1"}{})") << empty;
    QTest::newRow("trailing comma") << QByteArray(R"({"a":"1",})") << empty;
    QTest::newRow("raw line break in string") << QByteArray("{\"a\":\"x\ny\"}") << empty;
    QTest::newRow("bad escape") << QByteArray(R"({"a":"\x"})") << empty;
    QTest::newRow("cut short") << QByteArray("{\n  \"a\": \"1\",\n  \"b\": \"2") << empty;
}

void tst_KeyValueStore::loadRules()
{
    QFETCH(QByteArray, file);
    QFETCH(StoreEntries, loaded);
    QTemporaryDir dir;
    writeFile(dir.filePath(KeyValueStore::fileName), file);
    KeyValueStore store(folderAt(dir.path()));
    QVERIFY(store.load().ok());
    QCOMPARE(store.entries(), loaded);
    // Loading never touches the file.
    QCOMPARE(readFile(dir.filePath(KeyValueStore::fileName)), file);
}

void tst_KeyValueStore::roundTripThroughFile_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote and line break") << QStringLiteral("say \"hi\"\nbye");
    QTest::newRow("backslashes") << QStringLiteral("C:\\path\\\\x");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("Lunvar — ქართული 🎶");
    QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) + u'x';
}

void tst_KeyValueStore::roundTripThroughFile()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    {
        KeyValueStore store(folderAt(dir.path()));
        QVERIFY(store.load().ok());
        store.set(QStringLiteral("k"), value);
        store.set(value, QStringLiteral("as key"));
    }
    KeyValueStore restarted(folderAt(dir.path()));
    QVERIFY(restarted.load().ok());
    QCOMPARE(restarted.get(QStringLiteral("k")), std::optional<QString>(value));
    QCOMPARE(restarted.get(value), std::optional<QString>(QStringLiteral("as key")));
}

void tst_KeyValueStore::missingFileStartsEmptyAndWritesNothing()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath("not/yet/there");
    KeyValueStore store(folderAt(folder));
    QVERIFY(store.load().ok());
    QVERIFY(store.entries().empty());
    QCOMPARE(store.get(QStringLiteral("absent")), std::nullopt);
    QVERIFY2(QDir(folder).exists(), "load creates the data folder");
    QVERIFY(!QFile::exists(folder + "/ilvo-storage.json"));

    store.remove(QStringLiteral("absent"));
    QCOMPARE(readFile(folder + "/ilvo-storage.json"), QByteArray("{}"));
}

void tst_KeyValueStore::unparsableFileReplacedOnFirstWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(KeyValueStore::fileName);
    const QByteArray unreadable = R"({"keep":"x","n":1})";
    writeFile(path, unreadable);
    KeyValueStore store(folderAt(dir.path()));
    QVERIFY(store.load().ok());
    QCOMPARE(readFile(path), unreadable); // left alone until a write
    store.remove(QStringLiteral("nothing"));
    QCOMPARE(readFile(path), QByteArray("{}"));
    store.set(QStringLiteral("new"), QStringLiteral("v"));
    QCOMPARE(readFile(path), QByteArray("{\n  \"new\": \"v\"\n}"));
    // What the unreadable file held is kept beside it, once.
    const QStringList aside = QDir(dir.path())
                                  .entryList({ QLatin1String(KeyValueStore::fileName)
                                      + KeyValueStore::unreadableSuffix + u'*' });
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), unreadable);

    // A repeated key is written once after the next change.
    writeFile(path, R"({"k":"1","k":"2"})");
    KeyValueStore again(folderAt(dir.path()));
    QVERIFY(again.load().ok());
    again.set(QStringLiteral("other"), QStringLiteral("o"));
    QCOMPARE(readFile(path), QByteArray("{\n  \"k\": \"2\",\n  \"other\": \"o\"\n}"));
}

void tst_KeyValueStore::deletedFolderIsCreatedAgain()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath("data");
    KeyValueStore store(folderAt(folder));
    QVERIFY(store.load().ok());
    store.set(QStringLiteral("a"), QStringLiteral("1"));
    QVERIFY(QDir(folder).removeRecursively());
    store.set(QStringLiteral("b"), QStringLiteral("2"));
    QCOMPARE(readFile(folder + "/ilvo-storage.json"),
        QByteArray("{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}"));
}

void tst_KeyValueStore::failedWriteKeepsChangeInMemory()
{
    QTemporaryDir dir;
    // A plain file where the folder should be: nothing can be written below it.
    const QString blocked = dir.filePath("blocked");
    writeFile(blocked, "x");
    KeyValueStore store(folderAt(blocked + "/data"));
    QVERIFY(store.load().ok());
    store.set(QStringLiteral("a"), QStringLiteral("1"));
    QCOMPARE(store.get(QStringLiteral("a")), std::optional<QString>(QStringLiteral("1")));

    // Once writing works again, the next change carries everything.
    QVERIFY(QFile::remove(blocked));
    store.set(QStringLiteral("b"), QStringLiteral("2"));
    QCOMPARE(readFile(blocked + "/data/ilvo-storage.json"),
        QByteArray("{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}"));
}

void tst_KeyValueStore::unresolvableFolderFailsLoad()
{
    KeyValueStore store([] { return Result<QString>::failure(QStringLiteral("no home")); });
    const Result<void> loaded = store.load();
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error(), QStringLiteral("failed to resolve app data dir: no home"));
    // After start-up a lost folder is only a failed write.
    store.set(QStringLiteral("a"), QStringLiteral("1"));
    QCOMPARE(store.get(QStringLiteral("a")), std::optional<QString>(QStringLiteral("1")));
}

void tst_KeyValueStore::killedWriterLeavesCompleteState()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(KeyValueStore::fileName);
    for (int round = 0; round < 50; ++round) {
        QDir(dir.path()).removeRecursively();
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), { "--writer", dir.path() });
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        QTest::qSleep(QRandomGenerator::global()->bounded(1, 40));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        KeyValueStore store(folderAt(dir.path()));
        QVERIFY(store.load().ok());
        const StoreEntries entries = store.entries();
        QVERIFY2(
            !entries.empty(), qPrintable(QStringLiteral("round %1: file did not load").arg(round)));
        bool numeric = false;
        const int n = entries.at(QStringLiteral("counter")).toInt(&numeric);
        QVERIFY(numeric);
        const QString blob = entries.count(QStringLiteral("blob"))
            ? entries.at(QStringLiteral("blob"))
            : QString();
        // Either the counter step or the blob step of state n was the last complete write.
        const bool earlier = n == 1 ? blob.isEmpty() : blob == blobFor(n - 1);
        QVERIFY2(earlier || blob == blobFor(n),
            qPrintable(QStringLiteral("round %1: torn state").arg(round)));
        QVERIFY(entries.size() <= 2);
        QVERIFY(decodeStoreFile(readFile(path)).has_value());
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--writer") == 0)
        runWriter(QString::fromLocal8Bit(argv[2]));
    tst_KeyValueStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyvaluestore.moc"
