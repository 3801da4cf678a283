/*
 * Qt Test cases for the window service. They create windows from settings through QtWindowService,
 * look them up by label and check the resulting widgets, their flags and states. They also check
 * the pure helpers for reload back-off, frame centring, software-renderer detection and icon
 * sizes. Most window cases build their own service on the stack. main turns on test-mode standard
 * paths and registers the app scheme before constructing the QApplication, then runs the slots.
 * One case swaps in a message handler and restores it when it leaves.
 */
#include "config/appscheme.h"
#include "windows/mainwindow.h"
#include "windows/qtwindowservice.h"
#include "windows/scenegraph.h"
#include "windows/webwindow.h"
#include "windows/windowicon.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace ilvo;

namespace {

// Settings shaped like a small player: a fixed 340 x 120 size with resizing off, transparent,
// always on top and kept out of the taskbar. Each flag is checked on the widget, and the settings
// also serve as a second, non-main label in the close test.
WindowSettings miniLikeSettings()
{
    WindowSettings settings;
    settings.label = QStringLiteral("mini");
    settings.content = QStringLiteral("index.html#/mini");
    settings.title = QStringLiteral("mini");
    settings.size = QSize(340, 120);
    settings.resizable = false;
    settings.transparent = true;
    settings.alwaysOnTop = true;
    settings.skipTaskbar = true;
    return settings;
}

} // namespace

class tst_WindowService : public QObject
{
    Q_OBJECT
private slots:
    void mainWindowIsMadeAsConfigured();
    void miniWindowSettingsReachTheWidget();
    void transportCanAttachBeforeTheFirstLoad();
    void labelsAreUniqueAndMissingOnesFail();
    void closeFollowsTheWindowsCloseHandling();
    void callsFromAnotherThreadRunOnTheEventLoop();
    void pageWindowCallsNeverBringAWindowBack();
    void hiddenWindowComesBackAsItWasHidden();
    void centredFrameFitsTheScreen_data();
    void centredFrameFitsTheScreen();
    void cpuRenderersAreToldFromGpus_data();
    void cpuRenderersAreToldFromGpus();
    void windowIconSizes_data();
    void windowIconSizes();
    void crashedPagesWaitLongerEachQuickRepeat();
    void pageConsoleStaysOutOfTheHostsOutput();
};

// Checks only the pure back-off helper; no window is created.
void tst_WindowService::crashedPagesWaitLongerEachQuickRepeat()
{
    // A page whose renderer dies 2 s after every reload: the wait doubles up
    // to 30 s and stays there, however long the waits themselves were.
    QList<int> waits;
    int wait = 0;
    // alive is how long the page lived after its last reload, with -1 standing for no reload yet.
    qint64 alive = -1; // the first crash: never reloaded before
    for (int i = 0; i < 8; ++i) {
        wait = nextReloadDelayMs(wait, alive);
        waits << wait;
        alive = 2000;
    }
    // Trace: the first crash waits 0, the next 1000, then each doubles; 16000 doubled would be
    // 32000, which is capped at 30000 and stays there.
    QCOMPARE(waits, (QList<int> { 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000 }));
    // Ten seconds of life after its reload make the next crash a new one.
    QCOMPARE(nextReloadDelayMs(30000, 9999), 30000);
    QCOMPARE(nextReloadDelayMs(30000, 10000), 0);
}

