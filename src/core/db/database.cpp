#include "core/db/database.h"
#include "core/system/log.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QThread>

namespace {

DatabaseUrl g_url;
bool g_configured = false;
int g_busyTimeout = 3000;

// The tables written inside this thread's open transaction, told to the other desks at its commit.
thread_local int t_transactionDepth = 0;
thread_local QStringList t_changedInTransaction;

void tellOtherDesks(QSqlDatabase& db, const QStringList& tables) {
    if (!g_url.isServer() || tables.isEmpty()) return;
    for (const QString& table : tables) {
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

QString errorText(const QSqlError& e) {
    QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("未知错误") : t;
}

void logFailure(const QString& sql, const QString& error) {
    qCWarning(lcData).noquote() << "SQL failed:" << sql << "--" << error;
}

const QString kQueryError = QStringLiteral("查询错误: ");

RecordsetPtr run(const QString& sql, SqlMessage& message, const QVariantList& values) {
    // An empty text has no first word at all: the same error as indexing an empty word list.
    if (sql.isEmpty()) {
        message = SqlMessage(kQueryError + QStringLiteral("下标越界"));
        return nullptr;
    }
    QString firstWord;
    const bool action = Db::isActionStatement(sql, &firstWord);
    QSqlDatabase db = Db::connection();
    if (!db.isOpen()) {
        message = SqlMessage(kQueryError + QStringLiteral("数据库没有打开"));
        logFailure(sql, message.text());
        return nullptr;
    }
    if (action) {
        QSqlQuery q(db);
        if (!bindAndExec(q, sql, values)) {
            message = SqlMessage(kQueryError + errorText(q.lastError()));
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
    QSqlQuery check(db);
    if (!check.prepare(sql.trimmed())) {
        message = SqlMessage(kQueryError + errorText(check.lastError()));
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

QString Recordset::variantText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString(QLatin1String(""));
    return v.toString();
}

bool Recordset::ensureExecuted() {
    if (m_closed) return false;
    if (m_executed) return m_query.has_value();
    m_executed = true;
    m_query.emplace(m_db);
    m_query->setForwardOnly(true);
    if (!bindAndExec(*m_query, m_sql, m_values)) {
        m_failed = true;
        m_lastError = errorText(m_query->lastError());
        logFailure(m_sql, m_lastError);
        m_query.reset();
        return false;
    }
    step();
    return true;
}

void Recordset::step() {
    m_onRow = m_query->next();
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
    QSqlQuery q(m_db);
    // Wrapping keeps the caller's statement (its bound values and its order) as it is.
    if (bindAndExec(q, QStringLiteral("select count(*) from (%1) lhdesk_count").arg(m_sql), m_values) && q.next()) {
        m_count = q.value(0).toInt();
    } else {
        m_failed = true;
        m_lastError = errorText(q.lastError());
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
    return m_query->value(position);
}

QVariant Recordset::field(const QString& name) {
    if (isEOF()) return {};
    // Looking a name up in the query's record builds the record each time; the positions are
    // read once (the first of equal names wins, as the record's own look-up does).
    if (m_columns.isEmpty()) {
        const QSqlRecord record = m_query->record();
        for (int i = record.count() - 1; i >= 0; --i)
            m_columns.insert(record.fieldName(i).toLower(), i);
    }
    const auto it = m_columns.constFind(name.toLower());
    return it == m_columns.constEnd() ? QVariant() : m_query->value(*it);
}

int Recordset::fieldCount() {
    if (ensureExecuted()) return m_query->record().count();
    if (ensureTableRecord()) return m_tableRecord.count();
    return 0;
}

QString Recordset::fieldName(int position) {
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
    QSqlQuery q(m_db);
    m_newRow.reset();
    if (!bindAndExec(q, sql, values)) {
        m_lastError = errorText(q.lastError());
        logFailure(sql, m_lastError);
        return false;
    }
    noteWritten(m_db, sql);
    if (m_counted && m_count >= 0) ++m_count;
    return true;
}

void Recordset::Close() {
    m_query.reset();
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
        db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=lhdesk"));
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
    db.close();
    if (!db.open()) {
        if (error) *error = errorText(db.lastError());
        return false;
    }
    applySessionSettings(db);
    return true;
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
    if (!q.exec(url.isServer() ? QStringLiteral("select 1") : QStringLiteral("select count(*) from sqlite_master"))) {
        qCWarning(lcData).noquote() << "not a usable database:" << url.toString() << q.lastError().text();
        if (error) *error = errorText(q.lastError());
        return false;
    }
    return true;
}

void close() {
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
    m_active = connection().transaction();
    if (m_active && t_transactionDepth++ == 0) t_changedInTransaction.clear();
}

Transaction::~Transaction() {
    if (!m_active) return;
    connection().rollback();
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
    QSqlQuery q(db);
    if (!db.isOpen() || !bindAndExec(q, sql, values)) {
        const QString error = db.isOpen() ? errorText(q.lastError()) : QStringLiteral("数据库没有打开");
        logFailure(sql, error);
        if (message) *message = SqlMessage(kQueryError + error);
        return false;
    }
    noteWritten(db, sql);
    if (message) *message = SqlMessage(QString::number(q.numRowsAffected()));
    return true;
}
