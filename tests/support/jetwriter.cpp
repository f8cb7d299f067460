/*
 * Builds a Jet database file page by page. beginTable takes a definition page; each added row is
 * encoded by encodeRow and packed into the table's current or overflow page, and flushPage writes
 * a full page and records its number. endTable flushes both pages and keeps the table for finish.
 * finish writes the catalog listing every finished table, the usage maps on page 3, each
 * definition, the spare pages and the encrypted header, then grows the file to cover every
 * allocated page. Page numbers come from one counter starting at 5, and m_ok turns false on the
 * first failed open, seek or write.
 */
#include "jetwriter.h"

#include <QStringEncoder>

#include <cstring>
#include <stdexcept>

namespace {

// Little-endian at a fixed place; put16 keeps the low 16 bits, so 0x1234 becomes 0x34 then 0x12.
void put16(QByteArray& b, int at, uint32_t v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
// The append forms grow the array instead of overwriting it.
void append16(QByteArray& b, uint32_t v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void append32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// The header page's fixed stream cipher (RC4 with the key 0x6b39dac7).
void rc4(unsigned char* data, int length) {
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    int x = 0;
    int y = 0;
    // Each byte is XORed with the keystream, so the same call both encrypts and decrypts.
    for (int n = 0; n < length; ++n) {
        x = (x + 1) & 0xff;
        y = (y + s[x]) & 0xff;
        std::swap(s[x], s[y]);
        data[n] ^= s[(s[x] + s[y]) & 0xff];
    }
}

// These flags are ORed into a row's 2-byte slot on the page, above its offset; offsets stay below
// 0x4000 because pages hold at most 4096 bytes.
constexpr uint16_t kDeleted = 0x8000;
constexpr uint16_t kPointer = 0x4000;

// Long and Short are stored in the row's fixed area; Text, Memo and Ole go in its variable area.
bool isFixed(JetWriter::Type t) {
    return t == JetWriter::Type::Long || t == JetWriter::Type::Short;
}
// Only called for fixed types; anything but Long counts as 2 bytes.
int fixedSize(JetWriter::Type t) {
    return t == JetWriter::Type::Long ? 4 : 2;
}

} // namespace

JetWriter::JetWriter(const QString& path, Version version) : m_file(path), m_version(version) {
    // If the open fails, every later writePage does nothing and finish returns false.
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

JetWriter::~JetWriter() = default;

// Pages can be written in any order: the file offset is the page number times the page size, so
// page 3 of a Jet 4 file starts at 12288.
void JetWriter::writePage(uint32_t number, const QByteArray& page) {
    Q_ASSERT(page.size() == pageSize());
    if (!m_ok) return;
    // Once false, m_ok stays false and later writes are skipped.
    m_ok = m_file.seek(qint64(number) * pageSize()) && m_file.write(page) == page.size();
}

QByteArray JetWriter::encodeText(const QString& text) const {
    // Jet 3 text is GBK bytes, with no marker and no length.
    if (m_version == Version::Jet3) {
        QStringEncoder gbk("GBK");
        return gbk.encode(text);
    }
    // Empty text, or any character that is 0 or above 0xff, takes the two-byte form: "abc" becomes
    // ff fe 61 62 63 (5 bytes), while "张" becomes 2 bytes of UTF-16.
    bool oneByte = !text.isEmpty();
    for (QChar c : text)
        if (c.unicode() == 0 || c.unicode() > 0xff) oneByte = false;
    if (oneByte) {
        // Compressed Unicode: the mark 0xff 0xfe, then one byte per character.
        QByteArray b("\xff\xfe", 2);
        for (QChar c : text)
            b.append(char(c.unicode()));
        return b;
    }
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Returns the 12-byte memo head a row holds. Up to kInlineMemo bytes follow the head in the row,
// flagged 0x80000000. Up to one page, they sit in one LVAL page, flagged 0x40000000, with the head
// pointing at page << 8 (row 0). Anything longer becomes a chain of pages, each row led by the
// next page's pointer, and an unflagged head.
QByteArray JetWriter::encodeMemo(const QString& text) {
    const QByteArray data = encodeText(text);
    QByteArray head;
    const int len = int(data.size());
    const int rco = rowCountOffset();
    // An LVAL page with its one row at the page end: row count 1 at rco, the row's start in the
    // slot after it, and free space in bytes 2–3.
    auto lvalPage = [&](const QByteArray& row) {
        QByteArray page(pageSize(), '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        std::memcpy(page.data() + 4, "LVAL", 4);
        put16(page, rco, 1);
        const int start = pageSize() - int(row.size());
        put16(page, rco + 2, uint32_t(start));
        // Free space is what lies between the one-slot offset table (ending at rco + 4) and the
        // row.
        put16(page, 2, uint32_t(start - (rco + 4)));
        std::memcpy(page.data() + start, row.constData(), size_t(row.size()));
        return page;
    };
    // The largest row one LVAL page takes: 4096 − 16 = 4080 bytes in Jet 4, 2048 − 12 = 2036 in
    // Jet 3.
    const int single = pageSize() - (rco + 4);
    if (len <= kInlineMemo) {
        append32(head, uint32_t(len) | 0x80000000u);
        append32(head, 0);
        append32(head, 0);
        head.append(data);
    } else if (len <= single) {
        const uint32_t pg = allocatePage();
        writePage(pg, lvalPage(data));
        append32(head, uint32_t(len) | 0x40000000u);
        append32(head, pg << 8);
        append32(head, 0);
    } else {
        // Each chained row spends 4 bytes on the next pointer. In Jet 4, chunk is 4076, so a
        // 10000-byte memo takes (10000 + 4075) / 4076 = 3 pages: 4076, 4076 and 1848 bytes.
        const int chunk = single - 4;
        const int count = (len + chunk - 1) / chunk;
        std::vector<uint32_t> pages;
        // All chain pages are numbered first, so each row can name its successor before it is
        // written.
        for (int i = 0; i < count; ++i)
            pages.push_back(allocatePage());
        for (int i = 0; i < count; ++i) {
            QByteArray row;
            // The last row's pointer is 0, which ends the chain.
            append32(row, i + 1 < count ? pages[size_t(i) + 1] << 8 : 0);
            row.append(data.mid(qsizetype(i) * chunk, chunk));
            writePage(pages[size_t(i)], lvalPage(row));
        }
        append32(head, uint32_t(len));
        append32(head, pages.front() << 8);
        append32(head, 0);
    }
    return head;
}

// Row layout: column count (1 byte in Jet 3, 2 in Jet 4), the fixed values in column order, the
// variable values, then end-of-data, the offsets last-first and their count, and finally the null
// mask.
QByteArray JetWriter::encodeRow(const Table& t, const QVariantList& values) {
    Q_ASSERT(values.size() == t.columns.size());
    const bool jet3 = m_version == Version::Jet3;
    const int n = int(t.columns.size());
    QByteArray row;
    if (jet3)
        row.append(char(n));
    else
        append16(row, uint32_t(n));
    // One bit per column, set when the value is present; 6 columns take 1 byte, and a present
    // column 0 sets bit 0.
    QByteArray nullMask((n + 7) / 8, '\0');
    for (int i = 0; i < n; ++i)
        if (!values.at(i).isNull()) nullMask[i / 8] = char(nullMask[i / 8] | (1 << (i % 8)));
    for (int i = 0; i < n; ++i) {
        const Type type = t.columns.at(i).type;
        if (!isFixed(type)) continue;
        // A null fixed value still takes its slot, as 0 from toLongLong; only the mask marks it
        // NULL.
        const uint32_t v = uint32_t(values.at(i).toLongLong());
        if (type == Type::Long)
            append32(row, v);
        else
            append16(row, v);
    }
    std::vector<int> offsets;
    for (int i = 0; i < n; ++i) {
        const Type type = t.columns.at(i).type;
        if (isFixed(type)) continue;
        // Every variable column gets an offset, null and Ole ones too, but no bytes, so their
        // offset equals the next one.
        offsets.push_back(int(row.size()));
        const QVariant& v = values.at(i);
        if (v.isNull() || type == Type::Ole) continue;
        row.append(type == Type::Memo ? encodeMemo(v.toString()) : encodeText(v.toString()));
    }
    if (!offsets.empty()) {
        // End-of-data is the offset just past the last variable value; it bounds the last column's
        // bytes.
        const int eod = int(row.size());
        if (jet3) {
            row.append(char(eod));
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                row.append(char(*it));
            row.append(char(offsets.size()));
        } else {
            append16(row, uint32_t(eod));
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                append16(row, uint32_t(*it));
            append16(row, uint32_t(offsets.size()));
        }
    }
    row.append(nullMask);
    // Jet 3 keeps offsets in single bytes; past 256 bytes a row needs a jump table this writer
    // does not make.
    if (jet3 && row.size() > 256) throw std::length_error("a Jet 3 row longer than 256 bytes");
    return row;
}

bool JetWriter::fits(const Page& p, int rowBytes) const {
    // Fewer than 255 rows, and room after the row-count word for all slots and rows so far plus
    // this row and its 2-byte slot: in Jet 4, 12 + 2 + used + row + 2 ≤ 4096.
    return p.rows.size() < 255 && rowCountOffset() + 2 + p.used + rowBytes + 2 <= pageSize();
}

// Rows are packed downward from the page end in insertion order; slot i at rco + 2 + 2i holds the
// row's start ORed with its flags, and bytes 4–7 name the owning table's definition page.
QByteArray JetWriter::pageBytes(const Table& t, const Page& p) const {
    QByteArray page(pageSize(), '\0');
    const int rco = rowCountOffset();
    page[0] = 0x01;
    page[1] = 0x01;
    put32(page, 4, t.tdefPage);
    put16(page, rco, uint32_t(p.rows.size()));
    int end = pageSize();
    for (size_t i = 0; i < p.rows.size(); ++i) {
        const QByteArray& r = p.rows[i].bytes;
        const int start = end - int(r.size());
        std::memcpy(page.data() + start, r.constData(), size_t(r.size()));
        put16(page, rco + 2 + 2 * int(i), uint32_t(start) | p.rows[i].flags);
        end = start;
    }
    // Free space: the page minus the header up to the row count and the bytes used by rows and
    // slots.
    put16(page, 2, uint32_t(pageSize() - (rco + 2) - p.used));
    return page;
}

// An empty page is neither numbered nor written. After writing, the page is reset to number 0, so
// the next rows get a new page.
void JetWriter::flushPage(Table& t, Page& p) {
    if (p.rows.empty()) return;
    // An overflow page may already hold a number from addMovedRow, because pointers to it were
    // made before it filled.
    if (p.number == 0) p.number = allocatePage();
    writePage(p.number, pageBytes(t, p));
    // dataPages is what usageMap marks for the table.
    t.dataPages.push_back(p.number);
    p = Page();
}

void JetWriter::addToPage(Table& t, Page& p, const QByteArray& row, uint16_t flags, bool) {
    // A row that does not fit closes the page first, so a row never straddles two pages.
    if (!fits(p, int(row.size()))) flushPage(t, p);
    p.rows.push_back({row, flags});
    p.used += int(row.size()) + 2;
}

// A table still open is ended first; its definition page is taken now, before any of its data
// pages.
void JetWriter::beginTable(const QString& name, const QList<Column>& columns) {
    if (m_open) endTable();
    m_table = Table();
    m_table.name = name;
    m_table.columns = columns;
    m_table.tdefPage = allocatePage();
    m_open = true;
}

void JetWriter::addRow(const QVariantList& values) {
    const QByteArray row = encodeRow(m_table, values);
    addToPage(m_table, m_table.current, row, 0, true);
    ++m_table.liveRows;
    // nextAutonumber is one past the largest value in any Long column: rows with 7 then 3 leave it
    // at 8.
    for (int i = 0; i < m_table.columns.size(); ++i)
        if (m_table.columns.at(i).type == Type::Long && !values.at(i).isNull())
            m_table.nextAutonumber = std::max<int32_t>(m_table.nextAutonumber, int32_t(values.at(i).toLongLong()) + 1);
}

void JetWriter::addDeletedRow(const QVariantList& values) {
    // A deleted row takes page space but adds nothing to liveRows or nextAutonumber.
    addToPage(m_table, m_table.current, encodeRow(m_table, values), kDeleted, true);
}

void JetWriter::addMovedRow(const QVariantList& values) {
    // The row itself goes to the overflow page flagged deleted and pointer; the current page gets
    // a 4-byte pointer (overflow page << 8 | slot) flagged kPointer, and the row counts as live.
    const QByteArray row = encodeRow(m_table, values);
    Page& o = m_table.overflow;
    if (!fits(o, int(row.size()))) flushPage(m_table, o);
    // The overflow page is numbered before the pointer is built; after a flush it is new and
    // unnumbered.
    if (o.number == 0) o.number = allocatePage();
    QByteArray pointer;
    // The slot is rows.size() before the push, which is the index the moved row is about to get.
    append32(pointer, (o.number << 8) | uint32_t(o.rows.size()));
    o.rows.push_back({row, uint16_t(kDeleted | kPointer)});
    o.used += int(row.size()) + 2;
    addToPage(m_table, m_table.current, pointer, kPointer, true);
    ++m_table.liveRows;
}

void JetWriter::endTable() {
    if (!m_open) return;
    // Both the current and the overflow page are flushed before the table's pages and counts are
    // kept.
    flushPage(m_table, m_table.current);
    flushPage(m_table, m_table.overflow);
    m_done.push_back(std::move(m_table));
    m_table = Table();
    m_open = false;
}

// The map row: byte 1, then one page number per stretch of bits pages, (4096 − 4) × 8 = 32736 in
// Jet 4. Stretches run up to the one holding the last data page, so a last page of 40000 gives 2
// stretches; a stretch with no pages gets 0 and no page.
QByteArray JetWriter::usageMap(const Table& t) {
    // An indirect map: one pointer per stretch of pages to a page whose bits mark the table's pages.
    const uint32_t bits = uint32_t(pageSize() - 4) * 8;
    uint32_t last = 0;
    for (uint32_t p : t.dataPages)
        last = std::max(last, p);
    const uint32_t stretches = last / bits + 1;
    QByteArray map(1, '\x01');
    for (uint32_t s = 0; s < stretches; ++s) {
        QByteArray page(pageSize(), '\0');
        bool any = false;
        for (uint32_t p : t.dataPages) {
            if (p / bits != s) continue;
            const uint32_t bit = p % bits;
            // Page p sets bit p % bits, in byte 4 + bit / 8 of its stretch's page.
            page[4 + int(bit / 8)] = char(page[4 + int(bit / 8)] | (1 << (bit % 8)));
            any = true;
        }
        uint32_t number = 0;
        if (any) {
            page[0] = 0x05;
            page[1] = 0x01;
            number = allocatePage();
            writePage(number, page);
        }
        append32(map, number);
    }
    return map;
}

// Definition layout: a fixed head of 43 (Jet 3) or 63 (Jet 4) bytes, one entry per column, the
// column names, and a 0xffff end mark; the length goes in bytes 8–11 before padding to a page.
QByteArray JetWriter::tdefBytes(const Table& t) const {
    const bool jet3 = m_version == Version::Jet3;
    QByteArray b(jet3 ? 43 : 63, '\0');
    b[0] = 0x02;
    b[1] = 0x01;
    if (jet3) {
        b[2] = 'V';
        b[3] = 'C';
    }
    const int n = int(t.columns.size());
    int vars = 0;
    for (const Column& c : t.columns)
        if (!isFixed(c.type)) ++vars;
    // liveRows and nextAutonumber are written here; deleted rows never counted toward either.
    const int o = jet3 ? 12 : 16; // the row count; the rest follows at fixed distances
    put32(b, o, t.liveRows);
    put32(b, o + 4, uint32_t(t.nextAutonumber));
    if (!jet3) b[24] = 0x01;
    const int type = jet3 ? 20 : 40;
    // This byte tells a system table from a user table; the column count appears twice, with the
    // variable count between.
    b[type] = t.system ? 0x53 : 0x4e;
    put16(b, type + 1, uint32_t(n));
    put16(b, type + 3, uint32_t(vars));
    put16(b, type + 5, uint32_t(n));
    // Both fields point at the same usage-map row, set by finish before definitions are written.
    put32(b, type + 15, t.usageMapRow);
    put32(b, type + 19, t.usageMapRow);
    QStringEncoder gbk("GBK");
    // fixedOffset adds fixed widths in column order and varIndex numbers variable columns in
    // order, matching the order encodeRow uses for the fixed area and the offset table.
    int fixedOffset = 0;
    int varIndex = 0;
    for (int i = 0; i < n; ++i) {
        const Column& c = t.columns.at(i);
        QByteArray e(jet3 ? 18 : 25, '\0');
        const int typeCode = c.type == Type::Long    ? 0x04
                             : c.type == Type::Short ? 0x03
                             : c.type == Type::Text  ? 0x0a
                             : c.type == Type::Memo  ? 0x0c
                                                     : 0x0b;
        e[0] = char(typeCode);
        const bool fixed = isFixed(c.type);
        // Only a Long first column of a user table is flagged autonumber; the catalog's Id is not.
        const bool autonumber = c.type == Type::Long && i == 0 && !t.system;
        const char flags = char((fixed ? 0x01 : 0) | 0x02 | (autonumber ? 0x04 : 0));
        // Text is declared as 255 bytes in Jet 3 or 510 in Jet 4; Memo and Ole declare 0.
        const int size = fixed ? fixedSize(c.type) : c.type == Type::Text ? (jet3 ? 255 : 510) : 0;
        if (jet3) {
            put16(e, 1, uint32_t(i));
            put16(e, 3, fixed ? 0 : uint32_t(varIndex));
            put16(e, 5, uint32_t(i));
            put16(e, 7, 0x0804);
            if (c.type == Type::Text || c.type == Type::Memo) put16(e, 9, 936);
            e[13] = flags;
            put16(e, 14, fixed ? uint32_t(fixedOffset) : 0);
            put16(e, 16, uint32_t(size));
        } else {
            put16(e, 5, uint32_t(i));
            put16(e, 7, fixed ? 0 : uint32_t(varIndex));
            put16(e, 9, uint32_t(i));
            if (c.type == Type::Text || c.type == Type::Memo) {
                put16(e, 11, 0x0409);
                e[16] = 0x01; // compressed Unicode allowed
            }
            e[15] = flags;
            put16(e, 21, fixed ? uint32_t(fixedOffset) : 0);
            put16(e, 23, uint32_t(size));
        }
        if (fixed)
            fixedOffset += fixedSize(c.type);
        else
            ++varIndex;
        b.append(e);
    }
    for (const Column& c : t.columns) {
        if (jet3) {
            const QByteArray name = gbk.encode(c.name);
            b.append(char(name.size()));
            b.append(name);
        } else {
            // Jet 4 names are UCS-2, so the length word is characters × 2.
            append16(b, uint32_t(c.name.size() * 2));
            b.append(reinterpret_cast<const char*>(c.name.utf16()), c.name.size() * 2);
        }
    }
    append16(b, 0xffff);
    // Checked before padding, so a definition with too many columns or long names throws rather
    // than overrunning its page.
    if (b.size() > pageSize()) throw std::length_error("a table definition longer than a page");
    put32(b, 8, uint32_t(b.size()));
    // Jet 4 stores the free space left after the definition, less 8.
    if (!jet3) put16(b, 2, uint32_t(pageSize() - b.size() - 8));
    b.append(QByteArray(pageSize() - b.size(), '\0'));
    return b;
}

// The catalog gets one row per finished table, with Id set to its definition page; its own
// definition is on page 2, which no counter hands out.
bool JetWriter::finish() {
    if (m_open) endTable();
    // The catalog: one row per table, read through its own definition on page 2.
    Table catalog;
    catalog.name = QStringLiteral("MSysObjects");
    catalog.system = true;
    catalog.tdefPage = 2;
    catalog.columns = {{QStringLiteral("Id"), Type::Long},    {QStringLiteral("ParentId"), Type::Long},
                       {QStringLiteral("Name"), Type::Text},  {QStringLiteral("Type"), Type::Short},
                       {QStringLiteral("Flags"), Type::Long}, {QStringLiteral("LvProp"), Type::Ole}};
    for (const Table& t : m_done) {
        const QByteArray row =
            encodeRow(catalog, {qlonglong(t.tdefPage), qlonglong(0x0f000001), t.name, 1, 0, QVariant()});
        // Rows go straight to addToPage, so the catalog's counters change only where this loop
        // changes them.
        addToPage(catalog, catalog.current, row, 0, true);
        ++catalog.liveRows;
    }
    // The catalog's data pages come after every table's pages.
    flushPage(catalog, catalog.current);
    // The catalog's definition stores 0 as its next autonumber, not the default 1.
    catalog.nextAutonumber = 0;

    // The usage maps, all as rows of page 3.
    Table maps;
    // The map rows belong to no table, so page 3 names definition page 0.
    maps.tdefPage = 0;
    Page mapPage;
    mapPage.number = 3;
    std::vector<Table*> all;
    for (Table& t : m_done)
        all.push_back(&t);
    all.push_back(&catalog);
    // Every usage map, the catalog's included, must fit on page 3 together, or finish throws. Each
    // table's usageMapRow becomes 3 << 8 | its row index, and tdefBytes reads it, so definitions
    // are written only afterwards.
    for (Table* t : all) {
        const QByteArray map = usageMap(*t);
        if (!fits(mapPage, int(map.size()))) throw std::length_error("too many usage maps for one page");
        t->usageMapRow = (3u << 8) | uint32_t(mapPage.rows.size());
        mapPage.rows.push_back({map, 0});
        mapPage.used += int(map.size()) + 2;
    }
    writePage(3, pageBytes(maps, mapPage));
    for (Table* t : all)
        writePage(t->tdefPage, tdefBytes(*t));
    writePage(1, QByteArray(pageSize(), '\0'));
    writePage(4, QByteArray(pageSize(), '\0'));

    QByteArray header(pageSize(), '\0');
    header[1] = 0x01;
    std::memcpy(header.data() + 4, "Standard Jet DB", 15);
    // The version byte at 0x14 lies before the encrypted range, so it stays readable.
    header[0x14] = m_version == Version::Jet3 ? 0 : 1;
    put16(header, 0x3c, m_version == Version::Jet3 ? 936 : 1252);
    if (m_version == Version::Jet3)
        put16(header, 0x3a, 0x0804);
    else
        put16(header, 0x6e, 0x0804);
    // Encryption comes after the code page and the field at 0x3a or 0x6e are set, since both lie
    // inside the 126 or 128 bytes from 0x18.
    rc4(reinterpret_cast<unsigned char*>(header.data()) + 0x18, m_version == Version::Jet3 ? 126 : 128);
    writePage(0, header);
    // Every page up to the last one allocated exists, even those nothing was written to.
    if (m_ok && m_file.size() < qint64(m_nextPage) * pageSize()) m_ok = m_file.resize(qint64(m_nextPage) * pageSize());
    m_file.close();
    return m_ok;
}
