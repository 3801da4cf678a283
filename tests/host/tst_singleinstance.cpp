#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdlib>

using ilvo::SingleInstance;

namespace {

const char kHoldLockVariable[] = "ILVO_TEST_HOLD_LOCK_AND_CRASH";

// A later launch runs its blocking hand-over while this thread keeps serving.
struct LaterLaunch
{
    ilvo::Result<SingleInstance::Role> outcome
        = ilvo::Result<SingleInstance::Role>::failure(QStringLiteral("not run"));

    void run(const QString &key, const QString &dir, const QStringList &args, const QString &cwd,
        int waitMs)
    {
        QThread *thread = QThread::create([&] {
            SingleInstance later(key, dir);
            outcome = later.claim(args, cwd, waitMs);
        });
        thread->start();
        // Keep the first instance's event loop turning until the launch has finished.
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), waitMs + 5000);
        delete thread;
    }
};

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void laterLaunchHandsOverArgumentsAndDirectory_data();
    void laterLaunchHandsOverArgumentsAndDirectory();
    void crashedInstanceIsTakenOver();
    void unansweringInstanceIsAFailureNotASecondInstance();
    void socketNameIsRandomAndGoesWithTheServer();
    void socketInADeepFolderStillListens();
    void lockOutlivesTheServer();
    void malformedHandOverIsIgnored();
    void namesDependOnIdentifier();
};

void tst_SingleInstance::laterLaunchHandsOverArgumentsAndDirectory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("received");
    QTest::newRow("none") << QStringList() << QStringList();
    const QStringList login { QStringLiteral("--hidden") };
    QTest::newRow("login entry") << login << login;
    const QStringList anything { QStringLiteral("ilvo://x?y=\"z\"\n"), QStringLiteral("ünïcødé"),
        QString() };
    QTest::newRow("anything") << anything << anything;
    // Still a hand-over that shows the window, only without its arguments.
    QTest::newRow("longer than a hand-over may be")
        << QStringList { QString(40000, QChar(0x00e9)) } << QStringList();
}

void tst_SingleInstance::laterLaunchHandsOverArgumentsAndDirectory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, received);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    SingleInstance first(QStringLiteral("key"), dir.path());
    const auto role = first.claim({}, QStringLiteral("/"));
    QVERIFY2(role.ok(), qPrintable(role.error()));
    QCOMPARE(role.value(), SingleInstance::Role::First);
    QSignalSpy activated(&first, &SingleInstance::activated);

    LaterLaunch later;
    later.run(QStringLiteral("key"), dir.path(), arguments, QStringLiteral("/some/where"), 3000);
    QVERIFY2(later.outcome.ok(), qPrintable(later.outcome.error()));
    QCOMPARE(later.outcome.value(), SingleInstance::Role::HandedOver);

    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toStringList(), received);
    QCOMPARE(activated.at(0).at(1).toString(), QStringLiteral("/some/where"));
}

void tst_SingleInstance::crashedInstanceIsTakenOver()
{
    QTemporaryDir dir;
    SingleInstance probe(QStringLiteral("key"), dir.path());

    // A process that takes the lock and dies without releasing it, like a crash.
    QProcess crashing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldLockVariable), probe.lockPath());
    crashing.setProcessEnvironment(env);
    crashing.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(crashing.waitForFinished(10000));
    QVERIFY(QFile::exists(probe.lockPath()));
    // ... and the socket it left behind, with the file that names it.
    const QString staleName = QStringLiteral("key-00000000deadbeef");
    QFile named(probe.namePath());
    QVERIFY(named.open(QIODevice::WriteOnly));
    named.write(staleName.toLatin1());
    named.close();
    const QString leftover = probe.socketPath();
    QVERIFY(leftover.contains(staleName));
    QFile socketFile(leftover);
    QVERIFY(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    SingleInstance next(QStringLiteral("key"), dir.path());
    const auto role = next.claim({}, QStringLiteral("/"), 2000);
    QVERIFY2(role.ok(), qPrintable(role.error()));
    QCOMPARE(role.value(), SingleInstance::Role::First);
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(next.socketPath() != leftover);

    QSignalSpy activated(&next, &SingleInstance::activated);
    LaterLaunch later;
    later.run(QStringLiteral("key"), dir.path(), {}, QStringLiteral("/"), 3000);
    QVERIFY2(later.outcome.ok(), qPrintable(later.outcome.error()));
    QTRY_COMPARE(activated.count(), 1);
}

void tst_SingleInstance::unansweringInstanceIsAFailureNotASecondInstance()
{
    QTemporaryDir dir;
    SingleInstance probe(QStringLiteral("key"), dir.path());
    // A live holder of the lock that never listens.
    QLockFile held(probe.lockPath());
    QVERIFY(held.tryLock(0));

    LaterLaunch later;
    later.run(QStringLiteral("key"), dir.path(), {}, QStringLiteral("/"), 500);
    QVERIFY(!later.outcome.ok());
    QVERIFY2(later.outcome.error().contains(QStringLiteral("does not answer")),
        qPrintable(later.outcome.error()));
}

