#include "bookings/bookinggrid.h"

#include "core/rules/bookingstate.h"
#include "widgets/grid.h"

#include <QLabel>

namespace BookingColumn {
int phone(BookingLayout layout) {
    return layout == BookingLayout::Query ? 2 : 5;
}
} // namespace BookingColumn

namespace {
// The DinnerList columns shown in grid columns 1..13 of the workbench and today layouts.
const QStringList& byNameColumns() {
    static const QStringList cols = {QStringLiteral("姓名"),     QStringLiteral("职务"),   QStringLiteral("单位"),
                                     QStringLiteral("地址"),     QStringLiteral("电话1"),  QStringLiteral("人数"),
                                     QStringLiteral("房间"),     QStringLiteral("时间"),   QStringLiteral("预订备注"),
                                     QStringLiteral("登记时间"), QStringLiteral("登记人"), QStringLiteral("状态"),
                                     QStringLiteral("状态备注")};
    return cols;
}
} // namespace

QStringList BookingHeaders(BookingLayout layout) {
    switch (layout) {
    case BookingLayout::Workbench:
        return QStringList{QString()} + byNameColumns();
    case BookingLayout::Today: {
        QStringList h = QStringList{QString()} + byNameColumns();
        h[7] = QStringLiteral("预订房间");
        return h;
    }
    case BookingLayout::Query:
        return {QString(),
                QStringLiteral("姓名"),
                QStringLiteral("电话1"),
                QStringLiteral("地址"),
                QStringLiteral("职务"),
                QStringLiteral("单位"),
                QStringLiteral("人数"),
                QStringLiteral("房间"),
                QStringLiteral("时间"),
                QStringLiteral("预订备注"),
                QStringLiteral("登记时间"),
                QStringLiteral("登记人"),
                QStringLiteral("状态"),
                QStringLiteral("状态备注")};
    }
    return {};
}

QList<int> BookingWidths(BookingLayout layout) {
    switch (layout) {
    case BookingLayout::Workbench:
        return {450, 1200, 1500, 2200, 3500, 1200, 1200, 1500, 1600, 2500, 1600, 1200, 1200, 1600};
    case BookingLayout::Today:
        return {450, 1200, 1500, 2200, 3500, 1200, 1200, 1500, 1600, 2200, 1600, 1200, 1200, 1600};
    case BookingLayout::Query:
        return {450, 1200, 1500, 4500, 1200, 1200, 1200, 1500, 1600, 2200, 1600, 1200, 1200, 2000};
    }
    return {};
}

void ShowTitleList(Grid* grid, BookingLayout layout) {
    if (!grid) return;
    grid->setCols(14);
    grid->setHeaders(BookingHeaders(layout));
    grid->setRows(2);
    grid->clearRow(1);
    for (int c = 0; c < 14; ++c)
        grid->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);
    for (int c = 0; c < 14; ++c) {
        grid->setCellAlignment(0, c, Qt::AlignCenter);
        grid->setCellAlignment(1, c, Qt::AlignCenter);
    }
    grid->setColMinText(BookingColumn::phone(layout), GridSample::Phone);
    grid->setColMinText(layout == BookingLayout::Query ? 4 : 2, GridSample::Type);
    for (int c : {BookingColumn::Time, BookingColumn::Registered, BookingColumn::StateRemark})
        grid->setColMinText(c, GridSample::Minute);
    const QList<int> widths = BookingWidths(layout);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColWidthTwips(c, widths.at(c));
}

QList<BookingRow> BookingRows(BookingLayout layout, const QList<Booking>& bookings) {
    QList<BookingRow> rows;
    rows.reserve(bookings.size());
    for (const Booking& b : bookings) {
        QStringList cells;
        if (layout == BookingLayout::Query)
            cells = {b.name, b.phone,  b.address,    b.type,         b.organisation, b.persons,    b.room,
                     b.time, b.remark, b.registered, b.registeredBy, b.state,        b.stateRemark};
        else
            cells = {b.name, b.type,   b.organisation, b.address,      b.phone, b.persons,    b.room,
                     b.time, b.remark, b.registered,   b.registeredBy, b.state, b.stateRemark};
        rows << BookingRow{QVariant(b.key), cells};
    }
    return rows;
}

namespace {
// The rows' cells and keys as the grid takes them.
void splitRows(const QList<BookingRow>& rows, QList<QStringList>* cells, QVariantList* keys) {
    cells->reserve(rows.size());
    keys->reserve(rows.size());
    for (const BookingRow& row : rows) {
        *cells << row.cells;
        *keys << row.key;
    }
}
} // namespace

void FillBookingGrid(Grid* grid, const QList<BookingRow>& rows, bool redrawOff) {
    if (!grid) return;
    if (redrawOff) grid->setRedraw(false);
    QList<QStringList> cells;
    QVariantList keys;
    splitRows(rows, &cells, &keys);
    grid->setNumberedRows(cells, keys);
    if (redrawOff) grid->setRedraw(true);
}

bool FillBookingGrid(Grid* grid, BookingLayout layout, const Loaded<QList<Booking>>& bookings, bool redrawOff) {
    if (!bookings.ok) return false;
    FillBookingGrid(grid, BookingRows(layout, bookings.value), redrawOff);
    return true;
}

void AppendBookingGrid(Grid* grid, BookingLayout layout, const QList<Booking>& bookings) {
    if (!grid || bookings.isEmpty()) return;
    QList<QStringList> cells;
    QVariantList keys;
    splitRows(BookingRows(layout, bookings), &cells, &keys);
    grid->appendNumberedRows(cells, keys);
}

namespace {
void colourRows(Grid* grid, int fromRow) {
    const QColor text = grid->palette().color(QPalette::WindowText);
    for (int r = std::max(1, fromRow); r < grid->Rows(); ++r)
        grid->setRowColors(r, 1, BookingState::colour(grid->TextMatrix(r, BookingColumn::State)), text);
}
} // namespace

void SetGridColor(Grid* grid) {
    if (!grid) return;
    grid->setRedraw(false);
    grid->setBackColorBkg(Qt::white);
    grid->setFixedColor(BookingState::FixedCellColour);
    colourRows(grid, 1);
    for (int c = 0; c < grid->Cols(); ++c)
        grid->setCellAlignment(0, c, Qt::AlignCenter);
    grid->setRedraw(true);
}

void SetGridColor(Grid* grid, int fromRow) {
    if (grid) colourRows(grid, fromRow);
}

QList<QLabel*> MakeStateLegend(QWidget* parent, int firstIndex, bool queryCaptions) {
    const QList<QString> states = {BookingState::Reminded, BookingState::Overdue, BookingState::CheckedIn,
                                   BookingState::Cancelled};
    QList<QLabel*> labels;
    for (int i = 0; i < states.size(); ++i) {
        const QString blanks =
            (queryCaptions && states.at(i) == BookingState::CheckedIn) ? QStringLiteral("  ") : QStringLiteral("   ");
        auto* l = new QLabel(blanks + states.at(i), parent);
        l->setObjectName(QStringLiteral("Label3_%1").arg(firstIndex + i));
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, BookingState::colour(states.at(i)));
        l->setPalette(p);
        l->setFrameShape(QFrame::Box);
        l->resize(72, 20); // not fixed: the screens scale their controls
        labels << l;
    }
    return labels;
}
