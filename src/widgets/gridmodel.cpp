/*
 * Keeps a text grid's data rows compactly and serves them to a view a page at a time. Each row's
 * cells are packed into one string by pack and read back by locate, with lengths written by
 * appendLength. Colours and alignments live in a per-row list of CellStyle entries, sorted by
 * column, that hold palette numbers from colourNumber. Only the first m_exposed rows are reported
 * to the view. Changes to later rows emit nothing, and the view sees those rows when it fetches
 * more, so every notifying path checks m_exposed first. Methods that drop many rows call released
 * so freed memory can go back to the system.
 */
#include "widgets/gridmodel.h"

#include <QBrush>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

// A cell is stored as its length, one QChar below 0x8000 and two from there, then its text.
qsizetype lengthUnits(qsizetype n) {
    return n < 0x8000 ? 1 : 2;
}

// In the two-unit form, the first QChar carries the top bit as a marker plus bits 15 to 29 of the
// length, and the second carries the low 15 bits. Example: 40000 is written as 0x8001 then 7232,
// and locate reads (1 << 15) | 7232 = 40000.
void appendLength(QString& s, qsizetype n) {
    if (n < 0x8000) {
        s.append(QChar(char16_t(n)));
    } else {
        s.append(QChar(char16_t(0x8000 | ((n >> 15) & 0x7FFF))));
        s.append(QChar(char16_t(n & 0x7FFF)));
    }
}

struct Span {
    qsizetype head = 0;  // where the cell's length starts
    qsizetype start = 0; // where its text starts
    qsizetype length = 0;
};

// Finds cell `col` of a packed row; false past its last cell, with `*cells` the cells it holds.
bool locate(const QString& packed, int col, Span* span, int* cells = nullptr) {
    const QChar* d = packed.constData();
    const qsizetype n = packed.size();
    qsizetype i = 0;
    int c = 0;
    // Each pass reads one cell's length, in either form, and jumps over its text. `c` counts
    // cells, so the count is known when the string ends before `col`.
    for (; i < n; ++c) {
        const qsizetype head = i;
        qsizetype length = d[i++].unicode();
        if (length & 0x8000) length = ((length & 0x7FFF) << 15) | d[i++].unicode();
        if (c == col) {
            *span = {head, i, length};
            return true;
        }
        i += length;
    }
    if (cells) *cells = c;
    return false;
}

// The first `cols` cells, without the empty ones at the end (an empty row takes no memory). A
// `number` above 0 goes first, in column 0, and the cells follow it.
QString pack(const QStringList& cells, int cols, qsizetype number = 0) {
    char digits[24];
    int figures = 0;
    // The digits come out lowest first and are then reversed: 123 gives '3', '2', '1', then "123".
    // The number takes column 0, so one fewer cell fits.
    if (number > 0 && cols > 0) {
        for (qsizetype n = number; n > 0; n /= 10)
            digits[figures++] = char('0' + n % 10);
        std::reverse(digits, digits + figures);
        --cols;
    }
    // Trailing empty cells are not stored, and text() reads a missing cell as empty, so {"ab", "",
    // ""} packs the same as {"ab"}.
    qsizetype last = std::min<qsizetype>(cells.size(), cols);
    while (last > 0 && cells.at(last - 1).isEmpty())
        --last;
    // A row with no text stays a null string that holds no buffer.
    if (last == 0 && figures == 0) return QString();
    // The exact size is counted first so the string is allocated once: {"ab"} with no number needs
    // 1 + 2 = 3 units.
    qsizetype size = figures ? 1 + figures : 0;
    for (qsizetype c = 0; c < last; ++c)
        size += lengthUnits(cells.at(c).size()) + cells.at(c).size();
    QString packed;
    packed.reserve(size);
    if (figures) {
        appendLength(packed, figures);
        packed.append(QLatin1StringView(digits, figures));
    }
    for (qsizetype c = 0; c < last; ++c) {
        appendLength(packed, cells.at(c).size());
        packed.append(cells.at(c));
    }
    return packed;
}

} // namespace

GridModel::GridModel(QObject* parent) : GridRows(parent) {}

