#include "fakewindowservice.h"
#include "windows/miniplayer.h"

#include <QSemaphore>
#include <QTest>
#include <thread>

using namespace ilvo;

class tst_MiniPlayer : public QObject
{
    Q_OBJECT

private slots:
    void settings();
    void open_data();
    void open();
    void close_data();
    void close();
    void racingOpensLeaveOneWindow();
};

void tst_MiniPlayer::settings()
{
    const WindowSettings s = miniPlayerSettings();
    QCOMPARE(s.label, "mini");
    QCOMPARE(s.content, "index.html#/mini");
    QCOMPARE(s.title, QString::fromUtf8("Ilvo FM — Mini Player"));
    QCOMPARE(s.size, QSize(340, 120));
    QVERIFY(s.minimumSize.isEmpty());
    QVERIFY(!s.resizable);
    QVERIFY(s.frameless);
    QVERIFY(s.transparent);
    QVERIFY(s.alwaysOnTop);
    QVERIFY(s.skipTaskbar);
    QVERIFY(s.visible);
    QVERIFY(s.focused);
    QVERIFY(!s.centered);
}

// ---- open_mini_player --------------------------------------------------------

void tst_MiniPlayer::open_data()
{
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("visibleAfter");
    QTest::addColumn<bool>("eventSent");
    QTest::addColumn<bool>("tray");

    const QStringList both { "main", "mini" };
    const QStringList fullRoad { "exists mini", "create mini", "exists main", "hide main" };

    QTest::newRow("opens, hides main, asks for state")
        << QStringList { "main" } << "" << fullRoad << "" << QStringList { "mini" } << true << true;
    QTest::newRow("already open: focus only, main untouched")
        << both << "" << QStringList { "exists mini", "focus mini" } << ""
        << QStringList { "main", "mini" } << false << true;
    QTest::newRow("already open, focus fails")
        << both << "focus mini" << QStringList { "exists mini", "focus mini" }
        << "focus mini failed" << QStringList { "main", "mini" } << false << true;
    QTest::newRow("create fails: main stays")
        << QStringList { "main" } << "create mini" << QStringList { "exists mini", "create mini" }
        << "create mini failed" << QStringList { "main" } << false << true;
    QTest::newRow("hide fails: mini stays open")
        << QStringList { "main" } << "hide main" << fullRoad << "hide main failed"
        << QStringList { "main", "mini" } << false << true;
    QTest::newRow("no main window")
        << QStringList {} << "" << QStringList { "exists mini", "create mini", "exists main" } << ""
        << QStringList { "mini" } << true << true;
    // Closing the mini window through the window manager leaves main as it is:
    // with no tray to bring a hidden main back, it is minimised instead.
    QTest::newRow("no tray: main minimised, not hidden")
        << QStringList { "main" } << ""
        << QStringList { "exists mini", "create mini", "exists main", "minimize main" } << ""
        << QStringList { "main", "mini" } << true << false;
}

void tst_MiniPlayer::open()
{
    QFETCH(QStringList, windows);
    QFETCH(QString, failing);
    QFETCH(QStringList, calls);
    QFETCH(QString, error);
    QFETCH(QStringList, visibleAfter);
    QFETCH(bool, eventSent);
    QFETCH(bool, tray);

    FakeWindowService service;
    service.windows = QSet<QString>(windows.begin(), windows.end());
    service.visible = service.windows;
    if (!failing.isEmpty())
        service.failing.insert(failing);
    RecordingEventBus bus;

    const Result<void> result = openMiniPlayer(service, bus, [tray] { return tray; });

    QCOMPARE(result.ok(), error.isEmpty());
    QCOMPARE(result.error(), error);
    QCOMPARE(service.calls, calls);
    QStringList visible = service.visible.values();
    visible.sort();
    QCOMPARE(visible, visibleAfter);
    if (eventSent) {
        QCOMPARE(bus.sent.size(), 1);
        QCOMPARE(bus.sent.first().first, "radio-request-state");
        QCOMPARE(bus.sent.first().second, "null");
    } else {
        QVERIFY(bus.sent.isEmpty());
    }
    if (service.created.size() == 1)
        QCOMPARE(service.created.first().label, "mini");
}

