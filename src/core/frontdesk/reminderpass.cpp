/*
 * Runs the timed reminder rules over today's bookings and returns the bookings with their new
 * states, and reads the stored reminder thresholds. RunTodaysReminderPass reads the day, reduces
 * each booking to a plain row for RunReminderPass, then writes each reported change back into the
 * bookings it read. ReadReminderThresholds starts from the thresholds in use and replaces only
 * those that are stored and usable.
 */
#include "core/frontdesk/reminderpass.h"

#include "core/stores/thresholds.h"
#include "core/system/log.h"

ReminderPassResult RunTodaysReminderPass(const QDateTime& now, const ReminderThresholds& thresholds) {
    ReminderPassResult result;
    // A failed read returns at once: ok stays false, and bookings and changes stay empty.
    Loaded<QList<Booking>> day = Bookings::ofDay(now.date());
    if (!day.ok) {
        qCWarning(lcData, "the reminder pass of %s did not run: today's bookings could not be read",
                  qUtf8Printable(now.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        return result;
    }
    result.bookings = std::move(day.value);
    QList<ReminderRow> rows;
    rows.reserve(result.bookings.size());
    // The rows are built in the bookings' own order, so each change's `row` can index
    // result.bookings directly.
    for (const Booking& b : std::as_const(result.bookings))
        rows.append({b.key, b.phone, b.room, b.time, b.registered, b.state});
    result.changes = RunReminderPass(rows, now, thresholds);
    for (const ReminderChange& c : std::as_const(result.changes)) {
        Booking& b = result.bookings[c.row];
        b.state = c.state;
        // A change with an empty remark keeps the booking's existing remark and replaces only the
        // state.
        if (!c.stateRemark.isEmpty()) b.stateRemark = c.stateRemark;
    }
    result.ok = true;
    return result;
}

Loaded<ReminderThresholds> ReadReminderThresholds(const ReminderThresholds& inUse) {
    Loaded<ReminderThresholds> result;
    result.value = inUse;
    const Loaded<std::optional<ThresholdTexts>> stored = Thresholds::read();
    // A read that finds no stored row still counts as ok; the thresholds in use are then returned
    // unchanged.
    result.ok = stored.ok;
    if (!stored.ok || !stored.value) return result;
    qint16 rounded = 0;
    // The remind threshold takes the trimmed text as a double, so a fraction survives. The timeout
    // takes the qint16 that ReadThreshold wrote. ReadThreshold only decides whether each text is
    // usable.
    if (ReadThreshold(stored.value->remind, &rounded))
        result.value.remindMinutes = stored.value->remind.trimmed().toDouble();
    if (ReadThreshold(stored.value->timeout, &rounded)) result.value.timeoutMinutes = rounded;
    return result;
}
