#pragma once

// The reminder pass of the front desk over today's bookings as the database holds them: run every
// minute by the main window, whichever screen is in front, and by the today's-bookings screen.

#include "core/rules/reminders.h"
#include "core/stores/bookings.h"
#include "core/stores/loaded.h"

#include <QDateTime>
#include <QList>

// What one pass over a day's bookings did.
struct ReminderPassResult {
    bool ok = false;               // the day's bookings were read (and the changes, if any, stored)
    QList<Booking> bookings;       // the day's bookings as read, with the states the pass gave them
    QList<ReminderChange> changes; // `row` indexes `bookings`
};

// One reminder pass at `now` over the bookings of now's day (Bookings::ofDay), in their order:
// booked rows whose time is near become 提示, booked or reminded rows whose time has passed become
// 超时 (see RunReminderPass). A read that fails changes nothing.
ReminderPassResult RunTodaysReminderPass(const QDateTime& now, const ReminderThresholds& thresholds);

// The thresholds stored in SetTime, each read as the thresholds line accepts it; a missing row or
// a value that is no usable number keeps the one of `inUse`. ok is false when the table could not
// be read (the value is then `inUse`).
Loaded<ReminderThresholds> ReadReminderThresholds(const ReminderThresholds& inUse);
