/*
 * Reads the tables of a Jet 3 or Jet 4 Access file for the import. libmdb opens the file and reads
 * its catalog, table definitions and row fields, but the data pages are walked here so that a
 * damaged or cut-short file is reported rather than read past its end. open checks the header,
 * version and size, makes sure the catalog's pages lie within the file, and records each user
 * table's name, column names and declared row count. readRows takes a table's pages from its usage
 * map, goes through each page's row list, skips deleted rows and follows moved ones. value() then
 * turns each field into a QVariant. The data page being read sits in libmdb's pg_buf, while usage
 * maps and long values are read through alt_pg_buf, so reading a memo keeps the page.
 */
#include "core/db/mdbsource.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <vector>

#include <mdbtools.h>

namespace {

// These are flags in a row-list entry; kOffsetMask keeps the low 13 bits, which give the row's
// start within the page.
constexpr uint16_t kDeletedRow = 0x8000;
constexpr uint16_t kPointerRow = 0x4000;
constexpr int kOffsetMask = 0x1fff;

// Reads little-endian: bytes 34 12 give 0x1234, and get32 puts the second pair above the first.
uint32_t get16(const unsigned char* b, int at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}
uint32_t get32(const unsigned char* b, int at) {
    return get16(b, at) | get16(b, at + 2) << 16;
}

QString damaged(const QString& table, uint32_t page) {
    return QStringLiteral("数据表 %1 已损坏（第 %2 页）").arg(table).arg(page);
}

} // namespace

// Holds the state of one open file: the libmdb handle it closes and the page geometry set from the
// version (Jet 3: 2048-byte pages with the row count at 8; Jet 4: 4096 at 12). It also holds the
// page count that keeps every read inside the file and the tables listed at open.
struct MdbSource::Private {
    MdbHandle* mdb = nullptr;
    int version = 4;
    int pageSize = 4096;
    int rowCountOffset = 12;
    qint64 pages = 0; // in the file
    QList<Table> tables;
    QStringDecoder gbk{"GBK"};

    ~Private() {
        if (mdb) mdb_close(mdb);
    }

    // Finds the catalog entry of a user table by name in any letter case, or returns null;
    // readRows needs it for the table's definition page.
    MdbCatalogEntry* entry(const QString& name) const {
        if (!mdb->catalog) return nullptr;
        for (guint i = 0; i < mdb->catalog->len; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && mdb_is_user_table(e) &&
                QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
                return e;
        }
        return nullptr;
    }

    // The start and end of row `row` of a page; false when the page's row list does not hold it.
    bool rowBounds(const unsigned char* page, int row, int* start, int* end) const {
        // Row entries follow the count at two bytes each, and rows fill the page from its end
        // downward, so row 0 ends at the page's end and row n ends where row n-1 starts. In Jet 4,
        // row 1's start is the entry at 16 and its end the one at 14. Requiring the start to lie
        // past the row list keeps a bad offset from reading the list as data.
        const int rows = int(get16(page, rowCountOffset));
        if (row >= rows || rowCountOffset + 2 + 2 * rows > pageSize) return false;
        *start = int(get16(page, rowCountOffset + 2 + 2 * row)) & kOffsetMask;
        *end = row == 0 ? pageSize : int(get16(page, rowCountOffset + 2 * row)) & kOffsetMask;
        return *start < *end && *end <= pageSize && *start >= rowCountOffset + 2;
    }

