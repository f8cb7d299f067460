#include "core/db/database.h"
#include "core/db/serverwait.h"
#include "core/system/log.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

namespace {

DatabaseUrl g_url;
bool g_configured = false;
int g_busyTimeout = 3000;
// Set while the watch of the change feed finds the server away: statements on a server connection
// then fail at once instead of waiting for it.
std::atomic<bool> g_serverAway{false};
std::atomic<int> g_generation{0};

// The tables written inside this thread's open transaction, told to the other desks at its commit.
thread_local int t_transactionDepth = 0;
thread_local QStringList t_changedInTransaction;

void tellOtherDesks(QSqlDatabase& db, const QStringList& tables) {
    if (!g_url.isServer() || tables.isEmpty()) return;
    for (const QString& table : tables) {
        // The wait is made first, so it also bounds the query giving its statement back as it goes.
        Db::ServerWait wait(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select pg_notify(?, ?)"));
        q.addBindValue(Db::kChangeChannel);
        q.addBindValue(table);
        if (!q.exec())
            qCWarning(lcData).noquote() << "could not tell the other desks of" << table << q.lastError().text();
    }
}

// After a write the engine accepted: told at once, or at the commit of the open transaction.
void noteWritten(QSqlDatabase& db, const QString& sql) {
    if (!g_url.isServer()) return;
    const QString table = Db::writtenTable(sql);
    if (table.isEmpty()) return;
    if (t_transactionDepth > 0) {
        if (!t_changedInTransaction.contains(table)) t_changedInTransaction << table;
    } else {
        tellOtherDesks(db, {table});
    }
}

void applySessionSettings(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (g_url.isServer()) {
        // A lock held by another desk is waited for as long as on the embedded database, then the
        // statement fails (and is reported) instead of hanging the desk.
        q.exec(QStringLiteral("set lock_timeout = %1").arg(g_busyTimeout));
        // A statement the server cannot finish in a few seconds fails as any failed statement does.
        q.exec(QStringLiteral("set statement_timeout = %1").arg(Db::statementTimeout()));
        q.exec(QStringLiteral("set client_min_messages = warning"));
    } else {
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    }
}

// Qt binds a null QString as SQL NULL; the program always writes empty text instead.
QVariant bindable(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong) return v;
        return QString(QLatin1String(""));
    }
    if (v.metaType().id() == QMetaType::QString) {
        const QString text = v.toString();
        if (text.isNull()) return QString(QLatin1String(""));
        // Half of a character pair on its own (pasted from a broken source) would take the next
        // character with it in the engine; it is stored as the replacement character instead.
        for (const QChar c : text)
            if (c.isSurrogate()) return QString::fromUtf8(text.toUtf8());
    }
    return v;
}

bool bindAndExec(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    // Without values the statement runs as it is: a server prepares only queries and row writes,
    // never the statements that make tables or set options.
    if (values.isEmpty()) return q.exec(sql);
    if (!q.prepare(sql)) return false;
    for (const QVariant& v : values)
        q.addBindValue(bindable(v));
    return q.exec();
}

// The writes a pass repeats for row after row (a state set, a booking added) are prepared once on
// this thread's connection and run again with new values. The statements go before their
// connection closes; a statement without values (one that makes a table, sets an option) is never
// kept, since a server prepares only queries and row writes.
struct PreparedWrites {
    QString connection;
    QHash<QString, std::shared_ptr<QSqlQuery>> bySql; // by preparedKey()
};
thread_local PreparedWrites t_prepared;
constexpr qsizetype kMostPrepared = 64;

void forgetPreparedWrites() {
    // A statement kept on a server is given back to it as it goes: bounded like any statement.
    if (!t_prepared.bySql.isEmpty() && QSqlDatabase::contains(t_prepared.connection)) {
        Db::ServerWait wait(QSqlDatabase::database(t_prepared.connection, false));
        t_prepared.bySql.clear();
    }
    t_prepared.bySql.clear();
    t_prepared.connection.clear();
}

