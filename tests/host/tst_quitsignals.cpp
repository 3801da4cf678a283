#include "app/quitsignals.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>

using namespace ilvo;

class tst_QuitSignals : public QObject
{
    Q_OBJECT
private slots:
    void terminationSignalsArriveOnTheEventLoop();
    void ignoredSignalsStayIgnored();
    void sessionQuitGetsThroughAWindowThatStays();
};

namespace {

// The main window without a tray: closing it only minimises it.
class StayingWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        closeRequests++;
    }

public:
    int closeRequests = 0;
};

} // namespace

void tst_QuitSignals::sessionQuitGetsThroughAWindowThatStays()
{
    StayingWindow window;
    window.show();
    QuitSignals watcher;
    QSignalSpy spy(&watcher, &QuitSignals::quitRequested);
    connect(&watcher, &QuitSignals::quitRequested, qApp, [] { QCoreApplication::exit(0); });
    // What the session manager's "die" becomes, delivered only while the
    // application runs: Qt on its own would ask the window to close, be
    // refused, and carry on running.
    QTimer::singleShot(0, qApp, [] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    });
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 0);
    QCOMPARE(window.closeRequests, 0);
}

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

QTEST_MAIN(tst_QuitSignals)
#include "tst_quitsignals.moc"
