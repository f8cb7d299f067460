#pragma once

#include "widgets/gridrows.h"

#include <QBrush>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <numeric>

// One column of a list of T: its header text, its width in twips, how its cells are aligned, what
// a cell shows of a row (null: the row's number, for column 0) and the longest usual content (a
// phone, a time: the column is never narrower).
template <class T> struct RecordColumn {
    QString header;
    int twips = 0;
    QString (*show)(const T&) = nullptr;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    QString minText = {};
};

// A list of T under a Grid: the rows are the structs themselves, and a cell's text is made from
// its row only when the view asks for it (the cells on screen). One column list says everything a
// column is. Sorting by a header moves rows by the text they show, the row numbers with them;
// RecordRole gives the struct behind a row, KeyRole its key (when `key` is given) and the
// background of columns 1.. comes from `colour` (when given, also as StateColourRole).
template <class T> class RecordModel : public GridRows {
public:
    using Columns = QList<RecordColumn<T>>;

    explicit RecordModel(Columns columns, QObject* parent = nullptr) : GridRows(parent) {
        setColumns(std::move(columns));
    }

    // The columns of another layout of the same rows (the header marks go).
    void setColumns(Columns columns) {
        const int old = int(m_columns.size());
        const int now = int(columns.size());
        if (now < old) beginRemoveColumns(QModelIndex(), now, old - 1);
        if (now > old) beginInsertColumns(QModelIndex(), old, now - 1);
        m_columns = std::move(columns);
        m_headers.clear();
        for (const RecordColumn<T>& c : m_columns)
            m_headers << c.header;
        if (now < old) endRemoveColumns();
        if (now > old) endInsertColumns();
        if (now > 0) emit headerDataChanged(Qt::Horizontal, 0, now - 1);
        if (m_exposed > 0 && now > 0) emit dataChanged(index(0, 0), index(m_exposed - 1, now - 1));
    }
    const Columns& columns() const { return m_columns; }

    void setKey(QVariant (*keyOf)(const T&)) { m_key = keyOf; }
    void setColour(QColor (*colourOf)(const T&)) { m_colour = colourOf; }

    // Every row at once, in place of the ones there were; numbered from 1 in this order.
    void setItems(QList<T> items) {
        clear();
        m_blank = false;
        m_items = std::move(items);
        m_order.resize(std::size_t(m_items.size()));
        std::iota(m_order.begin(), m_order.end(), 0);
        exposeUpTo(Page);
        // What the caller read the rows from is freed once its handler is done: given back then.
        if (m_items.size() >= 4096) QTimer::singleShot(0, this, [] { released(std::size_t(-1)); });
        emit rowsArrived();
    }
    // More rows after the last one, numbered on (a large result arriving in parts).
    void append(const QList<T>& items) {
        if (items.isEmpty()) return;
        if (m_blank) clear();
        m_blank = false;
        const int first = rows();
        // Room grows by doubling, so a result arriving in many parts is not moved at every part.
        if (m_items.capacity() < first + items.size())
            m_items.reserve(std::max<qsizetype>(first + items.size(), 2 * first));
        m_items.append(items);
        m_order.reserve(m_items.capacity());
        for (int i = first; i < int(m_items.size()); ++i)
            m_order.push_back(i);
        // A list the view shows whole shows the new rows up to a page; further ones it fetches.
        if (m_exposed == first) exposeUpTo(std::max(m_exposed, Page));
        emit rowsArrived();
    }
    // Once the last of many appended rows is in: spare room dropped, free memory given back.
    void compact() {
        m_items.squeeze();
        m_order.shrink_to_fit();
        released(m_items.size());
    }
    // One row that shows nothing and stands for nothing: a list laid out, its rows still to come.
    void showBlankRow() {
        setItems({T{}});
        m_blank = true;
    }
    bool blank() const { return m_blank; }
    // No rows.
    void clear() {
        const std::size_t old = m_order.size();
        if (m_exposed > 0) {
            beginRemoveRows(QModelIndex(), 0, m_exposed - 1);
            m_exposed = 0;
            endRemoveRows();
        }
        QList<T>().swap(m_items);
        std::vector<int>().swap(m_order);
        released(old);
    }

    int rows() const override { return int(m_order.size()); }
    // The rows in the order they came (none while the blank row shows).
    QList<T> items() const {
        if (m_blank) return {};
        if (m_order.size() == std::size_t(m_items.size())) return m_items;
        std::vector<int> kept = m_order; // rows were taken out
        std::sort(kept.begin(), kept.end());
        QList<T> out;
        out.reserve(qsizetype(kept.size()));
        for (int i : kept)
            out << m_items.at(i);
        return out;
    }
    // The struct shown in row `row` (0 the first, in the order on screen).
    const T& at(int row) const { return m_items.at(m_order[std::size_t(row)]); }
    // The rows in the order on screen.
    QList<T> shown() const {
        QList<T> out;
        if (m_blank) return out;
        out.reserve(rows());
        for (int i : m_order)
            out << m_items.at(i);
        return out;
    }
    // Row `row` shows `item` from now on.
    void replace(int row, const T& item) {
        if (row < 0 || row >= rows() || m_blank) return;
        m_items[m_order[std::size_t(row)]] = item;
        if (row < m_exposed && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // `item` in row `row`, the later rows moving down, or row `row` taken out; the rows are
    // numbered again in the order on screen, and the highlight stays on its row.
    void insertAt(int row, const T& item) {
        if (m_blank) clear();
        m_blank = false;
        row = std::clamp(row, 0, rows());
        inShownOrder();
        const bool seen = row < m_exposed || (row == m_exposed && m_exposed == rows() && m_exposed < Page);
        if (seen) beginInsertRows(QModelIndex(), row, row);
        m_items.insert(row, item);
        m_order.push_back(int(m_order.size()));
        if (seen) {
            ++m_exposed;
            endInsertRows();
        }
        renumbered();
    }
    // Row `row` taken out while the other rows keep their numbers (until rows are put in or out).
    void takeOut(int row) {
        if (row < 0 || row >= rows() || m_blank) return;
        const bool seen = row < m_exposed;
        if (seen) beginRemoveRows(QModelIndex(), row, row);
        m_order.erase(m_order.begin() + row);
        if (seen) {
            --m_exposed;
            endRemoveRows();
        }
    }
    void removeAt(int row) {
        if (row < 0 || row >= rows() || m_blank) return;
        inShownOrder();
        const bool seen = row < m_exposed;
        if (seen) beginRemoveRows(QModelIndex(), row, row);
        m_items.removeAt(row);
        m_order.pop_back();
        if (seen) {
            --m_exposed;
            endRemoveRows();
        }
        renumbered();
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || index.row() >= m_exposed || index.column() >= columnCount()) return {};
        const int row = index.row();
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return text(row, col);
        case Qt::TextAlignmentRole:
            return int(m_columns.at(col).align);
        case Qt::BackgroundRole: {
            if (col == 0) return QBrush(m_fixed);
            const QColor c = background(row, col);
            return c.isValid() ? QVariant(QBrush(c)) : QVariant();
        }
        case StateColourRole:
            return m_colour && !m_blank ? QVariant(m_colour(at(row))) : QVariant();
        case KeyRole:
            return key(row);
        case RecordRole:
            return m_blank ? QVariant() : QVariant::fromValue(at(row));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) return m_headers.at(section);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }

    QString text(int row, int col) const override {
        if (row < 0 || row >= rows() || col < 0 || col >= columnCount() || m_blank) return QString();
        const auto show = m_columns.at(col).show;
        return show ? show(at(row)) : QString::number(m_order[std::size_t(row)] + 1);
    }
    QString header(int col) const override { return m_headers.value(col); }
    void setHeader(int col, const QString& text) override {
        if (col < 0 || col >= columnCount() || m_headers.at(col) == text) return;
        m_headers[col] = text;
        emit headerDataChanged(Qt::Horizontal, col, col);
    }
    QVariant key(int row) const override {
        return m_key && !m_blank && row >= 0 && row < rows() ? m_key(at(row)) : QVariant();
    }
    QColor background(int row, int col) const override {
        if (row < 0 || row >= rows() || col <= 0 || col >= columnCount() || m_blank) return QColor();
        return cellColour(at(row), col);
    }
    QColor fixedColor() const override { return m_fixed; }
    void setFixedColor(const QColor& c) override {
        if (c == m_fixed) return;
        m_fixed = c;
        if (m_exposed > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(m_exposed - 1, 0), {Qt::BackgroundRole});
    }
    int widthTwips(int col) const override { return col >= 0 && col < columnCount() ? m_columns.at(col).twips : 0; }
    QString minText(int col) const override {
        return col >= 0 && col < columnCount() ? m_columns.at(col).minText : QString();
    }
    bool numbered() const override { return !m_columns.isEmpty() && !m_columns.first().show; }
    void restart(bool blankRow) override {
        if (blankRow)
            showBlankRow();
        else
            clear();
        for (int c = 0; c < columnCount(); ++c)
            setHeader(c, m_columns.at(c).header);
    }

    std::vector<int> sortRows(int col, bool ascending, const std::function<bool(const QString&, const QString&)>& less,
                              int keep = -1) override {
        const int n = rows();
        const std::vector<int> order = sortedOrder(col, ascending, less);
        std::vector<int> where(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r)
            where[std::size_t(order[std::size_t(r)])] = r;
        if (keep >= 0 && keep < n) exposeUpTo(std::max(keep, where[std::size_t(keep)]) + 1);
        moveRows(where, [&] {
            std::vector<int> sorted(static_cast<std::size_t>(n));
            for (int r = 0; r < n; ++r)
                sorted[std::size_t(r)] = m_order[std::size_t(order[std::size_t(r)])];
            m_order.swap(sorted);
        });
        return where;
    }

protected:
    // The background of column `col` (1..) of a row showing `item`; invalid: none of its own.
    virtual QColor cellColour(const T& item, int) const { return m_colour ? m_colour(item) : QColor(); }
    // The view is told that every shown cell may look different now.
    void restyled() {
        if (m_exposed > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(m_exposed - 1, columnCount() - 1), {Qt::BackgroundRole});
    }

private:
    // The items put in the order on screen, each row showing the same as before.
    void inShownOrder() {
        if (m_order.size() == std::size_t(m_items.size()) && std::is_sorted(m_order.begin(), m_order.end())) return;
        m_items = shown();
        m_order.resize(std::size_t(m_items.size()));
        std::iota(m_order.begin(), m_order.end(), 0);
    }
    void renumbered() {
        if (numbered() && m_exposed > 0) emit dataChanged(index(0, 0), index(m_exposed - 1, 0), {Qt::DisplayRole});
    }

    Columns m_columns;
    QStringList m_headers;
    QList<T> m_items;         // in the order they came
    std::vector<int> m_order; // the item shown in each row
    QVariant (*m_key)(const T&) = nullptr;
    QColor (*m_colour)(const T&) = nullptr;
    QColor m_fixed{0xC0, 0xC0, 0xC0};
    bool m_blank = false;
};
