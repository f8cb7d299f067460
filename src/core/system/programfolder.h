#pragma once

#include <QString>
#include <QStringList>

// The program folder holds LhData.db, Record/, DataBak/, the settings file and user pictures.
namespace ProgramFolder {

// Where a run keeps its things: the data folder (LhData.db, Record/, DataBak/, the lock, the log)
// and the folder of the settings file lhdesk.ini.
struct Choice {
    enum class Kind { Home, Portable, Installed };
    Kind kind = Kind::Installed;
    QString data;
    QString config;
};

// `home` (the --home value, empty when not given) puts everything in one folder, else
// $LHDESK_HOME does; else a file `portable` or an existing LhData.db beside the executable makes
// the executable's folder the one folder (the portable layout); else the standard places:
// $XDG_DATA_HOME/lhdesk (~/.local/share/lhdesk) for the data and $XDG_CONFIG_HOME/lhdesk
// (~/.config/lhdesk) for lhdesk.ini.
Choice choose(const QString& home, const QString& executableDir);

// Sets the folders for this run (the settings file goes into `configFolder`, or into the data
// folder when that is empty) and creates them, with Record/ and DataBak/ when the database is new.
// False, with the reason in `problem`, when a folder could not be created.
bool use(const QString& folder, QString* problem = nullptr, const QString& configFolder = QString());

// Writes a small file into the folder, forces it to the disk and removes it again: false, with the
// reason in `problem`, when the folder cannot take a file (no rights, read-only, full disk).
bool checkWritable(QString* problem = nullptr);

// Makes every file and folder this process creates private to its user (umask 077), whatever
// umask it was started with.
void makeNewFilesPrivate();

// Takes the group's and others' rights away from what the program keeps: the data and settings
// folders, Record/ and DataBak/ with everything in them, and the program's own files (LhData.db…,
// lhdesk.ini…, lhdesk.log…, *.dump). Programs (files with an execute right) and symbolic links are
// left alone. Returns one line per entry changed ("PATH 0644 -> 0600") and, in `failed`, those
// that could not be changed.
QStringList tightenPermissions(QStringList* failed = nullptr);

// Why a file operation failed, in the operator's words, from an errno value.
QString reasonText(int error);

QString path();                        // without a trailing separator
QString file(const QString& relative); // path() + "/" + relative
QString databasePath();                // LhData.db
QString settingsPath();                // lhdesk.ini, in the settings folder
QString recordFolder();                // Record
QString backupFolder();                // DataBak

// A shipped picture: the program folder's copy when present (so a desk can replace a picture),
// else the one compiled into the program. `relative` is like "image/1.png" or "Skin/3/skin.jpg".
QString asset(const QString& relative);

} // namespace ProgramFolder
