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
} // namespace BookingState
