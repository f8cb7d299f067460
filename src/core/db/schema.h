#pragma once

#include <QString>
#include <QStringList>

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

// Creates the tables, indexes and first content on an empty database (the SetTime row with both
// thresholds "30" and the operator "管理员" with an empty password and all rights).
// Returns false when the database could not be set up; nothing is half-created then.
// On a server, where another desk may be making them at the same moment, tables found made are
// checked and left as they are; `created` tells whether this call made them.
bool createAll(bool* created = nullptr);

// Brings a database of an earlier version up to date (bookings without their key get one).
// Returns false when that failed; the database is then as it was.
bool upgrade();

// True when the open database holds every table of tables() with at least its columns (a table
// may have more after them). Otherwise false, and `problem` says which table or column is missing.
// The names of the columns that are only ever read by position (hisTel 1 to 4, sysUser 1 to 3)
// are not checked.
bool check(QString* problem = nullptr);

} // namespace Schema
