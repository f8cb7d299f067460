#pragma once

#include "core/stores/bookings.h"
#include "widgets/grid.h"
#include "widgets/recordmodel.h"

#include <QList>
#include <QStringList>

#include <optional>

class QLabel;
class QWidget;

// The bookings list shared by the workbench's list of today's bookings, the today's-bookings screen
// and the booking queries: fourteen columns, column 0 the row number, the state in column 12.
enum class BookingLayout {
    Workbench, // 姓名 职务 单位 地址 电话1 人数 房间 时间 预订备注 登记时间 登记人 状态 状态备注
    Today, // as the workbench, with "预订房间" over the room
    Query, // the table's own column order: 姓名 电话1 地址 职务 单位 …
};

namespace BookingColumn {
// Columns shared by all three layouts.
inline constexpr int Room = 7;
inline constexpr int Time = 8;
inline constexpr int Registered = 10;
inline constexpr int State = 12;
inline constexpr int StateRemark = 13;
// The phone: column 5 in the workbench and today layouts, column 2 in the query layout.
int phone(BookingLayout layout);
} // namespace BookingColumn

// The columns of a layout: header, width in twips, what each shows of a booking.
RecordModel<Booking>::Columns BookingColumns(BookingLayout layout);
// Their header texts (column 0 empty).
QStringList BookingHeaders(BookingLayout layout);

// The bookings of a list, each row coloured by its state (columns 1.., the number column keeps the
// fixed colour).
class BookingTableModel : public RecordModel<Booking> {
public:
    explicit BookingTableModel(BookingLayout layout, QObject* parent = nullptr);
    BookingLayout layout() const { return m_layout; }
    void setLayout(BookingLayout layout);

private:
    BookingLayout m_layout;
};

// A list of bookings; the current booking is the one on the highlighted row.
class BookingView : public Grid {
    Q_OBJECT
public:
    explicit BookingView(BookingLayout layout, QWidget* parent = nullptr);
    BookingTableModel* bookings() const { return m_bookings; }
    std::optional<Booking> currentBooking() const { return current<Booking>(); }

private:
    BookingTableModel* m_bookings;
};

BookingView* MakeBookingView(QWidget* parent, const QString& objectName, const QRect& geometry, BookingLayout layout);

// Lays the list out in `layout`: no rows but one blank one (taken away by the fill), the header
// texts without sort marks, the widths.
void ShowTitleList(BookingView* view, BookingLayout layout);

// Replaces the rows by `bookings`, numbered from 1 in the order given.
void FillBookingGrid(BookingView* view, QList<Booking> bookings);
// The same for a store's read. A failed read leaves the list as it was and gives false: a list the
// database could not give is never shown as an empty one.
bool FillBookingGrid(BookingView* view, const Loaded<QList<Booking>>& bookings);

// Further bookings after the last row, numbered on (a large result arriving in parts).
void AppendBookingGrid(BookingView* view, const QList<Booking>& bookings);

// White outside the cells, #C0C0C0 for the fixed cells, header centred; the rows take their state's
// colour by themselves.
void SetGridColor(Grid* grid);

// The colour legend: four labels Label3_<first…first+3> with the state colours and the captions
// "   提示", "   超时", "   入住", "   退订" (the queries write "  入住").
QList<QLabel*> MakeStateLegend(QWidget* parent, int firstIndex, bool queryCaptions = false);