void tst_SingleInstance::socketNameIsRandomAndGoesWithTheServer()
{
    QTemporaryDir dir;
    QString first;
    {
        SingleInstance instance(QStringLiteral("key"), dir.path());
        QVERIFY(instance.claim({}, QStringLiteral("/")).ok());
        first = instance.socketPath();
        QVERIFY(QFile::exists(instance.namePath()));
        // What a later launch reads is where this instance listens.
        QCOMPARE(SingleInstance(QStringLiteral("key"), dir.path()).socketPath(), first);
    }
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("key.name"))));
    SingleInstance again(QStringLiteral("key"), dir.path());
    QVERIFY(again.claim({}, QStringLiteral("/")).ok());
    QVERIFY2(again.socketPath() != first, qPrintable(first));

    // A name file that names anything else (a path, another key) is not followed.
    again.stopServing();
    for (const QByteArray &junk : { QByteArray("../../elsewhere"),
             QByteArray("other-0123456789abcdef"), QByteArray("key-0123456789abcdef/../../x") }) {
        QFile named(again.namePath());
        QVERIFY(named.open(QIODevice::WriteOnly));
        named.write(junk);
        named.close();
        QCOMPARE(again.socketPath(), QString());
    }
}

void tst_SingleInstance::socketInADeepFolderStillListens()
{
    // A socket address holds about a hundred bytes; macOS's temporary folder,
    // or a cache folder under a long home folder, leaves too few for the
    // socket's full name.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString deep = base.filePath(QString(qMax(0, 70 - int(base.path().size())), u'd'));
    QVERIFY(QDir().mkpath(deep));
    const QString key = QStringLiteral("fm.ilvo.desktop.player-u1000");

    SingleInstance first(key, deep);
    const auto role = first.claim({}, QStringLiteral("/"));
    QVERIFY2(role.ok(), qPrintable(role.error()));
    QVERIFY(QFile::encodeName(first.socketPath()).size() <= 103);

    LaterLaunch later;
    later.run(key, deep, {}, QStringLiteral("/"), 3000);
    QVERIFY2(later.outcome.ok(), qPrintable(later.outcome.error()));
    QCOMPARE(later.outcome.value(), SingleInstance::Role::HandedOver);
}

void tst_SingleInstance::lockOutlivesTheServer()
{
    QTemporaryDir dir;
    SingleInstance first(QStringLiteral("key"), dir.path());
    QVERIFY(first.claim({}, QStringLiteral("/")).ok());
    std::unique_ptr<QLockFile> lock = first.stopServing();
    QVERIFY(lock && lock->isLocked());

    // Quitting: a launch now neither hands over to it nor starts beside it...
    LaterLaunch early;
    early.run(QStringLiteral("key"), dir.path(), {}, QStringLiteral("/"), 500);
    QVERIFY(!early.outcome.ok());

    // ... and once the lock is let go it starts as the first instance.
    lock.reset();
    SingleInstance next(QStringLiteral("key"), dir.path());
    const auto role = next.claim({}, QStringLiteral("/"), 2000);
    QVERIFY2(role.ok(), qPrintable(role.error()));
    QCOMPARE(role.value(), SingleInstance::Role::First);
}

void tst_SingleInstance::malformedHandOverIsIgnored()
{
    QTemporaryDir dir;
    SingleInstance first(QStringLiteral("key"), dir.path());
    QVERIFY(first.claim({}, QStringLiteral("/")).ok());
    QSignalSpy activated(&first, &SingleInstance::activated);

    for (const QByteArray &junk : { QByteArray("not json\n"), QByteArray("{\"cwd\":\"/\"}\n"),
             QByteArray(128 * 1024, 'x') }) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(junk);
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(activated.count(), 0);

    // The server still serves a well-formed launch afterwards.
    LaterLaunch later;
    later.run(QStringLiteral("key"), dir.path(), {}, QStringLiteral("/"), 3000);
    QVERIFY(later.outcome.ok());
    QTRY_COMPARE(activated.count(), 1);
}

void tst_SingleInstance::namesDependOnIdentifier()
{
    const QString a = SingleInstance::keyFor(QStringLiteral("fm.ilvo.desktop.player"));
    QVERIFY(a.startsWith(QStringLiteral("fm.ilvo.desktop.player-")));
    QVERIFY(a != SingleInstance::keyFor(QStringLiteral("fm.ilvo.desktop.other")));
    QCOMPARE(a, SingleInstance::keyFor(QStringLiteral("fm.ilvo.desktop.player")));
}

int main(int argc, char *argv[])
{
    // Child mode for crashedInstanceIsTakenOver: hold the lock and vanish
    // without the destructor that would release it.
    if (qEnvironmentVariableIsSet(kHoldLockVariable)) {
        QLockFile lock(qEnvironmentVariable(kHoldLockVariable));
        std::_Exit(lock.tryLock(0) ? 0 : 1);
    }
    QCoreApplication app(argc, argv);
    tst_SingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
