#pragma once

#include "common/result.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ilvo {

// One running instance per user: a lock file plus a local socket, both in the
// user's private runtime folder. The first launch holds the lock and listens;
// a later launch hands its arguments and working directory over the socket and
// ends. A lock or socket left behind by a crashed instance is taken over.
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

    QString lockPath() const;
    QString socketPath() const;

signals:
    // A later launch arrived; emitted on this object's thread.
    void activated(const QStringList &arguments, const QString &workingDirectory);

private:
    Result<void> listen();
    Result<void> handOver(
        const QStringList &arguments, const QString &workingDirectory, int waitMs);
    void handleConnection();
    void handleReadyRead(QLocalSocket *socket);

    QString m_key;
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<QLocalServer> m_server;
};

} // namespace ilvo
