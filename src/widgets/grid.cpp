#include "widgets/grid.h"

#include "widgets/windowutils.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// The current row is shown by a light tint over its own colours, so a row keeps showing its state
// colour while it is selected.
class TintSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        const bool selected = opt.state & QStyle::State_Selected;
        opt.state &= ~QStyle::State_Selected;
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        if (selected) {
            painter->fillRect(opt.rect, QColor(0x00, 0x5F, 0xA2, 60));
            painter->setPen(QColor(0x00, 0x5F, 0xA2, 160));
            painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
            painter->drawLine(opt.rect.topLeft(), opt.rect.topRight());
        }
    }
};
} // namespace

Grid::Grid(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new TintSelectionDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    applyFixedStyle();

    connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) {
        m_col = c;
        m_mouseRow = r + 1;
        m_mouseCol = c;
        emit gridClicked();
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        m_col = c;
        m_mouseRow = r + 1;
        m_mouseCol = c;
        emit gridDoubleClicked();
    });
    // A click on the header sorts (the screens' click handlers run HeaderSort); it leaves the
    // highlight where it was, so no row becomes current that the operator did not pick.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        m_mouseRow = 0;
        m_mouseCol = c;
        m_col = c;
        emit gridClicked();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit rowChanged(Row()); });
}

void Grid::applyFixedStyle() {
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid #a0a0a0; padding: 2px; }")
            .arg(m_fixed.name()));
}

void Grid::setRows(int rows) {
    setRowCount(qMax(0, rows - 1));
    for (int r = 0; r < rowCount(); ++r)
        if (!item(r, 0)) itemAt(r + 1, 0, true);
}

void Grid::setCols(int cols) {
    const int old = columnCount();
    setColumnCount(qMax(0, cols));
    for (int c = old; c < cols; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

QTableWidgetItem* Grid::itemAt(int row, int col, bool create) {
    if (col < 0 || col >= columnCount()) return nullptr;
    if (row == 0) {
        QTableWidgetItem* h = horizontalHeaderItem(col);
        if (!h && create) {
            h = new QTableWidgetItem(QString());
            setHorizontalHeaderItem(col, h);
        }
        return h;
    }
    if (row < 1 || row > rowCount()) return nullptr;
    QTableWidgetItem* it = item(row - 1, col);
    if (!it && create) {
        it = new QTableWidgetItem(QString());
        if (col == 0) it->setBackground(m_fixed);
        if (m_colAlign.contains(col)) it->setTextAlignment(m_colAlign.value(col));
        setItem(row - 1, col, it);
    }
    return it;
}

QString Grid::TextMatrix(int row, int col) const {
    if (col < 0 || col >= columnCount()) return QString();
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    if (row < 1 || row > rowCount()) return QString();
    const QTableWidgetItem* it = item(row - 1, col);
    return it ? it->text() : QString();
}

void Grid::setTextMatrix(int row, int col, const QString& text) {
    if (QTableWidgetItem* it = itemAt(row, col, true)) it->setText(text);
}

void Grid::setHeaders(const QStringList& headers) {
    if (columnCount() < headers.size()) setCols(int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        setTextMatrix(0, c, headers.at(c));
}

int Grid::Row() const {
    const QItemSelection selected = selectionModel()->selection();
    for (const QItemSelectionRange& range : selected)
        if (range.isValid() && range.top() >= 0 && range.top() < rowCount()) return range.top() + 1;
    return 0;
}

void Grid::setRow(int row) {
    if (row < 1 || row > rowCount()) {
        clearSelection();
        return;
    }
    setCurrentCell(row - 1, qBound(0, m_col, qMax(0, columnCount() - 1)),
                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QModelIndex Grid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // A list moves from row to row: Home and End go to the first and last row, as Ctrl+Home and
    // Ctrl+End do, instead of to the first and last column.
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && rowCount() > 0) {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(cursorAction == MoveHome ? 0 : rowCount() - 1, col);
    }
    return QTableWidget::moveCursor(cursorAction, modifiers);
}

void Grid::focusInEvent(QFocusEvent* e) {
    QTableWidget::focusInEvent(e);
    // Coming in with the keyboard puts no invisible cursor on row 1: the first arrow key then
    // highlights row 1 itself rather than the row after it.
    if (Row() == 0 && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void Grid::setRowKey(int row, const QVariant& key) {
    if (QTableWidgetItem* it = itemAt(row, 0, true); it && row >= 1) it->setData(Qt::UserRole, key);
}

QVariant Grid::rowKey(int row) const {
    if (row < 1 || row > rowCount()) return {};
    const QTableWidgetItem* it = item(row - 1, 0);
    return it ? it->data(Qt::UserRole) : QVariant();
}

void Grid::setColMinText(int col, const QString& sample) {
    m_colMinText[col] = sample;
    if (col >= 0 && col < columnCount() && !isColumnHidden(col))
        setColumnWidth(col, qMax(columnWidth(col), minTextWidth(col)));
}

int Grid::minTextWidth(int col) const {
    const QString sample = m_colMinText.value(col);
    if (sample.isEmpty()) return 0;
    // The cell's own margins on both sides, as the item view paints text.
    return fontMetrics().horizontalAdvance(sample) + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4);
}

void Grid::setColWidthTwips(int col, int twips) {
    if (col < 0 || col >= columnCount()) return;
    if (twips <= 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, qMax(Px(twips), minTextWidth(col)));
}

int Grid::colWidthTwips(int col) const {
    return isColumnHidden(col) ? 0 : Twips(columnWidth(col));
}

void Grid::setColAlignment(int col, Qt::Alignment a) {
    m_colAlign[col] = a;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, col)) it->setTextAlignment(a);
}

void Grid::setCellAlignment(int row, int col, Qt::Alignment a) {
    if (QTableWidgetItem* it = itemAt(row, col, true)) it->setTextAlignment(a);
}

void Grid::setCellBackColor(int row, int col, const QColor& c) {
    if (row == 0) return; // the header keeps the fixed colour
    // Unchanged colours are left alone: each change repaints and notifies the view.
    if (QTableWidgetItem* it = itemAt(row, col, true); it && it->background() != QBrush(c)) it->setBackground(c);
}

QColor Grid::cellBackColor(int row, int col) const {
    if (row == 0) return m_fixed;
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount()) return QColor();
    const QTableWidgetItem* it = item(row - 1, col);
    if (!it || it->background().style() == Qt::NoBrush) return col == 0 ? m_fixed : QColor(Qt::white);
    return it->background().color();
}

void Grid::setCellForeColor(int row, int col, const QColor& c) {
    if (QTableWidgetItem* it = itemAt(row, col, true); it && it->foreground() != QBrush(c)) it->setForeground(c);
}

void Grid::setFixedColor(const QColor& c) {
    // Re-applying the header's style sheet re-polishes the whole header: only when it changes.
    if (c != m_fixed) {
        m_fixed = c;
        applyFixedStyle();
    }
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, 0); it && it->background() != QBrush(c)) it->setBackground(c);
}

