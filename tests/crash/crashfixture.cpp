/*
 * Builds the fixed content that the crash test's child writes and its parent checks. Clients,
 * booking rooms, operator rights and descriptions, and settings values are all derived from the
 * round number alone, so both processes compute the same values without sharing state.
 * refillWorkingData and refillCalls each reset their tables inside one Db::Transaction. They
 * return false at the first failing statement and commit only after every statement has succeeded.
 * insertCalls, which both use, writes call records on either side of pruneLimit().
 */
#include "crashfixture.h"

#include "core/db/database.h"
#include "core/system/programfolder.h"

namespace Crash {

namespace {

// Long enough texts that a round touches many pages of the database.
QString filler(const QString& stem, int n) {
    // The text is the stem, the number, a fixed character, then 24 copies of one of seven
    // characters picked by n % 7. For example, n = 9 repeats QChar(0x5927 + 2). The same n always
    // gives the same text, which is what lets the parent rebuild it for comparison.
    return stem + QString::number(n) + QStringLiteral("号") + QString(24, QChar(0x5927 + n % 7));
}

// Every statement in this file goes through ExecSql with positionally bound values, and its
// success is passed straight back.
bool exec(const QString& sql, const QVariantList& values = {}) {
    return ExecSql(sql, values);
}

// Writes old + kept rows to hisTel. Rows 0..old-1 get 2025 times, before pruneLimit(), and the
// rest get 2026-03 times, after it. It returns false at the first failed insert.
bool insertCalls(int old, int kept) {
    for (int i = 0; i < old + kept; ++i) {
        // For old rows, month and day cycle as 1 + i % 12 and 1 + i % 28, zero-padded, so i = 13
        // gives "2025-02-14 10:00:00". Kept rows use day 1 + i % 28 and minute i % 60.
        const QString time = i < old ? QStringLiteral("2025-%1-%2 10:00:00")
                                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                     : QStringLiteral("2026-03-%1 09:%2:00")
                                           .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                           .arg(i % 60, 2, 10, QLatin1Char('0'));
        // The phone is "1380000" followed by i padded to four digits, so i = 7 gives
        // "13800000007".
        if (!exec(QStringLiteral("insert into hisTel values (?, ?, ?, ?, ?)"),
                  {time, QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')), filler(QStringLiteral("来电"), i),
                   filler(QStringLiteral("地址"), i), QStringLiteral("散客")}))
            return false;
    }
    return true;
}

} // namespace

// Every field depends only on the round. Round 5, for example, gives the phone "13900000005" and
// the name "客户5", and checkBookings looks up the booking by that name.
Client bookingClient(int round) {
    Client c;
    c.name = QStringLiteral("客户%1").arg(round);
    c.phone = QStringLiteral("1390000%1").arg(round, 4, 10, QLatin1Char('0'));
    c.address = filler(QStringLiteral("解放路"), round);
    c.type = QStringLiteral("散客");
    c.registered = QStringLiteral("2026-03-10 08:00:00");
    return c;
}

// Returns kRoomsPerBooking rooms for the round's client. Each room number is the round followed by
// r padded to two digits, so round 3 gives "301", "302", "303". That sorted list is exactly what
// checkBookings expects to find.
QList<Booking> bookingRooms(int round) {
    QList<Booking> rooms;
    const Client c = bookingClient(round);
    for (int r = 1; r <= kRoomsPerBooking; ++r) {
        Booking b;
        b.name = c.name;
        b.phone = c.phone;
        b.address = c.address;
        b.type = c.type;
        b.persons = QStringLiteral("2");
        b.room = QStringLiteral("%1%2").arg(round).arg(r, 2, 10, QLatin1Char('0'));
        b.time = QStringLiteral("2026-03-11 18:00");
        // The index round * 10 + r gives each room of a round a distinct remark.
        b.remark = filler(QStringLiteral("备注"), round * 10 + r);
        b.registered = QStringLiteral("2026-03-10 08:00");
        b.registeredBy = QStringLiteral("管理员");
        b.state = QStringLiteral("预订");
        rooms << b;
    }
    return rooms;
}

QString operatorRights(int round) {
    // Odd rounds get "11000" and even rounds "00111", so consecutive rounds always differ in
    // rights.
    return round % 2 ? QStringLiteral("11000") : QStringLiteral("00111");
}

QString operatorDescription(int round) {
    return QStringLiteral("第%1次").arg(round);
}

// Round 1 gives "1001" and round 20 gives "1020", so every round writes a value distinct from
// kSettingsOld.
QString settingsValue(int round) {
    return QString::number(1000 + round);
}

QString pruneLimit() {
    return QStringLiteral("2026-01-01 00:00:00");
}

QString recordingPath() {
    return ProgramFolder::recordFolder() + QStringLiteral("/13900001234_20260310080000.wav");
}

// Empties the seven tables and refills them in one transaction. On any failure it returns false
// without committing.
bool refillWorkingData() {
    Db::Transaction tx;
    if (!tx.active()) return false;
    for (const char* table : {"Client", "DinnerList", "hisTel", "Area", "ClientType", "Desk", "sysUser"})
        if (!exec(QStringLiteral("delete from ") + QLatin1String(table))) return false;
    for (int i = 0; i < kRefillRows; ++i) {
        // Rounds 100 and up keep refill clients' names apart from booking rounds
        // 1..kBookingRounds. Each pass adds one Client row and the first room of that round's
        // booking, so Client and DinnerList each end with kRefillRows rows.
        const Client c = bookingClient(100 + i);
        if (!exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                                 "values (?, ?, ?, ?, '', '', ?, ?)"),
                  {c.name, c.phone, c.address, c.type, filler(QStringLiteral("常客"), i), c.registered}) ||
            !Bookings::add(bookingRooms(100 + i).first()))
            return false;
    }
    // Splits the calls evenly: with kRefillRows at 60, that is 30 old and 30 kept. An odd count
    // would put the extra row among the kept calls.
    if (!insertCalls(kRefillRows / 2, kRefillRows - kRefillRows / 2)) return false;
    // Area, ClientType and Desk each get kRefillBaseRows rows.
    for (int i = 0; i < kRefillBaseRows; ++i)
        if (!exec(QStringLiteral("insert into Area values (?)"), {QStringLiteral("区%1").arg(i)}) ||
            !exec(QStringLiteral("insert into ClientType values (?)"), {QStringLiteral("类型%1").arg(i)}) ||
            !exec(QStringLiteral("insert into Desk values (?, ?, ?, ?)"),
                  {QStringLiteral("台%1").arg(i), QStringLiteral("包间"), QStringLiteral("10"), QString()}))
            return false;
    // A fixed hash: the operators are only compared here, never signed in.
    const QString hash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$crashfixture");
    // Leaves exactly two sysUser rows, the administrator with rights "11111" and kOperator, both
    // with the same hash. This is the count checkOperator and checkMaintenance expect.
    if (!exec(QStringLiteral("insert into sysUser values (?, ?, ?, ?)"),
              {QStringLiteral("管理员"), hash, QStringLiteral("11111"), QStringLiteral("不能删除")}) ||
        !exec(QStringLiteral("insert into sysUser values (?, ?, ?, ?)"),
              {kOperator, hash, kOperatorRights, kOperatorDescription}))
        return false;
    return tx.commit();
}

// Replaces hisTel with old + kept calls and DeliverGroupPnt with kWorkRows rows, all in one
// transaction.
bool refillCalls(int old, int kept) {
    Db::Transaction tx;
    if (!tx.active() || !exec(QStringLiteral("delete from hisTel")) ||
        !exec(QStringLiteral("delete from DeliverGroupPnt")))
        return false;
    if (!insertCalls(old, kept)) return false;
    for (int i = 0; i < kWorkRows; ++i)
        if (!exec(QStringLiteral("insert into DeliverGroupPnt values (?, ?)"),
                  {QStringLiteral("组%1").arg(i), QStringLiteral("待送")}))
            return false;
    return tx.commit();
}

} // namespace Crash
