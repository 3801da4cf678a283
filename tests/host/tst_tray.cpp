#include "config/documents.h"
#include "tray/trayclicks.h"
#include "tray/traycontroller.h"
#include "tray/traypicture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace ilvo;

namespace {

// The station icon as it ships: large and square.
QImage stationIcon()
{
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(QColor(200, 120, 20, 255));
    return image;
}

struct Counts
{
    int show = 0;
    int mini = 0;
    int quit = 0;
};

TrayActions countingActions(Counts &counts)
{
    return { [&counts] { ++counts.show; }, [&counts] { ++counts.mini; },
        [&counts] { ++counts.quit; } };
}

} // namespace

class tst_Tray : public QObject
{
    Q_OBJECT

private slots:
    void buildsIconAndMenu();
    void unusableIconFailsTheBuild();
    void builtTrayPictureIsTheStationIconScaled();
    void menuIds_data();
    void menuIds();
    void clicks_data();
    void clicks();
    void clickMapping_data();
    void clickMapping();
    void doubleClicksSeenOnTheTrayWidget();
    void qtActivations_data();
    void qtActivations();
    void leftClickOpensMenuUnlessDoubled();
};

void tst_Tray::buildsIconAndMenu()
{
    Counts counts;
    TrayController tray(countingActions(counts));
    QVERIFY(tray.prepare(stationIcon()).ok());
    tray.showIcon();

    QCOMPARE(tray.icon()->toolTip(), QString::fromUtf8("Ilvo FM — Lunvar"));
    QCOMPARE(tray.icon()->contextMenu(), tray.menu());
    QCOMPARE(tray.icon()->icon().availableSizes(), QList<QSize> { QSize(32, 32) });

    QStringList shape;
    for (QAction *action : tray.menu()->actions()) {
        if (action->isSeparator()) {
            shape << "-";
            continue;
        }
        shape << action->data().toString() + '=' + action->text();
        QVERIFY(action->isEnabled());
        QVERIFY(!action->isCheckable());
        QVERIFY(action->shortcut().isEmpty());
    }
    QCOMPARE(
        shape, QStringList({ "show=Show Ilvo FM", "-", "mini=Mini Player", "-", "quit=Quit" }));

    // Choosing an item reaches the handler with its id.
    for (QAction *action : tray.menu()->actions())
        action->trigger();
    QCOMPARE(counts.show, 1);
    QCOMPARE(counts.mini, 1);
    QCOMPARE(counts.quit, 1);

    const QImage image = applicationIconImage(stationIcon());
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(image.format(), QImage::Format_RGBA8888);
    QCOMPARE(image.sizeInBytes(), 4096);
}

void tst_Tray::unusableIconFailsTheBuild()
{
    Counts counts;
    TrayController tray(countingActions(counts));
    const Result<void> result = tray.prepare(QImage());
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), "the application icon could not be decoded");
    tray.showIcon();
    QVERIFY(!tray.icon());
}

// ---- menu handler ----------------------------------------------------------

void tst_Tray::menuIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("show");
    QTest::addColumn<int>("mini");
    QTest::addColumn<int>("quit");

    QTest::newRow("show") << "show" << 1 << 0 << 0;
    QTest::newRow("mini") << "mini" << 0 << 1 << 0;
    QTest::newRow("quit") << "quit" << 0 << 0 << 1;
    // Ids match byte for byte; anything else is nothing.
    QTest::newRow("other case") << "Show" << 0 << 0 << 0;
    QTest::newRow("trailing space") << "quit " << 0 << 0 << 0;
    QTest::newRow("label instead of id") << "Mini Player" << 0 << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0 << 0;
    QTest::newRow("unknown") << "hide" << 0 << 0 << 0;
}

void tst_Tray::menuIds()
{
    QFETCH(QString, id);
    QFETCH(int, show);
    QFETCH(int, mini);
    QFETCH(int, quit);
    Counts counts;
    TrayController tray(countingActions(counts));
    tray.handleMenuId(id);
    QCOMPARE(counts.show, show);
    QCOMPARE(counts.mini, mini);
    QCOMPARE(counts.quit, quit);
}

// ---- icon handler ----------------------------------------------------------

void tst_Tray::clicks_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("shows");

    QTest::newRow("left double") << Qt::LeftButton << true << 1;
    QTest::newRow("right double") << Qt::RightButton << true << 1;
    QTest::newRow("middle double") << Qt::MiddleButton << true << 1;
    QTest::newRow("left single") << Qt::LeftButton << false << 0;
    QTest::newRow("right single") << Qt::RightButton << false << 0;
    QTest::newRow("middle single") << Qt::MiddleButton << false << 0;
    QTest::newRow("no button") << Qt::NoButton << false << 0;
}

void tst_Tray::clicks()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, doubleClick);
    QFETCH(int, shows);
    Counts counts;
    TrayController tray(countingActions(counts));
    tray.handleClick({ button, doubleClick });
    QCOMPARE(counts.show, shows);
    QCOMPARE(counts.mini + counts.quit, 0);
}

