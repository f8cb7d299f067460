#pragma once

#include "core/stores/loaded.h"

#include <QList>
#include <QString>

// The rooms (table Desk) and the room types (table Room).
struct Room {
    QString name;     // 名称
    QString type;     // 类型
    QString capacity; // 容纳人数
    QString remark;   // 备注
};

namespace Rooms {

enum class Order { NameAscending, NameDescending };

// Every room, ordered by name.
Loaded<QList<Room>> list(Order order);

} // namespace Rooms
