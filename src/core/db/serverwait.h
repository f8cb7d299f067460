#pragma once

// Bounds on how long a statement may wait for a database server, and the state of a server
// connection as far as it can be told without waiting.
//
// A server that hangs (its processes stopped, a network that swallows packets) would keep a
// statement waiting for ever: the server's own statement_timeout never fires when the server does
// not run. Every statement on a server connection runs under a ServerWait: when it has waited past
// the limit, the connection's socket is shut from a watch thread, the statement fails at once as
// any failed statement does, and the connection counts as dropped.

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace Db {

// How long a statement may run on the server (its statement_timeout, ms; 4000 unless set) and how
// long the desk waits for an answer at most (that, plus a second for the answer to travel).
void setStatementTimeout(int milliseconds);
int statementTimeout();
int serverWaitLimit();

class ServerWait {
public:
    // Watches the statement that follows on `db` (nothing on an embedded database).
    explicit ServerWait(const QSqlDatabase& db);
    ServerWait(const QSqlDatabase& db, int limitMs);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;
    // True when the limit passed and the connection was shut.
    bool expired() const;

private:
    std::uint64_t m_ticket = 0;
};

// True when `db` is a server connection that is closed or that the server ended (told without a
// round trip to the server).
bool connectionDropped(const QSqlDatabase& db);

// Reads, without waiting, whatever the server sent an idle connection (the notice that it ended
// the session, another desk's change); true while the connection is still good. Notifications
// read here are still handed to the connection's listeners.
bool pollIdleConnection(const QSqlDatabase& db);

// The SQLSTATE of an error that says the server ended the session before the statement could
// commit (shut down, terminated, not yet accepting connections): such a statement may run again.
bool endedBeforeCommit(const QString& sqlState, const QString& errorText);

} // namespace Db
