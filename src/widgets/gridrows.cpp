/*
 * Serves as the base of the grid's models. It holds how many rows the view has been told of
 * (m_exposed) and grows that count a page at a time as the view scrolls, through canFetchMore and
 * fetchMore. Sorting is shared too: sortedOrder ranks rows by text(), and moveRows reorders them
 * through a caller's function while carrying the view's persistent indexes along. released hands
 * freed heap back to the system under glibc.
 */
#include "widgets/gridrows.h"

#include <algorithm>
#include <numeric>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int GridRows::rowCount(const QModelIndex& parent) const {
    // Views see only the exposed rows, not rows().
    return parent.isValid() ? 0 : m_exposed;
}

bool GridRows::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_exposed < rows();
}

void GridRows::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) exposeUpTo(m_exposed + Page);
}

Qt::ItemFlags GridRows::flags(const QModelIndex& index) const {
    // Cells can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridRows::exposeUpTo(int count) {
    // The count is clamped to rows(), and a count not above the exposed one does nothing.
    count = std::min(count, rows());
    if (count <= m_exposed) return;
    beginInsertRows(QModelIndex(), m_exposed, count - 1);
    m_exposed = count;
    endInsertRows();
}

std::vector<int> GridRows::sortedOrder(int col, bool ascending,
                                       const std::function<bool(const QString&, const QString&)>& less) const {
    const int n = rows();
    // Texts are read once, so `less` compares cached strings. A descending sort swaps the
    // arguments, which keeps the sort stable.
    std::vector<QString> keys(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        keys[std::size_t(r)] = text(r, col);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ascending ? less(keys[std::size_t(a)], keys[std::size_t(b)])
                         : less(keys[std::size_t(b)], keys[std::size_t(a)]);
    });
    return order;
}

void GridRows::moveRows(const std::vector<int>& where, const std::function<void()>& reorder) {
    const int n = int(where.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    reorder();
    // What the view holds on to moves with its row; a row sorted past what the view has is let go.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        // An index whose row moves beyond m_exposed becomes invalid.
        const int w = i.row() < n ? where[std::size_t(i.row())] : -1;
        to << (w >= 0 && w < m_exposed ? index(w, i.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridRows::released(std::size_t rows) {
#ifdef __GLIBC__
    // A large result dropped goes back to the system rather than staying with the process.
    if (rows >= 4096) malloc_trim(0);
#else
    Q_UNUSED(rows);
#endif
}