// The kept query of `sql` with `values` values. Kept by their count too: a query run again keeps
// the values bound before, so a call with fewer values than the statement's places must meet a
// query of its own, which the engine then refuses.
QString preparedKey(const QString& sql, qsizetype values) {
    return QString::number(values) + QLatin1Char('|') + sql;
}

// A query for `sql` on `db` that takes `values` values, prepared (kept for the next time) or, with
// `*prepared` false, refused by the engine with its reason in lastError().
std::shared_ptr<QSqlQuery> preparedWrite(const QSqlDatabase& db, const QString& sql, qsizetype values, bool* prepared) {
    *prepared = true;
    if (t_prepared.connection != db.connectionName()) {
        forgetPreparedWrites();
        t_prepared.connection = db.connectionName();
    }
    const QString key = preparedKey(sql, values);
    if (const auto kept = t_prepared.bySql.constFind(key); kept != t_prepared.bySql.constEnd()) return *kept;
    auto q = std::make_shared<QSqlQuery>(db);
    *prepared = q->prepare(sql);
    if (!*prepared) return q;
    if (t_prepared.bySql.size() >= kMostPrepared) t_prepared.bySql.clear();
    t_prepared.bySql.insert(key, q);
    return q;
}

QString errorText(const QSqlError& e) {
    QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("未知错误") : t;
}

void logFailure(const QString& sql, const QString& error) {
    qCWarning(lcData).noquote() << "SQL failed:" << sql << "--" << error;
}

const QString kQueryError = QStringLiteral("查询错误: ");

