/*
 * Reads and writes the sysUser table through the shared read helpers, and writes each operator row
 * through a recordset by column position in append. replace runs no update: it reads the stored
 * row to choose the password and rights, then deletes and appends the row within one transaction.
 */
#include "core/stores/operators.h"

#include "core/stores/readrows.h"
#include "core/stores/write.h"
#include "core/system/password.h"

namespace {

// Positions 0 to 3 give name, password hash, rights and description.
Operator readOperator(Recordset& rs) {
    return {rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
}

// Columns by position: a table from older versions may name them differently.
WriteResult append(const Operator& op) {
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from sysUser"), msg);
    if (!rs) return WriteResult::failed(msg.reason());
    rs->AddNew();
    rs->setField(0, op.name);
    rs->setField(1, op.passwordHash);
    rs->setField(2, op.rights);
    rs->setField(3, op.description);
    return Appended(*rs);
}

} // namespace

namespace Operators {

Loaded<QList<Operator>> list() {
    return ReadRows<QList<Operator>>(QStringLiteral("select * from sysUser order by 用户名"), {},
                                     [](QList<Operator>& all, Recordset& rs) { all.append(readOperator(rs)); });
}

WriteResult remove(const QString& name) {
    return Write(QStringLiteral("delete from sysUser where 用户名=?"), {name});
}

Loaded<QStringList> names() {
    // Only the first column is taken and there is no order by, so the names come in table order.
    return ReadRows<QStringList>(QStringLiteral("select * from sysUser"), {},
                                 [](QStringList& all, Recordset& rs) { all.append(rs.text(0)); });
}

Loaded<std::optional<Operator>> find(const QString& name) {
    return ReadFirstRow<Operator>(QStringLiteral("select * from sysUser where 用户名=?"), {name}, readOperator);
}

WriteResult add(const Operator& op) {
    return append(op);
}

WriteResult replace(const QString& name, const QString& newPassword, const QString& rights,
                    const QString& description) {
    Db::Transaction tx;
    // The hash starts empty and is filled below, from the stored row or from newPassword.
    Operator row{name, QString(), rights, description};
    // The stored row decides the password kept and the administrator's rights: without it nothing
    // is written (an empty box would otherwise become an empty password).
    const Loaded<std::optional<Operator>> stored = find(name);
    if (!stored.ok) return WriteResult::failed(stored.error);
    if (stored->has_value()) {
        // For example, an empty password box copies the stored hash; "管理员" keeps his stored
        // rights, trimmed, whatever `rights` holds.
        if (newPassword.isEmpty()) row.passwordHash = (*stored)->passwordHash;
        if (name == QStringLiteral("管理员")) row.rights = (*stored)->rights.trimmed();
    }
    // Reached when a password was typed, or when no row was stored, in which case the empty
    // newPassword is hashed.
    if (row.passwordHash.isEmpty()) row.passwordHash = Password::hash(newPassword);
    if (row.passwordHash.isEmpty()) return WriteResult::failed(QStringLiteral("the password could not be hashed"));
    if (WriteResult begun = Begun(tx); !begun) return begun;
    // Deleting by name removes every row with that name before one row is appended, so duplicate
    // names end as a single row.
    if (WriteResult removed = Write(QStringLiteral("delete from sysUser  where 用户名=?"), {name}); !removed)
        return removed;
    if (WriteResult added = append(row); !added) return added;
    return Commit(tx);
}

} // namespace Operators
