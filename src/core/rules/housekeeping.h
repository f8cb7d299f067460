#pragma once

// What the shutdown does to the data before the program ends: pruning the call records, emptying
// the work table and backing up the database file. No windows here; the shutdown window shows the
// steps (app/shutdown.h).

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/db/databaseurl.h"
#include "core/stores/writeresult.h"

// Call records are kept this many days; the shutdown deletes older ones.
inline constexpr int CallRecordKeepDays = 180;

// Midnight at the start of the day CallRecordKeepDays before `now`, as "yyyy-MM-dd 00:00:00".
// Call records whose time text sorts before it are pruned.
QString CallRecordLimit(const QDateTime& now);

// The notice while recordings are pruned: "正在保留" + days + "天录音记录...".
QString RecordingKeepNotice(const QString& keepDays);

// Empties DeliverGroupPnt, then deletes the call records older than CallRecordLimit(now). Each
// statement runs whatever became of the one before. A failure is logged and returned.
WriteResult PruneCallRecords(const QDateTime& now);
// What the shutdown says when the call records could not be pruned.
QString PruneFailedText();

enum class BackupResult {
    Done,         // the folder now holds a fresh copy
    Failed,       // the copy could not be made; the previous copy (if any) is untouched
    NotAvailable, // the database is on a server and pg_dump is not installed: the server's own backup applies
};

// Backups are kept in generations named after their day: LhData-2026-12-13.db (a server's dump:
// lhdesk-2026-12-13.dump). One is kept per day for the last BackupDailyKeep days and one per week
// (the newest of the week) for the last BackupWeeklyKeep weeks; older ones are removed after each
// backup.
inline constexpr int BackupDailyKeep = 7;
inline constexpr int BackupWeeklyKeep = 4;

// "BASE-yyyy-MM-dd.SUFFIX" for the file `fileName` (e.g. LhData.db) on `day`.
QString BackupGenerationName(const QString& fileName, const QDate& day);

// Of the days that hold a generation, those no longer kept on `today`: every day within the last
// BackupDailyKeep days is kept, and of older days within BackupWeeklyKeep weeks the newest of each
// week (weeks start on Monday). Days after today (a clock set back) are kept.
QList<QDate> BackupDaysToDrop(const QList<QDate>& days, const QDate& today);

// A backup of the database file `fileName` (LhData.db) found in a backup folder: the generations,
// a generation kept aside (…-kept-….db) and the single copy earlier versions made (LhData.db).
struct BackupFile {
    QString path;
    QDate day;          // the generation's day; invalid for other copies
    QDateTime modified; // when it was written
};
// Newest first (by the time written).
QList<BackupFile> ListBackups(const QString& backupFolder, const QString& fileName);

// The rows a database file holds in the tables of the daily work and the rooms (clients, bookings,
// call records, rooms); -1 when it cannot be read as a database.
qint64 DatabaseRowCount(const QString& path);

// Backs the database file `databasePath` up into `backupFolder` as today's generation (by
// Clock::now()), creating the folder when it is missing, then removes the generations no longer
// kept. The copy is taken through SQLite on a connection of its own, so it is a consistent snapshot
// even while the program's connection holds open result sets, and it goes to a hidden temporary file
// that replaces today's generation only once it is complete and on disk; temporary files left by a
// backup that was cut off are removed first. A database without rows never takes the place of a
// generation that had rows: that one is kept aside as BASE-yyyy-MM-dd-kept-hhmmss.db, and while
// the newest backup is empty no generation with rows is removed. `error` receives the reason of a
// failure (a generation that could not be removed is logged and the backup still counts as done).
BackupResult BackupDatabase(const QString& databasePath, const QString& backupFolder, QString* error = nullptr);

// The same for a database on a PostgreSQL server: `pg_dump -Fc` of it into `backupFolder` as
// today's generation DBNAME-yyyy-MM-dd.dump, written to a hidden temporary file and renamed into
// place once pg_dump has finished well. NotAvailable when pg_dump is not installed (`pgDump` empty:
// found on PATH).
BackupResult BackupServerDatabase(const DatabaseUrl& url, const QString& backupFolder, QString* error = nullptr,
                                  const QString& pgDump = QString());

// Puts the backup `backup` in the place of the database file `databasePath`: the backup is checked
// (an SQLite database of the program that passes SQLite's quick check), copied beside the database
// and renamed into place, so the database file is either the old one or the whole backup. The file
// it replaces (and its journal) is kept beside it as `databasePath` + "." + `keepTag` + "-<time>"
// (`keptAs` receives that path; empty when there was no file). The database must be closed.
bool RestoreDatabase(const QString& backup, const QString& databasePath, const QString& keepTag,
                     QString* keptAs = nullptr, QString* error = nullptr);

// The status text for a backup's result: "数据备份完成 ！", "数据备份失败 ！", or that the server's own
// backup applies.
QString BackupResultText(BackupResult result);
