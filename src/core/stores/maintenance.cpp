#include "core/stores/maintenance.h"

#include "core/db/database.h"
#include "core/system/password.h"

#include <QStringList>

namespace DataMaintenance {

namespace {
bool runAll(const QStringList& statements) {
    for (const QString& sql : statements) {
        SqlMessage msg;
        RunSql(sql, msg);
        if (msg.failed()) return false;
    }
    return true;
}
} // namespace

bool ClearWorkingData() {
    Db::Transaction tx;
    if (!tx.active()) return false;
    if (!runAll({QStringLiteral("delete from Client"), QStringLiteral("delete from DinnerList"),
                 QStringLiteral("delete from HisTel")}))
        return false;
    return tx.commit();
}

bool InitialiseSystem() {
    // Hashed before the transaction starts: it takes a moment and touches no table.
    const QString emptyPassword = Password::hash(QString());
    if (emptyPassword.isEmpty()) return false;
    Db::Transaction tx;
    if (!tx.active()) return false;
    if (!runAll({QStringLiteral("delete from Area"), QStringLiteral("delete from Client"),
                 QStringLiteral("delete from ClientType"), QStringLiteral("delete from Desk"),
                 QStringLiteral("delete from DinnerList"), QStringLiteral("delete from sysUser"),
                 QStringLiteral("delete from HisTel")}))
        return false;
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from sysUser"), msg);
    if (!rs) return false;
    rs->AddNew();
    rs->setField(0, QStringLiteral("管理员"));
    rs->setField(1, emptyPassword);
    rs->setField(2, QStringLiteral("11111"));
    rs->setField(3, QStringLiteral("不能删除"));
    const bool added = rs->Update();
    rs->Close();
    return added && tx.commit();
}

} // namespace DataMaintenance
