#pragma once

#include "core/db/databaseurl.h"

#include <QString>

#include <functional>

// Copies every table of the program from one database to another (a desk's file to a server and
// back), in one transaction on the target: the target ends with exactly the source's rows, or, on
// any failure, as it was. A target holding data of its own (anything beyond a new database's first
// content) is refused unless `replace`. The tables are made on a target that has none. `progress`
// hears one line per table; the row counts are compared at the end. The target ends at this
// program's schema version (one of an earlier version is brought up to date in the same transaction);
// a source or a target of a newer version is refused.
bool CopyDatabase(const DatabaseUrl& from, const DatabaseUrl& to, bool replace,
                  const std::function<void(const QString&)>& progress, QString* error);

// Also used by the import of an old desk's Access file, on the open database:
// true when it holds rows beyond a new database's first content (`ok` false when it could not be read);
bool TargetHoldsData(bool* ok);
// after keys were written in, a server's key sequences continue after the largest key.
bool ContinueKeySequences();
