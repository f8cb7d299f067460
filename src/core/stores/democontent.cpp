/*
 * Fills a database with sample room types, client types, rooms, clients and bookings inside one
 * Db::Transaction, returning false at the first refused insert so nothing is committed. Room
 * types, client types, rooms and clients go in by direct insert statements; bookings go through
 * Bookings::add, built from the sample clients by index so their name, phone, address, type and
 * unit match the client rows. Every time is derived from one reading of Clock::now(): clients
 * registered a week apart in the past, bookings offset by minutes from now but held to today.
 */
#include "core/stores/democontent.h"

#include "core/db/database.h"
#include "core/stores/bookings.h"
#include "core/system/clock.h"

namespace DemoContent {

bool add() {
    Db::Transaction tx;
    // When the transaction could not begin, nothing is inserted and false is returned.
    if (!tx.active()) return false;
    const QStringList roomTypes = {QStringLiteral("标准间"), QStringLiteral("大床房"), QStringLiteral("豪华套房"),
                                   QStringLiteral("三人间")};
    for (const QString& t : roomTypes)
        if (!ExecSql(QStringLiteral("insert into Room (房间类型) values (?)"), {t})) return false;
    const QStringList clientTypes = {QStringLiteral("经理"), QStringLiteral("散客"), QStringLiteral("协议客户"),
                                     QStringLiteral("会员")};
    for (const QString& t : clientTypes)
        if (!ExecSql(QStringLiteral("insert into ClientType (职务) values (?)"), {t})) return false;
    struct DemoRoom {
        const char* name;
        const char* type;
        const char* capacity;
        const char* remark;
    };
    // Each room goes into the Desk table with its type, capacity as text and a remark; a missing
    // remark is stored as an empty string.
    const DemoRoom rooms[] = {
        {"101", "标准间", "2", "朝南"},   {"102", "标准间", "2", ""}, {"103", "大床房", "2", "安静"},
        {"201", "大床房", "2", "可加床"}, {"202", "三人间", "3", ""}, {"301", "豪华套房", "4", "带会客厅"},
        {"302", "豪华套房", "4", "江景"},
    };
    for (const DemoRoom& r : rooms)
        if (!ExecSql(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, ?, ?, ?)"),
                     {QString::fromUtf8(r.name), QString::fromUtf8(r.type), QString::fromUtf8(r.capacity),
                      QString::fromUtf8(r.remark)}))
            return false;
    const QDateTime now = Clock::now();
    struct DemoClient {
        const char* name;
        const char* phone;
        const char* address;
        const char* type;
        const char* company;
    };
    const DemoClient clients[] = {
        {"张伟", "13800138000", "北京市朝阳区建国路88号", "经理", "华信贸易有限公司"},
        {"王芳", "13912345678", "上海市浦东新区世纪大道100号", "协议客户", "东方旅行社"},
        {"李娜", "02168881234", "杭州市西湖区文三路20号", "散客", ""},
        {"刘洋", "13600001111", "南京市鼓楼区中山路5号", "会员", "金陵科技"},
    };
    int i = 0;
    for (const DemoClient& c : clients) {
        // i runs 0 to 3, so the four clients are registered 30, 23, 16 and 9 days before now.
        const QString registered = now.addDays(-30 + i * 7).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // 电话2 and 备注 are bound as null strings.
        if (!ExecSql(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QString::fromUtf8(c.name), QString::fromUtf8(c.phone), QString::fromUtf8(c.address),
                      QString::fromUtf8(c.type), QString::fromUtf8(c.company), QString(), QString(), registered}))
            return false;
        ++i;
    }
    // Some of today's bookings around the current time, so the state colours show at once.
    struct DemoBooking {
        // An index into clients[]: 0 is the first sample client, 3 the last.
        int client;
        const char* room;
        int minutesFromNow;
        const char* persons;
        const char* state;
    };
    const DemoBooking bookings[] = {
        {0, "301", 120, "3", "预订"}, {1, "103", 20, "2", "预订"},  {2, "202", -45, "3", "预订"},
        {3, "101", -90, "2", "入住"}, {1, "102", 240, "1", "退订"},
    };
    // Every sample booking is recorded as taken an hour before now, in minutes, like the booking
    // times.
    const QString taken = now.addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QDate today = now.date();
    for (const DemoBooking& b : bookings) {
        // For example, at 23:00 the +120 booking would fall at 01:00 tomorrow and is moved to
        // today 23:59; at 00:30 the -45 one would fall yesterday and moves to today 00:01, since
        // the day's list counts only times after 00:00.
        QDateTime at = now.addSecs(b.minutesFromNow * 60);
        // Keep every sample booking on today's list.
        if (at.date() != today) at = QDateTime(today, at.date() < today ? QTime(0, 1) : QTime(23, 59));
        const DemoClient& c = clients[b.client];
        const QString state = QString::fromUtf8(b.state);
        // Only a checked-in booking (入住) gets a state remark, the current time; the others keep a
        // null remark.
        const QString stateRemark =
            state == QStringLiteral("入住") ? now.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        Booking booking;
        booking.name = QString::fromUtf8(c.name);
        booking.phone = QString::fromUtf8(c.phone);
        booking.address = QString::fromUtf8(c.address);
        booking.type = QString::fromUtf8(c.type);
        booking.organisation = QString::fromUtf8(c.company);
        booking.persons = QString::fromUtf8(b.persons);
        booking.room = QString::fromUtf8(b.room);
        booking.time = at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        booking.registered = taken;
        booking.registeredBy = QStringLiteral("管理员");
        booking.state = state;
        booking.stateRemark = stateRemark;
        // A refused booking stops the loop with false before the commit.
        if (!Bookings::add(booking)) return false;
    }
    // The commit's own result is the result of the whole call.
    return tx.commit();
}

} // namespace DemoContent