// The vector is swapped with an empty one so its buffer is freed before released decides whether
// to trim the heap.
GridModel::~GridModel() {
    const std::size_t n = m_rows.size();
    std::vector<Row>().swap(m_rows);
    released(n);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Rows past m_exposed are not shown yet and return nothing; so do columns past the count.
    if (!index.isValid() || index.row() >= m_exposed || index.column() >= m_cols) return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(row, col);
    case KeyRole:
        return m_rows[std::size_t(row)].key;
    case Qt::BackgroundRole:
        // A column-0 cell without a colour of its own takes the fixed colour, the same as the
        // header.
        if (const CellStyle* s = style(row, col); s && s->back) return QBrush(colour(s->back));
        return col == 0 ? QVariant(QBrush(m_fixed)) : QVariant();
    case Qt::ForegroundRole:
        if (const CellStyle* s = style(row, col); s && s->fore) return QBrush(colour(s->fore));
        return {};
    case Qt::TextAlignmentRole:
        // The cell's own alignment, with the AlignSet marker stripped, wins over the column's.
        if (const CellStyle* s = style(row, col); s && s->align) return int(s->align & ~AlignSet);
        if (const auto a = m_colAlign.constFind(col); a != m_colAlign.constEnd()) return int(a->toInt());
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_cols) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_headers.value(section);
    case Qt::TextAlignmentRole:
        if (const auto a = m_headerAlign.constFind(section); a != m_headerAlign.constEnd()) return int(a->toInt());
        return {};
    case Qt::ForegroundRole:
        if (const auto f = m_headerFore.constFind(section); f != m_headerFore.constEnd()) return QBrush(*f);
        return {};
    default:
        return {};
    }
}

void GridModel::grow(int rows) {
    const int old = this->rows();
    // A list that was shown whole goes on showing its new rows up to a page; the view fetches the rest.
    if (m_exposed == old && m_exposed < Page) {
        // Here `rows` is above `old` and Page is above `old`, so `to` is past `old` and the range
        // is never empty. Rows beyond `to` stay unannounced until fetched.
        const int to = std::min(rows, Page);
        beginInsertRows(QModelIndex(), old, to - 1);
        m_rows.resize(std::size_t(rows));
        m_exposed = to;
        endInsertRows();
    } else {
        m_rows.resize(std::size_t(rows));
    }
}

void GridModel::shrink(int rows) {
    const std::size_t old = m_rows.size();
    // Only rows the view knows of are announced as removed; dropping unexposed ones needs no
    // signal.
    if (rows < m_exposed) {
        beginRemoveRows(QModelIndex(), rows, m_exposed - 1);
        m_rows.erase(m_rows.begin() + rows, m_rows.end());
        m_exposed = rows;
        endRemoveRows();
    } else {
        m_rows.erase(m_rows.begin() + rows, m_rows.end());
    }
    // An emptied vector gives up its buffer. A non-empty one shrinks when its capacity exceeds
    // twice its size plus 1024 rows.
    if (m_rows.empty())
        std::vector<Row>().swap(m_rows);
    else if (m_rows.capacity() > 2 * m_rows.size() + 1024)
        m_rows.shrink_to_fit();
    // released trims only when 4096 or more rows went.
    released(old - m_rows.size());
}

void GridModel::setRows(int rows) {
    // Negative counts become 0.
    rows = std::max(0, rows);
    if (rows > this->rows())
        grow(rows);
    else if (rows < this->rows())
        shrink(rows);
}

void GridModel::setColumns(int cols) {
    cols = std::max(0, cols);
    if (cols > m_cols) {
        beginInsertColumns(QModelIndex(), m_cols, cols - 1);
        m_cols = cols;
        m_headers.resize(cols);
        endInsertColumns();
    } else if (cols < m_cols) {
        beginRemoveColumns(QModelIndex(), cols, m_cols - 1);
        m_cols = cols;
        m_headers.resize(cols);
        m_headerAlign.removeIf([cols](const auto& it) { return it.key() >= cols; });
        m_headerFore.removeIf([cols](const auto& it) { return it.key() >= cols; });
        // Each row's packed string is cut at the head of the first removed cell, and its styles
        // from that column on are dropped. This way no hidden cell comes back if columns are added
        // again.
        for (Row& r : m_rows) {
            Span span;
            if (locate(r.cells, cols, &span)) r.cells.truncate(span.head);
            std::erase_if(r.styles, [cols](const CellStyle& s) { return s.col >= cols; });
        }
        endRemoveColumns();
    }
}

