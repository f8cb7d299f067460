#include "core/rules/housekeeping.h"
#include "core/system/log.h"

#include "core/db/database.h"
#include "core/stores/calls.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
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

QString CallRecordLimit(const QDateTime& now) {
    return now.date().addDays(-CallRecordKeepDays).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString RecordingKeepNotice(const QString& keepDays) {
    return QStringLiteral("正在保留") + keepDays + QStringLiteral("天录音记录...");
}

void PruneCallRecords(const QDateTime& now) {
    if (const WriteResult pruned = Calls::prune(CallRecordLimit(now)); !pruned)
        qCWarning(lcShutdown).noquote() << "call records before" << CallRecordLimit(now)
                                        << "not pruned:" << pruned.error;
}

namespace {

// The copy in progress: hidden, and named so that a copy left by an interrupted run is recognised
// and removed by the next backup.
QString partPrefix(const QString& fileName) {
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
    const QString name = QStringLiteral("lhdesk-backup-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Db::busyTimeout()));
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery q(db);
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
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A finished copy `part` on disk, then in the place of `target` in one step (rename): a reader sees
// the old copy or the new one, never half of one. The part is removed when it cannot be.
bool putInPlace(const QString& part, const QString& target, const QString& folder, QString* why) {
    if (QFileInfo(part).size() <= 0 || !syncPath(part, O_RDONLY)) {
        QFile::remove(part);
        *why = QStringLiteral("the copy %1 could not be written to disk").arg(part);
        return false;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        *why = QStringLiteral("cannot replace %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(part);
        return false;
    }
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace

BackupResult BackupDatabase(const QString& databasePath, const QString& backupFolder, QString* error) {
    auto fail = [&](const QString& why) {
        qCWarning(lcData).noquote() << "database backup failed:" << why;
        if (error) *error = why;
        return BackupResult::Failed;
    };
    if (!QFileInfo(backupFolder).isDir() && !QDir().mkpath(backupFolder))
        return fail(QStringLiteral("cannot create the folder %1").arg(backupFolder));
    // Opening a missing file through SQLite would create an empty database and back that up.
    if (!QFileInfo(databasePath).isFile()) return fail(QStringLiteral("no database file at %1").arg(databasePath));

    const QDir folder(backupFolder);
    const QString fileName = QFileInfo(databasePath).fileName();
    const QString target = folder.filePath(fileName);
    removeLeftoverParts(folder, fileName);
    const QString part = freshPartPath(folder, fileName);

    QString why;
    if (!snapshotInto(databasePath, part, &why)) {
        QFile::remove(part);
        return fail(why);
    }
    if (!putInPlace(part, target, backupFolder, &why)) return fail(why);
    return BackupResult::Done;
}

BackupResult BackupServerDatabase(const DatabaseUrl& url, const QString& backupFolder, QString* error,
                                  const QString& pgDump) {
    auto fail = [&](const QString& why) {
        qCWarning(lcData).noquote() << "database backup failed:" << why;
        if (error) *error = why;
        return BackupResult::Failed;
    };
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
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("lhdesk"));
    const QString fileName = base + QStringLiteral(".dump");
    const QString target = folder.filePath(fileName);
    removeLeftoverParts(folder, fileName);
    const QString part = freshPartPath(folder, fileName);

    QProcess dump;
    dump.setProgram(program);
    // No password on the command line: pg_dump reads ~/.pgpass, PGPASSFILE or PGSERVICE; it never
    // asks (there is no one at a terminal during the shutdown).
    dump.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                       QStringLiteral("--file=") + part, QStringLiteral("--dbname=") + url.connInfo()});
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start();
    if (!dump.waitForStarted(10000)) {
        QFile::remove(part);
        return fail(QStringLiteral("pg_dump did not start: %1").arg(dump.errorString()));
    }
    if (!dump.waitForFinished(30 * 60 * 1000) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        dump.kill();
        dump.waitForFinished(2000);
        QFile::remove(part);
        return fail(QStringLiteral("pg_dump failed: %1").arg(why.isEmpty() ? dump.errorString() : why));
    }
    QString why;
    if (!putInPlace(part, target, backupFolder, &why)) return fail(why);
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
    return QStringLiteral("数据备份失败 ！");
}
