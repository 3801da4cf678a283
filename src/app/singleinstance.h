#pragma once

#include "common/result.h"

#include <QFile>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ilvo {

// One running instance per user: a lock file plus a local socket, both in a
// folder private to the user. The first launch holds the lock and listens;
// a later launch hands its arguments and working directory over the socket and
// ends. The socket's name is random, chosen by the holder of the lock and
// written next to it: where sockets share one namespace (Windows' named pipes),
// another account can neither take the name first nor find it. A lock or
// socket left behind by a crashed instance is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role { First, HandedOver };

    // `key` names the lock and the socket (identifier plus user); `directory`
    // holds both and must be private to the user.
    SingleInstance(QString key, QString directory, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Names from the application identifier and the current user, in the
    // user's runtime folder (its temporary folder when there is none).
    static QString keyFor(const QString &identifier);
    static QString defaultDirectory();

    // Takes the lock and starts listening (Role::First), or hands over to the
    // running instance (Role::HandedOver). A running instance that does not
    // answer within `waitMs` is a failure, never a second first instance.
    Result<Role> claim(
        const QStringList &arguments, const QString &workingDirectory, int waitMs = 5000);

    // Stops answering later launches and gives up the lock to the caller,
    // who holds it until the run has nothing left to write: a launch must not
    // start a second web engine on the profile the first is still closing.
    std::unique_ptr<QLockFile> stopServing();

    QString lockPath() const;
    // The file that names the socket the holder of the lock listens on.
    QString namePath() const;
    // That socket: this instance's while it serves, else the one the name
    // file names (empty when there is none).
    QString socketPath() const;

signals:
    // A later launch arrived; emitted on this object's thread.
    void activated(const QStringList &arguments, const QString &workingDirectory);

private:
    Result<void> listen();
    void closeServer();
    // The socket name in the name file, if it is one this class makes.
    QString namedServer() const;
    QString socketPathFor(const QString &name) const;
    Result<void> handOver(
        const QStringList &arguments, const QString &workingDirectory, int waitMs);
    void handleConnection();
    void handleReadyRead(QLocalSocket *socket);

    QString m_key;
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<QLocalServer> m_server;
    QString m_serverName;
    // The name file, held open while serving: on Windows an open file cannot
    // be deleted, so a clean-up of the temporary folder cannot leave later
    // launches without the name.
    std::unique_ptr<QFile> m_nameHold;
};

} // namespace ilvo