bool isServerConnection(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

// This thread's own connection to a server (not the other side of a copy, not a test's second desk).
bool ownServerConnection(const QSqlDatabase& db) {
    return isServerConnection(db) && db.connectionName() == Db::connectionName();
}

// Before a statement on this thread's server connection, outside a transaction: a session the
// server ended while the desk was idle (a restart, an administrator) is opened again first, so the
// statement does not fail for a connection that was already gone.
void reviveIfDropped(const QSqlDatabase& db) {
    if (!ownServerConnection(db) || Db::Transaction::inProgress() || g_serverAway) return;
    if (db.isOpen() && Db::pollIdleConnection(db)) return;
    qCInfo(lcData) << "the server ended this desk's session; opening it again";
    Db::reconnect();
}

// After a statement failed: true when it may run once more, on a fresh connection opened here.
// Only when the server ended the connection (not when it did not answer in time), outside a
// transaction, and for a read or for a write the server never took.
bool reconnectToRetry(const QSqlDatabase& db, const QSqlError& error, bool read, bool expired) {
    if (!ownServerConnection(db) || Db::Transaction::inProgress() || g_serverAway || expired) return false;
    const bool ended = Db::endedBeforeCommit(error.nativeErrorCode(), error.text());
    if (!ended && !(read && Db::connectionDropped(db))) return false;
    qCInfo(lcData) << "the server connection dropped under a statement; running it again on a fresh one";
    return Db::reconnect();
}

// Runs `attempt` (one statement on `db`, which sets `error` when it fails) under the server's time
// limit. A statement that failed because the server ended the connection runs once more on a
// fresh one when that is safe. While the server is known to be away it fails at once.
template <typename Attempt> bool runStatement(const QSqlDatabase& db, bool read, QSqlError* error, Attempt attempt) {
    reviveIfDropped(db);
    for (int tries = 0;; ++tries) {
        if (g_serverAway && isServerConnection(db)) {
            *error = QSqlError(QStringLiteral("the database server cannot be reached"), QString(),
                               QSqlError::ConnectionError);
            return false;
        }
        bool done = false;
        bool expired = false;
        {
            Db::ServerWait wait(db);
            done = attempt(error);
            expired = wait.expired();
        }
        if (done) return true;
        if (tries > 0 || !reconnectToRetry(db, *error, read, expired)) return false;
    }
}

bool isRead(const QString& sql) {
    return sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

RecordsetPtr run(const QString& sql, SqlMessage& message, const QVariantList& values) {
    // An empty text has no first word at all: the same error as indexing an empty word list.
    if (sql.isEmpty()) {
        message = SqlMessage(kQueryError + QStringLiteral("下标越界"));
        return nullptr;
    }
    QString firstWord;
    const bool action = Db::isActionStatement(sql, &firstWord);
    QSqlDatabase db = Db::connection();
    reviveIfDropped(db);
    if (!db.isOpen()) {
        message = SqlMessage(kQueryError + QStringLiteral("数据库没有打开"));
        logFailure(sql, message.text());
        return nullptr;
    }
    if (action) {
        QSqlError error;
        const bool done = runStatement(db, false, &error, [&](QSqlError* e) {
            QSqlQuery q(db);
            if (bindAndExec(q, sql, values)) return true;
            *e = q.lastError();
            return false;
        });
        if (!done) {
            message = SqlMessage(kQueryError + errorText(error));
            logFailure(sql, message.text());
            return nullptr;
        }
        noteWritten(db, sql);
        message = SqlMessage(firstWord + QStringLiteral(" query successful"));
        return nullptr;
    }
    auto rs = std::make_shared<Recordset>(db, sql.trimmed(), values);
    // Opening must fail the same way the original did when the statement is wrong, so the statement
    // is checked (prepared) now; rows are only stepped through when read.
    QSqlError error;
    const bool prepared = runStatement(db, true, &error, [&](QSqlError* e) {
        QSqlQuery check(db);
        if (check.prepare(sql.trimmed())) return true;
        *e = check.lastError();
        return false;
    });
    if (!prepared) {
        message = SqlMessage(kQueryError + errorText(error));
        logFailure(sql, message.text());
        return nullptr;
    }
    std::weak_ptr<Recordset> weak = rs;
    message = SqlMessage::pending([weak]() -> QString {
        if (auto r = weak.lock()) {
            const int count = r->RecordCount();
            return count >= 0 ? QString::number(count) : kQueryError + r->lastError();
        }
        return QStringLiteral("0");
    });
    return rs;
}

} // namespace

// ---------------------------------------------------------------- SqlMessage

QString SqlMessage::text() const {
    if (m_pending) {
        m_text = m_pending();
        m_pending = nullptr;
    }
    return m_text;
}

bool SqlMessage::failed() const {
    return text().startsWith(kQueryError);
}

QString SqlMessage::reason() const {
    const QString t = text();
    return t.startsWith(kQueryError) ? t.mid(kQueryError.size()) : QString();
}

SqlMessage SqlMessage::pending(std::function<QString()> produce) {
    SqlMessage m;
    m.m_pending = std::move(produce);
    return m;
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset(QSqlDatabase db, QString sql, QVariantList values)
    : m_db(std::move(db)), m_sql(std::move(sql)), m_values(std::move(values)) {
    static const QRegularExpression plainSelect(QStringLiteral("^select\\s+\\*\\s+from\\s+(\\w+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const auto m = plainSelect.match(m_sql);
    if (m.hasMatch()) m_table = m.captured(1);
}

// The texts of one column as read so far: equal values read again share one QString (and its
// memory) instead of each row holding a copy. A large result repeats most of its columns' values
// (states, rooms, types, operators, times, the clients' names and phones), so its rows take a
// fraction of the memory and most texts are found rather than converted and allocated. A column
// whose values hardly repeat (remarks) stops being pooled once that shows.
class ColumnTexts {
public:
    QString text(const char* utf8, int bytes) {
        if (m_off || bytes > kLongest) return QString::fromUtf8(utf8, bytes);
        const QByteArray key = QByteArray::fromRawData(utf8, bytes);
        if (auto it = m_seen.constFind(key); it != m_seen.constEnd()) {
            ++m_found;
            return *it;
        }
        QString text = QString::fromUtf8(utf8, bytes);
        if (m_seen.size() < kMostKept) {
            m_seen.insert(QByteArray(utf8, bytes), text);
        } else if (m_found < m_seen.size()) {
            // Full, and most values were new: this column does not repeat enough to be worth it.
            m_off = true;
            QHash<QByteArray, QString>().swap(m_seen);
        }
        return text;
    }

private:
    static constexpr int kLongest = 96;    // bytes: longer texts are remarks, seldom repeated
    static constexpr int kMostKept = 4096; // distinct values kept per column
    QHash<QByteArray, QString> m_seen;
    qsizetype m_found = 0;
    bool m_off = false;
};

struct Recordset::Direct {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::vector<ColumnTexts> texts; // one per column of the result, made on first read
};

namespace {
// The results stepped through SQLite directly that are still open: their statements must be
// finished before the connection closes.
QSet<Recordset*> g_directResults;

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString sqliteError(sqlite3* db) {
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}
} // namespace

Recordset::~Recordset() {
    Close();
}

bool Recordset::executeDirect() {
    sqlite3* db = sqliteHandle(m_db);
    if (!db) return false;
    m_direct = std::make_unique<Direct>();
    m_direct->db = db;
    g_directResults.insert(this);
    sqlite3_stmt* st = nullptr;
    const int prepared = sqlite3_prepare16_v2(db, m_sql.utf16(), int(m_sql.size() * 2), &st, nullptr);
    m_direct->statement = st;
    auto fail = [this, db]() {
        m_failed = true;
        m_lastError = sqliteError(db);
        logFailure(m_sql, m_lastError);
        return true;
    };
    if (prepared != SQLITE_OK || !st) return fail();
    for (int i = 0; i < m_values.size(); ++i) {
        const QVariant v = bindable(m_values.at(i));
        int rc = SQLITE_OK;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = v.isNull() ? sqlite3_bind_null(st, i + 1) : sqlite3_bind_int64(st, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, i + 1, v.toDouble());
            break;
        default: {
            const QString text = v.toString();
            rc = sqlite3_bind_text16(st, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK) return fail();
    }
    step();
    return true;
}

QVariant Recordset::directValue(int position) const {
    sqlite3_stmt* st = m_direct->statement;
    if (position < 0 || position >= sqlite3_column_count(st)) return {};
    switch (sqlite3_column_type(st, position)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, position)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, position));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, position)),
                                   sqlite3_column_bytes(st, position)));
    default:
        return QVariant(directText(position));
    }
}

