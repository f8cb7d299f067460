/*
 * Defines the three booking-list layouts as column tables and wires them into a RecordModel. The
 * model keys its rows by booking key and colours them by state. BookingColumns is the single
 * source of headers, widths and accessors: the model, BookingHeaders and setLayout all rebuild
 * from it, so the index constants in the header must match its order. BookingView creates its
 * BookingTableModel, hands it to Grid and reaches it back through rowModel(). The free helpers
 * return early on a null view.
 */
#include "bookings/bookinggrid.h"

#include "core/rules/bookingstate.h"

#include <QLabel>

namespace BookingColumn {
int phone(BookingLayout layout) {
    // Must agree with where 电话1 sits in BookingColumns: index 2 in Query, 5 in the other two
    // layouts.
    return layout == BookingLayout::Query ? 2 : 5;
}
} // namespace BookingColumn

namespace {
using Column = RecordColumn<Booking>;

QString name(const Booking& b) {
    return b.name;
}
QString phone(const Booking& b) {
    return b.phone;
}
QString address(const Booking& b) {
    return b.address;
}
QString type(const Booking& b) {
    return b.type;
}
QString organisation(const Booking& b) {
    return b.organisation;
}
QString persons(const Booking& b) {
    return b.persons;
}
QString room(const Booking& b) {
    return b.room;
}
QString time(const Booking& b) {
    return b.time;
}
QString remark(const Booking& b) {
    return b.remark;
}
QString registered(const Booking& b) {
    return b.registered;
}
QString registeredBy(const Booking& b) {
    return b.registeredBy;
}
QString state(const Booking& b) {
    return b.state;
}
QString stateRemark(const Booking& b) {
    return b.stateRemark;
}

// The row key given to the model through setKey in the constructor.
QVariant bookingKey(const Booking& b) {
    return QVariant(b.key);
}
// A row's colour depends on its state text alone.
QColor stateColour(const Booking& b) {
    return BookingState::colour(b.state);
}
} // namespace

RecordModel<Booking>::Columns BookingColumns(BookingLayout layout) {
    // One sample is shared by the three minute-precision time columns of each layout.
    const QString minute = GridSample::Minute;
    switch (layout) {
    case BookingLayout::Workbench:
    // Workbench and Today differ only in the room header and the 预订备注 width (2200 against 2500).
    case BookingLayout::Today: {
        const bool today = layout == BookingLayout::Today;
        // Column 0 has neither a header nor an accessor; widths are in twips.
        return {
            Column{QString(), 450},
            Column{QStringLiteral("姓名"), 1200, name},
            Column{QStringLiteral("职务"), 1500, type, Qt::AlignLeft | Qt::AlignTop, GridSample::Type},
            Column{QStringLiteral("单位"), 2200, organisation},
            Column{QStringLiteral("地址"), 3500, address},
            Column{QStringLiteral("电话1"), 1200, phone, Qt::AlignLeft | Qt::AlignTop, GridSample::Phone},
            Column{QStringLiteral("人数"), 1200, persons},
            Column{today ? QStringLiteral("预订房间") : QStringLiteral("房间"), 1500, room},
            Column{QStringLiteral("时间"), 1600, time, Qt::AlignLeft | Qt::AlignTop, minute},
            Column{QStringLiteral("预订备注"), today ? 2200 : 2500, remark},
            Column{QStringLiteral("登记时间"), 1600, registered, Qt::AlignLeft | Qt::AlignTop, minute},
            Column{QStringLiteral("登记人"), 1200, registeredBy},
            Column{QStringLiteral("状态"), 1200, state},
            Column{QStringLiteral("状态备注"), 1600, stateRemark, Qt::AlignLeft | Qt::AlignTop, minute},
        };
    }
    // The same fourteen columns in the table's order. The phone moves to index 2 and the address
    // widens to 4500, while columns 1 and 6 to 13 keep the places they have in the other layouts.
    case BookingLayout::Query:
        return {
            Column{QString(), 450},
            Column{QStringLiteral("姓名"), 1200, name},
            Column{QStringLiteral("电话1"), 1500, phone, Qt::AlignLeft | Qt::AlignTop, GridSample::Phone},
            Column{QStringLiteral("地址"), 4500, address},
            Column{QStringLiteral("职务"), 1200, type, Qt::AlignLeft | Qt::AlignTop, GridSample::Type},
            Column{QStringLiteral("单位"), 1200, organisation},
            Column{QStringLiteral("人数"), 1200, persons},
            Column{QStringLiteral("房间"), 1500, room},
            Column{QStringLiteral("时间"), 1600, time, Qt::AlignLeft | Qt::AlignTop, minute},
            Column{QStringLiteral("预订备注"), 2200, remark},
            Column{QStringLiteral("登记时间"), 1600, registered, Qt::AlignLeft | Qt::AlignTop, minute},
            Column{QStringLiteral("登记人"), 1200, registeredBy},
            Column{QStringLiteral("状态"), 1200, state},
            Column{QStringLiteral("状态备注"), 2000, stateRemark, Qt::AlignLeft | Qt::AlignTop, minute},
        };
    }
    // Reached only for a value outside the enum; the empty list gives a model with no columns.
    return {};
}

