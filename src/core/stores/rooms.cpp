#include "core/stores/rooms.h"

#include "core/stores/readrows.h"

namespace Rooms {

Loaded<QList<Room>> list(Order order) {
    return ReadRows<QList<Room>>(order == Order::NameDescending ? QStringLiteral("select  * from Desk order by 名称 Desc")
                                                                : QStringLiteral("select * from Desk order by 名称"),
                                 {}, [](QList<Room>& all, Recordset& rs) {
                                     all.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3)});
                                 });
}

} // namespace Rooms