void tst_Tray::clickMapping_data()
{
    using R = QSystemTrayIcon;
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QStringList>("clicks");

    // XEmbed and Windows: press, then a double click for the second press.
    QTest::newRow("left double as Qt reports it") << QList<int> { R::Trigger,
        R::DoubleClick } << QList<int> { 0, 120 } << QStringList { "L", "L2" };
    // StatusNotifierItem hosts: two activations, never a double click.
    QTest::newRow("two quick left clicks") << QList<int> { R::Trigger, R::Trigger }
                                           << QList<int> { 0, 200 } << QStringList { "L", "L2" };
    QTest::newRow("two slow left clicks") << QList<int> { R::Trigger, R::Trigger }
                                          << QList<int> { 0, 401 } << QStringList { "L", "L" };
    QTest::newRow("two quick middle clicks") << QList<int> { R::MiddleClick, R::MiddleClick }
                                             << QList<int> { 0, 400 } << QStringList { "M", "M2" };
    QTest::newRow("two quick right clicks") << QList<int> { R::Context, R::Context }
                                            << QList<int> { 0, 100 } << QStringList { "R", "R2" };
    QTest::newRow("different buttons")
        << QList<int> { R::MiddleClick, R::Context, R::Trigger } << QList<int> { 0, 50, 100 }
        << QStringList { "M", "R", "L" };
    QTest::newRow("triple click is a double and a single")
        << QList<int> { R::Trigger, R::DoubleClick, R::Trigger } << QList<int> { 0, 100, 200 }
        << QStringList { "L", "L2", "L" };
    QTest::newRow("unknown is no click") << QList<int> { R::Unknown, R::Unknown }
                                         << QList<int> { 0, 10 } << QStringList { "-", "-" };
}

void tst_Tray::clickMapping()
{
    QFETCH(QList<int>, reasons);
    QFETCH(QList<int>, times);
    QFETCH(QStringList, clicks);
    TrayClickMapper mapper(400);
    QStringList seen;
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        const TrayClick click = mapper.map(QSystemTrayIcon::ActivationReason(reasons[i]), times[i]);
        QString name = click.button == Qt::LeftButton ? "L"
            : click.button == Qt::RightButton         ? "R"
            : click.button == Qt::MiddleButton        ? "M"
                                                      : "-";
        if (click.doubleClick)
            name += '2';
        seen << name;
    }
    QCOMPARE(seen, clicks);
}

void tst_Tray::doubleClicksSeenOnTheTrayWidget()
{
    // XEmbed: the first middle press is an activation, the second only a
    // double-click event on Qt's tray widget.
    TrayClickMapper mapper(400);
    QCOMPARE(mapper.map(QSystemTrayIcon::MiddleClick, 0), TrayClick({ Qt::MiddleButton, false }));
    QCOMPARE(mapper.map(Qt::MiddleButton, true, 90), TrayClick({ Qt::MiddleButton, true }));
    QCOMPARE(mapper.map(QSystemTrayIcon::MiddleClick, 180), TrayClick({ Qt::MiddleButton, false }));
    QCOMPARE(mapper.map(Qt::RightButton, true, 200), TrayClick({ Qt::RightButton, true }));
}

// ---- Qt's activation signal, end to end through the controller --------------

void tst_Tray::qtActivations_data()
{
    using R = QSystemTrayIcon;
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<int>("shows");

    QTest::newRow("double click") << QList<int> { R::Trigger, R::DoubleClick } << 1;
    QTest::newRow("middle twice") << QList<int> { R::MiddleClick, R::MiddleClick } << 1;
    QTest::newRow("single left") << QList<int> { R::Trigger } << 0;
    QTest::newRow("single right") << QList<int> { R::Context } << 0;
    QTest::newRow("single middle") << QList<int> { R::MiddleClick } << 0;
}

void tst_Tray::qtActivations()
{
    QFETCH(QList<int>, reasons);
    QFETCH(int, shows);
    Counts counts;
    TrayController tray(countingActions(counts));
    QVERIFY(tray.prepare(stationIcon()).ok());
    tray.showIcon();
    for (int reason : reasons)
        emit tray.icon()->activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(counts.show, shows);
    QCOMPARE(counts.mini + counts.quit, 0);
}

void tst_Tray::leftClickOpensMenuUnlessDoubled()
{
#ifdef Q_OS_MACOS
    QSKIP("Qt's status item opens the menu on any click itself");
#endif
    Counts counts;
    TrayController tray(countingActions(counts));
    QVERIFY(tray.prepare(stationIcon()).ok());
    tray.showIcon();
    const int settle = QApplication::doubleClickInterval() + 300;

    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY_WITH_TIMEOUT(tray.menu()->isVisible(), settle * 2);
    tray.menu()->hide();

    // The first press of a double click must not leave a menu behind.
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.icon()->activated(QSystemTrayIcon::DoubleClick);
    QTest::qWait(settle);
    QVERIFY(!tray.menu()->isVisible());
    QCOMPARE(counts.show, 1);

    // A host that reports a double click as three activations (GTK's tray
    // hosts send one per press and one for the double press).
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    QTest::qWait(settle);
    QVERIFY(!tray.menu()->isVisible());
    QCOMPARE(counts.show, 2);
}

// The tray's picture is scaled when the player is built; it must be what the
// tray would make of the packed station icon, so a new icon cannot leave a
// stale picture in the tray.
void tst_Tray::builtTrayPictureIsTheStationIconScaled()
{
    const EmbeddedDocument *document = findDocument(u"/assets/icon.png");
    QVERIFY(document);
    const QImage station = QImage::fromData(decodeDocument(*document), "PNG");
    QVERIFY(!station.isNull());
    const QImage built = trayPicture();
    const QImage scaled = applicationIconImage(station);
    QCOMPARE(built.format(), scaled.format());
    QCOMPARE(built.size(), scaled.size());
    // The pixels alone: the decoded icon also carries its PNG's colour space.
    const auto bytes = [](const QImage &image) {
        return QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    };
    QCOMPARE(bytes(built), bytes(scaled));
}

QTEST_MAIN(tst_Tray)
#include "tst_tray.moc"
