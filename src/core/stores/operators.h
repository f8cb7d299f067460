#pragma once

#include "core/stores/loaded.h"
#include "core/stores/writeresult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The operators (table sysUser). The password column holds a salted hash only.
struct Operator {
    QString name;         // 用户名
    QString passwordHash; // 密码
    QString rights;       // 权限: the menu rights, one character per right
    QString description;  // 描述
};

namespace Operators {

// Every operator, ordered by name.
Loaded<QList<Operator>> list();

// Deletes the operator `name`; false when the engine refused.
WriteResult remove(const QString& name);

// Every operator's name as stored, in table order (the sign-in list).
Loaded<QStringList> names();

// The first operator (in table order) named exactly `name`; none when there is no such operator.
Loaded<std::optional<Operator>> find(const QString& name);

// Appends the operator as given (its password already hashed); false when the engine refused.
WriteResult add(const Operator& op);

// Replaces the operator `name` by a row with `rights` and `description`, in one transaction: the
// stored row is read, deleted and added again. An empty `newPassword` keeps the stored password
// (none stored: the hash of the empty password); "管理员" keeps his stored rights whatever
// `rights` says. When the stored row cannot be read nothing is written. False when anything failed,
// and then the table is as it was.
WriteResult replace(const QString& name, const QString& newPassword, const QString& rights, const QString& description);

} // namespace Operators
