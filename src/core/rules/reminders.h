#pragma once

// The reminder engine of today's bookings: how far a booking is from now, and the pass that marks
// booked rows 提示 as their time approaches and booked or reminded rows 超时 once it has passed.
// No widgets here: the today's-bookings screen hands its rows in and writes the changes back into
// its grid.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// Reads a booking time text: "yyyy-MM-dd HH:mm" as stored, also with seconds, with one-digit month,
// day, hour or minute, or a date alone (its midnight); surrounding blanks are ignored. Seconds are
// dropped, so whole minutes are compared. Invalid when the text is none of these.
QDateTime ReadBookingTime(const QString& text);

// Minutes from `from` to `to`: positive when `to` is later, negative when it is earlier. When either
// text cannot be read as a date and time the answer is 10, in both directions, so such a row counts
// as close and as late at once.
qint64 GetDoTime(const QString& from, const QString& to);

// The minutes of a GetDoTime answer as the pass holds them, a signed 16-bit number. Anything beyond
// the range stays at its end (a stale list days old) instead of wrapping round to the other sign.
qint16 MinutesAs16Bit(qint64 minutes);

// The two thresholds in minutes. The reminder threshold is kept as the text last accepted and
// compared as a number; the timeout threshold is a 16-bit number.
struct ReminderThresholds {
    double remindMinutes = 30;
    qint16 timeoutMinutes = 30;
};

// Reads a threshold text the way the thresholds line accepts it: numeric (surrounding blanks, sign,
// decimals, exponent), rounded to a whole number (halves to even) and held to -32768..32767.
bool ReadThreshold(const QString& text, qint16* rounded);

// One row of today's list as the pass sees it: the cells it reads, untouched.
struct ReminderRow {
    QVariant key;       // the booking's identity in DinnerList
    QString phone;      // 电话1
    QString room;       // 房间
    QString time;       // 时间, the booked arrival
    QString registered; // 登记时间, when the booking was taken
    QString state;      // 状态
};

// A state the pass gave a row (index into the rows handed in). A row that went to 提示 and on to
// 超时 in the same pass gives two changes, in that order.
struct ReminderChange {
    int row = 0;
    QString state;
    QString stateRemark; // the time of marking for 超时; empty (remark untouched) for 提示
};

// One reminder pass over `rows`, in their order, at `now`. For each row: when the minutes until its
// time are at most the reminder threshold and it is 预订, it becomes 提示; then, when the minutes
// since its time are at least the timeout threshold and it is 预订 or 提示, it becomes 超时 with the
// time of marking as remark. The changes of a pass are written to DinnerList together, in one
// transaction, each to the row of its key while that row still has the state the pass decided
// from (a row another desk changed meanwhile is left out: neither written, applied nor returned),
// and are also applied to `rows`; when they cannot be written nothing is applied and nothing is
// returned. Rows in 超时, 入住 and
// 退订 are never touched; an empty list sends nothing.
QList<ReminderChange> RunReminderPass(QList<ReminderRow>& rows, const QDateTime& now,
                                      const ReminderThresholds& thresholds);
