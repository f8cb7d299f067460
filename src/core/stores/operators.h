#pragma once

#include "core/stores/loaded.h"

#include <QList>
#include <QString>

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
bool remove(const QString& name);

} // namespace Operators
