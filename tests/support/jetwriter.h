#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

// Writes small Access (Jet 3 and Jet 4) database files for the tests and the benchmark: tables of
// long-integer, text and memo columns, no indexes. Rows stream to the file page by page, so a file
// of millions of rows needs little memory. Text is stored as Jet 4 stores it (compressed Unicode
// when every character fits in one byte, else UCS-2) or, in Jet 3, in code page 936.
//
// Besides the rows that are there, a table can hold rows the file marks as deleted (still on the
// page, flagged) and rows that were moved to another page when they grew (a pointer stays in
// their place, the row itself sits on another page flagged as deleted too), as a file that has been
// used for years holds them.
class JetWriter {
public:
    enum class Version { Jet3, Jet4 };
    enum class Type { Long, Text, Memo, Short, Ole }; // Short and Ole: the catalog's own columns
    struct Column {
        QString name;
        Type type = Type::Text;
    };

    JetWriter(const QString& path, Version version);
    ~JetWriter();

    // Tables are written one after the other: begin, rows, end.
    void beginTable(const QString& name, const QList<Column>& columns);
    // A value per column: a null QVariant is NULL; a Long column takes a number.
    void addRow(const QVariantList& values);
    void addDeletedRow(const QVariantList& values);
    void addMovedRow(const QVariantList& values);
    void endTable();

    // Writes the catalog, the table definitions and the header. False when the file could not be written.
    bool finish();

    // Memo values up to this many bytes stay in their row; longer ones go to pages of their own
    // (over several pages when longer than one).
    static constexpr int kInlineMemo = 64;

private:
    struct Row {
        QByteArray bytes;
        uint16_t flags = 0;
    };
    struct Page {
        uint32_t number = 0;
        std::vector<Row> rows;
        int used = 0; // bytes of rows and their offsets
    };
    struct Table {
        QString name;
        QList<Column> columns;
        uint32_t tdefPage = 0;
        bool system = false;
        uint32_t liveRows = 0;
        int32_t nextAutonumber = 1;
        std::vector<uint32_t> dataPages;
        Page current;
        Page overflow;            // where moved rows go (number 0: none yet)
        uint32_t usageMapRow = 0; // page << 8 | row of its usage map
    };

    int pageSize() const { return m_version == Version::Jet3 ? 2048 : 4096; }
    int rowCountOffset() const { return m_version == Version::Jet3 ? 8 : 12; }
    uint32_t allocatePage() { return m_nextPage++; }
    void writePage(uint32_t number, const QByteArray& page);
    QByteArray encodeText(const QString& text) const;
    QByteArray encodeMemo(const QString& text);
    QByteArray encodeRow(const Table& t, const QVariantList& values);
    bool fits(const Page& p, int rowBytes) const;
    void addToPage(Table& t, Page& p, const QByteArray& row, uint16_t flags, bool isData);
    QByteArray pageBytes(const Table& t, const Page& p) const;
    void flushPage(Table& t, Page& p);
    QByteArray tdefBytes(const Table& t) const;
    QByteArray usageMap(const Table& t);

    QFile m_file;
    Version m_version;
    uint32_t m_nextPage = 5; // 0 header, 1 spare, 2 the catalog's definition, 3 the usage maps, 4 spare
    std::vector<Table> m_done;
    Table m_table;
    bool m_open = false;
    bool m_ok = true;
};
