/*
 * Maps a booking's state text to its row colour, and decides whether a booking still marks its
 * room; both compare the state with surrounding blanks trimmed.
 */
#include "core/rules/bookingstate.h"

namespace BookingState {

QColor colour(const QString& state) {
    const QString s = state.trimmed();
    if (s == Overdue) return QColor(0xFD, 0xE1, 0xD7);
    if (s == CheckedIn) return QColor(0xDF, 0xF8, 0xDC);
    if (s == Reminded) return QColor(0xFB, 0xFC, 0xC5);
    if (s == Cancelled) return QColor(0xE0, 0xE0, 0xE0);
    return QColor(0xFF, 0xFF, 0xFF);
}

bool MarksRoom(const QString& bookedTime, const QString& state, const QString& now) {
    const QString s = state.trimmed();
    // The times are compared as text, which orders them correctly only because both use the fixed
    // layout. An equal time does not mark the room.
    return bookedTime.trimmed() > now && (s == Booked || s == Reminded);
}

} // namespace BookingState
