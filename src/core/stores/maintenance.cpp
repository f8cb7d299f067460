/*
 * Runs the two maintenance actions as lists of delete statements inside a Db::Transaction,
 * stopping at the first statement whose message reports failure and returning that reason without
 * committing. InitialiseSystem then appends the one operator row through a recordset, by column
 * position, before it commits.
 */
#include "core/stores/maintenance.h"

#include "core/db/database.h"
#include "core/stores/write.h"
#include "core/system/password.h"

#include <QStringList>

namespace DataMaintenance {

namespace {
// The returned recordset is ignored: a statement counts as failed only by what its SqlMessage
// reports.
WriteResult runAll(const QStringList& statements) {
    for (const QString& sql : statements) {
        SqlMessage msg;
        RunSql(sql, msg);
        if (msg.failed()) return WriteResult::failed(msg.reason());
    }
    return WriteResult::done();
}
} // namespace

WriteResult ClearWorkingData() {
    Db::Transaction tx;
    if (WriteResult begun = Begun(tx); !begun) return begun;
    // Only these three tables are emptied; types, rooms and operators stay.
    if (WriteResult emptied = runAll({QStringLiteral("delete from Client"), QStringLiteral("delete from DinnerList"),
                                      QStringLiteral("delete from HisTel")});
        !emptied)
        return emptied;
    return Commit(tx);
}

WriteResult InitialiseSystem() {
    // Hashed before the transaction starts: it takes a moment and touches no table.
    const QString emptyPassword = Password::hash(QString());
    // An empty hash would store an empty password column, so the call fails before any table is
    // touched.
    if (emptyPassword.isEmpty()) return WriteResult::failed(QStringLiteral("the password could not be hashed"));
    Db::Transaction tx;
    if (WriteResult begun = Begun(tx); !begun) return begun;
    if (WriteResult emptied = runAll({QStringLiteral("delete from Area"), QStringLiteral("delete from Client"),
                                      QStringLiteral("delete from ClientType"), QStringLiteral("delete from Desk"),
                                      QStringLiteral("delete from DinnerList"), QStringLiteral("delete from sysUser"),
                                      QStringLiteral("delete from HisTel")});
        !emptied)
        return emptied;
    SqlMessage msg;
    // The select only provides a recordset to append to; the columns are set by position: name,
    // password hash, rights "11111", description.
    RecordsetPtr rs = RunSql(QStringLiteral("select * from sysUser"), msg);
    if (!rs) return WriteResult::failed(msg.reason());
    rs->AddNew();
    rs->setField(0, QStringLiteral("管理员"));
    rs->setField(1, emptyPassword);
    rs->setField(2, QStringLiteral("11111"));
    rs->setField(3, QStringLiteral("不能删除"));
    // A failed append returns before the commit, so the deletes above are not committed either.
    if (WriteResult added = Appended(*rs); !added) return added;
    return Commit(tx);
}

} // namespace DataMaintenance