// ---- close_mini_player_window ----------------------------------------------

void tst_MiniPlayer::close_data()
{
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("windowsAfter");
    QTest::addColumn<QStringList>("visibleAfter");

    const QStringList both { "main", "mini" };
    const QStringList fullRoad { "exists mini", "close mini", "exists main", "show main",
        "focus main" };

    QTest::newRow("closes mini, shows and focuses main")
        << both << "" << fullRoad << "" << QStringList { "main" } << QStringList { "main" };
    QTest::newRow("no mini: main shown and focused")
        << QStringList { "main" } << ""
        << QStringList { "exists mini", "exists main", "show main", "focus main" } << ""
        << QStringList { "main" } << QStringList { "main" };
    QTest::newRow("close fails: main not shown")
        << both << "close mini" << QStringList { "exists mini", "close mini" }
        << "close mini failed" << both << QStringList { "mini" };
    QTest::newRow("show fails: mini stays closed")
        << both << "show main"
        << QStringList { "exists mini", "close mini", "exists main", "show main" }
        << "show main failed" << QStringList { "main" } << QStringList {};
    QTest::newRow("focus fails") << both << "focus main" << fullRoad << "focus main failed"
                                 << QStringList { "main" } << QStringList { "main" };
    QTest::newRow("neither window")
        << QStringList {} << "" << QStringList { "exists mini", "exists main" } << ""
        << QStringList {} << QStringList {};
}

void tst_MiniPlayer::close()
{
    QFETCH(QStringList, windows);
    QFETCH(QString, failing);
    QFETCH(QStringList, calls);
    QFETCH(QString, error);
    QFETCH(QStringList, windowsAfter);
    QFETCH(QStringList, visibleAfter);

    FakeWindowService service;
    service.windows = QSet<QString>(windows.begin(), windows.end());
    // The usual state while the mini player is open: main hidden.
    service.visible = service.windows;
    service.visible.remove("main");
    if (!failing.isEmpty())
        service.failing.insert(failing);

    const Result<void> result = closeMiniPlayerWindow(service);

    QCOMPARE(result.ok(), error.isEmpty());
    QCOMPARE(result.error(), error);
    QCOMPARE(service.calls, calls);
    QStringList left = service.windows.values();
    left.sort();
    QCOMPARE(left, windowsAfter);
    QStringList visible = service.visible.values();
    visible.sort();
    QCOMPARE(visible, visibleAfter);
}

// ---- concurrency -----------------------------------------------------------

void tst_MiniPlayer::racingOpensLeaveOneWindow()
{
    FakeWindowService service;
    service.windows = { "main" };
    service.visible = { "main" };
    // Hold both openers at their first look-up until both are there, so both
    // see no mini window and both try to create it.
    QSemaphore arrived, proceed;
    service.onLookUp = [&](const QString &label) {
        if (label != "mini")
            return;
        arrived.release();
        proceed.acquire();
    };
    RecordingEventBus bus;

    Result<void> first, second;
    const TrayPresence tray = [] { return true; };
    std::thread a([&] { first = openMiniPlayer(service, bus, tray); });
    std::thread b([&] { second = openMiniPlayer(service, bus, tray); });
    QVERIFY(arrived.tryAcquire(2, 5000));
    proceed.release(2);
    a.join();
    b.join();

    QCOMPARE(int(first.ok()) + int(second.ok()), 1);
    const QString refusal = first.ok() ? second.error() : first.error();
    QCOMPARE(refusal, "a window labelled mini already exists");
    QCOMPARE(service.created.size(), 1);
    QCOMPARE(service.windows, QSet<QString>({ "main", "mini" }));
    QCOMPARE(service.calls.count("hide main"), 1);
    QCOMPARE(bus.sent.size(), 1);
}

QTEST_GUILESS_MAIN(tst_MiniPlayer)
#include "tst_miniplayer.moc"
