/*
 * Works out, in whole minutes, how far each booking's time lies from now, and moves bookings into
 * the reminded or overdue state. ReadBookingTime parses the stored text, GetDoTime subtracts two
 * such texts, and MinutesAs16Bit clamps the result to the qint16 range of the thresholds.
 * RunReminderPass applies both thresholds to each row: it changes the row in place, writes the new
 * state to DinnerList and reports each change by row index.
 */
#include "bookings/reminders.h"

#include "bookings/bookingstate.h"
#include "data/database.h"
#include "shell/textrules.h"

#include <QRegularExpression>

#include <limits>

QDateTime ReadBookingTime(const QString& text) {
    // Accepts - or / between the date parts, one or two digits for month, day, hour and minute,
    // and an optional time with optional seconds; the seconds are range-checked and then dropped.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return {};
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const int seconds = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), seconds);
        if (!time.isValid()) return {};
    }
    // Local wall-clock minutes are compared as written; UTC keeps a change of daylight saving
    // from adding or losing an hour between two texts.
    return QDateTime(date, QTime(time.hour(), time.minute()), Qt::UTC);
}

qint64 GetDoTime(const QString& from, const QString& to) {
    const QDateTime a = ReadBookingTime(from);
    const QDateTime b = ReadBookingTime(to);
    // When either text cannot be read, the result is 10, whichever way round the two texts are
    // given.
    if (!a.isValid() || !b.isValid()) return 10;
    // For example, 09:30 to 10:15 on the same day gives 45; a to-time earlier than the from-time
    // gives a negative count.
    return a.secsTo(b) / 60;
}

qint16 MinutesAs16Bit(qint64 minutes) {
    constexpr qint64 lo = std::numeric_limits<qint16>::min();
    constexpr qint64 hi = std::numeric_limits<qint16>::max();
    // For example, 40000 minutes becomes 32767 and −40000 becomes −32768, so bookings far off
    // still compare against the thresholds.
    return qint16(qBound(lo, minutes, hi));
}

bool ReadThreshold(const QString& text, qint16* rounded) {
    return ToInt16(text, rounded);
}

namespace {

void markReminded(const ReminderRow& r) {
    SqlMessage msg;
    // The row is found by phone, room and registration time together.
    RunSql(QStringLiteral("update DinnerList set 状态='提示' where 电话1=? and 房间=? and 登记时间=?"), msg,
           {r.phone, r.room, r.registered});
}

void markOverdue(const ReminderRow& r, const QString& markedAt) {
    SqlMessage msg;
    RunSql(QStringLiteral("update DinnerList set 状态='超时',状态备注=? where 电话1=? and 房间=? and 登记时间=?"), msg,
           {markedAt, r.phone, r.room, r.registered});
}

} // namespace

QList<ReminderChange> RunReminderPass(QList<ReminderRow>& rows, const QDateTime& now,
                                      const ReminderThresholds& thresholds) {
    QList<ReminderChange> changes;
    if (rows.isEmpty()) return changes;
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    for (int i = 0; i < rows.size(); ++i) {
        ReminderRow& r = rows[i];
        // Equality counts for both thresholds.
        const qint16 left = MinutesAs16Bit(GetDoTime(nowText, r.time));
        // With remindMinutes 30 and timeoutMinutes 15, a booking at 10:00 seen at 10:20 has left =
        // −20 and over = 20: it is marked reminded and then, in the same pass, overdue, giving two
        // changes for one row.
        if (left <= thresholds.remindMinutes && r.state == BookingState::Booked) {
            r.state = BookingState::Reminded;
            markReminded(r);
            changes.append({i, r.state, QString()});
        }
        const qint16 over = MinutesAs16Bit(GetDoTime(r.time, nowText));
        // A reminded row can still go overdue; a row in any other state is left alone.
        if (over >= thresholds.timeoutMinutes &&
            (r.state == BookingState::Booked || r.state == BookingState::Reminded)) {
            r.state = BookingState::Overdue;
            markOverdue(r, nowText);
            // The overdue change carries the time it was marked, the same text that is stored in
            // 状态备注.
            changes.append({i, r.state, nowText});
        }
    }
    return changes;
}
