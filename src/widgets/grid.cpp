#include "widgets/grid.h"

#include "widgets/gridmodel.h"
#include "widgets/windowutils.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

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

// Column 0 (the row numbers) stays at the left while the list is scrolled sideways, as a grid's
// fixed column does: a second view of the same rows, showing only that column, lies over it while
// the list is scrolled. It shares the list's selection, takes no keyboard focus and hands its clicks
// to the list.
class FrozenColumn : public QObject {
public:
    explicit FrozenColumn(Grid* grid) : QObject(grid), m_grid(grid), m_view(new QTableView(grid)) {
        m_view->setObjectName(QStringLiteral("frozenColumn"));
        m_view->setModel(grid->model());
        m_view->setSelectionModel(grid->selectionModel());
        m_view->setItemDelegate(grid->itemDelegate());
        m_view->setFocusPolicy(Qt::NoFocus);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setWordWrap(false);
        m_view->verticalHeader()->hide();
        m_view->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
        m_view->horizontalHeader()->setHighlightSections(false);
        m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollMode(grid->verticalScrollMode());
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->hide();

        connect(m_view, &QAbstractItemView::clicked, grid, &QAbstractItemView::clicked);
        connect(m_view, &QAbstractItemView::doubleClicked, grid, &QAbstractItemView::doubleClicked);
        connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, grid->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(grid->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(grid->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &FrozenColumn::place);
        connect(grid->horizontalScrollBar(), &QAbstractSlider::rangeChanged, this, &FrozenColumn::place);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &FrozenColumn::place);
        connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, &FrozenColumn::place);
        QAbstractItemModel* model = grid->model();
        connect(model, &QAbstractItemModel::columnsInserted, this, &FrozenColumn::place);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &FrozenColumn::place);
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenColumn::place);
        grid->installEventFilter(this);
    }

    // Over column 0 while the list is scrolled sideways; out of the way otherwise.
    void place() {
        const bool needed = m_grid->model()->columnCount() > 0 && !m_grid->isColumnHidden(0) &&
                            m_grid->horizontalScrollBar()->value() > 0 && m_grid->columnWidth(0) > 0;
        if (!needed) {
            m_view->hide();
            return;
        }
        const int cols = m_grid->model()->columnCount();
        for (int c = 0; c < cols; ++c)
            m_view->setColumnHidden(c, c != 0);
        m_view->setColumnWidth(0, m_grid->columnWidth(0));
        m_view->horizontalHeader()->setStyleSheet(m_grid->horizontalHeader()->styleSheet());
        m_view->horizontalHeader()->setFixedHeight(m_grid->horizontalHeader()->height());
        m_view->horizontalHeader()->setVisible(m_grid->horizontalHeader()->isVisible());
        const int frame = m_grid->frameWidth();
        const QRect viewport = m_grid->viewport()->geometry();
        m_view->setGeometry(frame, frame, m_grid->columnWidth(0), viewport.bottom() + 1 - frame);
        m_view->verticalScrollBar()->setRange(m_grid->verticalScrollBar()->minimum(),
                                              m_grid->verticalScrollBar()->maximum());
        m_view->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
        m_view->show();
        m_view->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_grid && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
            QTimer::singleShot(0, this, &FrozenColumn::place);
        return QObject::eventFilter(watched, e);
    }

private:
    Grid* m_grid;
    QTableView* m_view;
};
} // namespace

Grid::Grid(QWidget* parent, GridRows* model) : QTableView(parent), m_model(model), m_text(nullptr) {
    if (!m_model) m_model = m_text = new GridModel(this);
    m_model->setParent(this);
    setModel(m_model);
    // A list read afresh (every row taken away first) starts at the top, wherever it was scrolled.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_model->rowCount() == 0) verticalScrollBar()->setValue(0);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { verticalScrollBar()->setValue(0); });
    connect(m_model, &GridRows::rowsArrived, this, [this] {
        if (m_model->numbered()) fitRowNumbers();
        fetchCheckLater();
    });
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
    // Tab and Shift+Tab go on to the next and previous control, as everywhere else in a window; the
    // arrow keys move within the list.
    setTabKeyNavigation(false);
    applyFixedStyle();
    new FrozenColumn(this);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        m_col = index.column();
        m_mouseRow = index.row() + 1;
        m_mouseCol = index.column();
        emit gridClicked();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        m_col = index.column();
        m_mouseRow = index.row() + 1;
        m_mouseCol = index.column();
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ++m_rowSignals;
        emit rowChanged(Row());
    });
}