void GridModel::setAll(const QList<QStringList>& rows, const QVariantList& keys, bool numbered) {
    // shrink(0) tells the view every row goes and frees the old rows before the new ones are
    // built.
    shrink(0);
    std::vector<Row> fresh(std::size_t(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Numbering starts at 1, so the third row gets "3" in column 0. When keys run out, the
        // remaining rows get no key.
        fresh[std::size_t(r)].cells = pack(rows.at(r), m_cols, numbered ? r + 1 : 0);
        if (r < keys.size()) fresh[std::size_t(r)].key = keys.at(r);
    }
    m_rows.swap(fresh);
    // Only the first page is announced; the view fetches the rest.
    exposeUpTo(Page);
    // What the caller read the rows from is freed once its handler is done: given back then.
    if (rows.size() >= 4096) QTimer::singleShot(0, this, [this] { released(std::size_t(-1)); });
}

void GridModel::appendAll(const QList<QStringList>& rows, const QVariantList& keys, bool numbered) {
    const std::size_t first = m_rows.size();
    if (rows.isEmpty()) return;
    // Room grows by doubling, so a result arriving in many parts is not moved at every part.
    if (m_rows.capacity() < first + std::size_t(rows.size()))
        m_rows.reserve(std::max(first + std::size_t(rows.size()), 2 * first));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        Row row;
        // Numbers continue from the rows already there: with 100 rows, the first appended one gets
        // 101.
        row.cells = pack(rows.at(r), m_cols, numbered ? qsizetype(first) + r + 1 : 0);
        if (r < keys.size()) row.key = keys.at(r);
        m_rows.push_back(std::move(row));
    }
    // A list the view shows whole shows the new rows up to a page; further ones it fetches.
    if (m_exposed == int(first)) exposeUpTo(std::max(m_exposed, Page));
}

void GridModel::compact() {
    // Spare room over an eighth is dropped: 1000 rows in room for 1200 shrinks, while 1000 in room
    // for 1100 stays.
    if (m_rows.capacity() > m_rows.size() + m_rows.size() / 8) m_rows.shrink_to_fit();
    // released trims only once the list holds 4096 or more rows.
    released(m_rows.size());
}

void GridModel::insertAt(int row, const QStringList& cells) {
    row = std::clamp(row, 0, rows());
    Row r;
    r.cells = pack(cells, m_cols);
    // A row is announced if it lands among the shown ones, or right after a fully shown list
    // shorter than a page. One further down is picked up when the view fetches.
    if (row < m_exposed || (row == m_exposed && m_exposed == rows() && m_exposed < Page)) {
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(m_rows.begin() + row, std::move(r));
        ++m_exposed;
        endInsertRows();
    } else {
        m_rows.insert(m_rows.begin() + row, std::move(r));
    }
}

void GridModel::removeAt(int row) {
    if (row < 0 || row >= rows()) return;
    if (row < m_exposed) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        --m_exposed;
        endRemoveRows();
    } else {
        m_rows.erase(m_rows.begin() + row);
    }
}

void GridModel::clearRow(int row) {
    if (row < 0 || row >= rows()) return;
    // clear keeps alignments, and only shown rows are repainted.
    clear(m_rows[std::size_t(row)]);
    if (row < m_exposed && m_cols > 0) emit dataChanged(index(row, 0), index(row, m_cols - 1));
}

void GridModel::clearRows() {
    for (Row& r : m_rows)
        clear(r);
    if (m_exposed > 0 && m_cols > 0) emit dataChanged(index(0, 0), index(m_exposed - 1, m_cols - 1));
}

void GridModel::clear(Row& r) {
    // Colours are zeroed first, then entries left without an alignment are dropped, so aligned
    // cells keep their entry with no colour.
    r.cells = QString();
    r.key = QVariant();
    for (CellStyle& s : r.styles)
        s.back = s.fore = 0;
    std::erase_if(r.styles, [](const CellStyle& s) { return !s.align; });
}

QString GridModel::text(int row, int col) const {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return QString();
    const QString& packed = m_rows[std::size_t(row)].cells;
    Span span;
    // A cell past the stored ones, or of zero length, reads as a null string.
    if (!locate(packed, col, &span) || span.length == 0) return QString();
    return packed.mid(span.start, span.length);
}

