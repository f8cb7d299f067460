#pragma once

#include "core/system/programfolder.h"

#include <QString>

#include "core/db/databaseurl.h"

#include <memory>
#include <optional>

class SingleInstance;

// Start-up of one run: the program folder, the single-instance check, the database, the login and
// then the main window.

// The database address given for this run (--database); empty: the settings file decides.
void SetDatabaseOption(const QString& url);

// The database of this run: --database, else [database] url= in lhdesk.ini, else LhData.db in the
// program folder. A relative sqlite: path is taken in the program folder. nullopt, with the reason
// in `problem`, when the address given is not one.
std::optional<DatabaseUrl> ProgramDatabaseUrl(QString* problem = nullptr);

// Opens the database file of the program folder, creating it with its first content (and the
// sample content when `demo`) when it is missing. An existing file is never replaced nor written
// to when it cannot be used (a folder, unreadable or read-only, no database, tables or columns
// missing): the result is false, the database stays closed and `problem` says why. On a server the
// tables are made in one transaction when missing (one desk makes them while another waits);
// a server that cannot be reached gives false and its own error in `problem`.
bool OpenProgramDatabase(bool demo, QString* problem = nullptr);

// A database file that is missing or empty while the backup folder holds a backup of it is not
// made afresh: one message names the file and the newest backup and offers 恢复 (the backup is put
// in its place, an empty file kept beside it as LhData.db.damaged-<time>) or 退出. True when the
// start may go on (nothing to offer, or restored); false for 退出 or a restore that failed (said).
bool OfferRestoreOfMissingDatabase();

// Everything a run needs before the login window: the program folder (created when new and
// writable), the single-instance lock and the database. A problem is told in one message box that
// names the path and says what is wrong; the result is then false and the run ends. `instance`
// holds the lock for the run.
bool PrepareRun(const ProgramFolder::Choice& folders, bool demo, std::unique_ptr<SingleInstance>& instance);

// Takes the group's and others' rights away from the program folder's data (the database, the
// backups, the recordings, the settings and the log), saying in the log what it changed.
void SecureProgramFolder();

struct CommandLine;
// lhdesk --restore FILE: puts the backup in the place of the database file of the program folder
// (refused while lhdesk runs there); the process exit code.
int RestoreFromCommandLine(const CommandLine& line);

// The whole start-up; returns the process exit code.
int RunLhdesk(int argc, char** argv);
