#pragma once

#include <QColor>
#include <QString>

// The states of a booking (DinnerList.状态) and their row colours; one place for the whole program.
namespace BookingState {
inline const QString Booked = QStringLiteral("预订");    // taken, the guest is expected
inline const QString Reminded = QStringLiteral("提示");  // the booked time is near
inline const QString Overdue = QStringLiteral("超时");   // past the timeout, guest not arrived
inline const QString CheckedIn = QStringLiteral("入住"); // the guest has arrived
inline const QString Cancelled = QStringLiteral("退订"); // cancelled

// The row colour of a state text (surrounding blanks ignored); white for 预订 and anything else.
QColor colour(const QString& state);

inline const QColor FixedCellColour{0xC0, 0xC0, 0xC0};

// The workbench marks a room while it has an arrival still to come today: a booking in state 预订
// or 提示 whose time (text "yyyy-MM-dd HH:mm") is strictly later than `now` in the same format.
// Checked-in, overdue and cancelled bookings, and bookings whose time has come, mark nothing.
bool MarksRoom(const QString& bookedTime, const QString& state, const QString& now);
} // namespace BookingState
