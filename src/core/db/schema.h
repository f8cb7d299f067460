#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The tables of LhData.db, their column order and the first content of a new database.
namespace Schema {

struct Table {
    QString name;
    QStringList columns; // in position order, position 0 first
};

// The identity of a booking row: assigned by the database, never reused, after the thirteen
// columns the screens and other programs read by position.
inline const QString BookingKey = QStringLiteral("预订编号");

// True for the two columns whose values the database assigns (Client's and DinnerList's keys).
bool isKey(const QString& table, const QString& column);

// Every table the program knows, with its columns in the order the screens rely on.
const QList<Table>& tables();

// The version of the tables this program makes and reads: the number of the last step below. A
// database records the version it is at (SQLite: PRAGMA user_version; a server: the one row of the
// table SchemaVersion). A database that records none is at version 0: a database of the desk
// program that came before lhdesk, or of an lhdesk from before versions were recorded.
//
// Changing the tables: add one step at the end of the list in schema.cpp (its number is the new
// version), change tables()/the indexes to the new shape (what createAll makes on a new database),
// and test the step from every earlier shape (test_schema). A step is never
// changed once released, and never renumbered.
int currentVersion();

// The version the open database records (0 when none); nullopt when it could not be read.
std::optional<int> version();
// The version another open connection's database records; nullopt when it could not be read.
std::optional<int> versionOf(QSqlDatabase db);

// Creates the tables, indexes and first content on an empty database (the SetTime row with both
// thresholds "30" and the operator "管理员" with an empty password and all rights), at the current
// version.
// Returns false when the database could not be set up; nothing is half-created then.
// On a server, where another desk may be making them at the same moment, tables found made are
// checked and left as they are; `created` tells whether this call made them.
bool createAll(bool* created = nullptr);

// Brings a database of an earlier version up to date: the steps after its version, in order, in
// one transaction (the caller's when one is open), and the new version recorded with them. On a
// server, desks starting at once take turns (the advisory lock of createAll); the second finds the
// work done. A database of a newer version than this program knows is refused and left untouched.
// Returns false when it could not be brought up to date, with the reason in `problem`; the
// database is then as it was.
bool upgrade(QString* problem = nullptr);

// The text that refuses a database of a newer version than this program's.
QString newerVersionProblem(int found);

// True when the open database holds every table of tables() with at least its columns (a table
// may have more after them). Otherwise false, and `problem` says which table or column is missing.
// The names of the columns that are only ever read by position (hisTel 1 to 4, sysUser 1 to 3)
// are not checked.
bool check(QString* problem = nullptr);

} // namespace Schema
