/*
 * Keeps the list of tables the program makes and expects, and builds each table's create statement
 * from it. createAll makes every table, index and first row in one transaction; check compares an
 * open database against the list by table name and column position; upgrade rebuilds an old
 * DinnerList that lacks BookingKey. tables() is the single source of the shape, so its order also
 * matters to upgrade, which takes DinnerList by position.
 */
#include "core/db/schema.h"

#include "core/db/database.h"
#include "core/system/password.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace Schema {

const QList<Table>& tables() {
    // Built once on first call and shared by every caller; DinnerList must stay at index 2, which
    // upgrade reads.
    static const QList<Table> all = {
        {QStringLiteral("Client"),
         {QStringLiteral("客户编号"), QStringLiteral("姓名"), QStringLiteral("电话1"), QStringLiteral("地址"),
          QStringLiteral("职务"), QStringLiteral("单位"), QStringLiteral("电话2"), QStringLiteral("备注"),
          QStringLiteral("登记时间")}},
        {QStringLiteral("ClientType"), {QStringLiteral("职务")}},
        {QStringLiteral("DinnerList"),
         {QStringLiteral("姓名"), QStringLiteral("电话1"), QStringLiteral("地址"), QStringLiteral("职务"),
          QStringLiteral("单位"), QStringLiteral("人数"), QStringLiteral("房间"), QStringLiteral("时间"),
          QStringLiteral("预订备注"), QStringLiteral("登记时间"), QStringLiteral("登记人"), QStringLiteral("状态"),
          QStringLiteral("状态备注"), BookingKey}},
        {QStringLiteral("Desk"),
         {QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("容纳人数"), QStringLiteral("备注")}},
        {QStringLiteral("Room"), {QStringLiteral("房间类型")}},
        {QStringLiteral("hisTel"),
         {QStringLiteral("来电时间"), QStringLiteral("电话号码"), QStringLiteral("姓名"), QStringLiteral("地址"),
          QStringLiteral("职务")}},
        {QStringLiteral("SetTime"), {QStringLiteral("提醒"), QStringLiteral("超时")}},
        {QStringLiteral("sysUser"),
         {QStringLiteral("用户名"), QStringLiteral("密码"), QStringLiteral("权限"), QStringLiteral("描述")}},
        {QStringLiteral("Area"), {QStringLiteral("名称")}},
        {QStringLiteral("DeliverGroupPnt"), {QStringLiteral("名称"), QStringLiteral("备注")}},
    };
    return all;
}

