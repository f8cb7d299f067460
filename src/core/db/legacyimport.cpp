/*
 * Carries the tables of an old Access file into the open database through MdbSource. inspect and
 * importInto first check that each of the program's tables is in the file with at least the
 * expected number of columns. importInto then works in one transaction: it empties the target,
 * streams each table's rows into batched multi-row inserts, writes keyless clients after the rest,
 * adds a threshold row or operator when none came in, continues the key sequences and commits.
 * importFile wraps this for the command line: it checks the file before opening the target,
 * prepares the schema, imports and closes. The caller hears progress, and can cancel, every 2000
 * rows and at the end of each table.
 */
#include "core/db/legacyimport.h"

#include "core/db/copydatabase.h"
#include "core/db/database.h"
#include "core/db/mdbsource.h"
#include "core/db/schema.h"
#include "core/system/password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace LegacyImport {

namespace {

// Rows per insert statement: few statements, well under either engine's limit of values.
constexpr int kRowsPerInsert = 200;
// How often the progress hears of a table's rows.
constexpr int kProgressEvery = 2000;

// Prefixes a message with the file's path in native separators, so every failure names the file.
QString inFile(const QString& path, const QString& what) {
    return QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), what);
}

// The columns the old file holds of a table: all of the program's but a booking's own key.
QStringList fileColumns(const Schema::Table& t) {
    // The old file has no column for the booking key, so DinnerList is matched with one column
    // fewer.
    QStringList columns = t.columns;
    if (t.name == QLatin1String("DinnerList")) columns.removeAll(Schema::BookingKey);
    return columns;
}

// Every table of the program is there with at least its columns; `extra` lists the columns beyond.
bool checkTables(const MdbSource& source, QStringList* extra, QString* why) {
    // Columns are matched by position, so only their count is checked. Too few is an error, and
    // those beyond the expected count are listed in `extra` by the file's names and left out.
    for (const Schema::Table& t : Schema::tables()) {
        const auto found = source.table(t.name);
        if (!found) {
            *why = QStringLiteral("缺少数据表 %1").arg(t.name);
            return false;
        }
        const QStringList wanted = fileColumns(t);
        if (found->columns.size() < wanted.size()) {
            *why = QStringLiteral("数据表 %1 只有 %2 列，应有 %3 列（%4）")
                       .arg(found->name)
                       .arg(found->columns.size())
                       .arg(wanted.size())
                       .arg(wanted.join(QStringLiteral("、")));
            return false;
        }
        if (extra && found->columns.size() > wanted.size())
            *extra << QStringLiteral("%1：多出的列 %2 未导入")
                          .arg(t.name, found->columns.mid(wanted.size()).join(QStringLiteral("、")));
    }
    return true;
}

QString asText(const QVariant& v) {
    // NULL becomes an empty, non-null text, so a NULL from the file is stored as '' rather than as
    // NULL.
    if (v.isNull()) return QString(QLatin1String(""));
    return v.toString();
}

// Gathers rows for one insert: `values` holds the bound values of `rows` rows in order,
// columns.size() per row, and `error` keeps the failure.
struct TableImport {
    const Schema::Table& table;
    QStringList columns;
    QVariantList values;
    int rows = 0;
    QString error;

    // Writes the gathered rows as one multi-row insert. With two columns and three rows the text
    // is "insert into T (a, b) values (?,?),(?,?),(?,?)" and six values are bound in row order.
    // The batch is emptied only after a success, and zero rows write nothing.
    bool flush() {
        if (rows == 0) return true;
        const QString marks = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
        const QString sql =
            QStringLiteral("insert into %1 (%2) values %3")
                .arg(table.name, columns.join(QStringLiteral(", ")), QStringList(rows, marks).join(u','));
        SqlMessage message;
        if (!ExecSql(sql, values, &message)) {
            error = QStringLiteral("数据表 %1 无法写入：%2").arg(table.name, message.text());
            return false;
        }
        values.clear();
        rows = 0;
        return true;
    }
};

