#pragma once

// The one way to the database: RunSql / RunSqlRead and the result set they return.
//
// Values never go into the SQL text: every caller writes `?` where a value belongs and passes the
// values in order. The message follows the program's own convention: "<first word> query successful"
// for an action statement, the record count for a query, "查询错误: <engine text>" on failure.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "core/db/databaseurl.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// The message of the last statement. For a query the record count is only counted when the message
// is read, so opening a large table just to append a row never reads the table.
class SqlMessage {
public:
    SqlMessage() = default;
    SqlMessage(const QString& text) : m_text(text) {} // NOLINT: reads like the text it holds

    QString text() const;
    operator QString() const { return text(); } // NOLINT
    bool failed() const;                        // the statement failed ("查询错误: …")
    QString reason() const;                     // a failed statement's engine text (after "查询错误: ")
    bool operator==(const QString& other) const { return text() == other; }

    static SqlMessage pending(std::function<QString()> produce);

private:
    mutable QString m_text;
    mutable std::function<QString()> m_pending;
};

// A lazy result set over one query: nothing is executed or fetched until a row, a field or the
// count is asked for. Fields are read by zero-based position or by column name; a result of
// "select * from T" can append rows to T (AddNew, set fields, Update).
//
// A read that the engine refused (a locked or unreadable database, a lost connection) is never
// passed off as "no rows": failed() tells it, RecordCount() is -1, and the rows read so far are
// all there is. Whoever decides or writes something from a read checks failed() after reading.
class Recordset {
public:
    Recordset(QSqlDatabase db, QString sql, QVariantList values);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    int RecordCount(); // exact, counted on first use; -1 when the count failed
    bool isEOF();      // true when there is no current row (EOF is a C macro, hence the name)
    void MoveNext();
    // True once running, stepping or counting the query failed. Runs the query when nothing has
    // been read yet, so a caller may ask before reading.
    bool failed();

    QVariant field(int position);
    QVariant field(const QString& name);
    // A field as text: "" for an empty (NULL) field or a position or name the result does not have.
    QString text(int position);
    QString text(const QString& name);
    int fieldCount();
    QString fieldName(int position);

    // Appending a row: AddNew, setField…, Update. Returns false (and sets lastError) on failure.
    void AddNew();
    void setField(int position, const QVariant& value);
    void setField(const QString& name, const QVariant& value);
    bool Update();

    void Close();
    bool isOpen() const { return !m_closed; }
    QString lastError() const { return m_lastError; }
    const QString& sql() const { return m_sql; }

    static QString variantText(const QVariant& v);

private:
    bool ensureExecuted();
    void step();
    bool ensureTableRecord();

    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_values;
    std::optional<QSqlQuery> m_query;
    // On the embedded database the rows are stepped through SQLite itself on the connection's own
    // handle: Qt's driver copies every value of every row into a list of variants first, which
    // made reading a large result several times slower than the engine.
    struct Direct;
    std::unique_ptr<Direct> m_direct;
    bool executeDirect();
    QVariant directValue(int position) const;
    QString directText(int position) const;
    int position(const QString& name); // -1: no such column
    int lookUp(const QString& name);
    QHash<QString, int> m_columns; // name → position, read once from the result's columns
    // The names asked for so far, in the order first asked: a store reads the same names in the
    // same order row after row, so the name expected next is compared before anything is hashed.
    struct Asked {
        QString name;
        int position;
    };
    std::vector<Asked> m_asked;
    std::size_t m_nextAsked = 0;
    bool m_executed = false;
    bool m_onRow = false;
    bool m_closed = false;
    bool m_failed = false;
    bool m_counted = false;
    int m_count = -1;
    QString m_lastError;

    // Appending
    QString m_table;
    QSqlRecord m_tableRecord;
    bool m_tableRecordLoaded = false;
    std::optional<QSqlRecord> m_newRow;
    QList<bool> m_newRowSet;
};