void Grid::setBackColorBkg(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

void Grid::addRow(const QStringList& cells) {
    insertRowAt(Rows(), cells);
}

void Grid::insertRowAt(int row, const QStringList& cells) {
    const int r = qBound(1, row, Rows());
    insertRow(r - 1);
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* it = itemAt(r, c, true);
        it->setText(c < cells.size() ? cells.at(c) : QString());
    }
}

void Grid::removeRowAt(int row) {
    if (row >= 1 && row <= rowCount()) removeRow(row - 1);
}

void Grid::clearCells() {
    for (int c = 0; c < columnCount(); ++c)
        setTextMatrix(0, c, QString());
    for (int r = 1; r <= rowCount(); ++r)
        clearRow(r);
}

void Grid::clearRow(int row) {
    if (row < 1 || row > rowCount()) return;
    // A cleared cell shows nothing of what it held: no text, no state colour, no hidden key.
    for (int c = 0; c < columnCount(); ++c) {
        if (QTableWidgetItem* it = item(row - 1, c)) {
            it->setText(QString());
            it->setData(Qt::UserRole, QVariant());
            it->setForeground(QBrush());
            it->setBackground(c == 0 ? QBrush(m_fixed) : QBrush());
        }
    }
}

void Grid::sortRows(int col, bool ascending, const std::function<bool(const QString&, const QString&)>& less) {
    const int n = rowCount();
    const int cols = columnCount();
    if (n < 2 || col < 0 || col >= cols) return;
    // The highlight stays with the row it is on, wherever the sort moves it.
    const int highlighted = Row();
    const QTableWidgetItem* highlightedItem = highlighted >= 1 ? item(highlighted - 1, 0) : nullptr;
    std::vector<std::vector<QTableWidgetItem*>> rows(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        rows[size_t(r)].resize(size_t(cols));
        for (int c = 0; c < cols; ++c)
            rows[size_t(r)][size_t(c)] = takeItem(r, c);
    }
    auto key = [col](const std::vector<QTableWidgetItem*>& row) {
        return row[size_t(col)] ? row[size_t(col)]->text() : QString();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return ascending ? less(key(a), key(b)) : less(key(b), key(a));
    });
    int newHighlight = 0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols; ++c)
            setItem(r, c, rows[size_t(r)][size_t(c)]);
        if (highlightedItem && rows[size_t(r)][0] == highlightedItem) newHighlight = r + 1;
    }
    setRow(newHighlight);
}
