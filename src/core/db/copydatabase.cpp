/*
 * Copies every table Schema lists from a source database into the program's own connection to the
 * target, all in one transaction on the target. The source gets a connection of its own and is
 * checked first: its schema version must be known here, and each table must have at least the
 * columns the copy reads. The target then has its tables made, or is upgraded and checked, and is
 * refused if it holds data and `replace` is not given. Each table is emptied, filled in batched
 * inserts and its row counts compared; server key sequences then continue after the largest key
 * and the transaction commits.
 */
#include "core/db/copydatabase.h"

#include "core/db/database.h"
#include "core/db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The source's connection name differs from Db::connectionName(), so the source never takes the
// place of this thread's connection to the target.
const QString kSource = QStringLiteral("lhdesk-copy-source");
// Rows per insert statement: few round trips to a server, well under either engine's limit of values.
constexpr int kRowsPerInsert = 200;

// Gives -1, with `*ok` false, when the count fails or returns no row.
qint64 countRows(QSqlDatabase db, const QString& table, bool* ok) {
    QSqlQuery q(db);
    *ok = q.exec(QStringLiteral("select count(*) from %1").arg(table)) && q.next();
    return *ok ? q.value(0).toLongLong() : -1;
}

// Rows beyond what a new database starts with (its SetTime row and its 管理员).
bool holdsData(QSqlDatabase db, bool* ok) {
    for (const Schema::Table& t : Schema::tables()) {
        const qint64 rows = countRows(db, t.name, ok);
        // A count that fails ends the scan with false, so callers must check `ok` before trusting
        // the answer.
        if (!*ok) return false;
        // SetTime and sysUser start with one row, so one row there is not data. For example,
        // sysUser with 1 row is not data; with 2 rows it is.
        const qint64 firstContent = t.name == QLatin1String("SetTime") || t.name == QLatin1String("sysUser") ? 1 : 0;
        if (rows > firstContent) return true;
    }
    return false;
}

bool copyTable(QSqlDatabase source, const Schema::Table& table, qint64* copied, QString* error) {
    QSqlQuery read(source);
    read.setForwardOnly(true);
    // Client and DinnerList are read in order of their key; other tables come in the engine's own
    // order.
    const QString order = table.name == QLatin1String("Client") ? QStringLiteral(" order by 客户编号")
                          : table.name == QLatin1String("DinnerList")
                              ? QStringLiteral(" order by ") + Schema::BookingKey
                              : QString();
    if (!read.exec(QStringLiteral("select * from %1%2").arg(table.name, order))) {
        *error = QStringLiteral("%1: %2").arg(table.name, read.lastError().text());
        return false;
    }
    const int columns = int(table.columns.size());
    // Fewer columns than Schema lists is refused. Extra trailing columns are ignored, since only
    // the first `columns` values of each row are read.
    if (read.record().count() < columns) {
        *error = QStringLiteral("%1 has %2 columns in the source, not %3")
                     .arg(table.name)
                     .arg(read.record().count())
                     .arg(columns);
        return false;
    }
    // One placeholder tuple per row. For 3 columns it is "(?,?,?)".
    const QString marks = QStringLiteral("(") + QStringList(columns, QStringLiteral("?")).join(u',') + u')';
    QVariantList values;
    int rows = 0;
    // Writes the buffered rows through ExecSql, which runs on the target. For example, 450 rows
    // give two full inserts of 200 inside the loop and a last insert of 50 at the end.
    auto flush = [&]() {
        if (rows == 0) return true;
        QStringList tuples(rows, marks);
        const QString sql = QStringLiteral("insert into %1 (%2) values %3")
                                .arg(table.name, table.columns.join(QStringLiteral(", ")), tuples.join(u','));
        SqlMessage message;
        if (!ExecSql(sql, values, &message)) {
            *error = QStringLiteral("%1: %2").arg(table.name, message.text());
            return false;
        }
        values.clear();
        rows = 0;
        return true;
    };
    while (read.next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = read.value(c);
            // Keys stay numbers; every other value is text, as the program stores it.
            if (Schema::isKey(table.name, table.columns.at(c)))
                values << QVariant(v.toLongLong());
            else
                values << (v.isNull() ? QString(QLatin1String("")) : v.toString());
        }
        ++*copied;
        // `copied` counts a row before it is written, so a failed insert returns false before any
        // count is compared.
        if (++rows == kRowsPerInsert && !flush()) return false;
    }
    // next() is false both at the end and when a row could not be read; only the error tells them
    // apart.
    if (read.lastError().isValid()) {
        *error = QStringLiteral("%1: %2").arg(table.name, read.lastError().text());
        return false;
    }
    return flush();
}

} // namespace

// A server hands out keys from a sequence of its own: after copying keys in, it continues after
// the largest. (SQLite continues after the largest key by itself.)
bool ContinueKeySequences() {
    // SQLite needs nothing here.
    if (!Db::isServer()) return true;
    const struct {
        const char* table;
        QString key;
    } keys[] = {{"client", QStringLiteral("客户编号")}, {"dinnerlist", Schema::BookingKey}};
    for (const auto& k : keys) {
        const QString table = QString::fromLatin1(k.table);
        // With is_called false, the next key handed out is exactly max + 1. For example, a largest
        // key of 57 gives 58 next, and an empty table gives 1 through the coalesce.
        if (!ExecSql(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), "
                                    "coalesce((select max(%2) from %1), 0) + 1, false)")
                         .arg(table, k.key)))
            return false;
    }
    return true;
}

bool TargetHoldsData(bool* ok) {
    // Looks at whatever database this thread has open, not at a URL.
    return holdsData(Db::connection(), ok);
}