    // The pages a table's usage map names: the map itself (type 0) or pointers to pages of maps
    // (type 1). False when the map is damaged or names a page beyond the end of the file.
    bool tablePages(MdbTableDef* t, const QString& name, std::vector<uint32_t>* found, QString* error) {
        auto fail = [error](const QString& why) {
            if (error) *error = why;
            return false;
        };
        auto beyond = [&](uint32_t pg) {
            return fail(QStringLiteral("文件不完整（数据表 %1 的第 %2 页不在文件中）").arg(name).arg(pg));
        };
        // A type 0 map holds a first page number in bytes 1 to 4, then one bit per page from
        // there: with first page 100 and byte 5 being 0x05, pages 100 and 102 belong to the table.
        const unsigned char* map = t->usage_map;
        const int mapSize = int(t->map_sz);
        const uint32_t home = uint32_t(t->entry->table_pg);
        if (!map || mapSize < 1) return fail(damaged(name, home));
        if (map[0] == 0) {
            if (mapSize < 5) return fail(damaged(name, home));
            const uint32_t first = get32(map, 1);
            for (int bit = 0; bit < (mapSize - 5) * 8; ++bit)
                if (map[5 + bit / 8] & (1 << (bit % 8))) found->push_back(first + uint32_t(bit));
        } else if (map[0] == 1) {
            const uint32_t bits = uint32_t(pageSize - 4) * 8;
            for (int k = 0; 1 + 4 * k + 4 <= mapSize; ++k) {
                const uint32_t mapPage = get32(map, 1 + 4 * k);
                if (mapPage == 0) continue;
                if (qint64(mapPage) >= pages) return beyond(mapPage);
                if (mdb_read_alt_pg(mdb, mapPage) != pageSize) return fail(damaged(name, mapPage));
                const std::vector<unsigned char> bitmap(mdb->alt_pg_buf + 4, mdb->alt_pg_buf + pageSize);
                for (uint32_t bit = 0; bit < bits; ++bit)
                    if (bitmap[bit / 8] & (1 << (bit % 8))) found->push_back(uint32_t(k) * bits + bit);
            }
        } else {
            return fail(damaged(name, home));
        }
        // Every page named by either map type is checked against the file's page count before any
        // is read.
        for (uint32_t pg : *found)
            if (qint64(pg) >= pages) return beyond(pg);
        return true;
    }

    // Jet 3 text is decoded as GBK, and Jet 4 text is UCS-2 unless it starts with the bytes FF FE.
    QString text(const unsigned char* b, int size) {
        if (version == 3) return gbk.decode(QByteArrayView(b, size));
        if (size >= 2 && b[0] == 0xff && b[1] == 0xfe) {
            // Compressed Unicode: single bytes; a zero byte switches between them and UCS-2 pairs.
            QString out;
            out.reserve(size);
            bool compressed = true;
            // Reading starts in single-byte mode after the marker, so FF FE 41 42 gives "AB"; a
            // last odd byte in pair mode is dropped.
            for (int i = 2; i < size;) {
                if (b[i] == 0) {
                    compressed = !compressed;
                    ++i;
                } else if (compressed) {
                    out.append(QChar(char16_t(b[i])));
                    ++i;
                } else if (i + 1 < size) {
                    out.append(QChar(char16_t(get16(b, i))));
                    i += 2;
                } else {
                    break;
                }
            }
            return out;
        }
        // Plain text is two bytes per character, low byte first, and an odd last byte is left out.
        QString out(size / 2, Qt::Uninitialized);
        for (int i = 0; i < size / 2; ++i)
            out[i] = QChar(char16_t(get16(b, 2 * i)));
        return out;
    }

    // A memo's bytes: in the row itself, on one page of long values, or over a chain of them.
    bool memo(const unsigned char* field, int size, QByteArray* out) {
        // The first 12 bytes hold the length in the low 30 bits, an in-row flag in the top bit and
        // a single-page flag in the next. They also hold a pointer whose high 24 bits give a page
        // and low 8 bits a row: 0x00012303 is row 3 of page 0x123. In-row data follows those 12
        // bytes.
        if (size < 12) return false;
        const uint32_t head = get32(field, 0);
        const uint32_t length = head & 0x3fffffff;
        if (head & 0x80000000u) {
            out->append(reinterpret_cast<const char*>(field) + 12, size - 12);
            return true;
        }
        uint32_t pointer = get32(field, 4);
        const bool single = head & 0x40000000u;
        // Each hop reads one page into alt_pg_buf, and a chain row's first four bytes point to the
        // next row. Hops are capped at the file's page count so that a looping chain ends. The
        // result must come to exactly `length` bytes, with any extra cut off.
        for (qint64 hops = 0; pointer != 0 && hops <= pages; ++hops) {
            const uint32_t pg = pointer >> 8;
            if (pg == 0 || pg >= pages || mdb_read_alt_pg(mdb, pg) != pageSize) return false;
            int start = 0;
            int end = 0;
            if (!rowBounds(mdb->alt_pg_buf, int(pointer & 0xff), &start, &end)) return false;
            if (single) {
                out->append(reinterpret_cast<const char*>(mdb->alt_pg_buf) + start, end - start);
                break;
            }
            if (end - start < 4) return false;
            out->append(reinterpret_cast<const char*>(mdb->alt_pg_buf) + start + 4, end - start - 4);
            pointer = get32(mdb->alt_pg_buf, start);
            if (uint32_t(out->size()) >= length) break;
        }
        if (uint32_t(out->size()) > length) out->truncate(length);
        return uint32_t(out->size()) == length;
    }

