#include "app/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h> // windows.h without its min and max macros
#endif

namespace ilvo {

namespace {

// A hand-over is one line of JSON; our launcher never sends a longer one.
constexpr qint64 kMaxMessage = 64 * 1024;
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
    if (m_server)
        m_server->close();
}

QString SingleInstance::keyFor(const QString &identifier)
{
    return identifier + QLatin1Char('-') + currentUser();
}

QString SingleInstance::defaultDirectory()
{
#if defined(Q_OS_LINUX)
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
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

QString SingleInstance::socketPath() const
{
#ifdef Q_OS_WIN
    return m_key; // a pipe name, not a file
#else
    return QDir(m_directory).filePath(m_key + QStringLiteral(".socket"));
#endif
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
    // A socket file left by a crashed instance would make listen() fail; we hold the
    // lock, so nobody else is serving it.
    QLocalServer::removeServer(socketPath());
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        const QString error = server->errorString();
        delete server;
        return Result<void>::failure(
            QStringLiteral("cannot listen on %1: %2").arg(socketPath(), error));
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::handleConnection);
    m_server = server;
    return {};
}

Result<void> SingleInstance::handOver(
    const QStringList &arguments, const QString &workingDirectory, int waitMs)
{
    const QDeadlineTimer deadline(qMax(waitMs, 1));
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return Result<void>::failure(socket.errorString());

#ifdef Q_OS_WIN
    // This launch was started by the user and so may take the foreground; it
    // passes that right on, or Windows would only flash the running
    // instance's window in the taskbar instead of bringing it forward.
    AllowSetForegroundWindow(ASFW_ANY);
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
    for (const QJsonValue &argument : message.value(QStringLiteral("arguments")).toArray())
        arguments << argument.toString();
    emit activated(arguments, message.value(QStringLiteral("cwd")).toString());
}

} // namespace ilvo
