#include "core/stores/operators.h"

#include "core/stores/readrows.h"

namespace {

Operator readOperator(Recordset& rs) {
    return {rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
}

} // namespace

namespace Operators {

Loaded<QList<Operator>> list() {
    return ReadRows<QList<Operator>>(QStringLiteral("select * from sysUser order by 用户名"), {},
                                     [](QList<Operator>& all, Recordset& rs) { all.append(readOperator(rs)); });
}

bool remove(const QString& name) {
    return ExecSql(QStringLiteral("delete from sysUser where 用户名=?"), {name});
}

} // namespace Operators
