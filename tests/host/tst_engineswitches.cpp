#include "config/engineswitches.h"

#include <QTest>
#include <optional>

using namespace ilvo;

class tst_EngineSwitches : public QObject
{
    Q_OBJECT
private slots:
    void switchesJoinWhatTheEnvironmentPasses_data();
    void switchesJoinWhatTheEnvironmentPasses();
    void engineStartsWithThemAndTheEnvironmentIsPutBack();
};

void tst_EngineSwitches::switchesJoinWhatTheEnvironmentPasses_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray off = "IntensiveWakeUpThrottling";
    const QByteArray prompt = "--enable-aggressive-domstorage-flushing";
    QTest::newRow("nothing set") << QByteArray() << "--disable-features=" + off + ' ' + prompt;
    QTest::newRow("other switches are kept")
        << QByteArray("--remote-debugging-port=9222 ")
        << "--remote-debugging-port=9222 --disable-features=" + off + ' ' + prompt;
    // The engine reads only the last list, so a second one would undo the user's.
    QTest::newRow("an existing list is extended, not shadowed") << QByteArray(
        "--disable-features=A,B --x") << "--disable-features=" + off + ",A,B --x " + prompt;
    QTest::newRow("of several lists the one read is extended")
        << QByteArray("--disable-features=A --disable-features=B")
        << "--disable-features=A --disable-features=" + off + ",B " + prompt;
    QTest::newRow("already named: unchanged")
        << "--disable-features=" + off + ' ' + prompt << "--disable-features=" + off + ' ' + prompt;
    QTest::newRow("a list that already names the feature still gets the other")
        << "--disable-features=" + off << "--disable-features=" + off + ' ' + prompt;
    QTest::newRow("each is added when only the other is there")
        << QByteArray(prompt) << prompt + " --disable-features=" + off;
}

void tst_EngineSwitches::switchesJoinWhatTheEnvironmentPasses()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, expected);
    QCOMPARE(withEngineSwitches(flags), expected);
}

void tst_EngineSwitches::engineStartsWithThemAndTheEnvironmentIsPutBack()
{
    // The engine reads the variable while it starts (inside make); programs the
    // player starts later (a browser for a link) must not inherit it.
    constexpr char variable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    for (const std::optional<QByteArray> &before :
        { std::optional<QByteArray>(), std::optional<QByteArray>("--x") }) {
        if (before)
            qputenv(variable, *before);
        else
            qunsetenv(variable);
        const QByteArray seen = startEngineWithSwitches([&] { return qgetenv(variable); });
        QCOMPARE(seen, withEngineSwitches(before.value_or(QByteArray())));
        QCOMPARE(qEnvironmentVariableIsSet(variable), before.has_value());
        QCOMPARE(qgetenv(variable), before.value_or(QByteArray()));
    }
    qunsetenv(variable);
}

QTEST_GUILESS_MAIN(tst_EngineSwitches)
#include "tst_engineswitches.moc"