Grid::~Grid() {
    // The fixed column's helper goes first: while the list is being taken apart its header and
    // scroll bars still signal, and the helper would lay itself out over a list half destroyed.
    for (QObject* child : children())
        if (auto* frozen = dynamic_cast<FrozenColumn*>(child)) delete frozen;
}

void Grid::applyFixedStyle() {
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid #a0a0a0; padding: 2px; }")
            .arg(m_model->fixedColor().name()));
}

int Grid::Rows() const {
    return m_model->rows() + 1;
}

int Grid::Cols() const {
    return m_model->columnCount();
}

void Grid::setRows(int rows) {
    if (!m_text) return;
    m_text->setRows(qMax(0, rows - 1));
    fetchCheckLater();
}

void Grid::setCols(int cols) {
    if (m_text) m_text->setColumns(cols);
}

// Rows the view has not fetched yet are fetched when the last fetched one comes into sight: the
// view checks that itself after a change it is told about, and this after one it is not.
void Grid::fetchCheckLater() {
    if (m_fetchCheck || !m_model->canFetchMore(QModelIndex())) return;
    m_fetchCheck = true;
    QTimer::singleShot(0, this, [this] {
        m_fetchCheck = false;
        updateGeometries();
    });
}

QString Grid::TextMatrix(int row, int col) const {
    if (row == 0) return m_model->header(col);
    return isDataRow(row) ? m_model->text(row - 1, col) : QString();
}

void Grid::setTextMatrix(int row, int col, const QString& text) {
    if (row == 0)
        m_model->setHeader(col, text);
    else if (isDataRow(row) && m_text)
        m_text->setText(row - 1, col, text);
}

