#include "core/rules/reminders.h"

#include <cmath>

#include "core/db/database.h"
#include "core/rules/bookingstate.h"
#include "core/rules/textrules.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

QDateTime ReadBookingTime(const QString& text) {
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
    if (!a.isValid() || !b.isValid()) return 10;
    return a.secsTo(b) / 60;
}

qint16 MinutesAs16Bit(qint64 minutes) {
    constexpr qint64 lo = std::numeric_limits<qint16>::min();
    constexpr qint64 hi = std::numeric_limits<qint16>::max();
    return qint16(qBound(lo, minutes, hi));
}

bool ReadThreshold(const QString& text, qint16* rounded) {
    if (!IsNumeric(text)) return false;
    // Rounded to a whole number (halves to even); beyond the 16-bit range it counts as the nearest
    // end of it, which no time difference passes: 40000 minutes reminds as early as 32767 does.
    const double v = std::nearbyint(text.trimmed().toDouble());
    if (std::isnan(v)) return false;
    if (rounded) *rounded = qint16(qBound(-32768.0, v, 32767.0));
    return true;
}

QList<ReminderChange> RunReminderPass(QList<ReminderRow>& rows, const QDateTime& now,
                                      const ReminderThresholds& thresholds) {
    QList<ReminderChange> changes;
    if (rows.isEmpty()) return changes;
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QList<QString> states;
    states.reserve(rows.size());
    for (const ReminderRow& r : rows)
        states.append(r.state);
    for (int i = 0; i < rows.size(); ++i) {
        QString& state = states[i];
        // Equality counts for both thresholds.
        const qint16 left = MinutesAs16Bit(GetDoTime(nowText, rows.at(i).time));
        if (left <= thresholds.remindMinutes && state == BookingState::Booked) {
            state = BookingState::Reminded;
            changes.append({i, state, QString()});
        }
        const qint16 over = MinutesAs16Bit(GetDoTime(rows.at(i).time, nowText));
        if (over >= thresholds.timeoutMinutes && (state == BookingState::Booked || state == BookingState::Reminded)) {
            state = BookingState::Overdue;
            changes.append({i, state, nowText});
        }
    }
    if (changes.isEmpty()) return changes;

    // One transaction for the whole pass: a disk sync once, and all of the pass or none of it.
    // Each change is made only while the row still has the state the pass decided from (the one
    // read, or the one its previous change gave it): a row another desk checked in, cancelled or
    // marked meanwhile keeps what that desk wrote, and the pass leaves it out.
    Db::Transaction tx;
    bool ok = tx.active();
    QList<ReminderChange> made;
    QSet<int> changedElsewhere;
    for (int k = 0; ok && k < changes.size(); ++k) {
        const ReminderChange& c = changes.at(k);
        if (changedElsewhere.contains(c.row)) continue;
        const QVariant& key = rows.at(c.row).key;
        const QString from = k > 0 && changes.at(k - 1).row == c.row ? changes.at(k - 1).state : rows.at(c.row).state;
        SqlMessage changed;
        ok = c.state == BookingState::Overdue
                 ? ExecSql(QStringLiteral("update DinnerList set 状态='超时',状态备注=? where 预订编号=? and 状态=?"),
                           {c.stateRemark, key, from}, &changed)
                 : ExecSql(QStringLiteral("update DinnerList set 状态='提示' where 预订编号=? and 状态=?"), {key, from},
                           &changed);
        if (ok && changed.text() == QLatin1String("0"))
            changedElsewhere.insert(c.row);
        else if (ok)
            made.append(c);
    }
    if (!ok || !tx.commit()) return {};
    for (const ReminderChange& c : made)
        rows[c.row].state = c.state;
    return made;
}
