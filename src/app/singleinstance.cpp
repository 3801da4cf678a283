#include "app/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/un.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h> // windows.h without its min and max macros
#endif

namespace ilvo {

namespace {

// A hand-over is one line of JSON; our launcher never sends a longer one.
constexpr qint64 kMaxMessage = 64 * 1024;
constexpr qint64 kMaxName = 256;
#ifndef Q_OS_WIN
// What a socket address holds, less the terminating zero.
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
#endif
constexpr int kRandomNameDigits = 16;
constexpr int kRetryPauseMs = 100;
const QByteArray kAck = "ok\n";

QString currentUser()
{
#ifdef Q_OS_UNIX
    return QStringLiteral("u%1").arg(::getuid());
#else
    QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return user.isEmpty() ? QStringLiteral("user") : user;
#endif
}

QByteArray encodeHandOver(const QStringList &arguments, const QString &workingDirectory)
{
    const auto encode = [&workingDirectory](const QStringList &list) {
        QJsonObject message { { QStringLiteral("arguments"), QJsonArray::fromStringList(list) },
            { QStringLiteral("cwd"), workingDirectory } };
        return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    };
    // The running instance reads no more than kMaxMessage, and only shows its
    // window whatever the arguments say: a command line too long for that is
    // left out rather than making the launch fail.
    QByteArray line = encode(arguments);
    if (line.size() > kMaxMessage)
        line = encode({});
    return line;
}

} // namespace

SingleInstance::SingleInstance(QString key, QString directory, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_directory(std::move(directory))
{
}

SingleInstance::~SingleInstance()
{
    // Close the server first so a late launch finds no socket, then free the lock.
    closeServer();
}

std::unique_ptr<QLockFile> SingleInstance::stopServing()
{
    closeServer();
    return std::move(m_lock);
}

void SingleInstance::closeServer()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_nameHold.reset();
    // A launch from now on waits for the lock instead of knocking at a closed door.
    if (namedServer() == m_serverName)
        QFile::remove(namePath());
    m_serverName.clear();
}

QString SingleInstance::keyFor(const QString &identifier)
{
    return identifier + QLatin1Char('-') + currentUser();
}

QString SingleInstance::defaultDirectory()
{
#if defined(Q_OS_LINUX)
    // Qt gives no runtime folder when the one it would make is another
    // user's; the shared temporary folder would let that user plant a lock or
    // a socket there. The user's own cache folder is private instead.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        : runtime;
#else
    // Elsewhere Qt's runtime location is a folder the user sees (the home
    // folder on Windows), where a lock file would only be clutter.
    return QDir::tempPath();
#endif
}

QString SingleInstance::lockPath() const
{
    return QDir(m_directory).filePath(m_key + QStringLiteral(".lock"));
}

QString SingleInstance::namePath() const
{
    return QDir(m_directory).filePath(m_key + QStringLiteral(".name"));
}

QString SingleInstance::socketPath() const
{
    const QString name = m_server ? m_serverName : namedServer();
    return name.isEmpty() ? QString() : socketPathFor(name);
}

QString SingleInstance::socketPathFor(const QString &name) const
{
#ifdef Q_OS_WIN
    return name; // a pipe name, not a file
#else
    // A socket's path must fit the system's socket address: 103 bytes on
    // macOS, whose temporary folder alone takes about 50, and 107 on Linux,
    // where the cache folder may lie under a long home folder. A path that would
    // not fit is named by the random part alone; every launch decides the same.
    QString full = QDir(m_directory).filePath(name + QStringLiteral(".socket"));
    if (QFile::encodeName(full).size() <= kMaxSocketPath)
        return full;
    return QDir(m_directory)
        .filePath(QStringLiteral("ilvo-%1.socket").arg(name.right(kRandomNameDigits)));
#endif
}

QString SingleInstance::namedServer() const
{
    QFile file(namePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromLatin1(file.read(kMaxName)).trimmed();
    static const QRegularExpression tail(QStringLiteral("^-[0-9a-f]{%1}$").arg(kRandomNameDigits));
    return name.startsWith(m_key) && tail.match(name.mid(m_key.size())).hasMatch() ? name
                                                                                   : QString();
}

// ---- claiming -------------------------------------------------------------

Result<SingleInstance::Role> SingleInstance::claim(
    const QStringList &arguments, const QString &workingDirectory, int waitMs)
{
    if (!QDir().mkpath(m_directory))
        return Result<Role>::failure(QStringLiteral("cannot create %1").arg(m_directory));

    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes the lock stale: a busy instance must never lose it.
    m_lock->setStaleLockTime(0);

    const QDeadlineTimer deadline(waitMs);
    QString lastError;
    for (;;) {
        if (m_lock->tryLock(0)) {
            const Result<void> listening = listen();
            if (!listening.ok())
                return Result<Role>::failure(listening.error());
            return Role::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError)
            return Result<Role>::failure(
                QStringLiteral("cannot create the instance lock %1").arg(lockPath()));

        // Someone holds the lock. It may still be starting, so retry until the deadline;
        // if it died meanwhile the next tryLock takes the stale lock over.
        const Result<void> sent
            = handOver(arguments, workingDirectory, int(deadline.remainingTime()));
        if (sent.ok())
            return Role::HandedOver;
        lastError = sent.error();
        if (deadline.hasExpired())
            break;
        QThread::msleep(kRetryPauseMs);
    }
    return Result<Role>::failure(
        QStringLiteral("another instance is running but does not answer (%1)").arg(lastError));
}

Result<void> SingleInstance::listen()
{
    // A socket file left by a crashed instance is garbage; we hold the lock, so
    // nobody else is serving it.
    if (const QString stale = namedServer(); !stale.isEmpty())
        QLocalServer::removeServer(socketPathFor(stale));
    const QString name = m_key
        + QStringLiteral("-%1").arg(
            QRandomGenerator::system()->generate64(), kRandomNameDigits, 16, QLatin1Char('0'));
    const QString path = socketPathFor(name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        const QString error = server->errorString();
        delete server;
        return Result<void>::failure(QStringLiteral("cannot listen on %1: %2").arg(path, error));
    }
    // Named only once it listens, so a launch that finds the name finds the socket.
    QSaveFile file(namePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(name.toLatin1()) < 0 || !file.commit()) {
        delete server;
        return Result<void>::failure(QStringLiteral("cannot write %1").arg(namePath()));
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::handleConnection);
    m_server = server;
    m_serverName = name;
    m_nameHold = std::make_unique<QFile>(namePath());
    (void)m_nameHold->open(QIODevice::ReadOnly);
    return {};
}

Result<void> SingleInstance::handOver(
    const QStringList &arguments, const QString &workingDirectory, int waitMs)
{
    const QDeadlineTimer deadline(qMax(waitMs, 1));
    // Not named yet (the holder is still starting) or no longer (it is ending):
    // the caller tries again until the lock is free or the time is up.
    const QString path = socketPath();
    if (path.isEmpty())
        return Result<void>::failure(QStringLiteral("no socket named in %1").arg(namePath()));
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return Result<void>::failure(socket.errorString());

#ifdef Q_OS_WIN
    // This launch was started by the user and so may take the foreground; it
    // passes that right on, or Windows would only flash the running
    // instance's window in the taskbar instead of bringing it forward. Only
    // to the holder of the lock, whose process id the lock file records.
    qint64 holder = 0;
    if (m_lock && m_lock->getLockInfo(&holder, nullptr, nullptr) && holder > 0)
        AllowSetForegroundWindow(DWORD(holder));
#endif
    socket.write(encodeHandOver(arguments, workingDirectory));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return Result<void>::failure(socket.errorString());

    // The acknowledgement says the running instance has taken the launch.
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return Result<void>::failure(QStringLiteral("no acknowledgement"));
        reply += socket.readAll();
    }
    if (reply != kAck)
        return Result<void>::failure(QStringLiteral("unexpected acknowledgement"));
    return {};
}

// ---- serving later launches -----------------------------------------------

void SingleInstance::handleConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(
            socket, &QLocalSocket::readyRead, this, [this, socket] { handleReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            handleReadyRead(socket);
    }
}

void SingleInstance::handleReadyRead(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessage + 1);
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    if (!message.value(QStringLiteral("arguments")).isArray()) {
        socket->abort();
        return;
    }
    socket->write(kAck);
    socket->flush();
    socket->disconnectFromServer();

    QStringList arguments;
    for (const auto &argument : message.value(QStringLiteral("arguments")).toArray())
        arguments << argument.toString();
    emit activated(arguments, message.value(QStringLiteral("cwd")).toString());
}

} // namespace ilvo
