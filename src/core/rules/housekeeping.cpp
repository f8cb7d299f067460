/*
 * Housekeeping for the desk's data. It removes old call records and takes daily backups of the
 * SQLite database through VACUUM INTO. Each copy is written to a hidden part file, synced, then
 * renamed over the day's generation, and a copy with no rows never replaces a generation that has
 * rows. Old generations are thinned to daily ones and then weekly ones. A backup can be restored
 * after it is checked, with the current file and its journals moved aside. A server database is
 * dumped with pg_dump and placed and pruned the same way.
 */
#include "core/rules/housekeeping.h"
#include "core/system/log.h"

#include "core/db/database.h"
#include "core/stores/calls.h"
#include "core/system/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

QString CallRecordLimit(const QDateTime& now) {
    // Gives midnight at the start of the day CallRecordKeepDays before now's date, so the whole of
    // that day is kept whatever the time of the run.
    return now.date().addDays(-CallRecordKeepDays).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString RecordingKeepNotice(const QString& keepDays) {
    return QStringLiteral("正在保留") + keepDays + QStringLiteral("天录音记录...");
}

WriteResult PruneCallRecords(const QDateTime& now) {
    const WriteResult pruned = Calls::prune(CallRecordLimit(now));
    if (!pruned)
        qCWarning(lcShutdown).noquote() << "call records before" << CallRecordLimit(now)
                                        << "not pruned:" << pruned.error;
    return pruned;
}

QString PruneFailedText() {
    return QStringLiteral("来电记录清理失败 ！");
}

namespace {

// The copy in progress: hidden, and named so that a copy left by an interrupted run is recognised
// and removed by the next backup.
QString partPrefix(const QString& fileName) {
    // With "desk.db" the prefix is ".desk.db-", and a full part name is
    // ".desk.db-<pid>-<hex>.part".
    return QStringLiteral(".") + fileName + QStringLiteral("-");
}
const QString kPartSuffix = QStringLiteral(".part");

void removeLeftoverParts(const QDir& folder, const QString& fileName) {
    // SQLite writes the copy with a journal beside it ("….part-journal"): both stay behind when
    // the program is killed during the copy.
    const QStringList parts =
        folder.entryList({partPrefix(fileName) + QStringLiteral("*") + kPartSuffix + QLatin1Char('*')},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& p : parts)
        QFile::remove(folder.filePath(p));
}

QString freshPartPath(const QDir& folder, const QString& fileName) {
    // The process id plus a random 32-bit hex number make a clash rare, so the first candidate is
    // nearly always free. The name is only checked, not reserved.
    for (;;) {
        const QString candidate = folder.filePath(
            partPrefix(fileName) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
            QString::number(QRandomGenerator::global()->generate(), 16) + kPartSuffix);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

// VACUUM INTO writes a consistent snapshot of the database into a new file. It runs on its own
// connection: the program's connection may still hold unfinished result sets, which would make
// SQLite refuse the statement there.
bool snapshotInto(const QString& databasePath, const QString& target, QString* why) {
    // The connection is named after the calling thread, so backups running on two threads never
    // share one named connection.
    const QString name = QStringLiteral("lhdesk-backup-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // The busy timeout makes the snapshot wait for a write lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Db::busyTimeout()));
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // The target path is bound as a parameter rather than spliced into the SQL, so quotes
            // in a path cannot break the statement.
            ok = q.prepare(QStringLiteral("VACUUM INTO ?"));
            if (ok) {
                q.addBindValue(target);
                ok = q.exec();
            }
            if (!ok) *why = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) return false;
    // fsync puts the copy's data on disk before the rename makes it the backup, so a crash cannot
    // leave a renamed file that is empty.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A finished copy `part` on disk, then in the place of `target` in one step (rename): a reader sees
// the old copy or the new one, never half of one. The part is removed when it cannot be.
bool putInPlace(const QString& part, const QString& target, const QString& folder, QString* why) {
    // An empty copy, or one that cannot be synced, never replaces the target; the existing
    // generation stays as it was.
    if (QFileInfo(part).size() <= 0 || !syncPath(part, O_RDONLY)) {
        QFile::remove(part);
        *why = QStringLiteral("the copy %1 could not be written to disk").arg(part);
        return false;
    }
    // On POSIX, rename replaces an existing target in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        *why = QStringLiteral("cannot replace %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(part);
        return false;
    }
    // Syncing the folder makes the rename itself durable. Its result is ignored because the copy
    // is already in place.
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace

// "desk.db" becomes "desk-yyyy-MM-dd.db". completeBaseName keeps inner dots ("a.b.db" gives
// "a.b-yyyy-MM-dd.db"), and a name without a suffix gets no trailing dot.
QString BackupGenerationName(const QString& fileName, const QDate& day) {
    const QFileInfo f(fileName);
    const QString suffix = f.suffix();
    return f.completeBaseName() + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM-dd")) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QList<QDate> BackupDaysToDrop(const QList<QDate>& days, const QDate& today) {
    // With BackupDailyKeep = K, today and the K-1 days before it are all kept. The weekly window
    // reaches back 7 × BackupWeeklyKeep days.
    const QDate dailyFrom = today.addDays(-(BackupDailyKeep - 1));
    const QDate weeklyFrom = today.addDays(-7 * BackupWeeklyKeep);
    // The newest day of each week (by its Monday) that holds a generation.
    QMap<QDate, QDate> newestOfWeek;
    for (const QDate& d : days) {
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so 1 - dayOfWeek steps back to the week's
        // Monday; a Sunday steps back 6 days.
        const QDate monday = d.addDays(1 - d.dayOfWeek());
        QDate& newest = newestOfWeek[monday];
        if (!newest.isValid() || d > newest) newest = d;
    }
    QList<QDate> drop;
    for (const QDate& d : days) {
        // Invalid dates are never dropped, and neither is any day inside the daily window.
        if (!d.isValid() || d >= dailyFrom) continue;
        // The newest of each week is taken over every given day, including those in the daily
        // window. In the week that reaches into that window, older days outside it are therefore
        // dropped. Days before weeklyFrom are always dropped, and a duplicate day is listed once
        // for each occurrence.
        if (d >= weeklyFrom && newestOfWeek.value(d.addDays(1 - d.dayOfWeek())) == d) continue;
        drop << d;
    }
    return drop;
}

namespace {

struct ParsedBackupName {
    QDate day;
    bool keptAside = false;
};

// BASE-yyyy-MM-dd.SUFFIX (a generation), BASE-yyyy-MM-dd-kept-hhmmss[-N].SUFFIX (kept aside) or
// BASE.SUFFIX (the single copy of earlier versions); nullopt for anything else.
std::optional<ParsedBackupName> parseBackupName(const QString& name, const QString& fileName) {
    const QFileInfo f(fileName);
    const QString dotSuffix = f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
    // The plain file name is the undated copy. It gets an invalid day and is not kept aside, so
    // pruning never touches it.
    if (name == fileName) return ParsedBackupName{};
    // The middle part must be "-YYYY-MM-DD", optionally followed by "-kept-" and six digits,
    // optionally followed by "-N".
    static const QRegularExpression pattern(QStringLiteral("^-(\\d{4}-\\d{2}-\\d{2})(-kept-\\d{6}(-\\d+)?)?$"));
    const QString base = f.completeBaseName();
    // An empty dotSuffix matches every name, so a database without a suffix is also handled.
    if (!name.startsWith(base) || !name.endsWith(dotSuffix)) return std::nullopt;
    const QString middle = name.mid(base.size(), name.size() - base.size() - dotSuffix.size());
    const QRegularExpressionMatch m = pattern.match(middle);
    if (!m.hasMatch()) return std::nullopt;
    ParsedBackupName parsed;
    parsed.day = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    // QDate::fromString rejects digit groups that are no real date, such as month 13, so such a
    // name is not a backup.
    if (!parsed.day.isValid()) return std::nullopt;
    // Group 2 is captured only for names kept aside.
    parsed.keptAside = !m.captured(2).isEmpty();
    return parsed;
}

QString readOnlyConnectionName() {
    // A random 64-bit hex name keeps concurrent or nested opens on separate connections.
    return QStringLiteral("lhdesk-readonly-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
}

// Opens `path` read-only on a connection of its own and runs `work` on it.
template <class Work> bool withReadOnly(const QString& path, Work work) {
    // A missing path or a folder fails before SQLite sees it, so no empty database file is ever
    // created here.
    if (!QFileInfo(path).isFile()) return false;
    // An SQLite database starts with its own 16 bytes; anything else is not opened at all.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16)) return false;
    f.close();
    const QString name = readOnlyConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The read-only open means checking or counting a backup does not write to it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(Db::busyTimeout()));
        // ok is false when the open fails or when `work` returns false.
        if (db.open()) ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// These four tables decide whether a database counts as empty, and a restore requires all of them.
const char* const kCountedTables[] = {"Client", "DinnerList", "hisTel", "Desk"};

} // namespace

QList<BackupFile> ListBackups(const QString& backupFolder, const QString& fileName) {
    QList<BackupFile> found;
    const QFileInfo f(fileName);
    // The glob "BASE*.SUFFIX" is only a coarse filter; parseBackupName decides, and empty files
    // are skipped.
    const QString pattern =
        f.completeBaseName() + QLatin1Char('*') + (f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix());
    const QFileInfoList entries = QDir(backupFolder).entryInfoList({pattern}, QDir::Files);
    for (const QFileInfo& e : entries) {
        const std::optional<ParsedBackupName> parsed = parseBackupName(e.fileName(), fileName);
        if (!parsed || e.size() <= 0) continue;
        // Files kept aside, like the undated copy, get an invalid day, so pruneGenerations passes
        // over them.
        found.append({e.absoluteFilePath(), parsed->keptAside ? QDate() : parsed->day, e.lastModified()});
    }
    // Newest modification first; equal times are ordered by path, descending, so the order is
    // stable.
    std::sort(found.begin(), found.end(), [](const BackupFile& a, const BackupFile& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.path > b.path;
    });
    return found;
}

qint64 DatabaseRowCount(const QString& path) {
    qint64 rows = 0;
    // The rows of all four tables are summed. Any failed count, a file that is not SQLite, or a
    // failed open makes the result -1, so -1 means unknown and 0 means empty.
    const bool ok = withReadOnly(path, [&rows](QSqlDatabase& db) {
        for (const char* table : kCountedTables) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select count(*) from ") + QLatin1String(table)) || !q.next()) return false;
            rows += q.value(0).toLongLong();
        }
        return true;
    });
    return ok ? rows : -1;
}

namespace {

// A path beside `path` that is not taken: `path`, else `path`-1, -2, … before the suffix.
QString freeName(const QString& folder, const QString& base, const QString& dotSuffix) {
    // If "x-kept-093000.db" is taken, the next try is "x-kept-093000-1.db", which the pattern's
    // optional "-N" still accepts.
    QString candidate = QDir(folder).filePath(base + dotSuffix);
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QDir(folder).filePath(base + QLatin1Char('-') + QString::number(n) + dotSuffix);
    return candidate;
}

// Removes the generations of `fileName` no longer kept. While the newest backup is empty, no
// generation with rows is removed: empty runs never wear the last good backups away.
void pruneGenerations(const QString& backupFolder, const QString& fileName, bool newestEmpty, bool countRows) {
    const QList<BackupFile> backups = ListBackups(backupFolder, fileName);
    QList<QDate> days;
    QMap<QDate, QString> pathOf;
    for (const BackupFile& b : backups) {
        if (!b.day.isValid()) continue;
        days << b.day;
        pathOf.insert(b.day, b.path);
    }
    // The cut-off is computed from Clock::now at prune time, not from the day of the backup just
    // written.
    for (const QDate& d : BackupDaysToDrop(days, Clock::now().date())) {
        const QString path = pathOf.value(d);
        // While the newest copy is empty, a generation whose count is not 0 is kept, including one
        // whose count failed (-1). Server dumps pass countRows false, so their generations are
        // pruned by date alone.
        if (countRows && newestEmpty && DatabaseRowCount(path) != 0) {
            qCInfo(lcData).noquote() << "backup" << path << "kept past its time: the newer backups hold no rows";
            continue;
        }
        if (!QFile::remove(path))
            qCWarning(lcData).noquote() << "backup generation" << path << "could not be removed";
        else
            qCInfo(lcData).noquote() << "backup generation" << path << "removed";
    }
}

} // namespace

BackupResult BackupDatabase(const QString& databasePath, const QString& backupFolder, QString* error) {
    auto fail = [&](const QString& why) {
        qCWarning(lcData).noquote() << "database backup failed:" << why;
        if (error) *error = why;
        return BackupResult::Failed;
    };
    // mkpath also creates any missing parent folders.
    if (!QFileInfo(backupFolder).isDir() && !QDir().mkpath(backupFolder))
        return fail(QStringLiteral("cannot create the folder %1").arg(backupFolder));
    // Opening a missing file through SQLite would create an empty database and back that up.
    if (!QFileInfo(databasePath).isFile()) return fail(QStringLiteral("no database file at %1").arg(databasePath));

    const QDir folder(backupFolder);
    const QString fileName = QFileInfo(databasePath).fileName();
    const QDate today = Clock::now().date();
    const QString target = folder.filePath(BackupGenerationName(fileName, today));
    // Leftovers from an interrupted run are removed before a new part name is chosen, so the new
    // part is never one of them.
    removeLeftoverParts(folder, fileName);
    const QString part = freshPartPath(folder, fileName);

    QString why;
    if (!snapshotInto(databasePath, part, &why)) {
        // VACUUM INTO may have left a partial file, so the part is removed before reporting the
        // failure.
        QFile::remove(part);
        return fail(why);
    }
    // Today's generation with rows is not replaced by a copy without any: it is kept aside.
    const qint64 newRows = DatabaseRowCount(part);
    // Only an empty new copy over an existing target that has rows moves the target aside. A
    // target whose count fails (-1) is overwritten as usual.
    if (newRows == 0 && QFileInfo::exists(target) && DatabaseRowCount(target) > 0) {
        const QFileInfo f(fileName);
        const QString aside =
            freeName(backupFolder,
                     f.completeBaseName() + QLatin1Char('-') + today.toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral("-kept-") + Clock::now().toString(QStringLiteral("hhmmss")),
                     QLatin1Char('.') + f.suffix());
        if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) != 0) {
            QFile::remove(part);
            return fail(
                QStringLiteral("cannot keep %1 aside: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        }
        qCWarning(lcData).noquote() << "the database holds no rows; today's backup with rows is kept as" << aside;
    }
    // putInPlace has already removed the part when it fails.
    if (!putInPlace(part, target, backupFolder, &why)) return fail(why);
    // The emptiness of this copy tells pruning whether older generations with rows must be spared.
    pruneGenerations(backupFolder, fileName, newRows == 0, true);
    return BackupResult::Done;
}

bool RestoreDatabase(const QString& backup, const QString& databasePath, const QString& keepTag, QString* keptAs,
                     QString* error) {
    auto fail = [&](const QString& why) {
        qCWarning(lcData).noquote() << "restore of" << backup << "failed:" << why;
        if (error) *error = why;
        return false;
    };
    // keptAs is cleared first, so every failure before the move reports no kept file.
    if (keptAs) keptAs->clear();
    QString checkFailure;
    const bool usable = withReadOnly(backup, [&checkFailure](QSqlDatabase& db) {
        QSqlQuery q(db);
        // quick_check returns the single row "ok" for a healthy file; any other first row counts
        // as damage.
        if (!q.exec(QStringLiteral("pragma quick_check")) || !q.next() || q.value(0).toString() != "ok") {
            checkFailure = QStringLiteral("数据库文件已损坏");
            return false;
        }
        for (const char* table : kCountedTables) {
            QSqlQuery t(db);
            // The count only proves that the table exists; its value is not used.
            if (!t.exec(QStringLiteral("select count(*) from ") + QLatin1String(table))) {
                checkFailure = QStringLiteral("不是本程序的数据库（缺少数据表 %1）").arg(QLatin1String(table));
                return false;
            }
        }
        return true;
    });
    // An empty checkFailure means the file was never opened: it is missing, not SQLite, or the
    // open failed.
    if (!usable) return fail(checkFailure.isEmpty() ? QStringLiteral("不是可用的数据库文件") : checkFailure);

    const QFileInfo target(databasePath);
    const QString folder = target.absolutePath();
    // The part is placed in the database's own folder, so the final rename stays on one
    // filesystem, where it can replace the file in one step.
    const QString part = freshPartPath(QDir(folder), target.fileName());
    QFile::remove(part);
    if (!QFile::copy(backup, part)) return fail(QStringLiteral("无法复制备份到 %1").arg(folder));
    // The restored file gets owner read and write only, whatever the backup's permissions were.
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!syncPath(part, O_RDONLY)) {
        QFile::remove(part);
        return fail(QStringLiteral("无法写入 %1").arg(folder));
    }
    // The file it replaces goes aside with its journal: a journal left beside the restored file
    // would be rolled into it.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QList<std::pair<QString, QString>> moved;
    // The main file is moved first, then the journal, WAL and shared-memory files. Each present
    // file becomes "<name>.<keepTag>-<stamp>", with "-1", "-2", … added when that name is taken.
    for (const QString& extra :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = databasePath + extra;
        if (!QFileInfo::exists(from)) continue;
        QString to = from + QLatin1Char('.') + keepTag + QLatin1Char('-') + stamp;
        for (int n = 1; QFileInfo::exists(to); ++n)
            to = from + QLatin1Char('.') + keepTag + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(n);
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            // A failed move puts every file already moved back under its old name, so the database
            // is left as it was.
            for (const auto& [a, b] : moved)
                std::rename(QFile::encodeName(b).constData(), QFile::encodeName(a).constData());
            QFile::remove(part);
            return fail(QStringLiteral("无法保留原文件 %1：%2").arg(from, why));
        }
        moved << std::pair{from, to};
        if (extra.isEmpty() && keptAs) *keptAs = to;
    }
    // After this rename the restored copy stands under the database's name with no journal beside
    // it.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(databasePath).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        for (const auto& [a, b] : moved)
            std::rename(QFile::encodeName(b).constData(), QFile::encodeName(a).constData());
        QFile::remove(part);
        // The files were moved back, so no kept file is reported.
        if (keptAs) keptAs->clear();
        return fail(QStringLiteral("无法替换 %1：%2").arg(databasePath, why));
    }
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    qCWarning(lcData).noquote() << "database" << databasePath << "restored from" << backup
                                << (keptAs && !keptAs->isEmpty()
                                        ? QStringLiteral("; the file it replaced is kept as ") + *keptAs
                                        : QString());
    return true;
}

BackupResult BackupServerDatabase(const DatabaseUrl& url, const QString& backupFolder, QString* error,
                                  const QString& pgDump) {
    auto fail = [&](const QString& why) {
        qCWarning(lcData).noquote() << "database backup failed:" << why;
        if (error) *error = why;
        return BackupResult::Failed;
    };
    // An explicit pgDump path takes precedence; otherwise pg_dump is looked up on PATH. Not
    // finding it gives NotAvailable rather than Failed.
    const QString program = pgDump.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("pg_dump")) : pgDump;
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        if (error) *error = QStringLiteral("pg_dump is not installed");
        return BackupResult::NotAvailable;
    }
    if (!QFileInfo(backupFolder).isDir() && !QDir().mkpath(backupFolder))
        return fail(QStringLiteral("cannot create the folder %1").arg(backupFolder));
    const QDir folder(backupFolder);
    // The database's name as a file name: nothing that leaves the folder.
    QString base = url.database;
    // Slashes become underscores, and a name that is empty or starts with a dot gets "lhdesk" in
    // front: ".." becomes "lhdesk.." and an empty name becomes "lhdesk".
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("lhdesk"));
    // The dated generation name is then built from this, as "base-yyyy-MM-dd.dump".
    const QString fileName = base + QStringLiteral(".dump");
    const QString target = folder.filePath(BackupGenerationName(fileName, Clock::now().date()));
    removeLeftoverParts(folder, fileName);
    const QString part = freshPartPath(folder, fileName);

    QProcess dump;
    dump.setProgram(program);
    // No password on the command line: pg_dump reads ~/.pgpass, PGPASSFILE or PGSERVICE; it never
    // asks (there is no one at a terminal during the shutdown).
    dump.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                       QStringLiteral("--file=") + part, QStringLiteral("--dbname=") + url.connInfo()});
    // Separate channels keep stderr apart, so it can be read as the failure text.
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start();
    if (!dump.waitForStarted(10000)) {
        QFile::remove(part);
        return fail(QStringLiteral("pg_dump did not start: %1").arg(dump.errorString()));
    }
    // The process gets 10 seconds to start and 30 minutes to finish. On a failure, stderr is read
    // before the kill, and the short wait after the kill lets the process end before its part file
    // is removed.
    if (!dump.waitForFinished(30 * 60 * 1000) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        dump.kill();
        dump.waitForFinished(2000);
        QFile::remove(part);
        return fail(QStringLiteral("pg_dump failed: %1").arg(why.isEmpty() ? dump.errorString() : why));
    }
    QString why;
    if (!putInPlace(part, target, backupFolder, &why)) return fail(why);
    // Dumps are not SQLite files, so no rows are counted and old generations are pruned by date
    // alone.
    pruneGenerations(backupFolder, fileName, false, false);
    return BackupResult::Done;
}

QString BackupResultText(BackupResult result) {
    switch (result) {
    case BackupResult::Done:
        return QStringLiteral("数据备份完成 ！");
    case BackupResult::NotAvailable:
        return QStringLiteral("数据库在服务器上，由服务器自己的备份保存");
    case BackupResult::Failed:
        break;
    }
    // Failed, and any value outside the enum, falls through to the failure text.
    return QStringLiteral("数据备份失败 ！");
}
