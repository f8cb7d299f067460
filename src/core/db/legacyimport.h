#pragma once

#include "core/db/databaseurl.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Brings an old desk's Access file (LhData.mdb, Jet 4 or Jet 3) into lhdesk's database: its tables
// found by name without regard to letter case, their columns by position, in one transaction.
// Values are carried as the program stores them (NULL as empty text, numbers as their text);
// clients keep their numbers and new ones continue after the largest; bookings get their keys in
// the order of the file; operators' passwords, held in the clear in the old file, are hashed on the
// way and never written or logged as they were.
namespace LegacyImport {

// What a file holds, for the question before an import: its Jet version and the rows of each of
// the program's tables as the file counts them.
struct FileSummary {
    int jetVersion = 0;
    QList<QPair<QString, qint64>> rows; // the program's table names, in their order
    qint64 totalRows = 0;
};

// False, with one line naming the file and what is wrong in `error`, when the file is not a Jet
// database, is cut short, lacks one of the program's tables or has one with too few columns.
bool inspect(const QString& mdbPath, FileSummary* summary, QString* error);

// The rows the open database holds now, per table of the program (what an import replaces).
QList<QPair<QString, qint64>> rowsInDatabase();

// Hears the table being imported, the rows done and the rows the file counts; returning false
// cancels the import (the database stays as it was).
using Progress = std::function<bool(const QString& table, qint64 done, qint64 total)>;

struct Result {
    QStringList lines; // one per table ("Client：1234 行"), then what was left out and why
    bool cancelled = false;
};

// Imports into the open database in one transaction. A database holding data of its own is
// refused unless `replace`. False with `error` (one line naming the file) when refused or failed,
// or with result->cancelled when `progress` asked to stop; the database is then as it was.
bool importInto(const QString& mdbPath, bool replace, const Progress& progress, Result* result, QString* error);

// The command line's form: opens `to` (making the tables on a new one), imports, closes. A new
// file that did not take the import is removed again.
bool importFile(const QString& mdbPath, const DatabaseUrl& to, bool replace,
                const std::function<void(const QString&)>& line, QString* error);

} // namespace LegacyImport
