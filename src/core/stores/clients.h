#pragma once

#include "core/stores/loaded.h"
#include "core/stores/uniqueadd.h"

#include <QList>
#include <QString>
#include <QStringList>

// The clients (table Client) and the client types (table ClientType).
struct Client {
    qint64 key = 0;       // 客户编号, assigned by the database
    QString name;         // 姓名
    QString phone;        // 电话1
    QString address;      // 地址
    QString type;         // 职务 (the client type)
    QString organisation; // 单位
    QString phone2;       // 电话2
    QString remark;       // 备注
    QString registered;   // 登记时间, "yyyy-MM-dd HH:mm:ss"
};

namespace Clients {

// The clients whose first or second phone is `phone`, in table order.
Loaded<QList<Client>> findByPhone(const QString& phone);

// The clients whose name matches the `like` pattern (e.g. "%王%"), in table order.
Loaded<QList<Client>> findByName(const QString& pattern);

} // namespace Clients

namespace ClientTypes {

// Every client type, ordered by name.
Loaded<QStringList> list();

// Appends `type` unless a stored type, trimmed, already equals it; the check reads every type
// before anything is written, and a failed read adds nothing.
UniqueAdd add(const QString& type);

// Deletes the client type `type`; clients of that type keep it. False when the engine refused.
bool remove(const QString& type);

} // namespace ClientTypes