// SQLite keeps text as UTF-8: it is read as stored and turned into a QString by Qt's converter in
// one pass (asking SQLite for UTF-16 converts into a buffer of its own that is then copied again).
QString Recordset::directText(int position) const {
    sqlite3_stmt* st = m_direct->statement;
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st, position));
    const int bytes = sqlite3_column_bytes(st, position);
    if (!utf8 || bytes == 0) return QString(QLatin1String(""));
    std::vector<ColumnTexts>& texts = m_direct->texts;
    if (texts.size() <= std::size_t(position)) texts.resize(std::size_t(sqlite3_column_count(st)));
    return texts[std::size_t(position)].text(utf8, bytes);
}

QString Recordset::variantText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString(QLatin1String(""));
    return v.toString();
}

bool Recordset::ensureExecuted() {
    if (m_closed) return false;
    if (m_executed) return m_query.has_value() || (m_direct && m_direct->statement && !m_failed);
    m_executed = true;
    if (executeDirect()) return !m_failed;
    QSqlError error;
    const bool done = runStatement(m_db, true, &error, [&](QSqlError* e) {
        m_query.emplace(m_db);
        m_query->setForwardOnly(true);
        if (bindAndExec(*m_query, m_sql, m_values)) return true;
        *e = m_query->lastError();
        return false;
    });
    if (!done) {
        m_failed = true;
        m_lastError = errorText(error);
        logFailure(m_sql, m_lastError);
        m_query.reset();
        return false;
    }
    step();
    return true;
}

