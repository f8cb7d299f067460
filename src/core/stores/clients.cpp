/*
 * Reads and writes the Client and ClientType tables through the shared helpers ReadRows,
 * ReadFirstRow and Write, so every read comes back as a Loaded that keeps a failed read apart from
 * "no rows". Each client row becomes a Client through readClient, and the finders differ only in
 * their select statement and bound values. amendAsRead builds on byKey: it updates only while
 * every column still equals the copy the desk read, and otherwise reads the row again to report
 * what is there now. Client types are listed and removed by their 职务 column and added through
 * AddUniqueFirstColumn.
 */
#include "core/stores/clients.h"

#include "core/stores/readrows.h"
#include "core/stores/uniqueadd_impl.h"
#include "core/stores/write.h"

namespace {

// Fields are read by column name, not position, so a table with its columns in another order still
// maps each field; a key that is no number turns into 0 through toLongLong.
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
    // The same phone is bound twice, once for each placeholder, so a client matches when either
    // 电话1 or 电话2 equals it.
    return ReadRows<QList<Client>>(QStringLiteral("select * from Client where 电话1=? or 电话2=?"), {phone, phone},
                                   [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
}

Loaded<QList<Client>> findByName(const QString& pattern) {
    // Db::likeBound supplies the comparison text put after the column, while the pattern itself
    // travels as a bound value and is never spliced into the statement.
    return ReadRows<QList<Client>>(QStringLiteral("select * from Client where 姓名 %1").arg(Db::likeBound()), {pattern},
                                   [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
}

Loaded<QList<Client>> newest() {
    // Registration times are text of the form "yyyy-MM-dd HH:mm:ss", so descending text order is
    // newest first; LIMIT caps the list at 1000 rows.
    return ReadRows<QList<Client>>(QStringLiteral("select * from Client order by 登记时间 desc LIMIT 1000"), {},
                                   [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
}

Loaded<QList<Client>> search(SearchField field, const QString& text) {
    // Db::containingPattern turns the typed text into the pattern that every branch compares with;
    // each branch binds it once, except Phone.
    const QString pattern = Db::containingPattern(text);
    const QString like = Db::likeBound();
    QString sql;
    QVariantList values{pattern};
    switch (field) {
    case SearchField::Name:
        sql = QStringLiteral("select * from Client where 姓名 %1 order by 客户编号").arg(like);
        break;
    case SearchField::Address:
        sql = QStringLiteral("select * from Client where 地址 %1 order by 客户编号").arg(like);
        break;
    case SearchField::Organisation:
        sql = QStringLiteral("select * from Client where 单位 %1 order by 客户编号").arg(like);
        break;
    case SearchField::Type:
        sql = QStringLiteral("select * from Client where 职务 %1 order by 客户编号").arg(like);
        break;
    case SearchField::Phone:
        // The %1 appears twice, so the like text lands in both comparisons and the pattern must be
        // bound a second time, which is why this case appends it again.
        sql = QStringLiteral("select * from Client where 电话1 %1 or 电话2 %1 order by 客户编号").arg(like);
        values << pattern;
        break;
    case SearchField::Registered:
        sql = QStringLiteral("select * from Client where 登记时间 %1 order by 客户编号").arg(like);
        break;
    }
    return ReadRows<QList<Client>>(sql, values, [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
}

Loaded<std::optional<Client>> findByFirstPhone(const QString& phone) {
    // Only the first row is kept: when several clients share 电话1, whichever row the engine returns
    // first wins.
    return ReadFirstRow<Client>(QStringLiteral("select * from Client where 电话1=?"), {phone}, readClient);
}

WriteResult add(const Client& c) {
    // The key column is left out so the database assigns 客户编号; client.key is not written.
    return Write(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {c.name, c.phone, c.address, c.type, c.organisation, c.phone2, c.remark, c.registered});
}

WriteResult amend(const Client& c) {
    // The bound values follow the set list's order, not the struct's: name, address, organisation,
    // type, phone, phone2, remark, then the key for the where clause; 登记时间 is never touched.
    return Write(
        QStringLiteral("update Client set 姓名=?, 地址=?, 单位=?, 职务=?, 电话1=?, 电话2=?, 备注=? where 客户编号=?"),
        {c.name, c.address, c.organisation, c.type, c.phone, c.phone2, c.remark, c.key});
}

Loaded<std::optional<Client>> byKey(qint64 key) {
    // Reads every matching row and keeps the first, copying ok and error across so that a failed
    // read is never reported as "no client".
    const Loaded<QList<Client>> rows =
        ReadRows<QList<Client>>(QStringLiteral("select * from Client where 客户编号=?"), {key},
                                [](QList<Client>& all, Recordset& rs) { all.append(readClient(rs)); });
    Loaded<std::optional<Client>> one;
    one.ok = rows.ok;
    one.error = rows.error;
    if (rows.ok && !rows.value.isEmpty()) one.value = rows.value.first();
    return one;
}

StoreChange<Client> amendAsRead(const Client& read, const Client& c) {
    // A column holding no value (a row written by another program) compares as empty text.
    auto text = [](const QString& v) { return v.isNull() ? QString(QLatin1String("")) : v; };
    SqlMessage changed;
    // New values are bound first, then the read ones in the where clause's order; coalesce on each
    // column and text() on each value let a NULL column match an empty read value, which a plain =
    // comparison with NULL never does.
    if (!ExecSql(QStringLiteral("update Client set 姓名=?, 地址=?, 单位=?, 职务=?, 电话1=?, 电话2=?, 备注=? "
                                "where 客户编号=? and coalesce(姓名,'')=? and coalesce(电话1,'')=? and "
                                "coalesce(地址,'')=? and coalesce(职务,'')=? and coalesce(单位,'')=? and "
                                "coalesce(电话2,'')=? and coalesce(备注,'')=? and coalesce(登记时间,'')=?"),
                 {text(c.name), text(c.address), text(c.organisation), text(c.type), text(c.phone), text(c.phone2),
                  text(c.remark), read.key, text(read.name), text(read.phone), text(read.address), text(read.type),
                  text(read.organisation), text(read.phone2), text(read.remark), text(read.registered)},
                 &changed))
        return StoreChange<Client>::refused(changed.reason());
    // The message text left by ExecSql is compared with "0": any other text is taken as the row
    // having matched and been updated.
    if (changed.text() != QLatin1String("0")) return StoreChange<Client>::made();
    // No row changed, so another desk altered or deleted it; the row is read again and stale
    // carries the current client, or no value when it is gone, while a failed re-read becomes
    // refused with its error.
    const Loaded<std::optional<Client>> now = byKey(read.key);
    if (!now.ok) return StoreChange<Client>::refused(now.error);
    return StoreChange<Client>::stale(now.value);
}

WriteResult remove(const QString& key) {
    bool isNumber = false;
    // For example "12" becomes 12 and is bound; "abc" or an empty text leaves isNumber false and
    // returns done without running any statement.
    const qlonglong number = key.toLongLong(&isNumber);
    // A text that is no number names no client (a server would refuse it as a key).
    if (!isNumber) return WriteResult::done();
    return Write(QStringLiteral("delete from Client where 客户编号=?"), {number});
}

} // namespace Clients

namespace ClientTypes {

Loaded<QStringList> list() {
    // Only the first column is taken, whatever its name, ordered by 职务.
    return ReadRows<QStringList>(QStringLiteral("select * from ClientType order by 职务"), {},
                                 [](QStringList& all, Recordset& rs) { all.append(rs.text(0)); });
}

UniqueAdd add(const QString& type) {
    return AddUniqueFirstColumn(QStringLiteral("select * from clienttype "),
                                QStringLiteral("insert into ClientType (职务) values (?)"), type);
}

WriteResult remove(const QString& type) {
    // An exact match on 职务; client rows holding this type are not touched by this statement.
    return Write(QStringLiteral("delete from clienttype where 职务=?"), {type});
}

} // namespace ClientTypes
