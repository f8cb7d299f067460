#pragma once

#include <QString>
#include <QStringList>

// The program folder holds LhData.db, Record/, DataBak/, the settings file and user pictures.
namespace ProgramFolder {

// --home DIR, else $LHDESK_HOME, else the executable's folder when writable, else
// ~/.local/share/lhdesk.
QString resolve(const QStringList& arguments, const QString& executableDir);

// Sets the folder for this run and creates it with Record/ and DataBak/ when it is new. False, with
// the reason in `problem`, when a folder could not be created.
bool use(const QString& folder, QString* problem = nullptr);

// Writes a small file into the folder, forces it to the disk and removes it again: false, with the
// reason in `problem`, when the folder cannot take a file (no rights, read-only, full disk).
bool checkWritable(QString* problem = nullptr);

// Why a file operation failed, in the operator's words, from an errno value.
QString reasonText(int error);

QString path();                          // without a trailing separator
QString file(const QString& relative);   // path() + "/" + relative
QString databasePath();                  // LhData.db
QString settingsPath();                  // lhdesk.ini
QString recordFolder();                  // Record
QString backupFolder();                  // DataBak

// A shipped picture: the program folder's copy when present (so a desk can replace a picture),
// else the one compiled into the program. `relative` is like "image/1.png" or "Skin/3/skin.jpg".
QString asset(const QString& relative);

} // namespace ProgramFolder
