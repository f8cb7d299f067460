/*
 * Keeps one run per program folder with a lock file, and lets a second start ask the running copy
 * to come forward over a local socket. SingleInstance takes the lock when constructed and releases
 * it when destroyed. InstanceDoor is the holder's side: it listens, answers a one-line knock and
 * emits knocked. knock is the second start's side and waits for that answer.
 */
#include "core/system/singleinstance.h"

#include "core/system/localsocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
// The whole exchange: the knocker sends this line and the door replies with kAnswer; any other
// line gets no answer.
const QByteArray kKnock = "raise\n";
const QByteArray kAnswer = "ok\n";
} // namespace

SingleInstance::SingleInstance(const QString& folder) : m_lock(new QLockFile(folder + QStringLiteral("/lhdesk.lock"))) {
    // 0: never judge a lock stale by age alone; a lock whose process is gone is stale at once.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    // A lock that could not be taken may belong to a process that is gone; removeStaleLockFile
    // removes it only when stale, and the lock is tried once more.
    if (!m_acquired && m_lock->error() == QLockFile::LockFailedError) {
        m_lock->removeStaleLockFile();
        m_acquired = m_lock->tryLock(0);
    }
    // Any other error, such as a lock file that cannot be written, leaves heldByAnother false.
    m_heldByAnother = !m_acquired && m_lock->error() == QLockFile::LockFailedError;
}

QString SingleInstance::lockPath() const {
    return m_lock->fileName();
}

SingleInstance::~SingleInstance() {
    if (m_acquired) m_lock->unlock();
    delete m_lock;
}

InstanceDoor::InstanceDoor(const QString& folder, QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    const QString path = LocalSocketPath(folder, QStringLiteral("lhdesk"));
    if (path.isEmpty()) return;
    // Only the holder of the folder's lock opens the door, so a socket left there is a dead run's.
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    // A line is read only once it is complete; more than 64 bytes without a
                    // newline ends the connection.
                    if (peer->bytesAvailable() > 64) peer->abort(); // not a knock
                    return;
                }
                const QByteArray line = peer->readLine(64);
                if (line == kKnock) {
                    peer->write(kAnswer);
                    peer->flush();
                    emit knocked();
                }
                // Each connection is closed after its first line, whether or not it was a knock.
                peer->disconnectFromServer();
            });
        }
    });
}

bool InstanceDoor::listening() const {
    return m_server->isListening();
}

bool InstanceDoor::knock(const QString& folder, int timeoutMs) {
    const QString path = LocalSocketPath(folder, QStringLiteral("lhdesk"));
    if (path.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kKnock);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Each wait gets the full timeout, so a slow peer can make the whole call take longer than
    // timeoutMs.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine(16) == kAnswer;
}