// Returns the row count of a table, or -1 when the query fails; -1 never matches a count of rows
// read.
qint64 count(const QString& table) {
    QSqlQuery q(Db::connection());
    return q.exec(QStringLiteral("select count(*) from %1").arg(table)) && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

bool inspect(const QString& mdbPath, FileSummary* summary, QString* error) {
    QString why;
    const auto source = MdbSource::open(mdbPath, &why);
    // Either failure leaves `why` set and is reported with the file's path, and the summary is
    // then left untouched.
    if (!source || !checkTables(*source, nullptr, &why)) {
        if (error) *error = inFile(mdbPath, why);
        return false;
    }
    if (summary) {
        *summary = FileSummary();
        summary->jetVersion = source->jetVersion();
        // Each lookup here succeeds because checkTables has just found every table. The counts are
        // the file's own declarations, which may differ from the rows later read.
        for (const Schema::Table& t : Schema::tables()) {
            const qint64 rows = source->table(t.name)->declaredRows;
            summary->rows << qMakePair(t.name, rows);
            summary->totalRows += rows;
        }
    }
    return true;
}

QList<QPair<QString, qint64>> rowsInDatabase() {
    QList<QPair<QString, qint64>> rows;
    for (const Schema::Table& t : Schema::tables())
        rows << qMakePair(t.name, count(t.name));
    return rows;
}

bool importInto(const QString& mdbPath, bool replace, const Progress& progress, Result* result, QString* error) {
    Result own;
    // Results go to the caller's Result or to a local one, reset first so that nothing from an
    // earlier run remains.
    Result& r = result ? *result : own;
    r = Result();
    QString why;
    auto fail = [&](const QString& text) {
        if (error) *error = inFile(mdbPath, text);
        return false;
    };
    const auto source = MdbSource::open(mdbPath, &why);
    if (!source) return fail(why);
    QStringList extra;
    if (!checkTables(*source, &extra, &why)) return fail(why);

    // Everything after this runs in the one transaction, and each return before tx.commit() leaves
    // the work uncommitted.
    Db::Transaction tx;
    if (!tx.active()) return fail(QStringLiteral("目标数据库无法开始事务"));
    bool read = false;
    // `read` tells a failed check apart from an empty target, so an unreadable target is never
    // taken as empty.
    const bool data = TargetHoldsData(&read);
    if (!read) return fail(QStringLiteral("目标数据库无法读取"));
    if (data && !replace) return fail(QStringLiteral("目标数据库已有数据（要替换它请给出 --replace）"));
    // Every table is emptied, whether or not it held data, so the import always starts from
    // nothing.
    for (const Schema::Table& t : Schema::tables())
        if (!ExecSql(QStringLiteral("delete from %1").arg(t.name)))
            return fail(QStringLiteral("目标数据库的 %1 无法清空").arg(t.name));

    QStringList notes;
    for (const Schema::Table& t : Schema::tables()) {
        const MdbSource::Table found = *source->table(t.name);
        // Each table's values follow fileColumns order, with room reserved for a full batch of 200
        // rows.
        TableImport in{t, fileColumns(t), {}, 0, {}};
        const bool clients = t.name == QLatin1String("Client");
        const bool operators = t.name == QLatin1String("sysUser");
        const int width = int(in.columns.size());
        in.values.reserve(width * kRowsPerInsert);
        qint64 done = 0;
        qint64 keyless = 0;
        bool stopped = false;
        QList<QVariantList> withoutKey; // clients the file gives no number: numbered after the others
        const bool ok = source->readRows(
            found.name,
            [&](const QVariantList& row) {
                // Only Client rows are checked for a missing first value. The held row drops that
                // column, matching the column list used when these rows are written.
                if (clients && row.at(0).isNull()) {
                    withoutKey << row.mid(1, width - 1);
                    ++keyless;
                } else {
                    // A client's number goes in as an integer, the only value not carried as text.
                    for (int c = 0; c < width; ++c) {
                        const QVariant& v = row.at(c);
                        if (clients && c == 0)
                            in.values << QVariant(v.toLongLong());
                        else if (operators && c == 1)
                            // Held in the clear by the old desk; from here on only its hash.
                            in.values << Password::hash(asText(v).trimmed());
                        else
                            in.values << asText(v);
                    }
                    // Every 200 rows go out as one insert. A failed flush returns false, which
                    // ends readRows early without an error of its own, so the failure surfaces
                    // later through in.error.
                    if (++in.rows == kRowsPerInsert && !in.flush()) return false;
                }
                // done counts every row read, keyless clients included. A cancel is kept in
                // `stopped` because readRows also returns normally when the callback stops it.
                if (++done % kProgressEvery == 0 && progress && !progress(t.name, done, found.declaredRows)) {
                    stopped = true;
                    return false;
                }
                return true;
            },
            &why);
        // A cancel sets no error text; only result->cancelled tells the caller why the import
        // stopped.
        if (stopped) {
            r.cancelled = true;
            return false;
        }
        if (!ok) return fail(why);
        // in.error is checked first because a read stopped by a failed flush still reports
        // success; then the last partial batch is flushed.
        if (!in.error.isEmpty() || !in.flush()) return fail(in.error);
        if (!withoutKey.isEmpty()) {
            // Keyless clients are written with every column but the first, 200 per insert, so the
            // target assigns their numbers.
            TableImport rest{t, in.columns.mid(1), {}, 0, {}};
            for (const QVariantList& row : std::as_const(withoutKey)) {
                for (const QVariant& v : row)
                    rest.values << asText(v);
                if (++rest.rows == kRowsPerInsert && !rest.flush()) return fail(rest.error);
            }
            if (!rest.flush()) return fail(rest.error);
            notes << QStringLiteral("Client：%1 个客户在旧文件中没有编号，已按顺序编号").arg(keyless);
        }
        // The progress hears the table once more at its end with the full count, and it may still
        // cancel here.
        if (progress && !progress(t.name, done, found.declaredRows)) {
            r.cancelled = true;
            return false;
        }
        // The target must now hold exactly the rows read, keyless clients included: with 3 read
        // and 2 in the target, the import fails for that table.
        const qint64 inTarget = count(t.name);
        if (inTarget != done)
            return fail(QStringLiteral("数据表 %1：读出 %2 行，写入后有 %3 行").arg(t.name).arg(done).arg(inTarget));
        r.lines << QStringLiteral("%1：%2 行").arg(t.name).arg(done);
        // A difference between the file's own count and the rows read is only noted, not treated
        // as an error.
        if (found.declaredRows != done)
            notes << QStringLiteral("%1：文件记载 %2 行，实际读出 %3 行（已删除的行不导入）")
                         .arg(t.name)
                         .arg(found.declaredRows)
                         .arg(done);
    }
    // A desk needs its two thresholds and someone who can sign in.
    if (count(QStringLiteral("SetTime")) == 0) {
        // Defaults are added only where the import left a table empty: one SetTime row holding 30
        // and 30, and one operator whose stored password is the hash of empty text.
        if (!ExecSql(QStringLiteral("insert into SetTime (提醒, 超时) values (?, ?)"),
                     {QStringLiteral("30"), QStringLiteral("30")}))
            return fail(QStringLiteral("SetTime 无法写入"));
        notes << QStringLiteral("SetTime：旧文件中没有提醒时间，使用 30 分钟");
    }
    if (count(QStringLiteral("sysUser")) == 0) {
        if (!ExecSql(QStringLiteral("insert into sysUser (用户名, 密码, 权限, 描述) values (?, ?, ?, ?)"),
                     {QStringLiteral("管理员"), Password::hash(QString()), QStringLiteral("11111"),
                      QStringLiteral("不能删除")}))
            return fail(QStringLiteral("sysUser 无法写入"));
        notes << QStringLiteral("sysUser：旧文件中没有操作员，加入没有密码的“管理员”");
    }
    // The key sequences are moved on only after all inserts, so new clients continue after the
    // largest imported number.
    if (!ContinueKeySequences()) return fail(QStringLiteral("客户编号的序列无法接续"));
    if (!tx.commit()) return fail(QStringLiteral("目标数据库没有接受导入（提交失败）"));
    // The extra columns and the notes follow the per-table lines, and they are added only once the
    // commit has succeeded.
    r.lines << extra << notes;
    return true;
}

bool importFile(const QString& mdbPath, const DatabaseUrl& to, bool replace,
                const std::function<void(const QString&)>& line, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // Nothing is made or opened for a file that cannot be imported.
    QString why;
    // The file is checked before the target is opened, so a file that cannot be imported neither
    // creates nor changes a database.
    if (!inspect(mdbPath, nullptr, &why)) return fail(why);
    // Whether the SQLite file exists is read before opening it, and only a file that was new
    // before this call is deleted on failure.
    const bool newFile = !to.isServer() && !QFileInfo::exists(to.path);
    bool ok = false;
    {
        if (!Db::open(to, &why)) return fail(QStringLiteral("目标数据库无法打开：%1").arg(why));
        // The lambda returns, through fail or importInto, while the database is still open, so
        // Db::close below runs on every path after a successful open.
        ok = [&] {
            // A target with no tables gets the whole schema. One with tables must first be
            // upgraded and then pass Schema::check, in that order.
            if (Db::connection().tables().isEmpty()) {
                if (!Schema::createAll()) return fail(QStringLiteral("目标数据库无法建立数据表"));
            } else if (!Schema::upgrade(&why)) {
                // One of an earlier version is brought up to date first; a newer one is refused.
                return fail(QStringLiteral("目标数据库无法更新到本程序的版本：%1").arg(why));
            } else if (!Schema::check(&why)) {
                return fail(QStringLiteral("目标不是 lhdesk 的数据库：%1").arg(why));
            }
            Result result;
            // importInto writes its own message into `error`, so that message passes straight
            // through and is not rewritten by fail.
            if (!importInto(mdbPath, replace, {}, &result, error)) return false;
            if (line)
                for (const QString& l : std::as_const(result.lines))
                    line(l);
            return true;
        }();
    }
    Db::close();
    if (!ok && newFile) QFile::remove(to.path);
    return ok;
}

} // namespace LegacyImport
