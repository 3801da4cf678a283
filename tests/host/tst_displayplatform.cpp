#include "app/displayplatform.h"

#include <QTest>

using namespace ilvo;

class tst_DisplayPlatform : public QObject
{
    Q_OBJECT
private slots:
    void waylandDesktopsRunThePlayerOnXWayland_data();
    void waylandDesktopsRunThePlayerOnXWayland();
};

void tst_DisplayPlatform::waylandDesktopsRunThePlayerOnXWayland_data()
{
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("x11Display");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("wayland session with XWayland")
        << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
        << QByteArray("xcb");
    QTest::newRow("a compositor that says so only by its socket")
        << QByteArray() << QByteArray() << QByteArray("wayland-1") << QByteArray(":1")
        << QByteArray("xcb");
    QTest::newRow("wayland without XWayland: Qt's choice")
        << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray()
        << QByteArray();
    QTest::newRow("the user's own platform is kept")
        << QByteArray("wayland") << QByteArray("wayland") << QByteArray("wayland-0")
        << QByteArray(":0") << QByteArray();
    QTest::newRow("an X11 session: Qt's choice")
        << QByteArray() << QByteArray("x11") << QByteArray() << QByteArray(":0") << QByteArray();
    QTest::newRow("no display at all")
        << QByteArray() << QByteArray("tty") << QByteArray() << QByteArray() << QByteArray();
}

void tst_DisplayPlatform::waylandDesktopsRunThePlayerOnXWayland()
{
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, x11Display);
    QFETCH(QByteArray, expected);
    QCOMPARE(preferredPlatform({ qtPlatform, sessionType, waylandDisplay, x11Display }), expected);
}

QTEST_GUILESS_MAIN(tst_DisplayPlatform)
#include "tst_displayplatform.moc"
