/*
 * Reads and writes DinnerList bookings, plus one Client insert, with every value bound to a
 * placeholder. Reads go through readBooking, either gathered into a list by ReadRows or handed to
 * a RowStream. Writes go through Write or ExecSql, and addWithClient groups its inserts in one
 * Db::Transaction. modify and setState write only while the row still holds what was read. Their
 * Change reports the write as made, refused, or stale with the row as it is now.
 */
#include "core/stores/bookings.h"

#include "core/db/schema.h"
#include "core/stores/readrows.h"
#include "core/stores/write.h"

namespace {

Booking readBooking(Recordset& rs) {
    Booking b;
    // The key is converted to a 64-bit integer, and every other field is taken as text.
    b.key = rs.field(Schema::BookingKey).toLongLong();
    b.name = rs.text(QStringLiteral("姓名"));
    b.phone = rs.text(QStringLiteral("电话1"));
    b.address = rs.text(QStringLiteral("地址"));
    b.type = rs.text(QStringLiteral("职务"));
    b.organisation = rs.text(QStringLiteral("单位"));
    b.persons = rs.text(QStringLiteral("人数"));
    b.room = rs.text(QStringLiteral("房间"));
    b.time = rs.text(QStringLiteral("时间"));
    b.remark = rs.text(QStringLiteral("预订备注"));
    b.registered = rs.text(QStringLiteral("登记时间"));
    b.registeredBy = rs.text(QStringLiteral("登记人"));
    b.state = rs.text(QStringLiteral("状态"));
    b.stateRemark = rs.text(QStringLiteral("状态备注"));
    return b;
}

Loaded<QList<Booking>> readBookings(const QString& sql, const QVariantList& values) {
    return ReadRows<QList<Booking>>(sql, values,
                                    [](QList<Booking>& all, Recordset& rs) { all.append(readBooking(rs)); });
}

RowStream<Booking> streamBookings(const QString& sql, const QVariantList& values) {
    return RowStream<Booking>(sql, values, readBooking);
}

const QString kInsert =
    QStringLiteral("insert into DinnerList (姓名, 电话1, 地址, 职务, 单位, 人数, 房间, 时间, 预订备注, "
                   "登记时间, 登记人, 状态, 状态备注) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// An empty value is stored as '' (the columns' default), never as NULL.
QVariant text(const QString& value) {
    // Only a null QString becomes ''; an empty but non-null string passes unchanged.
    return value.isNull() ? QString(QLatin1String("")) : value;
}

QVariantList insertValues(const Booking& b) {
    // The order must follow kInsert's column list: 13 values for its 13 placeholders.
    return {text(b.name),         text(b.phone), text(b.address),    text(b.type),   text(b.organisation),
            text(b.persons),      text(b.room),  text(b.time),       text(b.remark), text(b.registered),
            text(b.registeredBy), text(b.state), text(b.stateRemark)};
}

WriteResult addClient(const Client& c) {
    return Write(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {text(c.name), text(c.phone), text(c.address), text(c.type), text(c.organisation), text(c.phone2),
                  text(c.remark), text(c.registered)});
}

} // namespace

namespace Bookings {

Loaded<QList<Booking>> ofDay(const QDate& day) {
    const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
    // The bounds are compared as text in the stored form "yyyy-MM-dd HH:mm". The lower bound is
    // exclusive, so a booking at exactly 00:00 of that day falls outside.
    return readBookings(QStringLiteral("select * from DinnerList where  时间 >? and 时间 <=? order by 房间"),
                        {d + QStringLiteral(" 00:00"), d + QStringLiteral(" 23:59")});
}

RowStream<Booking> takenOnDays(const QDate& from, const QDate& to) {
    // Both ends are inclusive, from 00:00 of `from` to 23:59 of `to`.
    return streamBookings(
        QStringLiteral("select * from DinnerList where  登记时间 >=? and 登记时间 <=? order by 登记时间 "),
        {from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00"),
         to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59")});
}

RowStream<Booking> arriving(const QString& from, const QString& to) {
    // `from` and `to` are bound as given, so callers pass text in the stored time form.
    return streamBookings(QStringLiteral("select * from DinnerList where  时间 >=? and 时间 <=? order by 时间 "),
                          {from, to});
}

RowStream<Booking> arrivingFor(ClientField field, const QString& pattern, const QString& from, const QString& to) {
    // The column is one of the table's own names, never typed text.
    const QString column = field == ClientField::Name      ? QStringLiteral("姓名")
                           : field == ClientField::Address ? QStringLiteral("地址")
                                                           : QStringLiteral("电话1");
    return streamBookings(
        QStringLiteral("select * from DinnerList where %1 %2 and  时间 >=? and 时间 <=? order by 时间")
            .arg(column, Db::likeBound()),
        {pattern, from, to});
}

RowStream<Booking> arrivingInRoom(const QString& pattern, const QString& from, const QString& to) {
    return streamBookings(
        QStringLiteral("select * from DinnerList where 房间 %1 and  (时间 >=? and 时间 <=?) order by 时间")
            .arg(Db::likeBound()),
        {pattern, from, to});
}

WriteResult add(const Booking& booking) {
    return Write(kInsert, insertValues(booking));
}

WriteResult addWithClient(const std::optional<Client>& newClient, const QList<Booking>& rooms) {
    Db::Transaction tx;
    // A failure at any step returns at once without reaching Commit.
    if (WriteResult begun = Begun(tx); !begun) return begun;
    // The client row, when given, is inserted before any booking.
    if (newClient)
        if (WriteResult client = addClient(*newClient); !client) return client;
    for (const Booking& b : rooms)
        if (WriteResult room = add(b); !room) return room;
    return Commit(tx);
}

WriteResult remove(qint64 key) {
    return Write(QStringLiteral("delete from DinnerList where 预订编号=?"), {key});
}

Loaded<std::optional<Booking>> byKey(qint64 key) {
    const Loaded<QList<Booking>> rows =
        readBookings(QStringLiteral("select * from DinnerList where %1=?").arg(Schema::BookingKey), {key});
    Loaded<std::optional<Booking>> one;
    one.ok = rows.ok;
    one.error = rows.error;
    // No matching row gives ok with an empty value; a failed read passes its error on.
    if (rows.ok && !rows.value.isEmpty()) one.value = rows.value.first();
    return one;
}

namespace {
// Runs `update DinnerList set … where 预订编号=? and <the columns as read>` and tells what became of
// it: no row changed means the row was changed or deleted since it was read, and the row as it is
// now tells which. A column holding no value (a row written by another program) compares as empty
// text.
Change changeAsRead(const QString& set, QVariantList values, qint64 key, const QStringList& columns,
                    const QStringList& read) {
    // The bound values follow the placeholders: the set values, the key, then one read value per
    // column.
    QString sql = QStringLiteral("update DinnerList set %1 where %2=?").arg(set, Schema::BookingKey);
    values << key;
    for (int i = 0; i < columns.size(); ++i) {
        // coalesce turns a NULL cell into '', so it matches a read value that `text` also turned
        // into ''.
        sql += QStringLiteral(" and coalesce(%1,'')=?").arg(columns.at(i));
        values << text(read.at(i));
    }
    SqlMessage changed;
    // A failed statement is refused with its reason, and nothing is re-read.
    if (!ExecSql(sql, values, &changed)) return Change::refused(changed.reason());
    // Any text but "0" from the statement counts as a row written.
    if (changed.text() != QLatin1String("0")) return Change::made();
    // The re-read gives stale with the current row, or with no row when it was deleted.
    const Loaded<std::optional<Booking>> now = byKey(key);
    if (!now.ok) return Change::refused(now.error);
    return Change::stale(now.value);
}
} // namespace

Change modify(const Booking& read, const QString& persons, const QString& stateRemark, const QString& time,
              const QString& room) {
    // All 13 columns guard the write. A change elsewhere to any of them, not only the four being
    // set, makes the result stale.
    static const QStringList columns = {
        QStringLiteral("姓名"),     QStringLiteral("电话1"),    QStringLiteral("地址"),   QStringLiteral("职务"),
        QStringLiteral("单位"),     QStringLiteral("人数"),     QStringLiteral("房间"),   QStringLiteral("时间"),
        QStringLiteral("预订备注"), QStringLiteral("登记时间"), QStringLiteral("登记人"), QStringLiteral("状态"),
        QStringLiteral("状态备注")};
    const QStringList values = {read.name,         read.phone, read.address,    read.type,   read.organisation,
                                read.persons,      read.room,  read.time,       read.remark, read.registered,
                                read.registeredBy, read.state, read.stateRemark};
    return changeAsRead(QStringLiteral("人数=?,状态备注=?,时间=?,房间=?"),
                        {text(persons), text(stateRemark), text(time), text(room)}, read.key, columns, values);
}

Change setState(qint64 key, const QString& readState, const QString& readStateRemark, const QString& state,
                const QString& stateRemark) {
    // Only 状态 and 状态备注 guard this write. For example, moving 预订 to 入住 succeeds only while the row
    // is still 预订 with the same remark, whatever else changed.
    return changeAsRead(QStringLiteral("状态=?,状态备注=?"), {text(state), text(stateRemark)}, key,
                        {QStringLiteral("状态"), QStringLiteral("状态备注")}, {readState, readStateRemark});
}

} // namespace Bookings