void Recordset::step() {
    if (m_direct) {
        const int rc = sqlite3_step(m_direct->statement);
        m_onRow = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_failed = true;
            m_lastError = sqliteError(m_direct->db);
            logFailure(m_sql, m_lastError);
        }
        return;
    }
    {
        Db::ServerWait wait(m_db);
        m_onRow = m_query->next();
    }
    // next() is false both at the end and when the engine could not give the next row.
    if (!m_onRow && m_query->lastError().isValid()) {
        m_failed = true;
        m_lastError = errorText(m_query->lastError());
        logFailure(m_sql, m_lastError);
    }
}

bool Recordset::failed() {
    if (!m_executed && !m_counted && !m_closed) ensureExecuted();
    return m_failed;
}

int Recordset::RecordCount() {
    if (m_counted) return m_count;
    if (m_closed) return 0;
    m_counted = true;
    QSqlError error;
    const bool counted = runStatement(m_db, true, &error, [&](QSqlError* e) {
        QSqlQuery q(m_db);
        // Wrapping keeps the caller's statement (its bound values and its order) as it is.
        if (bindAndExec(q, QStringLiteral("select count(*) from (%1) lhdesk_count").arg(m_sql), m_values) && q.next()) {
            m_count = q.value(0).toInt();
            return true;
        }
        *e = q.lastError();
        return false;
    });
    if (!counted) {
        m_failed = true;
        m_lastError = errorText(error);
        logFailure(m_sql, m_lastError);
        m_count = -1;
    }
    return m_count;
}

bool Recordset::isEOF() {
    if (!ensureExecuted()) return true;
    return !m_onRow;
}

void Recordset::MoveNext() {
    if (!ensureExecuted() || !m_onRow) return;
    step();
}

QVariant Recordset::field(int position) {
    if (isEOF()) return {};
    if (m_direct) return directValue(position);
    return m_query->value(position);
}

QVariant Recordset::field(const QString& name) {
    if (isEOF()) return {};
    const int at = position(name);
    return at < 0 ? QVariant() : field(at);
}

QString Recordset::text(int position) {
    if (isEOF()) return QString(QLatin1String(""));
    if (m_direct && position >= 0 && position < sqlite3_column_count(m_direct->statement) &&
        sqlite3_column_type(m_direct->statement, position) == SQLITE_TEXT)
        return directText(position);
    return variantText(field(position));
}

QString Recordset::text(const QString& name) {
    if (isEOF()) return QString(QLatin1String(""));
    const int at = position(name);
    return at < 0 ? QString(QLatin1String("")) : text(at);
}

int Recordset::position(const QString& name) {
    if (m_nextAsked < m_asked.size() && m_asked[m_nextAsked].name == name) {
        const int at = m_asked[m_nextAsked].position;
        m_nextAsked = (m_nextAsked + 1) % m_asked.size();
        return at;
    }
    const int at = lookUp(name);
    auto asked = std::find_if(m_asked.begin(), m_asked.end(), [&name](const Asked& a) { return a.name == name; });
    if (asked == m_asked.end() && m_asked.size() < 64) asked = m_asked.insert(m_asked.end(), Asked{name, at});
    if (asked != m_asked.end()) m_nextAsked = std::size_t(asked - m_asked.begin() + 1) % m_asked.size();
    return at;
}

int Recordset::lookUp(const QString& name) {
    // Looking a name up in the query's record builds the record each time; the positions are
    // read once (the first of equal names wins, as the record's own look-up does).
    if (m_columns.isEmpty()) {
        // Under its name as the result gives it and in lower case (names are compared without
        // regard to letter case, as the engine compares them).
        for (int i = fieldCount() - 1; i >= 0; --i) {
            m_columns.insert(fieldName(i), i);
            m_columns.insert(fieldName(i).toLower(), i);
        }
    }
    auto it = m_columns.constFind(name);
    if (it == m_columns.constEnd()) it = m_columns.constFind(name.toLower());
    return it == m_columns.constEnd() ? -1 : *it;
}

int Recordset::fieldCount() {
    if (ensureExecuted() && m_direct) return sqlite3_column_count(m_direct->statement);
    if (ensureExecuted()) return m_query->record().count();
    if (ensureTableRecord()) return m_tableRecord.count();
    return 0;
}