    // Turns one cracked field into the value the import stores; it returns false only where the
    // field's bytes cannot be read as its type.
    bool value(const MdbColumn* col, const MdbField& f, QVariant* v) {
        const auto* b = static_cast<const unsigned char*>(f.value);
        // A yes/no column is read from the field's null flag: set gives "0" and clear gives "1",
        // so it is never NULL.
        if (col->col_type == MDB_BOOL) {
            *v = QString(f.is_null ? QStringLiteral("0") : QStringLiteral("1"));
            return true;
        }
        // Any other NULL field becomes a null QVariant, which the import later writes as empty
        // text.
        if (f.is_null || !b) {
            *v = QVariant();
            return true;
        }
        // Fixed-width types report false when the field is shorter than their width.
        auto needs = [&](int n) { return f.siz >= n; };
        switch (col->col_type) {
        case MDB_TEXT:
            *v = text(b, f.siz);
            return true;
        case MDB_MEMO: {
            QByteArray bytes;
            if (!memo(b, f.siz, &bytes)) return false;
            *v = text(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
            return true;
        }
        case MDB_BYTE:
            *v = qlonglong(b[0]);
            return needs(1);
        // Integers are sign-extended: bytes FF FF in a 16-bit column give -1.
        case MDB_INT:
            *v = qlonglong(int16_t(get16(b, 0)));
            return needs(2);
        case MDB_LONGINT:
            *v = qlonglong(int32_t(get32(b, 0)));
            return needs(4);
        case MDB_FLOAT: {
            float x;
            std::memcpy(&x, b, 4);
            *v = QString::number(double(x));
            return needs(4);
        }
        // 15 significant digits keep a double's decimal value, so 0.1 stays "0.1".
        case MDB_DOUBLE: {
            double x;
            std::memcpy(&x, b, 8);
            *v = QString::number(x, 'g', 15);
            return needs(8);
        }
        // Money is a 64-bit count of ten-thousandths: 123456 gives "12.3456".
        case MDB_MONEY: {
            qint64 x;
            std::memcpy(&x, b, 8);
            *v = QString::number(double(x) / 10000.0, 'f', 4);
            return needs(8);
        }
        case MDB_DATETIME: {
            // Days since 1899-12-30, the fraction being the time of day.
            double days;
            std::memcpy(&days, b, 8);
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
            // The fraction is taken as positive and added, so 1.5 gives 1899-12-31 12:00:00 and
            // -1.5 gives 1899-12-29 12:00:00; the added 0.5 rounds to the nearest millisecond.
            const qint64 whole = qint64(days);
            const double fraction = std::abs(days - double(whole));
            const QDateTime t = base.addDays(whole).addMSecs(qint64(fraction * 86400000.0 + 0.5));
            *v = t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return needs(8);
        }
        // Types not handled above come through as empty text.
        default:
            *v = QString();
            return true;
        }
    }
};

MdbSource::MdbSource(std::unique_ptr<Private> p) : d(std::move(p)) {}
MdbSource::~MdbSource() = default;

std::unique_ptr<MdbSource> MdbSource::open(const QString& path, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return nullptr;
    };
    QFile file(path);
    // The existence and readability checks come first, so each of those cases gets its own
    // message.
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("文件不存在"));
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("文件无法读取"));
    const QByteArray head = file.read(0x20);
    const qint64 size = file.size();
    file.close();
    // The first page starts with 00 01 00 00 "Standard Jet DB" and the version: 0 Jet 3, 1 Jet 4.
    if (head.size() < 0x20 || !head.startsWith(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)))
        return fail(QStringLiteral("不是 Access（Jet）数据库文件"));
    const int versionByte = head.at(0x14);
    if (versionByte != 0 && versionByte != 1)
        return fail(QStringLiteral("是较新的 Access 格式，不是 Jet 3 或 Jet 4 数据库"));
    auto p = std::make_unique<Private>();
    p->version = versionByte == 0 ? 3 : 4;
    p->pageSize = p->version == 3 ? 2048 : 4096;
    p->rowCountOffset = p->version == 3 ? 8 : 12;
    // Fewer than three pages, or a partial last page, means the file is cut short; the page count
    // found here bounds every later read.
    if (size < qint64(p->pageSize) * 3 || size % p->pageSize != 0)
        return fail(QStringLiteral("文件不完整（%1 字节，不是整页）").arg(size));
    p->pages = size / p->pageSize;
    // Column and table names of a Jet 3 file are in the code page of the machine that wrote it.
    if (p->version == 3 && qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET")) qputenv("MDB_JET3_CHARSET", "CP936");
    if (!qEnvironmentVariableIsEmpty("MDB_ICONV")) qunsetenv("MDB_ICONV");
    p->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!p->mdb) return fail(QStringLiteral("不是 Access（Jet）数据库文件"));
    // A file with an encryption key in its header is refused rather than read.
    if (p->mdb->f->db_key != 0) return fail(QStringLiteral("数据库已加密，无法读取"));
    {
        // The catalog's own pages must all be there before libmdb reads it.
        MdbCatalogEntry catalog{};
        catalog.mdb = p->mdb;
        catalog.object_type = MDB_TABLE;
        catalog.table_pg = 2;
        std::strcpy(catalog.object_name, "MSysObjects");
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> t(mdb_read_table(&catalog), mdb_free_tabledef);
        std::vector<uint32_t> pages;
        QString why;
        if (!t) return fail(QStringLiteral("数据库的目录无法读取"));
        if (!p->tablePages(t.get(), QStringLiteral("MSysObjects"), &pages, &why)) return fail(why);
    }
    if (!mdb_read_catalog(p->mdb, MDB_TABLE)) return fail(QStringLiteral("数据库的目录无法读取"));
    for (guint i = 0; i < p->mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(p->mdb->catalog, i));
        if (e->object_type != MDB_TABLE || !mdb_is_user_table(e)) continue;
        // Each user table's definition page must lie inside the file before libmdb reads it.
        if (e->table_pg == 0 || qint64(e->table_pg) >= p->pages)
            return fail(
                QStringLiteral("文件不完整（数据表 %1 的定义在文件之外）").arg(QString::fromUtf8(e->object_name)));
        MdbTableDef* t = mdb_read_table(e);
        if (!t) return fail(QStringLiteral("数据表 %1 的定义无法读取").arg(QString::fromUtf8(e->object_name)));
        Table table;
        table.name = QString::fromUtf8(e->object_name);
        table.declaredRows = t->num_rows;
        // When the columns cannot be read the table is listed with none, which checkTables then
        // refuses as having too few.
        if (mdb_read_columns(t)) {
            for (guint c = 0; c < t->num_cols; ++c)
                table.columns << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c))->name);
        }
        mdb_free_tabledef(t);
        p->tables << table;
    }
    return std::unique_ptr<MdbSource>(new MdbSource(std::move(p)));
}