void GridModel::setText(int row, int col, const QString& text) {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
    QString& packed = m_rows[std::size_t(row)].cells;
    Span span;
    int cells = 0;
    if (locate(packed, col, &span, &cells)) {
        // The same text means no change and no signal.
        if (QStringView(packed).sliced(span.start, span.length) == text) return;
        QString cell;
        cell.reserve(lengthUnits(text.size()) + text.size());
        appendLength(cell, text.size());
        cell.append(text);
        // The whole cell is replaced, length included, because a new length may need a different
        // number of units.
        packed.replace(span.head, span.start + span.length - span.head, cell);
    } else {
        // An empty text past the stored cells already reads as empty, so nothing is added.
        if (text.isEmpty()) return;
        // Missing cells before `col` are filled with zero-length entries. A row holding 2 cells
        // that is set at column 4 gets two empty cells, then length 1 and "x".
        for (; cells < col; ++cells)
            appendLength(packed, 0);
        appendLength(packed, text.size());
        packed.append(text);
    }
    changed(row, col, Qt::DisplayRole);
}

void GridModel::setHeader(int col, const QString& text) {
    if (col < 0 || col >= m_cols || m_headers.at(col) == text) return;
    m_headers[col] = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

QVariant GridModel::key(int row) const {
    return row >= 0 && row < rows() ? m_rows[std::size_t(row)].key : QVariant();
}

void GridModel::setKey(int row, const QVariant& key) {
    if (row >= 0 && row < rows()) m_rows[std::size_t(row)].key = key;
}

GridModel::CellStyle* GridModel::style(int row, int col, bool create) {
    std::vector<CellStyle>& styles = m_rows[std::size_t(row)].styles;
    // Styles are kept sorted by column, so the binary search finds either the entry or the place
    // where a new one belongs.
    auto it = std::lower_bound(styles.begin(), styles.end(), col, [](const CellStyle& s, int c) { return s.col < c; });
    if (it != styles.end() && it->col == col) return &*it;
    if (!create) return nullptr;
    // A row that gets one style usually gets one in every cell (a state colour).
    const auto at = it - styles.begin();
    if (styles.empty()) styles.reserve(std::size_t(m_cols));
    return &*styles.insert(styles.begin() + at, CellStyle{quint16(col), 0, 0, 0});
}

const GridModel::CellStyle* GridModel::style(int row, int col) const {
    const std::vector<CellStyle>& styles = m_rows[std::size_t(row)].styles;
    // A linear scan that stops at the first later column, relying on the same sort order.
    for (const CellStyle& s : styles) {
        if (s.col == col) return &s;
        if (s.col > col) break;
    }
    return nullptr;
}

void GridModel::dropEmptyStyle(int row, int col) {
    // An entry is removed only once its alignment and both colours are all zero.
    std::erase_if(m_rows[std::size_t(row)].styles,
                  [col](const CellStyle& s) { return s.col == col && !s.align && !s.back && !s.fore; });
}

quint32 GridModel::colourNumber(const QColor& c) {
    // An invalid colour is number 0, meaning none. Other colours are 1-based positions in a
    // palette that only grows: the first colour set becomes 1, and the same colour set later finds
    // that number again.
    if (!c.isValid()) return 0;
    for (std::size_t i = 0; i < m_colours.size(); ++i)
        if (m_colours[i] == c) return quint32(i + 1);
    m_colours.push_back(c);
    return quint32(m_colours.size());
}

void GridModel::changed(int row, int col, int role) {
    // Rows not yet shown are not signalled; the view reads them when it fetches them.
    if (row < m_exposed) emit dataChanged(index(row, col), index(row, col), {role});
}

void GridModel::setColumnAlignment(int col, Qt::Alignment a) {
    m_colAlign[col] = a;
    if (col < 0 || col >= m_cols) return;
    // Every row's own alignment in the column is removed, so the column's alignment is what data()
    // returns from then on.
    for (int r = 0; r < rows(); ++r) {
        if (CellStyle* s = style(r, col, false); s && s->align) {
            s->align = 0;
            dropEmptyStyle(r, col);
        }
    }
    if (m_exposed > 0) emit dataChanged(index(0, col), index(m_exposed - 1, col), {Qt::TextAlignmentRole});
}

void GridModel::setAlignment(int row, int col, Qt::Alignment a) {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
    // The low 15 bits are kept with AlignSet on top, so even a zero alignment counts as set and
    // overrides the column's.
    const quint16 value = quint16(a.toInt() & 0x7FFF) | AlignSet;
    CellStyle* s = style(row, col, true);
    if (s->align == value) return;
    s->align = value;
    changed(row, col, Qt::TextAlignmentRole);
}

void GridModel::setHeaderAlignment(int col, Qt::Alignment a) {
    if (col < 0 || col >= m_cols) return;
    m_headerAlign[col] = a;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void GridModel::setHeaderForeground(int col, const QColor& c) {
    if (col < 0 || col >= m_cols) return;
    m_headerFore[col] = c;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

QColor GridModel::background(int row, int col) const {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return QColor();
    const CellStyle* s = style(row, col);
    return s ? colour(s->back) : QColor();
}

void GridModel::setBackground(int row, int col, const QColor& c) {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
    const quint32 number = colourNumber(c);
    // A style entry is created only for a valid colour, so clearing a colour that was never set
    // finds no entry and returns.
    CellStyle* s = style(row, col, number != 0);
    // Unchanged colours are left alone: each change repaints and notifies the view.
    if (!s || s->back == number) return;
    s->back = number;
    if (!number) dropEmptyStyle(row, col);
    changed(row, col, Qt::BackgroundRole);
}

void GridModel::setForeground(int row, int col, const QColor& c) {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
    const quint32 number = colourNumber(c);
    CellStyle* s = style(row, col, number != 0);
    if (!s || s->fore == number) return;
    s->fore = number;
    if (!number) dropEmptyStyle(row, col);
    changed(row, col, Qt::ForegroundRole);
}

void GridModel::setRowColours(int row, int from, const QColor& back, const QColor& fore) {
    if (row < 0 || row >= rows() || from < 0 || from >= m_cols) return;
    const quint32 b = colourNumber(back);
    const quint32 f = colourNumber(fore);
    int first = -1;
    int last = -1;
    // Cells whose colours already match are skipped. The first and last changed columns bound a
    // single dataChanged for the row.
    for (int col = from; col < m_cols; ++col) {
        CellStyle* s = style(row, col, b || f);
        if (!s || (s->back == b && s->fore == f)) continue;
        s->back = b;
        s->fore = f;
        // The entry is dropped only if its alignment is unset too.
        if (!b || !f) dropEmptyStyle(row, col);
        if (first < 0) first = col;
        last = col;
    }
    if (first >= 0 && row < m_exposed)
        emit dataChanged(index(row, first), index(row, last), {Qt::BackgroundRole, Qt::ForegroundRole});
}

void GridModel::setFixedColor(const QColor& c) {
    const bool differs = c != m_fixed;
    m_fixed = c;
    for (int r = 0; r < rows(); ++r) {
        std::vector<CellStyle>& styles = m_rows[std::size_t(r)].styles;
        // Because styles are sorted, a column-0 style is the front one. Its own background is
        // removed so the fixed colour shows.
        if (!styles.empty() && styles.front().col == 0 && styles.front().back) {
            styles.front().back = 0;
            dropEmptyStyle(r, 0);
            changed(r, 0, Qt::BackgroundRole);
        }
    }
    // The whole column is repainted only when the colour really changed.
    if (differs && m_exposed > 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(m_exposed - 1, 0), {Qt::BackgroundRole});
}

std::vector<int> GridModel::sortRows(int col, bool ascending,
                                     const std::function<bool(const QString&, const QString&)>& less, int keep) {
    const int n = rows();
    // `order` gives the old row at each new position, and `where` gives the new position of each
    // old row. Texts "b", "a", "c" sorted ascending give order {1, 0, 2} and where {1, 0, 2}.
    const std::vector<int> order = sortedOrder(col, ascending, less);
    std::vector<int> where(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        where[std::size_t(order[std::size_t(r)])] = r;
    // The row to keep is exposed up to both its old and its new place, so moveRows does not drop
    // the view's index to it.
    if (keep >= 0 && keep < n) exposeUpTo(std::max(keep, where[std::size_t(keep)]) + 1);
    // Rows are moved into the new order inside moveRows, so persistent indexes can be carried
    // along to their rows' new places.
    moveRows(where, [&] {
        std::vector<Row> sorted;
        sorted.reserve(std::size_t(n));
        for (int r : order)
            sorted.push_back(std::move(m_rows[std::size_t(r)]));
        m_rows.swap(sorted);
    });
    return where;
}