namespace {

// Every column becomes TEXT with an empty default except Client's 客户编号 and DinnerList's
// BookingKey. Names go in unquoted, so Area yields "create table Area (名称 TEXT DEFAULT '')".
QString createStatement(const Table& t) {
    QStringList cols;
    for (const QString& c : t.columns) {
        // Keys the database assigns and never hands out twice, so a key read into a list can only
        // ever name the row it was read from.
        if ((t.name == QLatin1String("Client") && c == QStringLiteral("客户编号")) ||
            (t.name == QLatin1String("DinnerList") && c == BookingKey))
            cols << QStringLiteral("%1 INTEGER PRIMARY KEY AUTOINCREMENT").arg(c);
        else
            cols << QStringLiteral("%1 TEXT DEFAULT ''").arg(c);
    }
    return QStringLiteral("create table %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}

// createAll runs all seven; upgrade runs only the three on DinnerList, whose old indexes went away
// with the dropped table.
const char* const kIndexes[] = {
    "create index ix_client_phone1 on Client (电话1)",
    "create index ix_client_phone2 on Client (电话2)",
    "create index ix_client_registered on Client (登记时间)",
    "create index ix_booking_time on DinnerList (时间)",
    "create index ix_booking_registered on DinnerList (登记时间)",
    "create index ix_booking_phone on DinnerList (电话1)",
    "create index ix_call_time on hisTel (来电时间)",
};

} // namespace

bool upgrade() {
    const QSqlRecord bookings = Db::connection().record(QStringLiteral("DinnerList"));
    // An empty record means there is no DinnerList to upgrade. If the key is already present there
    // is nothing to do, so both count as success.
    if (bookings.isEmpty() || bookings.contains(BookingKey)) return true;
    // A database from before bookings had a key of their own: the table is rebuilt with the key
    // after its thirteen columns, the rows keeping their order, all in one transaction.
    Db::Transaction tx;
    if (!tx.active()) return false;
    // Dropping the last column (BookingKey) leaves the thirteen columns the old table holds and
    // the copy names.
    const Table& table = tables().at(2);
    QStringList old = table.columns;
    old.removeLast();
    const QString columns = old.join(QStringLiteral(", "));
    // The copy lists only the old columns, so the database assigns each row's key in rowid order:
    // the first old row gets 1, the next 2. Any failure returns before commit.
    if (!ExecSql(QStringLiteral("alter table DinnerList rename to DinnerList_old")) ||
        !ExecSql(createStatement(table)) ||
        !ExecSql(
            QStringLiteral("insert into DinnerList (%1) select %1 from DinnerList_old order by rowid").arg(columns)) ||
        !ExecSql(QStringLiteral("drop table DinnerList_old")))
        return false;
    for (const char* ix : kIndexes) {
        const QString sql = QString::fromUtf8(ix);
        if (sql.contains(QStringLiteral(" on DinnerList ")) && !ExecSql(sql)) return false;
    }
    return tx.commit();
}

bool check(QString* problem) {
    const QSqlDatabase db = Db::connection();
    const QStringList present = db.tables();
    auto fail = [problem](const QString& text) {
        if (problem) *problem = text;
        return false;
    };
    for (const Table& t : tables()) {
        // Table names are compared without regard to letter case, as the statements write them.
        const auto found = std::find_if(present.begin(), present.end(),
                                        [&t](const QString& p) { return p.compare(t.name, Qt::CaseInsensitive) == 0; });
        if (found == present.end()) return fail(QStringLiteral("数据库中缺少数据表 %1").arg(t.name));
        const QSqlRecord record = db.record(*found);
        // For these two tables only column 0's name is compared; the rest need only exist.
        const bool byPositionOnly = t.name == QLatin1String("hisTel") || t.name == QLatin1String("sysUser");
        for (int i = 0; i < t.columns.size(); ++i) {
            // For example, a hisTel with five columns passes whatever the last four are named. One
            // with four columns fails at i = 4, naming column 5 as 职务.
            const bool missing =
                i >= record.count() || (!(byPositionOnly && i > 0) && record.fieldName(i) != t.columns.at(i));
            if (missing)
                return fail(QStringLiteral("数据表 %1 的第 %2 列应为 %3").arg(t.name).arg(i + 1).arg(t.columns.at(i)));
        }
    }
    return true;
}

// Tables first, then indexes, then rows. A failure at any step returns before commit.
bool createAll() {
    Db::Transaction tx;
    if (!tx.active()) return false;
    for (const Table& t : tables()) {
        if (!ExecSql(createStatement(t))) return false;
    }
    for (const char* ix : kIndexes) {
        if (!ExecSql(QString::fromUtf8(ix))) return false;
    }
    if (!ExecSql(QStringLiteral("insert into SetTime (提醒, 超时) values (?, ?)"),
                 {QStringLiteral("30"), QStringLiteral("30")}))
        return false;
    // The first operator gets the hash of an empty password and the rights text "11111".
    if (!ExecSql(
            QStringLiteral("insert into sysUser (用户名, 密码, 权限, 描述) values (?, ?, ?, ?)"),
            {QStringLiteral("管理员"), Password::hash(QString()), QStringLiteral("11111"), QStringLiteral("不能删除")}))
        return false;
    return tx.commit();
}

} // namespace Schema
