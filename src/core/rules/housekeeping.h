#pragma once

// What the shutdown does to the data before the program ends: pruning the call records, emptying
// the work table and backing up the database file. No windows here; the shutdown window shows the
// steps (app/shutdown.h).

#include <QDateTime>
#include <QString>

#include "core/db/databaseurl.h"

// Call records are kept this many days; the shutdown deletes older ones.
inline constexpr int CallRecordKeepDays = 180;

// Midnight at the start of the day CallRecordKeepDays before `now`, as "yyyy-MM-dd 00:00:00".
// Call records whose time text sorts before it are pruned.
QString CallRecordLimit(const QDateTime& now);

// The notice while recordings are pruned: "正在保留" + days + "天录音记录...".
QString RecordingKeepNotice(const QString& keepDays);

// Empties DeliverGroupPnt, then deletes the call records older than CallRecordLimit(now). Each
// statement runs whatever became of the one before.
void PruneCallRecords(const QDateTime& now);

enum class BackupResult {
    Done,         // the folder now holds a fresh copy
    Failed,       // the copy could not be made; the previous copy (if any) is untouched
    NotAvailable, // the database is on a server and pg_dump is not installed: the server's own backup applies
};

// Copies the database file `databasePath` into `backupFolder` under the file's own name, creating
// the folder when it is missing. The copy is taken through SQLite on a connection of its own, so it
// is a consistent snapshot even while the program's connection holds open result sets, and it goes
// to a hidden temporary file that replaces the previous copy only once it is complete and on disk;
// temporary files left by a backup that was cut off are removed first. `error` receives the
// reason of a failure.
BackupResult BackupDatabase(const QString& databasePath, const QString& backupFolder, QString* error = nullptr);

// The same for a database on a PostgreSQL server: `pg_dump -Fc` of it into `backupFolder` as
// DBNAME.dump, written to a hidden temporary file and renamed over the previous dump once pg_dump
// has finished well. NotAvailable when pg_dump is not installed (`pgDump` empty: found on PATH).
BackupResult BackupServerDatabase(const DatabaseUrl& url, const QString& backupFolder, QString* error = nullptr,
                                  const QString& pgDump = QString());

// The status text for a backup's result: "数据备份完成 ！", "数据备份失败 ！", or that the server's own
// backup applies.
QString BackupResultText(BackupResult result);