QString Recordset::fieldName(int position) {
    if (ensureExecuted() && m_direct) {
        const void* name = sqlite3_column_name16(m_direct->statement, position);
        return name ? QString::fromUtf16(static_cast<const char16_t*>(name)) : QString();
    }
    if (ensureExecuted()) return m_query->record().fieldName(position);
    return {};
}

bool Recordset::ensureTableRecord() {
    if (m_tableRecordLoaded) return !m_tableRecord.isEmpty();
    m_tableRecordLoaded = true;
    if (m_table.isEmpty()) return false;
    // Reads the table's column list only (its declaration), never its rows.
    // A server folds the unquoted names the statements use to lower case.
    m_tableRecord = m_db.record(m_db.driverName() == QLatin1String("QPSQL") ? m_table.toLower() : m_table);
    return !m_tableRecord.isEmpty();
}

void Recordset::AddNew() {
    if (m_closed || !ensureTableRecord()) {
        m_lastError = QStringLiteral("result set does not allow appending");
        m_newRow.reset();
        return;
    }
    m_newRow = m_tableRecord;
    m_newRowSet = QList<bool>(m_tableRecord.count(), false);
}

void Recordset::setField(int position, const QVariant& value) {
    if (!m_newRow || position < 0 || position >= m_newRow->count()) {
        m_lastError = QStringLiteral("no such field: %1").arg(position);
        return;
    }
    m_newRow->setValue(position, value);
    m_newRowSet[position] = true;
}

void Recordset::setField(const QString& name, const QVariant& value) {
    if (!m_newRow) {
        m_lastError = QStringLiteral("AddNew was not called");
        return;
    }
    setField(m_newRow->indexOf(name), value);
}

bool Recordset::Update() {
    if (!m_newRow) {
        if (m_lastError.isEmpty()) m_lastError = QStringLiteral("AddNew was not called");
        return false;
    }
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < m_newRow->count(); ++i) {
        if (!m_newRowSet[i]) continue;
        columns << m_db.driver()->escapeIdentifier(m_newRow->fieldName(i), QSqlDriver::FieldName);
        marks << QStringLiteral("?");
        values << m_newRow->value(i);
    }
    const QString sql =
        columns.isEmpty()
            ? QStringLiteral("insert into %1 default values").arg(m_table)
            : QStringLiteral("insert into %1 (%2) values (%3)").arg(m_table, columns.join(u','), marks.join(u','));
    m_newRow.reset();
    QSqlError error;
    const bool done = runStatement(m_db, false, &error, [&](QSqlError* e) {
        QSqlQuery q(m_db);
        if (bindAndExec(q, sql, values)) return true;
        *e = q.lastError();
        return false;
    });
    if (!done) {
        m_lastError = errorText(error);
        logFailure(sql, m_lastError);
        return false;
    }
    noteWritten(m_db, sql);
    if (m_counted && m_count >= 0) ++m_count;
    return true;
}

void Recordset::Close() {
    if (m_direct) {
        if (m_direct->statement) sqlite3_finalize(m_direct->statement);
        m_direct.reset();
        g_directResults.remove(this);
    }
    if (m_query) {
        Db::ServerWait wait(m_db);
        m_query.reset();
    }
    m_newRow.reset();
    m_closed = true;
    m_onRow = false;
}

// ---------------------------------------------------------------- Db

