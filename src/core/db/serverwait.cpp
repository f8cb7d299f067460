#include "core/db/serverwait.h"

#include "core/system/log.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

std::atomic<int> g_statementTimeout{4000};

PGconn* serverConnection(const QSqlDatabase& db) {
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL") || !db.isOpen()) return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's struct (pg_conn*) or by its typedef (PGconn*).
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// The thread that shuts the socket of a statement that waited past its limit. Statements arm it
// with their socket and deadline and disarm it when they return; the socket stays open (its
// connection alive) until after it is disarmed, so a shut socket is always the statement's own.
class Watch {
public:
    using Clock = std::chrono::steady_clock;

    static Watch& instance() {
        // Never destroyed: the thread may still wait when the program ends.
        static Watch* watch = new Watch;
        return *watch;
    }

    std::uint64_t arm(int socket, int limitMs) {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
        const std::uint64_t ticket = m_next++;
        const auto due = m_deadlines.emplace(Clock::now() + std::chrono::milliseconds(limitMs), ticket);
        m_entries.emplace(ticket, Entry{socket, false, due});
        m_changed.notify_one();
        return ticket;
    }

    void disarm(std::uint64_t ticket) {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(ticket);
        if (it == m_entries.end()) return;
        if (!it->second.fired) m_deadlines.erase(it->second.due);
        m_entries.erase(it);
    }

    bool fired(std::uint64_t ticket) {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(ticket);
        return it != m_entries.end() && it->second.fired;
    }

private:
    struct Entry {
        int socket;
        bool fired;
        std::multimap<Clock::time_point, std::uint64_t>::iterator due;
    };

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_deadlines.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto first = m_deadlines.begin();
            if (Clock::now() < first->first) {
                m_changed.wait_until(lock, first->first);
                continue;
            }
            const std::uint64_t ticket = first->second;
            m_deadlines.erase(first);
            Entry& entry = m_entries.at(ticket);
            entry.fired = true;
            // The blocked read of the statement returns at once; libpq then counts the
            // connection as lost.
            ::shutdown(entry.socket, SHUT_RDWR);
            qCWarning(lcData) << "the database server did not answer in time; its connection is closed";
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    std::uint64_t m_next = 1;
    std::map<std::uint64_t, Entry> m_entries;
    std::multimap<Clock::time_point, std::uint64_t> m_deadlines;
};

} // namespace

namespace Db {

void setStatementTimeout(int milliseconds) {
    g_statementTimeout = qMax(100, milliseconds);
}

int statementTimeout() {
    return g_statementTimeout;
}

int serverWaitLimit() {
    return g_statementTimeout + 1000;
}

ServerWait::ServerWait(const QSqlDatabase& db) : ServerWait(db, serverWaitLimit()) {}

ServerWait::ServerWait(const QSqlDatabase& db, int limitMs) {
    PGconn* connection = serverConnection(db);
    if (!connection || PQstatus(connection) == CONNECTION_BAD) return;
    const int socket = PQsocket(connection);
    if (socket >= 0) m_ticket = Watch::instance().arm(socket, limitMs);
}

ServerWait::~ServerWait() {
    if (m_ticket) Watch::instance().disarm(m_ticket);
}

bool ServerWait::expired() const {
    return m_ticket && Watch::instance().fired(m_ticket);
}

bool connectionDropped(const QSqlDatabase& db) {
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL")) return false;
    if (!db.isOpen()) return true;
    PGconn* connection = serverConnection(db);
    return !connection || PQstatus(connection) == CONNECTION_BAD;
}

bool pollIdleConnection(const QSqlDatabase& db) {
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL")) return true;
    PGconn* connection = serverConnection(db);
    if (!connection || PQstatus(connection) == CONNECTION_BAD) return false;
    // Only between statements: a result still being read is the statement's own.
    if (PQtransactionStatus(connection) != PQTRANS_IDLE) return true;
    bool read = false;
    for (int i = 0; i < 4; ++i) {
        pollfd ready{PQsocket(connection), POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) break;
        read = true;
        if (!PQconsumeInput(connection) || PQstatus(connection) == CONNECTION_BAD) break;
    }
    // The driver hands out the notifications it finds in what was read here.
    if (read && PQstatus(connection) != CONNECTION_BAD && !db.driver()->subscribedToNotifications().isEmpty())
        QMetaObject::invokeMethod(db.driver(), "_q_handleNotification", Qt::QueuedConnection);
    return PQstatus(connection) != CONNECTION_BAD;
}

bool endedBeforeCommit(const QString& sqlState, const QString& errorText) {
    // Shut down by the administrator, after a crash, or still starting: the session ended and its
    // open work was rolled back. A statement that could not even be sent never ran.
    static const QStringList ended = {QStringLiteral("57P01"), QStringLiteral("57P02"), QStringLiteral("57P03")};
    if (ended.contains(sqlState)) return true;
    return errorText.contains(QLatin1String("terminating connection due to administrator command")) ||
           errorText.contains(QLatin1String("could not send data to server")) ||
           errorText.contains(QLatin1String("no connection to the server"));
}

} // namespace Db
