#pragma once

#include "core/stores/clients.h"
#include "core/stores/loaded.h"
#include "core/stores/rowstream.h"
#include "core/stores/writeresult.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The bookings (table DinnerList): one row per booked room, the 13 columns in the table's order and
// the key the database assigns. Times are text as stored: 时间 and 登记时间 "yyyy-MM-dd HH:mm".
struct Booking {
    qint64 key = 0;       // 预订编号, assigned by the database
    QString name;         // 姓名
    QString phone;        // 电话1
    QString address;      // 地址
    QString type;         // 职务 (the client type)
    QString organisation; // 单位
    QString persons;      // 人数
    QString room;         // 房间
    QString time;         // 时间, when the guest arrives
    QString remark;       // 预订备注
    QString registered;   // 登记时间, when the booking was taken
    QString registeredBy; // 登记人, the operator who took it
    QString state;        // 状态
    QString stateRemark;  // 状态备注
};

namespace Bookings {

// The bookings arriving on `day` (strictly after its 00:00, up to its 23:59, compared as text),
// ordered by room.
Loaded<QList<Booking>> ofDay(const QDate& day);

// The booking queries, each with both ends included and ordered by the time it searches on.
// Taken on the days `from` .. `to` (登记时间 from 00:00 of the first to 23:59 of the last).
RowStream<Booking> takenOnDays(const QDate& from, const QDate& to);
// Arriving within `from` .. `to`, both "yyyy-MM-dd HH:mm".
RowStream<Booking> arriving(const QString& from, const QString& to);
// A client's phone, name or address matching the `like` pattern, arriving within `from` .. `to`.
enum class ClientField { Phone, Name, Address };
RowStream<Booking> arrivingFor(ClientField field, const QString& pattern, const QString& from, const QString& to);
// The room matching the `like` pattern, arriving within `from` .. `to`.
RowStream<Booking> arrivingInRoom(const QString& pattern, const QString& from, const QString& to);

// Appends one booking with its 13 columns (the key is assigned, `key` is ignored); false when the
// engine refused.
WriteResult add(const Booking& booking);

// The workbench's save: the new client (when given) and every booked room, all stored or none.
WriteResult addWithClient(const std::optional<Client>& newClient, const QList<Booking>& rooms);

// Deletes the booking `key`.
WriteResult remove(qint64 key);

// The booking `key` as it is now: no value when there is none (deleted), `ok` false when the read
// failed.
Loaded<std::optional<Booking>> byKey(qint64 key);

// What became of a change made against the booking as a desk read it.
using Change = StoreChange<Booking>;

// Changes persons, 状态备注, time and room of the booking `read`, only while its row is still as
// `read` holds it (every column).
Change modify(const Booking& read, const QString& persons, const QString& stateRemark, const QString& time,
              const QString& room);

// Sets 状态 and 状态备注 of the booking `key`, only while its row still has the state and state
// remark the desk read (`readState`, `readStateRemark`).
Change setState(qint64 key, const QString& readState, const QString& readStateRemark, const QString& state,
                const QString& stateRemark);

} // namespace Bookings