namespace Db {

bool isActionStatement(const QString& sql, QString* firstWord) {
    const QString word = sql.section(QLatin1Char(' '), 0, 0);
    if (firstWord) *firstWord = word;
    return QStringLiteral("INSERT,DELETE,UPDATE").contains(word.toUpper(), Qt::CaseSensitive);
}

QString connectionName() {
    return QStringLiteral("lhdesk-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QString writtenTable(const QString& sql) {
    static const QRegularExpression write(
        QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+(?:temp\\.|pg_temp\\.)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = write.match(sql);
    if (!m.hasMatch()) return {};
    const QString written = m.captured(1);
    static const QStringList known = {QStringLiteral("Client"),     QStringLiteral("ClientType"),
                                      QStringLiteral("DinnerList"), QStringLiteral("Desk"),
                                      QStringLiteral("Room"),       QStringLiteral("hisTel"),
                                      QStringLiteral("SetTime"),    QStringLiteral("sysUser"),
                                      QStringLiteral("Area"),       QStringLiteral("DeliverGroupPnt")};
    for (const QString& k : known)
        if (k.compare(written, Qt::CaseInsensitive) == 0) return k;
    return {};
}

// A connection of the engine `url` names, configured, not yet opened.
QSqlDatabase addConnection(const DatabaseUrl& url, const QString& name) {
    QSqlDatabase db;
    if (url.isServer()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isValid()) return db;
        db.setHostName(url.host);
        if (url.port > 0) db.setPort(url.port);
        db.setUserName(url.user);
        db.setDatabaseName(url.database);
        // No password is ever set here: libpq reads ~/.pgpass, PGPASSFILE or PGSERVICE itself.
        // A server that does not answer is given up on in seconds, never waited for: at the
        // connection (connect_timeout), on an idle link (keepalives) and for unacknowledged data
        // (tcp_user_timeout). Statements are bounded by ServerWait.
        db.setConnectOptions(QStringLiteral("connect_timeout=3;application_name=lhdesk;keepalives=1;"
                                            "keepalives_idle=10;keepalives_interval=3;keepalives_count=3;"
                                            "tcp_user_timeout=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(url.path);
        // Waits for a short lock by another desk instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeout));
    }
    return db;
}

QSqlDatabase connection() {
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name, false);
    if (!g_configured || (!g_url.isServer() && g_url.path.isEmpty())) return {};
    QSqlDatabase db = addConnection(g_url, name);
    if (db.isValid() && db.open()) applySessionSettings(db);
    return db;
}

QSqlDatabase openOther(const DatabaseUrl& url, const QString& name, QString* error) {
    QSqlDatabase db = addConnection(url, name);
    if (!db.isValid()) {
        if (error) *error = QStringLiteral("no database driver for %1").arg(url.isServer() ? "QPSQL" : "QSQLITE");
        return db;
    }
    if (!db.open() && error) *error = errorText(db.lastError());
    return db;
}

void closeOther(const QString& name) {
    if (!QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool reconnect(QString* error) {
    QSqlDatabase db = connection();
    if (!db.isValid()) return false;
    forgetPreparedWrites();
    db.close();
    if (!db.open()) {
        if (error) *error = errorText(db.lastError());
        return false;
    }
    applySessionSettings(db);
    ++g_generation;
    return true;
}

int connectionGeneration() {
    return g_generation;
}

void setServerAway(bool away) {
    g_serverAway = away;
}

bool serverAway() {
    return g_serverAway;
}

bool open(const QString& path, QString* error) {
    return open(DatabaseUrl::sqliteFile(path), error);
}

bool open(const DatabaseUrl& url, QString* error) {
    close();
    g_url = url;
    g_configured = true;
    QSqlDatabase db = connection();
    if (!db.isValid()) {
        if (error)
            *error =
                QStringLiteral("没有 %1 数据库驱动")
                    .arg(url.isServer() ? QStringLiteral("PostgreSQL (QPSQL)") : QStringLiteral("SQLite (QSQLITE)"));
        return false;
    }
    if (!db.isOpen()) {
        qCWarning(lcData).noquote() << "cannot open database" << url.toString() << db.lastError().text();
        if (error) *error = errorText(db.lastError());
        return false;
    }
    // SQLite opens any file lazily; reading the schema tells a database from something else.
    QSqlQuery q(db);
    ServerWait wait(db);
    if (!q.exec(url.isServer() ? QStringLiteral("select 1") : QStringLiteral("select count(*) from sqlite_master"))) {
        qCWarning(lcData).noquote() << "not a usable database:" << url.toString() << q.lastError().text();
        if (error) *error = errorText(q.lastError());
        return false;
    }
    return true;
}

void close() {
    // Statements stepped through SQLite itself end before their connection does.
    for (Recordset* r : QSet<Recordset*>(g_directResults))
        r->Close();
    forgetPreparedWrites();
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    g_url = DatabaseUrl();
    g_configured = false;
    g_serverAway = false;
}

QString path() {
    return g_configured && !g_url.isServer() ? g_url.path : QString();
}

const DatabaseUrl& url() {
    return g_url;
}

bool isServer() {
    return g_configured && g_url.isServer();
}

QString likeBound() {
    return isServer() ? QStringLiteral("ilike ? escape ''") : QStringLiteral("like ?");
}

QString containingPattern(const QString& text) {
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString tempTable(const QString& name) {
    return (isServer() ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + name;
}

void setBusyTimeout(int milliseconds) {
    g_busyTimeout = qMax(0, milliseconds);
    const QString name = connectionName();
    if (!QSqlDatabase::contains(name)) return;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen()) return;
    if (g_url.isServer())
        QSqlQuery(db).exec(QStringLiteral("set lock_timeout = %1").arg(g_busyTimeout));
    else
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(g_busyTimeout));
}

int busyTimeout() {
    return g_busyTimeout;
}

bool isOpen() {
    return connection().isOpen();
}

Transaction::Transaction() {
    QSqlDatabase db = connection();
    QSqlError error;
    if (inProgress())
        m_active = db.transaction();
    else
        m_active = runStatement(db, true, &error, [&db](QSqlError* e) {
            if (db.transaction()) return true;
            *e = db.lastError();
            return false;
        });
    if (m_active && t_transactionDepth++ == 0) t_changedInTransaction.clear();
}

Transaction::~Transaction() {
    if (!m_active) return;
    QSqlDatabase db = connection();
    {
        ServerWait wait(db);
        db.rollback();
    }
    if (--t_transactionDepth == 0) t_changedInTransaction.clear();
}

bool Transaction::commit() {
    if (!m_active) return false;
    m_active = false;
    QSqlDatabase db = connection();
    if (--t_transactionDepth == 0) {
        // Told inside the transaction: the other desks hear of it exactly when it commits.
        tellOtherDesks(db, t_changedInTransaction);
        t_changedInTransaction.clear();
    }
    ServerWait wait(db);
    return db.commit();
}

bool Transaction::inProgress() {
    return t_transactionDepth > 0;
}

} // namespace Db

RecordsetPtr RunSql(const QString& sql, SqlMessage& message, const QVariantList& values) {
    return run(sql, message, values);
}

RecordsetPtr RunSqlRead(const QString& sql, SqlMessage& message, const QVariantList& values) {
    // SQLite has no cursor lock types: a read result differs only in that its callers never append.
    return run(sql, message, values);
}

bool ExecSql(const QString& sql, const QVariantList& values, SqlMessage* message) {
    QSqlDatabase db = Db::connection();
    reviveIfDropped(db);
    std::shared_ptr<QSqlQuery> q;
    QSqlError failure;
    const bool done = db.isOpen() && runStatement(db, isRead(sql), &failure, [&](QSqlError* e) {
                          bool ran = false;
                          if (values.isEmpty()) {
                              q = std::make_shared<QSqlQuery>(db);
                              ran = q->exec(sql);
                          } else {
                              q = preparedWrite(db, sql, values.size(), &ran);
                              for (int i = 0; ran && i < values.size(); ++i)
                                  q->bindValue(i, bindable(values.at(i)));
                              ran = ran && q->exec();
                          }
                          if (!ran) {
                              *e = q->lastError();
                              // The engine may have left a statement that failed unusable: it is prepared anew.
                              t_prepared.bySql.remove(preparedKey(sql, values.size()));
                          }
                          return ran;
                      });
    if (!done) {
        const QString error = db.isOpen() ? errorText(failure) : QStringLiteral("数据库没有打开");
        logFailure(sql, error);
        if (message) *message = SqlMessage(kQueryError + error);
        return false;
    }
    noteWritten(db, sql);
    if (message) *message = SqlMessage(QString::number(q->numRowsAffected()));
    return true;
}