int MdbSource::jetVersion() const {
    return d->version;
}

QList<MdbSource::Table> MdbSource::tables() const {
    return d->tables;
}

std::optional<MdbSource::Table> MdbSource::table(const QString& name) const {
    for (const Table& t : d->tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return t;
    return std::nullopt;
}

bool MdbSource::readRows(const QString& name, const std::function<bool(const QVariantList&)>& row, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // The table is looked up again in libmdb's catalog in any letter case, and its definition and
    // columns are read afresh for this pass.
    MdbCatalogEntry* e = d->entry(name);
    if (!e) return fail(QStringLiteral("缺少数据表 %1").arg(name));
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> t(mdb_read_table(e), mdb_free_tabledef);
    if (!t || !mdb_read_columns(t.get())) return fail(QStringLiteral("数据表 %1 的定义无法读取").arg(name));
    MdbHandle* mdb = d->mdb;
    const int pageSize = d->pageSize;

    std::vector<uint32_t> pages;
    if (!d->tablePages(t.get(), name, &pages, error)) return false;

    // One field slot per column, filled by mdb_crack_row for each row and reused for the next.
    std::vector<MdbField> fields(t->num_cols);
    QVariantList values;
    const int rco = d->rowCountOffset;
    // Reads a row of the page now in libmdb's page buffer.
    auto crack = [&](int start, int end, uint32_t pg) {
        // A non-positive result from mdb_crack_row, or a field that value() cannot read, makes the
        // caller report the page as damaged.
        if (mdb_crack_row(t.get(), start, size_t(end - start), fields.data()) <= 0) return false;
        values.clear();
        for (guint c = 0; c < t->num_cols; ++c) {
            const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, c));
            QVariant v;
            if (!d->value(col, fields[c], &v)) return false;
            values << v;
        }
        Q_UNUSED(pg);
        return true;
    };
    // Pages come in usage-map order, which sets the order in which rows reach the callback.
    for (uint32_t pg : pages) {
        if (qint64(pg) >= d->pages)
            return fail(QStringLiteral("文件不完整（数据表 %1 的第 %2 页不在文件中）").arg(name).arg(pg));
        if (mdb_read_pg(mdb, pg) != pageSize) return fail(damaged(name, pg));
        // A page of another object, as a map may list: not this table's rows.
        if (mdb->pg_buf[0] != 0x01 || get32(mdb->pg_buf, 4) != e->table_pg) continue;
        // The row list must fit in the page before any entry is read.
        const int rows = int(get16(mdb->pg_buf, rco));
        if (rco + 2 + 2 * rows > pageSize) return fail(damaged(name, pg));
        // The offsets are copied out because following a moved row reads another page into pg_buf.
        std::vector<uint16_t> offsets(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            offsets[size_t(r)] = uint16_t(get16(mdb->pg_buf, rco + 2 + 2 * r));
        for (int r = 0; r < rows; ++r) {
            const uint16_t raw = offsets[size_t(r)];
            // Deleted rows are skipped and not counted, so the rows read can fall short of the
            // declared count.
            if (raw & kDeletedRow) continue;
            const int start = raw & kOffsetMask;
            // A row ends where the previous entry's row starts, or at the page's end for row 0.
            const int end = r == 0 ? pageSize : offsets[size_t(r) - 1] & kOffsetMask;
            if (start >= end || start < rco + 2) return fail(damaged(name, pg));
            if (raw & kPointerRow) {
                // The row grew and moved: its place holds the page and row where it now is.
                if (end - start < 4) return fail(damaged(name, pg));
                // These four bytes are a pointer laid out like a memo's, page in the high 24 bits
                // and row in the low 8. The target must be a data page, and its row is bounded by
                // rowBounds.
                const uint32_t pointer = get32(mdb->pg_buf, start);
                const uint32_t target = pointer >> 8;
                if (target == 0 || qint64(target) >= d->pages)
                    return fail(QStringLiteral("文件不完整（数据表 %1 的第 %2 页不在文件中）").arg(name).arg(target));
                if (mdb_read_pg(mdb, target) != pageSize || mdb->pg_buf[0] != 0x01) return fail(damaged(name, target));
                int ts = 0;
                int te = 0;
                if (!d->rowBounds(mdb->pg_buf, int(pointer & 0xff), &ts, &te) || !crack(ts, te, target))
                    return fail(damaged(name, target));
                // The row's own page is read back so that the remaining entries of this page are
                // cracked from the right buffer.
                if (mdb_read_pg(mdb, pg) != pageSize) return fail(damaged(name, pg));
            } else if (!crack(start, end, pg)) {
                return fail(damaged(name, pg));
            }
            // A false from the callback stops the reading but still returns true, so the caller
            // keeps its own reason for stopping.
            if (!row(values)) return true;
        }
    }
    return true;
}