bool CopyDatabase(const DatabaseUrl& from, const DatabaseUrl& to, bool replace,
                  const std::function<void(const QString&)>& progress, QString* error) {
    QString why;
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // A missing source file is refused here, because the embedded engine would open a missing path
    // as a new, empty database.
    if (!from.isServer() && !QFileInfo(from.path).isFile())
        return fail(QStringLiteral("the source %1 does not exist").arg(from.path));
    if (!from.isServer() && !to.isServer() &&
        QFileInfo(from.path).absoluteFilePath() == QFileInfo(to.path).absoluteFilePath())
        return fail(QStringLiteral("the source and the target are the same file"));
    // Checked before the target is opened, because opening creates the file; this decides whether
    // a failed copy deletes it at the end.
    const bool newFile = !to.isServer() && !QFileInfo::exists(to.path);

    bool ok = false;
    {
        QSqlDatabase source = Db::openOther(from, kSource, &why);
        if (!source.isOpen()) {
            Db::closeOther(kSource);
            return fail(QStringLiteral("cannot open the source: %1").arg(why));
        }
        // The lambda runs at once, so every early return still reaches the closing of both
        // connections below.
        ok = [&]() {
            // Db::open first closes this thread's earlier connection; from here on, ExecSql and
            // Schema work on the target.
            if (!Db::open(to, &why)) return fail(QStringLiteral("cannot open the target: %1").arg(why));
            // The source must be a database of this program, of a version this program knows, in
            // the columns' order. One of an earlier version is read as it is when it already has
            // the columns the copy reads; otherwise lhdesk brings it up to date when it opens it.
            const std::optional<int> sourceVersion = Schema::versionOf(source);
            if (!sourceVersion) return fail(QStringLiteral("the source's schema version could not be read"));
            if (*sourceVersion > Schema::currentVersion())
                return fail(QStringLiteral("the source is from a newer lhdesk (schema version %1; this lhdesk knows "
                                           "versions up to %2)")
                                .arg(*sourceVersion)
                                .arg(Schema::currentVersion()));
            {
                QSqlQuery probe(source);
                for (const Schema::Table& t : Schema::tables()) {
                    // "where 1=0" returns the column list without reading any rows.
                    if (!probe.exec(QStringLiteral("select * from %1 where 1=0").arg(t.name)))
                        return fail(QStringLiteral("the source has no table %1").arg(t.name));
                    if (probe.record().count() < t.columns.size())
                        return fail(QStringLiteral("the source's %1 has %2 columns, not %3: it is at schema version "
                                                   "%4, this lhdesk at %5; open it once with this lhdesk to bring "
                                                   "it up to date, then copy it")
                                        .arg(t.name)
                                        .arg(probe.record().count())
                                        .arg(t.columns.size())
                                        .arg(*sourceVersion)
                                        .arg(Schema::currentVersion()));
                }
            }
            // If this Transaction is destroyed without commit it rolls back, so any failure below
            // leaves an existing target as it was.
            Db::Transaction tx;
            if (!tx.active()) return fail(QStringLiteral("the target cannot begin a transaction"));
            // A target with no tables at all is treated as new.
            const bool hasTables = !Db::connection().tables().isEmpty();
            if (!hasTables) {
                if (!Schema::createAll()) return fail(QStringLiteral("the tables could not be made on the target"));
            } else {
                // A target of an earlier version is brought up to date in the copy's transaction;
                // one of a newer version is refused as it is.
                QString problem;
                if (!Schema::upgrade(&problem))
                    return fail(QStringLiteral("the target could not be brought up to date: %1").arg(problem));
                if (!Schema::check(&problem))
                    return fail(QStringLiteral("the target is not a database of lhdesk: %1").arg(problem));
                bool read = false;
                const bool data = holdsData(Db::connection(), &read);
                if (!read) return fail(QStringLiteral("the target could not be read"));
                if (data && !replace)
                    return fail(QStringLiteral("the target already holds data (give --replace to replace it)"));
            }
            // Every table is emptied, including a new database's first content, so the target ends
            // with the source's rows only.
            for (const Schema::Table& t : Schema::tables())
                if (!ExecSql(QStringLiteral("delete from %1").arg(t.name)))
                    return fail(QStringLiteral("the target's %1 could not be emptied").arg(t.name));
            for (const Schema::Table& t : Schema::tables()) {
                qint64 copied = 0;
                if (!copyTable(source, t, &copied, &why)) return fail(why);
                bool counted = false;
                const qint64 inSource = countRows(source, t.name, &counted);
                if (!counted) return fail(QStringLiteral("%1 could not be counted in the source").arg(t.name));
                const qint64 inTarget = countRows(Db::connection(), t.name, &counted);
                // The rows read, the rows in the source and the rows in the target must all agree.
                // For example, 120 in the source, 120 copied and 119 in the target fails.
                if (!counted || inTarget != inSource || copied != inSource)
                    return fail(QStringLiteral("%1: %2 rows in the source, %3 copied, %4 in the target")
                                    .arg(t.name)
                                    .arg(inSource)
                                    .arg(copied)
                                    .arg(inTarget));
                if (progress) progress(QStringLiteral("%1: %2 行").arg(t.name).arg(inTarget));
            }
            // This runs inside the transaction, after every table is filled, so a failure here
            // also leaves the target untouched.
            if (!ContinueKeySequences()) return fail(QStringLiteral("the target's keys could not be set to continue"));
            if (!tx.commit()) return fail(QStringLiteral("the target did not take the copy (commit failed)"));
            return true;
        }();
    }
    // This thread is left with no open database; a caller must open one again before running
    // statements.
    Db::close();
    Db::closeOther(kSource);
    // Only a file this call created is removed; an existing target file is kept.
    if (!ok && newFile) QFile::remove(to.path);
    return ok;
}
