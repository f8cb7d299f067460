/*
 * Reads and writes the rooms of table Desk and the room-type names of table Room with
 * parameterised SQL. Each read gives ReadRows a per-row callback that appends to the result. Each
 * write is a single statement run through Write. Rooms are mapped by column position. Room types
 * use only the first column, and AddUniqueFirstColumn keeps duplicates out.
 */
#include "core/stores/rooms.h"

#include "core/stores/readrows.h"
#include "core/stores/uniqueadd_impl.h"
#include "core/stores/write.h"

namespace {

void takeRoom(QList<Room>& all, Recordset& rs) {
    // Columns come by position from select *, so Desk's first four columns must be name, type,
    // capacity and remark in that order.
    all.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3)});
}

} // namespace

namespace Rooms {

Loaded<QList<Room>> list(Order order) {
    // Only NameDescending adds Desc; every other value sorts by 名称 ascending.
    return ReadRows<QList<Room>>(order == Order::NameDescending
                                     ? QStringLiteral("select  * from Desk order by 名称 Desc")
                                     : QStringLiteral("select * from Desk order by 名称"),
                                 {}, takeRoom);
}

Loaded<QList<Room>> findByName(const QString& name) {
    // The name is bound as a value, so quotes in it are matched literally rather than read as SQL.
    return ReadRows<QList<Room>>(QStringLiteral("select * from Desk where 名称=?"), {name}, takeRoom);
}

WriteResult add(const Room& room) {
    // Capacity is bound as the text the caller gives, with no number check here.
    return Write(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, ?, ?, ?)"),
                 {room.name, room.type, room.capacity, room.remark});
}

WriteResult removeByName(const QString& name) {
    // Every row carrying that name is deleted, so rows sharing a name go together.
    return Write(QStringLiteral("delete from Desk where 名称=?"), {name});
}

} // namespace Rooms

namespace RoomTypes {

Loaded<QStringList> list() {
    return ReadRows<QStringList>(QStringLiteral("select * from Room "), {},
                                 [](QStringList& all, Recordset& rs) { all.append(rs.text(0)); });
}

UniqueAdd add(const QString& type) {
    // Stored types are trimmed before the comparison, while `type` is compared as passed. The
    // insert runs only after every row was read without failure.
    return AddUniqueFirstColumn(QStringLiteral("select * from Room "),
                                QStringLiteral("insert into Room (房间类型) values (?)"), type);
}

WriteResult remove(const QString& type) {
    return Write(QStringLiteral("delete from Room where 房间类型=?"), {type});
}

} // namespace RoomTypes
