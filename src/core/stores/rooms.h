#pragma once

#include "core/stores/loaded.h"
#include "core/stores/uniqueadd.h"
#include "core/stores/writeresult.h"

#include <QList>
#include <QString>
#include <QStringList>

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

// The rooms named exactly `name` (none or one while names stay unique).
Loaded<QList<Room>> findByName(const QString& name);

// Appends the room as given; false when the engine refused.
WriteResult add(const Room& room);

// Deletes the rooms named `name`; false when the engine refused.
WriteResult removeByName(const QString& name);

} // namespace Rooms

namespace RoomTypes {

// Every room type, in the order the table keeps them.
Loaded<QStringList> list();

// Appends `type` unless a stored type, trimmed, already equals it; the check reads every type
// before anything is written, and a failed read adds nothing.
UniqueAdd add(const QString& type);

// Deletes the room type `type`; rooms of that type keep it. False when the engine refused.
WriteResult remove(const QString& type);

} // namespace RoomTypes
