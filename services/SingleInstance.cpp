/*
 * Keeps one copy per data folder with a lock file in that folder and a local socket beside it.
 * claim takes the lock and then listens on the socket. A copy that fails to claim calls
 * activateRunningCopy, which writes the activate line to that socket, and the holder's
 * onNewConnection turns each such line into activationRequested.
 */
#include "SingleInstance.h"

#include "PrivateFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {
constexpr char Activate[] = "activate\n";
}

TSingleInstance::TSingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(dataFolder)
{
    MakePrivateFolder(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("instance.lock")));
    // Only a lock whose process is gone is stale: a copy that has run for
    // hours still owns its folder.
    m_lock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("instance.socket"));
}

bool TSingleInstance::claim()
{
    // tryLock(0) makes a single attempt and does not wait, so a lock held by a live process fails
    // at once.
    if (!m_lock->tryLock(0))
        return false;
    // A socket file left by a copy that crashed would refuse the listen.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    m_server->listen(socketPath());
    return true;
}

qint64 TSingleInstance::runningProcessId() const
{
    qint64 pid = 0;
    QString host, application;
    // getLockInfo reads the pid that the holding process wrote into the lock file; the result is 0
    // when that cannot be read.
    return m_lock->getLockInfo(&pid, &host, &application) ? pid : 0;
}

bool TSingleInstance::activateRunningCopy(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Retries every 100 ms until the deadline, since the first copy may hold the lock before it
    // listens; a try begun just before the deadline can run about two seconds past it.
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(1000)) {
            socket.write(Activate);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (sent)
                return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself when the other copy disconnects, which activateRunningCopy
        // does right after writing.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(Activate))
                emit activationRequested();
        });
    }
}
