#pragma once

#include "core/stores/loaded.h"
#include "core/stores/uniqueadd.h"
#include "core/stores/writeresult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
// The newest 1000 clients by registration time, newest first.
Loaded<QList<Client>> newest();

// What the client search looks in.
enum class SearchField { Name, Address, Organisation, Type, Phone, Registered };

// The clients whose field contains `text` (Phone: the first or the second phone), by client
// number. The text may hold the wildcards % and _, as typed; an empty text finds every client.
Loaded<QList<Client>> search(SearchField field, const QString& text);

// The first client (in table order) whose first phone is `phone`; none when nobody has it.
Loaded<std::optional<Client>> findByFirstPhone(const QString& phone);

// Stores a new client with every field as given but the key, which the database assigns.
WriteResult add(const Client& client);

// Writes name, address, work unit, type, both phones and remark to the client numbered
// `client.key`; the registration time stays. True also when no client has that number.
WriteResult amend(const Client& client);

// The client numbered `key` as it is now: no value when there is none.
Loaded<std::optional<Client>> byKey(qint64 key);

// As amend, only while the client's row is still as `read` holds it (every column): another desk's
// change made meanwhile is not overwritten.
StoreChange<Client> amendAsRead(const Client& read, const Client& client);

// Deletes the client whose number the list shows as `key`; a text that is no number matches nobody
// and the statement still runs. True also when nothing was deleted.
WriteResult remove(const QString& key);

} // namespace Clients

namespace ClientTypes {

// Every client type, ordered by name.
Loaded<QStringList> list();

// Appends `type` unless a stored type, trimmed, already equals it; the check reads every type
// before anything is written, and a failed read adds nothing.
UniqueAdd add(const QString& type);

// Deletes the client type `type`; clients of that type keep it. False when the engine refused.
WriteResult remove(const QString& type);

} // namespace ClientTypes