void Grid::setHeaders(const QStringList& headers) {
    if (Cols() < headers.size()) setCols(int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        setTextMatrix(0, c, headers.at(c));
}

int Grid::Row() const {
    const QItemSelection selected = selectionModel()->selection();
    for (const QItemSelectionRange& range : selected)
        if (range.isValid() && range.top() >= 0 && range.top() < m_model->rowCount()) return range.top() + 1;
    return 0;
}

void Grid::setRow(int row) {
    if (!isDataRow(row)) {
        clearSelection();
        return;
    }
    m_model->exposeUpTo(row);
    selectionModel()->setCurrentIndex(m_model->index(row - 1, qBound(0, m_col, qMax(0, Cols() - 1))),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QModelIndex Grid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = Rows() - 1;
    // A list moves from row to row: Home and End go to the first and last row, as Ctrl+Home and
    // Ctrl+End do, instead of to the first and last column.
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && rows > 0) {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        if (cursorAction == MoveEnd) m_model->exposeUpTo(rows);
        return m_model->index(cursorAction == MoveHome ? 0 : rows - 1, col);
    }
    // Moving down reaches rows the view has not fetched yet.
    if (cursorAction == MoveDown || cursorAction == MovePageDown || cursorAction == MoveNext) {
        const int current = currentIndex().isValid() ? currentIndex().row() : 0;
        const int page = viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()) + 2;
        if (current + page >= m_model->rowCount()) m_model->exposeUpTo(current + page + GridModel::Page);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void Grid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // Coming in with the keyboard puts no invisible cursor on row 1: the first arrow key then
    // highlights row 1 itself rather than the row after it.
    if (Row() == 0 && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void Grid::setRowKey(int row, const QVariant& key) {
    if (isDataRow(row) && m_text) m_text->setKey(row - 1, key);
}

QVariant Grid::rowKey(int row) const {
    return isDataRow(row) ? m_model->key(row - 1) : QVariant();
}

QPersistentModelIndex Grid::rowMarker(int row) {
    if (!isDataRow(row)) return {};
    m_model->exposeUpTo(row);
    return QPersistentModelIndex(m_model->index(row - 1, 0));
}

int Grid::markedRow(const QPersistentModelIndex& marker) const {
    return marker.isValid() && marker.model() == m_model ? marker.row() + 1 : 0;
}

void Grid::setColMinText(int col, const QString& sample) {
    m_colMinText[col] = sample;
    if (col >= 0 && col < Cols() && !isColumnHidden(col))
        setColumnWidth(col, qMax(columnWidth(col), minTextWidth(col)));
}

int Grid::minTextWidth(int col) const {
    const QString sample = m_colMinText.value(col);
    if (sample.isEmpty()) return 0;
    // The cell's own margins on both sides, as the item view paints text.
    return fontMetrics().horizontalAdvance(sample) + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4);
}

void Grid::setColWidthTwips(int col, int twips) {
    if (col < 0 || col >= Cols()) return;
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
    if (m_text) m_text->setColumnAlignment(col, a);
}

void Grid::setCellAlignment(int row, int col, Qt::Alignment a) {
    if (!m_text) return;
    if (row == 0)
        m_text->setHeaderAlignment(col, a);
    else if (isDataRow(row))
        m_text->setAlignment(row - 1, col, a);
}

void Grid::setCellBackColor(int row, int col, const QColor& c) {
    if (!isDataRow(row) || !m_text) return; // the header keeps the fixed colour
    m_text->setBackground(row - 1, col, c);
}

QColor Grid::cellBackColor(int row, int col) const {
    if (row == 0) return m_model->fixedColor();
    if (!isDataRow(row) || col < 0 || col >= Cols()) return QColor();
    const QColor own = m_model->background(row - 1, col);
    if (own.isValid()) return own;
    return col == 0 ? m_model->fixedColor() : QColor(Qt::white);
}

void Grid::setCellForeColor(int row, int col, const QColor& c) {
    if (!m_text) return;
    if (row == 0)
        m_text->setHeaderForeground(col, c);
    else if (isDataRow(row))
        m_text->setForeground(row - 1, col, c);
}

void Grid::setRowColors(int row, int from, const QColor& back, const QColor& fore) {
    if (isDataRow(row) && m_text) m_text->setRowColours(row - 1, from, back, fore);
}

QColor Grid::fixedColor() const {
    return m_model->fixedColor();
}

void Grid::setFixedColor(const QColor& c) {
    const bool differs = c != m_model->fixedColor();
    m_model->setFixedColor(c);
    // Re-applying the header's style sheet re-polishes the whole header: only when it changes.
    if (differs) applyFixedStyle();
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
    if (!m_text) return;
    m_text->insertAt(qBound(1, row, Rows()) - 1, cells);
    fetchCheckLater();
}

void Grid::setRowsData(const QList<QStringList>& rows, const QVariantList& keys) {
    if (!m_text) return;
    m_text->setAll(rows, keys);
    fetchCheckLater();
}

void Grid::setNumberedRows(const QList<QStringList>& rows, const QVariantList& keys) {
    if (!m_text) return;
    m_text->setAll(rows, keys, true);
    fitRowNumbers();
    fetchCheckLater();
}

void Grid::appendNumberedRows(const QList<QStringList>& rows, const QVariantList& keys) {
    if (!m_text) return;
    m_text->appendAll(rows, keys, true);
    fitRowNumbers();
    fetchCheckLater();
}

// The number column widens to the last row's number, so a long list shows 100337 rather than "1…".
void Grid::fitRowNumbers() {
    setColMinText(0, QString(QString::number(Rows() - 1).size(), QLatin1Char('8')));
}

void Grid::compact() {
    if (m_text) m_text->compact();
}

void Grid::removeRowAt(int row) {
    if (isDataRow(row) && m_text) m_text->removeAt(row - 1);
}

void Grid::clearCells() {
    if (!m_text) return;
    for (int c = 0; c < Cols(); ++c)
        setTextMatrix(0, c, QString());
    m_text->clearRows();
}

void Grid::clearRow(int row) {
    // A cleared cell shows nothing of what it held: no text, no state colour, no hidden key.
    if (isDataRow(row) && m_text) m_text->clearRow(row - 1);
}

void Grid::layOut(bool blankRow) {
    m_model->restart(blankRow);
    applyColumns();
}

void Grid::applyColumns() {
    for (int c = 0; c < Cols(); ++c) {
        const QString sample = m_model->minText(c);
        if (sample.isEmpty())
            m_colMinText.remove(c);
        else
            m_colMinText[c] = sample;
        setColWidthTwips(c, m_model->widthTwips(c));
    }
    if (m_model->numbered()) fitRowNumbers();
}

void Grid::sortRows(int col, bool ascending, const std::function<bool(const QString&, const QString&)>& less) {
    if (Rows() - 1 < 2 || col < 0 || col >= Cols()) return;
    // The highlight stays with the row it is on, wherever the sort moves it.
    const int highlighted = Row();
    const int signalled = m_rowSignals;
    const std::vector<int> where = m_model->sortRows(col, ascending, less, highlighted - 1);
    const int newHighlight = highlighted >= 1 ? where[std::size_t(highlighted - 1)] + 1 : 0;
    setRow(newHighlight);
    if (newHighlight != highlighted && m_rowSignals == signalled) emit rowChanged(newHighlight);
}
