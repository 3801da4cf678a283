#include "app/quitsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace ilvo;

class tst_QuitSignals : public QObject
{
    Q_OBJECT
private slots:
    void terminationSignalsArriveOnTheEventLoop();
};

void tst_QuitSignals::terminationSignalsArriveOnTheEventLoop()
{
    QuitSignals watcher;
    QVERIFY(watcher.isWatching());
    QSignalSpy spy(&watcher, &QuitSignals::quitRequested);
    // Without the watcher each of these would end the test process.
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        std::raise(signalNumber);
        QVERIFY(spy.wait(2000) || spy.count() > 0);
        QCOMPARE(spy.takeFirst().at(0).toInt(), signalNumber);
    }
    // A second watcher in the same process would fight the first over the handler.
    QuitSignals second;
    QVERIFY(!second.isWatching());
}

QTEST_GUILESS_MAIN(tst_QuitSignals)
#include "tst_quitsignals.moc"