void tst_WindowService::mainWindowIsMadeAsConfigured()
{
    QtWindowService windows;
    QVERIFY(windows.create(mainWindowSettings(false)).ok());
    WebWindow *main = windows.window(QStringLiteral("main"));
    QVERIFY(main);
    QVERIFY(!main->isVisible());
    QCOMPARE(main->windowTitle(), QStringLiteral("Ilvo FM — Lunvar"));
    // The offscreen test screen is smaller than the 1280 x 800 window, which
    // shrinks to fit it.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    QCOMPARE(main->size(), QSize(800, 800));
    QCOMPARE(main->minimumSize(), QSize(800, 600));
    QCOMPARE(main->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(main->windowFlags() & Qt::FramelessWindowHint);
    // Masking with WindowType_Mask isolates the window type, so this fails if the main window were
    // made a tool or dialog.
    QCOMPARE(main->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(main->view()->contextMenuPolicy(), Qt::NoContextMenu);
    // Dark until the page draws, not white.
    QCOMPARE(main->page()->backgroundColor(), QColor(0x0e, 0x0a, 0x14));
    QCOMPARE(main->palette().color(QPalette::Window), QColor(0x0e, 0x0a, 0x14));

    // showMainWindow is the call that makes it visible; creation alone did not.
    showMainWindow(windows);
    QVERIFY(main->isVisible());
}

// Unlike the hidden main window, these settings give a window that is already visible once create
// returns.
void tst_WindowService::miniWindowSettingsReachTheWidget()
{
    QtWindowService windows;
    QVERIFY(windows.create(miniLikeSettings()).ok());
    WebWindow *mini = windows.window(QStringLiteral("mini"));
    QVERIFY(mini);
    QVERIFY(mini->isVisible());
    // The taskbar-skipping settings show up as the Tool window type.
    QCOMPARE(mini->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(mini->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(mini->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(mini->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(mini->page()->backgroundColor(), QColor(Qt::transparent));
    // Minimum and maximum equal to the requested size is how a non-resizable window is pinned.
    QCOMPARE(mini->minimumSize(), QSize(340, 120));
    QCOMPARE(mini->maximumSize(), QSize(340, 120));
}

// windowCreated must fire before the page starts loading, so a listener can hook its transport in
// before the first document arrives.
void tst_WindowService::transportCanAttachBeforeTheFirstLoad()
{
    QtWindowService windows;
    QString labelSeen;
    // Starting from a non-empty URL makes the empty check below meaningful; it can only pass if
    // the slot overwrote it.
    QUrl urlSeen(QStringLiteral("about:unset"));
    connect(&windows, &QtWindowService::windowCreated, this, [&](WebWindow *window) {
        labelSeen = window->label();
        urlSeen = window->page()->url();
    });
    QVERIFY(windows.create(mainWindowSettings(false)).ok());
    QCOMPARE(labelSeen, QStringLiteral("main"));
    // An empty URL inside the slot proves no load had begun yet; the next check shows the load of
    // index.html began after the signal.
    QVERIFY2(urlSeen.isEmpty(), qPrintable(urlSeen.toString()));
    QCOMPARE(windows.window(QStringLiteral("main"))->page()->url(),
        appUrl(QStringLiteral("index.html")));
}

// A duplicate label is refused and leaves the existing window as it was, still hidden despite the
// second settings asking for true.
void tst_WindowService::labelsAreUniqueAndMissingOnesFail()
{
    QtWindowService windows;
    QVERIFY(windows.create(mainWindowSettings(false)).ok());
    const Result<void> twice = windows.create(mainWindowSettings(true));
    QVERIFY(!twice.ok());
    QVERIFY(twice.error().contains(QStringLiteral("main")));
    QVERIFY(!windows.window(QStringLiteral("main"))->isVisible());

    const QString nobody = QStringLiteral("nobody");
    QVERIFY(!windows.exists(nobody));
    // Every label-taking call gives the same error text for an unknown label, so callers can match
    // it without knowing which call failed.
    for (const Result<void> &outcome :
        { windows.show(nobody), windows.hide(nobody), windows.focus(nobody), windows.close(nobody),
            windows.minimize(nobody), windows.maximize(nobody), windows.unmaximize(nobody),
            windows.startDragging(nobody) }) {
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error(), QStringLiteral("window not found: nobody"));
    }
    QVERIFY(!windows.isMaximized(nobody).ok());
    // Nothing to show is not an error for showMainWindow's callers.
    QtWindowService empty;
    showMainWindow(empty);
}

// The main window's close is redirected by attachMainCloseHandler. The tray predicate is asked at
// each close, so changing trayPresent between closes changes the outcome.
void tst_WindowService::closeFollowsTheWindowsCloseHandling()
{
    QtWindowService windows;
    QVERIFY(windows.create(mainWindowSettings(true)).ok());
    QVERIFY(windows.create(miniLikeSettings()).ok());
    bool trayPresent = true;
    QVERIFY(attachMainCloseHandler(windows, [&trayPresent] { return trayPresent; }).ok());
    WebWindow *main = windows.window(QStringLiteral("main"));
    QWebEnginePage *page = main->page();

    // The main window hides and keeps its page.
    QVERIFY(windows.close(QStringLiteral("main")).ok());
    QVERIFY(windows.exists(QStringLiteral("main")));
    QVERIFY(!main->isVisible());
    // Same page object after the close proves the window was hidden, not rebuilt.
    QCOMPARE(main->page(), page);

    // Without a tray it minimises instead, asked at the close itself: a tray
    // may come or go while the window is open.
    trayPresent = false;
    QVERIFY(windows.show(QStringLiteral("main")).ok());
    QVERIFY(windows.close(QStringLiteral("main")).ok());
    QVERIFY(main->isVisible());
    QVERIFY(main->isMinimized());
    // ... and showing brings it back from minimised.
    showMainWindow(windows);
    QVERIFY(!main->isMinimized());
    // A tray that turns up later (a start at login) has closing hide again.
    trayPresent = true;
    QVERIFY(windows.close(QStringLiteral("main")).ok());
    QVERIFY(!main->isVisible());

    // Any other window is gone at once, and its label is free again.
    QPointer<WebWindow> mini = windows.window(QStringLiteral("mini"));
    QVERIFY(windows.close(QStringLiteral("mini")).ok());
    QVERIFY(!windows.exists(QStringLiteral("mini")));
    QVERIFY(windows.create(miniLikeSettings()).ok());
    // The label is free at once, yet the old widget is only waited for with QTRY, which keeps the
    // event loop running while it checks.
    QTRY_VERIFY(mini.isNull());
    QVERIFY(windows.exists(QStringLiteral("mini")));

    // Before the set-up step attaches the handler, a main window closes like any other.
    QtWindowService early;
    QVERIFY(early.create(mainWindowSettings(true)).ok());
    QVERIFY(early.close(QStringLiteral("main")).ok());
    QVERIFY(!early.exists(QStringLiteral("main")));
    // Without a main window the handler cannot attach and reports failure; the predicate argument
    // evidently has a default.
    QVERIFY(!attachMainCloseHandler(early).ok());
}

// Service calls made from a worker thread get their results back on that thread, yet the window
// and the windowCreated signal live on the loop thread.
void tst_WindowService::callsFromAnotherThreadRunOnTheEventLoop()
{
    QtWindowService windows;
    QThread *loopThread = QThread::currentThread();
    QThread *createdOn = nullptr;
    // DirectConnection runs the slot on whichever thread emits, so createdOn records the emitting
    // thread rather than the receiver's.
    connect(
        &windows, &QtWindowService::windowCreated, this,
        [&] { createdOn = QThread::currentThread(); }, Qt::DirectConnection);

    bool created = false, existed = false, hidden = false, maximizedFails = false;
    QThread *task = QThread::create([&] {
        created = windows.create(mainWindowSettings(true)).ok();
        existed = windows.exists(QStringLiteral("main"));
        hidden = windows.hide(QStringLiteral("main")).ok();
        maximizedFails = !windows.isMaximized(QStringLiteral("gone")).ok();
    });
    task->start();
    // QTRY_VERIFY keeps processing events while it polls. The worker's calls return results only
    // after the loop thread has run them, so a plain blocking wait here could hang.
    QTRY_VERIFY(task->isFinished());
    delete task;

    QVERIFY(created && existed && hidden && maximizedFails);
    QCOMPARE(createdOn, loopThread);
    QCOMPARE(windows.window(QStringLiteral("main"))->thread(), loopThread);
    QVERIFY(!windows.window(QStringLiteral("main"))->isVisible());
}

// Page-driven minimise, maximise and unmaximise calls change the recorded state but must not make
// a hidden window visible or lift a minimised one.
void tst_WindowService::pageWindowCallsNeverBringAWindowBack()
{
    QtWindowService windows;
    QVERIFY(windows.create(mainWindowSettings(false)).ok());
    const QString label = QStringLiteral("main");
    WebWindow *main = windows.window(label);

    // Hidden to the tray: the page's window calls leave it hidden.
    QVERIFY(windows.minimize(label).ok());
    QVERIFY(windows.maximize(label).ok());
    QVERIFY(!main->isVisible());
    // The maximised state is tracked even while the window is hidden.
    QVERIFY(windows.isMaximized(label).value());
    QVERIFY(windows.unmaximize(label).ok());
    QVERIFY(!main->isVisible());
    QVERIFY(!windows.isMaximized(label).value());

    // Minimised: leaving the maximised state does not restore it.
    showMainWindow(windows);
    QVERIFY(windows.maximize(label).ok());
    QVERIFY(windows.isMaximized(label).value());
    QVERIFY(windows.minimize(label).ok());
    QVERIFY(main->isMinimized());
    QVERIFY(windows.unmaximize(label).ok());
    QVERIFY(main->isMinimized());
    QVERIFY(!windows.isMaximized(label).value());
    QVERIFY(windows.maximize(label).ok());
    QVERIFY(main->isMinimized());
    QVERIFY(windows.isMaximized(label).value());
}

// The service remembers the state a window was hidden in and reapplies it on show, whatever the
// widget's own state says in the meantime.
void tst_WindowService::hiddenWindowComesBackAsItWasHidden()
{
    QtWindowService windows;
    QVERIFY(windows.create(mainWindowSettings(true)).ok());
    const QString label = QStringLiteral("main");
    WebWindow *main = windows.window(label);

    QVERIFY(windows.maximize(label).ok());
    QVERIFY(windows.hide(label).ok());
    // What metacity, mutter or xfwm4 do to a hidden window, and Qt follows.
    main->setWindowState(Qt::WindowNoState);
    // The service still reports maximised after the widget's state was cleared behind its back.
    QVERIFY(windows.isMaximized(label).value());
    QVERIFY(windows.show(label).ok());
    QVERIFY(main->isVisible());
    QVERIFY(main->isMaximized());

    // Restored while hidden, it comes back restored.
    QVERIFY(windows.hide(label).ok());
    QVERIFY(windows.unmaximize(label).ok());
    QVERIFY(!windows.isMaximized(label).value());
    QVERIFY(windows.show(label).ok());
    QVERIFY(!main->isMaximized());

    // Minimised, hidden: shown, not minimised, whatever Qt was told meanwhile.
    QVERIFY(windows.minimize(label).ok());
    QVERIFY(windows.hide(label).ok());
    QVERIFY(windows.show(label).ok());
    QVERIFY(main->isVisible());
    QVERIFY(!main->isMinimized());
}

// Worked rows: 1920 x 1040 gives x (1920-1280)/2 = 320 and y (1040-800)/2 = 120. On the right-hand
// screen x is 1920+320 = 2240 and y is (1080-800)/2 = 140. On 1366 x 740 below a 28 px panel the
// height shrinks to 740, x is (1366-1280)/2 = 43 and y stays at 28.
void tst_WindowService::centredFrameFitsTheScreen_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame");
    const QSize main(1280, 800);
    QTest::newRow("roomy screen: centred as wanted")
        << main << true << QRect(0, 0, 1920, 1040) << QRect(320, 120, 1280, 800);
    QTest::newRow("second screen to the right")
        << main << true << QRect(1920, 0, 1920, 1080) << QRect(2240, 140, 1280, 800);
    QTest::newRow("laptop 1366x768 under a top panel: shrunk to the height, kept below the panel")
        << main << true << QRect(0, 28, 1366, 740) << QRect(43, 28, 1280, 740);
    // When even the 800 x 600 minimum does not fit, the minimum is used and placed at the area's
    // top-left corner.
    QTest::newRow("tiny screen: the minimum, from the area's corner")
        << main << true << QRect(0, 0, 640, 480) << QRect(0, 0, 800, 600);
    QTest::newRow("fixed size on a small screen: size kept, corner on screen")
        << QSize(900, 700) << false << QRect(0, 0, 800, 600) << QRect(0, 0, 900, 700);
}

void tst_WindowService::centredFrameFitsTheScreen()
{
    QFETCH(QSize, wanted);
    QFETCH(bool, resizable);
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    // The minimum is fixed at 800 x 600 for every row.
    QCOMPARE(centredFrame(wanted, QSize(800, 600), resizable, available), frame);
}

// Renderer strings that name CPU rasterisers count as software; a virtual GPU string that mentions
// a hardware name counts as hardware.
void tst_WindowService::cpuRenderersAreToldFromGpus_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("swrast") << QByteArray("Mesa DRI swrast") << true;
    QTest::newRow("swiftshader") << QByteArray("Google SwiftShader") << true;
    QTest::newRow("windows fallback") << QByteArray("GDI Generic") << true;
    QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("amd") << QByteArray(
        "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)")
                         << false;
    QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << false;
    QTest::newRow("virgl") << QByteArray("virgl (AMD Radeon)") << false;
}

void tst_WindowService::cpuRenderersAreToldFromGpus()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(isSoftwareOpenGlRenderer(renderer), software);
}

void tst_WindowService::windowIconSizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QList<QSize>>("sizes");
    // Builds a list of square sizes from side lengths.
    const auto square = [](std::initializer_list<int> sides) {
        QList<QSize> sizes;
        for (int side : sides)
            sizes.append(QSize(side, side));
        return sizes;
    };
    // The station's own picture: nothing above 256 px goes to the window manager.
    QTest::newRow("512 px") << QSize(512, 512) << square({ 16, 32, 64, 128, 256 });
    // Trace: 40 is kept, halved to 20, and the next half, 10, is under 16, so the list stops.
    QTest::newRow("small: kept, then halved while 16 px or more")
        << QSize(40, 40) << square({ 20, 40 });
    QTest::newRow("null") << QSize() << QList<QSize>();
}

// The picture is filled with one colour so that the smallest size can be checked for carrying the
// picture rather than being blank.
void tst_WindowService::windowIconSizes()
{
    QFETCH(QSize, picture);
    QFETCH(QList<QSize>, sizes);
    QImage image;
    if (picture.isValid()) {
        image = QImage(picture, QImage::Format_ARGB32);
        image.fill(QColor(196, 94, 26));
    }
    const QIcon icon = windowIcon(image);
    QList<QSize> available = icon.availableSizes();
    // Sorted by width so the comparison does not depend on the order the icon reports its sizes
    // in.
    std::sort(
        available.begin(), available.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(available, sizes);
    if (!sizes.isEmpty())
        QCOMPARE(icon.pixmap(sizes.first()).toImage().pixelColor(0, 0), QColor(196, 94, 26));
}

int main(int argc, char *argv[])
{
    // The windows open the player's web profile; keep it out of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    registerAppScheme();
    QApplication app(argc, argv);
    // Without this, closing or hiding the last visible window during a case would quit the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    tst_WindowService test;
    return QTest::qExec(&test, argc, argv);
}

namespace {
// Console lines logged under the js category during the console test; every other message is
// passed on to the handler that was installed before.
QStringList s_jsLines;
QtMessageHandler s_previousHandler = nullptr;
void recordJsLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArrayView(context.category) == "js")
        s_jsLines << text;
    else if (s_previousHandler)
        s_previousHandler(type, context, text);
}
} // namespace

// Page console output must not reach the host's log under the js category while the console test
// runs.
void tst_WindowService::pageConsoleStaysOutOfTheHostsOutput()
{
    QtWindowService windows;
    QVERIFY(windows.create(mainWindowSettings(false)).ok());
    WebWindow *main = windows.window(QStringLiteral("main"));
    s_jsLines.clear();
    s_previousHandler = qInstallMessageHandler(recordJsLines);
    // The guard puts the previous handler back even when a QVERIFY returns early, so later output
    // is not swallowed.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(s_previousHandler); });
    bool ran = false;
    main->page()->runJavaScript(
        QStringLiteral("console.warn('offline'); console.error('failed'); 1"),
        [&](const QVariant &) { ran = true; });
    // The callback runs only after the script, so both console calls have been made once ran is
    // true; the wait allows up to 20 s.
    QVERIFY(QTest::qWaitFor([&] { return ran; }, 20000));
    // Console messages reach the host on their own route; give them time.
    QTest::qWait(500);
    QVERIFY2(s_jsLines.isEmpty(), qPrintable(s_jsLines.join(u'\n')));
}

#include "tst_windowservice.moc"
