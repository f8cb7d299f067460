#include "core/stores/clients.h"

#include "core/stores/readrows.h"
#include "core/stores/uniqueadd_impl.h"

namespace {

Client readClient(Recordset& rs) {
    Client c;
    c.key = rs.field(QStringLiteral("客户编号")).toLongLong();
    c.name = rs.text(QStringLiteral("姓名"));
    c.phone = rs.text(QStringLiteral("电话1"));
    c.address = rs.text(QStringLiteral("地址"));
    c.type = rs.text(QStringLiteral("职务"));
    c.organisation = rs.text(QStringLiteral("单位"));
    c.phone2 = rs.text(QStringLiteral("电话2"));
    c.remark = rs.text(QStringLiteral("备注"));
    c.registered = rs.text(QStringLiteral("登记时间"));
    return c;
}

} // namespace

namespace Clients {

Loaded<QList<Client>> findByPhone(const QString& phone) {
    return ReadRows<QList<Client>>(QStringLiteral("select * from Client where 电话1=? or 电话2=?"), {phone, phone},
                                  [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
}

Loaded<QList<Client>> findByName(const QString& pattern) {
    return ReadRows<QList<Client>>(QStringLiteral("select * from Client where 姓名  like  ?"), {pattern},
                                   [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
}

} // namespace Clients

namespace ClientTypes {

Loaded<QStringList> list() {
    return ReadRows<QStringList>(QStringLiteral("select * from ClientType order by 职务"), {},
                                [](QStringList& all, Recordset& rs) { all.append(rs.text(0)); });
}

UniqueAdd add(const QString& type) {
    return AddUniqueFirstColumn(QStringLiteral("select * from clienttype "),
                                QStringLiteral("insert into ClientType (职务) values (?)"), type);
}

bool remove(const QString& type) {
    return ExecSql(QStringLiteral("delete from clienttype where 职务=?"), {type});
}

} // namespace ClientTypes
