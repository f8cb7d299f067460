#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// An Access database file (Jet 4, or Jet 3 with its text in code page 936) opened read-only
// through libmdb: its tables, their columns in position order, and their rows in the order of the
// file. The file is never written.
//
// Rows the file marks as deleted stay out, and a row that was moved to another page when it grew
// is read from there, at the place of its pointer: the row flags are read here, not through
// libmdb's row fetch, which mistakes one flag for the other.
class MdbSource {
public:
    struct Table {
        QString name;
        QStringList columns;     // in position order
        qint64 declaredRows = 0; // the row count the table's definition holds
    };

    ~MdbSource();
    MdbSource(const MdbSource&) = delete;
    MdbSource& operator=(const MdbSource&) = delete;

    // Null, with the reason in `error` (one phrase, without the path), when the file is missing,
    // is not a Jet 3 or Jet 4 database, or is cut short.
    static std::unique_ptr<MdbSource> open(const QString& path, QString* error);

    int jetVersion() const; // 3 or 4
    QString path() const { return m_path; }

    QList<Table> tables() const;
    // Found without regard to letter case (hisTel and HisTel are the same table).
    std::optional<Table> table(const QString& name) const;

    // Hands every row of the table to `row`, by position: NULL as a null QVariant, whole numbers
    // as qlonglong, everything else as text. Stops when `row` returns false (the result is then
    // true). False, with the reason in `error`, when the table is missing or its pages are damaged
    // or missing.
    bool readRows(const QString& table, const std::function<bool(const QVariantList&)>& row, QString* error);

private:
    struct Private;
    explicit MdbSource(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
    QString m_path;
};
