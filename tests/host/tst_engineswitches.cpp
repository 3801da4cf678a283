#include "config/engineswitches.h"

#include <QTest>

using namespace ilvo;

class tst_EngineSwitches : public QObject
{
    Q_OBJECT
private slots:
    void switchesJoinWhatTheEnvironmentPasses_data();
    void switchesJoinWhatTheEnvironmentPasses();
};

void tst_EngineSwitches::switchesJoinWhatTheEnvironmentPasses_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("nothing set") << QByteArray()
                                 << QByteArray("--disable-features=IntensiveWakeUpThrottling");
    QTest::newRow("other switches are kept")
        << QByteArray("--remote-debugging-port=9222 ")
        << QByteArray("--remote-debugging-port=9222 --disable-features=IntensiveWakeUpThrottling");
    // The engine reads only the last list, so a second one would undo the user's.
    QTest::newRow("an existing list is extended, not shadowed")
        << QByteArray("--disable-features=A,B --x")
        << QByteArray("--disable-features=IntensiveWakeUpThrottling,A,B --x");
    QTest::newRow("of several lists the one read is extended")
        << QByteArray("--disable-features=A --disable-features=B")
        << QByteArray("--disable-features=A --disable-features=IntensiveWakeUpThrottling,B");
    QTest::newRow("already named: unchanged")
        << QByteArray("--disable-features=IntensiveWakeUpThrottling")
        << QByteArray("--disable-features=IntensiveWakeUpThrottling");
}

void tst_EngineSwitches::switchesJoinWhatTheEnvironmentPasses()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, expected);
    QCOMPARE(withEngineSwitches(flags), expected);
}

QTEST_GUILESS_MAIN(tst_EngineSwitches)
#include "tst_engineswitches.moc"