namespace Db {
// Opens (creating when missing) the database file. Returns false, with the engine's reason in
// `error`, when the file cannot be opened as a database; the file is never replaced. One
// connection per thread, reused.
bool open(const QString& path, QString* error = nullptr);
// Opens the database the address names: a file (as above) or a PostgreSQL server, whose own error
// text comes back in `error` when it cannot be reached.
bool open(const DatabaseUrl& url, QString* error = nullptr);
void close();
QSqlDatabase connection();
// A connection of its own to another database (the other side of a copy, a second desk in a
// test), opened; `error` gets the engine's reason when it could not be opened. closeOther ends it.
QSqlDatabase openOther(const DatabaseUrl& url, const QString& name, QString* error = nullptr);
void closeOther(const QString& name);
// The name of this thread's connection (QSqlDatabase::database(name)).
QString connectionName();
// Closes and opens this thread's connection again (a server connection that was lost). False, with
// the server's reason, while it cannot be reached.
bool reconnect(QString* error = nullptr);
// Counts the times this program's connection was opened again (a listener of the connection
// subscribes again when it changed).
int connectionGeneration();
// Set while the server is known to be away (the change feed's watch): statements on a server
// connection then fail at once instead of waiting for it.
void setServerAway(bool away);
bool serverAway();
// The address of the open database (SQLite: the file), and whether it is a shared server.
const DatabaseUrl& url();
bool isServer();
// A table for the rows a statement keeps aside for the length of its connection ("temp.x" on
// SQLite, "pg_temp.x" on PostgreSQL).
QString tempTable(const QString& name);
// The channel on which a desk that changed a table tells the other desks (PostgreSQL NOTIFY, the
// payload is the table's name as the program writes it). Written rows of a transaction are told
// once, at its commit, and only if it commits.
inline const QString kChangeChannel = QStringLiteral("lhdesk_changes");
// The comparison of a column with a bound LIKE pattern that matches on a server as on the embedded
// database: "like ?" there; "ilike ? escape ''" on a server (letters A to Z in either case, and a
// backslash is a plain letter, as in SQLite's like).
QString likeBound();
// The pattern that finds `text` anywhere in a column. Wildcards the operator typed (% and _) keep
// their meaning, as the desk's searches always had them.
QString containingPattern(const QString& text);
// The table a writing statement (insert into / update / delete from) writes, as Schema names it;
// empty for anything else.
QString writtenTable(const QString& sql);
// How long a statement waits for another connection's lock before it fails (3000 ms unless set;
// tests shorten it). Applies to the open connection and to every one opened later.
void setBusyTimeout(int milliseconds);
int busyTimeout();
QString path(); // the SQLite file; empty on a server
bool isOpen();

// A transaction on this thread's connection: rolled back unless committed.
class Transaction {
public:
    Transaction();
    ~Transaction();
    bool commit();
    bool active() const { return m_active; }
    Transaction(const Transaction&) = delete;
    // True while this thread has a transaction open.
    static bool inProgress();
    Transaction& operator=(const Transaction&) = delete;

private:
    bool m_active = false;
};

// The kind of statement by the first word rule: the first word (text before the first single
// blank, upper-cased) found as a substring of "INSERT,DELETE,UPDATE" means an action statement.
bool isActionStatement(const QString& sql, QString* firstWord = nullptr);
} // namespace Db

RecordsetPtr RunSql(const QString& sql, SqlMessage& message, const QVariantList& values = {});
RecordsetPtr RunSqlRead(const QString& sql, SqlMessage& message, const QVariantList& values = {});

// Runs one statement of any kind at once (no first-word rule) and tells whether the engine accepted
// it; the message then holds the number of rows changed. For set-up code and for the screens that
// must tell a failure from a success.
bool ExecSql(const QString& sql, const QVariantList& values = {}, SqlMessage* message = nullptr);
