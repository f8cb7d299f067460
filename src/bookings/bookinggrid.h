#pragma once

#include "core/stores/bookings.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class Grid;
class QLabel;
class QWidget;

// The bookings grid shared by the workbench's list of today's bookings, the today's-bookings screen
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

// Header texts (column 0 empty) and widths in twips of a layout.
QStringList BookingHeaders(BookingLayout layout);
QList<int> BookingWidths(BookingLayout layout);

// Lays the grid out: 14 columns, the header texts, one empty data row (removed by the fill), every
// column aligned left and top, rows 0 and 1 centred, the widths, row 1 current.
void ShowTitleList(Grid* grid, BookingLayout layout);

// One booking as a grid row: its key, hidden with the row, and grid columns 1 to 13.
struct BookingRow {
    QVariant key;
    QStringList cells;
};

// The bookings as grid rows of `layout`, in the order given, each with its booking's key: the
// workbench and today layouts in their own column order, the query layout in the table's order.
QList<BookingRow> BookingRows(BookingLayout layout, const QList<Booking>& bookings);

// Replaces the data rows by `rows`, numbering column 0 from 1. `redrawOff` switches drawing off
// meanwhile.
void FillBookingGrid(Grid* grid, const QList<BookingRow>& rows, bool redrawOff);

// Both of the above for a store's read. A failed read leaves the grid as it was and gives false: a
// list the database could not give is never shown as an empty one.
bool FillBookingGrid(Grid* grid, BookingLayout layout, const Loaded<QList<Booking>>& bookings, bool redrawOff);

// Further bookings after the last data row, numbered on (a large result arriving in parts).
void AppendBookingGrid(Grid* grid, BookingLayout layout, const QList<Booking>& bookings);

// Colours every data row by the state in its column 12 (column 0 keeps the fixed colour), white
// outside the cells, #C0C0C0 for the fixed cells, header centred.
void SetGridColor(Grid* grid);
// Colours the data rows from `fromRow` on the same way (rows just appended).
void SetGridColor(Grid* grid, int fromRow);

// The colour legend: four labels Label3_<first…first+3> with the state colours and the captions
// "   提示", "   超时", "   入住", "   退订" (the queries write "  入住").
QList<QLabel*> MakeStateLegend(QWidget* parent, int firstIndex, bool queryCaptions = false);
