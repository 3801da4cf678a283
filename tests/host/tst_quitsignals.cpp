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
    void ignoredSignalsStayIgnored();
};

void tst_QuitSignals::terminationSignalsArriveOnTheEventLoop()
{
#ifndef Q_OS_UNIX
    QSKIP("no termination signals on this system");
#else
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
#endif
}

void tst_QuitSignals::ignoredSignalsStayIgnored()
{
#ifndef Q_OS_UNIX
    QSKIP("no termination signals on this system");
#else
    // Started under nohup: SIGHUP is ignored and must stay so.
    std::signal(SIGHUP, SIG_IGN);
    // Qt Test has handlers of its own for the others.
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        QuitSignals watcher;
        QSignalSpy spy(&watcher, &QuitSignals::quitRequested);
        std::raise(SIGHUP);
        QVERIFY(!spy.wait(200));
        // The others are still taken over.
        std::raise(SIGTERM);
        QVERIFY(spy.wait(2000) || spy.count() > 0);
        QCOMPARE(spy.takeFirst().at(0).toInt(), int(SIGTERM));
    }
    // The watcher gone, each signal has its earlier action back.
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    QVERIFY(after.sa_handler == before.sa_handler);
    QVERIFY(std::signal(SIGHUP, SIG_DFL) == SIG_IGN);
#endif
}

QTEST_GUILESS_MAIN(tst_QuitSignals)
#include "tst_quitsignals.moc"
