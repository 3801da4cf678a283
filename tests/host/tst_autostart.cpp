#include "services/autostart_linux.h"
#include "services/runkeyautostart.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ilvo;

class tst_Autostart : public QObject
{
    Q_OBJECT

private slots:
    void enableWritesEntryAndDisableRemovesIt();
    void execLineQuoting_data();
    void execLineQuoting();
    void followsXdgConfigHome();
    void runKeyValueStartsTheQuotedProgramHidden();
};

namespace {

AutostartEntry entryFor(const QString &program)
{
    return { QStringLiteral("Ilvo FM"), QStringLiteral("fm.ilvo.desktop.player"), program,
        { QStringLiteral("--hidden") } };
}

QString execLine(const QByteArray &desktopFile)
{
    for (const QByteArray &line : desktopFile.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

void tst_Autostart::enableWritesEntryAndDisableRemovesIt()
{
    QTemporaryDir config;
    XdgAutostart autostart(entryFor("/opt/Ilvo FM/ilvo-fm"), config.path());
    const QString path = config.path() + "/autostart/fm.ilvo.desktop.player.desktop";
    QCOMPARE(autostart.filePath(), path);
    QCOMPARE(autostart.isEnabled().value(), false);
    // Disabling what is not there is fine.
    QVERIFY(autostart.disable().ok());

    QVERIFY(autostart.enable().ok());
    QCOMPARE(autostart.isEnabled().value(), true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("[Desktop Entry]\n"));
    QVERIFY(content.contains("\nType=Application\n"));
    QVERIFY(content.contains("\nName=Ilvo FM\n"));
    QCOMPARE(execLine(content), QStringLiteral("\"/opt/Ilvo FM/ilvo-fm\" --hidden"));

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, { path });
        QVERIFY(check.waitForFinished());
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }

    QVERIFY(autostart.disable().ok());
    QCOMPARE(autostart.isEnabled().value(), false);
    QVERIFY(!QFile::exists(path));
}

void tst_Autostart::execLineQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/ilvo-fm"
                           << "\"/usr/bin/ilvo-fm\" --hidden";
    QTest::newRow("quote and dollar") << "/home/a\"b/$x/ilvo"
                                      << "\"/home/a\\\\\"b/\\\\$x/ilvo\" --hidden";
    QTest::newRow("backslash") << "/tmp/a\\b"
                               << "\"/tmp/a\\\\\\\\b\" --hidden";
    QTest::newRow("percent") << "/tmp/100%/ilvo"
                             << "\"/tmp/100%%/ilvo\" --hidden";
}

void tst_Autostart::execLineQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(execLine(XdgAutostart(entryFor(program), "/x").desktopFile()), exec);
}

void tst_Autostart::followsXdgConfigHome()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    XdgAutostart autostart(entryFor("/usr/bin/ilvo-fm"));
    QCOMPARE(autostart.filePath(), config.path() + "/autostart/fm.ilvo.desktop.player.desktop");
    QVERIFY(autostart.enable().ok());
    QVERIFY(QFile::exists(config.path() + "/autostart/fm.ilvo.desktop.player.desktop"));
}

void tst_Autostart::runKeyValueStartsTheQuotedProgramHidden()
{
    // Windows' Run key, kept in a file here: the same code reads and writes it.
    QTemporaryDir dir;
    const QString location = dir.filePath("run.ini");
    // The player's own entry, with a Windows install path.
    AutostartEntry entry = defaultAutostartEntry();
    entry.program = R"(C:\Program Files\Ilvo FM\ilvo-fm.exe)";
    RunKeyAutostart autostart(entry, location, QSettings::IniFormat);
    QCOMPARE(autostart.isEnabled().value(), false);
    QVERIFY(autostart.disable().ok());

    QVERIFY(autostart.enable().ok());
    QCOMPARE(autostart.isEnabled().value(), true);
    const QSettings run(location, QSettings::IniFormat);
    // Named "Ilvo FM"; the path quoted, or Windows would run "C:\Program".
    QCOMPARE(run.allKeys(), QStringList { "Ilvo FM" });
    QCOMPARE(run.value("Ilvo FM").toString(),
        QStringLiteral(R"("C:\Program Files\Ilvo FM\ilvo-fm.exe" --hidden)"));

    QVERIFY(autostart.disable().ok());
    QCOMPARE(autostart.isEnabled().value(), false);
}

QTEST_GUILESS_MAIN(tst_Autostart)
#include "tst_autostart.moc"