QStringList BookingHeaders(BookingLayout layout) {
    QStringList headers;
    // The whole column list is built just to read its headers.
    for (const Column& c : BookingColumns(layout))
        headers << c.header;
    return headers;
}

BookingTableModel::BookingTableModel(BookingLayout layout, QObject* parent)
    : RecordModel<Booking>(BookingColumns(layout), parent), m_layout(layout) {
    setKey(bookingKey);
    setColour(stateColour);
}

// Replaces the columns of the model; the grid still has to be laid out again, as ShowTitleList
// does right after.
void BookingTableModel::setLayout(BookingLayout layout) {
    m_layout = layout;
    setColumns(BookingColumns(layout));
}

BookingView::BookingView(BookingLayout layout, QWidget* parent)
    : Grid(parent, new BookingTableModel(layout)), m_bookings(static_cast<BookingTableModel*>(rowModel())) {}

BookingView* MakeBookingView(QWidget* parent, const QString& objectName, const QRect& geometry, BookingLayout layout) {
    auto* v = new BookingView(layout, parent);
    v->setObjectName(objectName);
    v->setGeometry(geometry);
    return v;
}

void ShowTitleList(BookingView* view, BookingLayout layout) {
    if (!view) return;
    view->bookings()->setLayout(layout);
    view->layOut(true);
}

void FillBookingGrid(BookingView* view, QList<Booking> bookings) {
    // Takes the list by value so a caller's temporary can be moved through to the model.
    if (view) view->bookings()->setItems(std::move(bookings));
}

bool FillBookingGrid(BookingView* view, const Loaded<QList<Booking>>& bookings) {
    // A failed read returns before the model is touched, so the previous rows stay on show.
    if (!bookings.ok) return false;
    FillBookingGrid(view, bookings.value);
    return true;
}

void AppendBookingGrid(BookingView* view, const QList<Booking>& bookings) {
    if (view) view->bookings()->append(bookings);
}

void SetGridColor(Grid* grid) {
    if (!grid) return;
    grid->setBackColorBkg(Qt::white);
    grid->setFixedColor(BookingState::FixedCellColour);
}

QList<QLabel*> MakeStateLegend(QWidget* parent, int firstIndex, bool queryCaptions) {
    // This order sets the label order: Label3_<firstIndex> is 提示 and Label3_<firstIndex+3> is 退订.
    const QList<QString> states = {BookingState::Reminded, BookingState::Overdue, BookingState::CheckedIn,
                                   BookingState::Cancelled};
    QList<QLabel*> labels;
    for (int i = 0; i < states.size(); ++i) {
        // Only 入住 in the query captions gets two leading blanks, e.g. "  入住" against "   入住"
        // elsewhere.
        const QString blanks =
            (queryCaptions && states.at(i) == BookingState::CheckedIn) ? QStringLiteral("  ") : QStringLiteral("   ");
        auto* l = new QLabel(blanks + states.at(i), parent);
        // Example: firstIndex 5 names the labels Label3_5 to Label3_8.
        l->setObjectName(QStringLiteral("Label3_%1").arg(firstIndex + i));
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        // The legend takes the same colour function as the rows, so the two cannot drift apart.
        p.setColor(QPalette::Window, BookingState::colour(states.at(i)));
        l->setPalette(p);
        l->setFrameShape(QFrame::Box);
        l->resize(72, 20); // not fixed: the screens scale their controls
        labels << l;
    }
    return labels;
}
