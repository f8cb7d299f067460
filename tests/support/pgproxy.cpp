/*
 * Relays TCP connections on a local port to a PostgreSQL server's Unix socket, so a test can
 * pause, delay or cut the traffic. The Worker lives on its own thread. Each PgProxy method hands
 * its change to that thread with a blocking queued call, so it returns only after the change is
 * applied. Each accepted desk connection is paired with a QLocalSocket to the server's socket
 * path, and any readyRead on either side forwards waiting bytes both ways for every pair.
 */
#include "support/pgproxy.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
struct Pair {
    // QPointers read null once a socket is deleted, so forward and cut skip pairs that have
    // closed.
    QPointer<QTcpSocket> desk;
    QPointer<QLocalSocket> server;
};
} // namespace

struct PgProxy::Worker : QObject {
    QString socketPath;
    QThread thread;
    QTcpServer* listener = nullptr;
    QList<Pair> pairs;
    bool paused = false;
    int delay = 0;
    // Atomic because connections() reads it from the caller's thread while accept counts on the
    // worker's.
    std::atomic<int> made{0};
    quint16 port = 0;

    void start() {
        listener = new QTcpServer(this);
        connect(listener, &QTcpServer::newConnection, this, &Worker::accept);
        // Port 0 lets the system choose; if listen fails, serverPort stays 0, which listening()
        // reports.
        listener->listen(QHostAddress::LocalHost, 0);
        port = listener->serverPort();
    }

    void accept() {
        while (QTcpSocket* desk = listener->nextPendingConnection()) {
            // The server socket is a child of its desk socket, so deleting the desk deletes both.
            auto* server = new QLocalSocket(desk);
            ++made;
            pairs << Pair{desk, server};
            connect(desk, &QTcpSocket::readyRead, this, [this] { pass(); });
            connect(server, &QLocalSocket::readyRead, this, [this] { pass(); });
            connect(desk, &QTcpSocket::disconnected, desk, [desk] { desk->deleteLater(); });
            // The server closing closes the desk, and the desk closing deletes it; the pair then
            // holds null pointers.
            connect(server, &QLocalSocket::disconnected, desk, [desk] { desk->disconnectFromHost(); });
            server->connectToServer(socketPath);
        }
    }

    // Moves what waits on either side to the other, unless held back.
    void pass() {
        if (paused) return;
        if (delay > 0) {
            // With a delay, each readyRead schedules its own forward, and each forward moves
            // everything waiting on every pair.
            QTimer::singleShot(delay, this, [this] { forward(); });
            return;
        }
        forward();
    }

    void forward() {
        // Checked again because a delayed forward can fire after pause.
        if (paused) return;
        for (const Pair& p : std::as_const(pairs)) {
            if (!p.desk || !p.server) continue;
            if (p.desk->bytesAvailable()) p.server->write(p.desk->readAll());
            if (p.server->bytesAvailable()) p.desk->write(p.server->readAll());
        }
    }

    // Aborts both sides of every pair and forgets them; the listener keeps accepting new
    // connections.
    void cut() {
        for (const Pair& p : std::as_const(pairs)) {
            if (p.server) p.server->abort();
            if (p.desk) p.desk->abort();
        }
        pairs.clear();
    }
};

PgProxy::PgProxy(const DatabaseUrl& server) : m_server(server), m_worker(std::make_unique<Worker>()) {
    const int port = server.port > 0 ? server.port : 5432;
    // Host is taken as the socket directory and the port defaults to 5432: host /tmp with port 0
    // gives /tmp/.s.PGSQL.5432.
    m_worker->socketPath = QStringLiteral("%1/.s.PGSQL.%2").arg(server.host).arg(port);
    m_worker->moveToThread(&m_worker->thread);
    m_worker->thread.start();
    // start runs on the worker thread and blocks the caller, so port is set before the constructor
    // returns.
    QMetaObject::invokeMethod(
        m_worker.get(), [w = m_worker.get()] { w->start(); }, Qt::BlockingQueuedConnection);
}

PgProxy::~PgProxy() {
    QMetaObject::invokeMethod(
        m_worker.get(),
        [w = m_worker.get()] {
            w->cut();
            delete w->listener;
            w->listener = nullptr;
            // The listener is deleted on its own thread, and the worker is moved back to the
            // application thread before that thread stops, so m_worker deletes it from a live
            // thread.
            w->moveToThread(QCoreApplication::instance()->thread());
        },
        Qt::BlockingQueuedConnection);
    m_worker->thread.quit();
    m_worker->thread.wait();
}

bool PgProxy::listening() const {
    // Read directly: port was set before the constructor returned and does not change after.
    return m_worker->port != 0;
}

DatabaseUrl PgProxy::url() const {
    DatabaseUrl url = m_server;
    url.host = QStringLiteral("127.0.0.1");
    url.port = m_worker->port;
    return url;
}

void PgProxy::pause() {
    QMetaObject::invokeMethod(
        m_worker.get(), [w = m_worker.get()] { w->paused = true; }, Qt::BlockingQueuedConnection);
}

void PgProxy::resume() {
    QMetaObject::invokeMethod(
        m_worker.get(),
        [w = m_worker.get()] {
            w->paused = false;
            // Forwards at once whatever piled up while paused, without waiting for new data.
            w->forward();
        },
        Qt::BlockingQueuedConnection);
}

void PgProxy::drop() {
    QMetaObject::invokeMethod(
        m_worker.get(), [w = m_worker.get()] { w->cut(); }, Qt::BlockingQueuedConnection);
}

void PgProxy::setDelay(int milliseconds) {
    QMetaObject::invokeMethod(
        m_worker.get(), [w = m_worker.get(), milliseconds] { w->delay = milliseconds; }, Qt::BlockingQueuedConnection);
}

int PgProxy::connections() const {
    return m_worker->made;
}
