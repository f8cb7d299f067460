// The reminder engine on a fixed clock: minutes between two booking times, and the pass that marks
// booked rows 提示 and 超时 and writes each change to DinnerList.

#include "core/rules/reminders.h"
#include "core/system/clock.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0));
// Given as 登记时间 to every booking, both in the table and in the matching ReminderRow.
const QString kTaken = QStringLiteral("2024-05-01 09:15");
const QString kPhone = QStringLiteral("13800138000");
// Every booking shares this phone and room, so nothing in a pass can tell them apart by guest or
// room.
const QString kRoom = QStringLiteral("301");

// Adds a booking of the same guest and room and returns the key the database gave it.
QVariant addBooking(const QString& time, const QString& taken, const QString& state) {
    // Fields not named in the initializer keep their defaults; the returned key is 预订编号, which the
    // pass writes by.
    return AddBooking({.name = QStringLiteral("张伟"),
                       .phone = kPhone,
                       .persons = QStringLiteral("2"),
                       .room = kRoom,
                       .time = time,
                       .registered = taken,
                       .registeredBy = QStringLiteral("管理员"),
                       .state = state});
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT
private slots:
    // One database for the whole run (a new one costs a password hash); each case starts empty.
    void initTestCase() { m_home = std::make_unique<TestHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    // Runs before each case: the clock goes back to kNow and DinnerList is emptied, so a select
    // without a where clause sees only the case's own bookings.
    void init() {
        ResetForTest(kNow);
        Exec(QStringLiteral("delete from DinnerList"));
    }

    void getDoTime_data();
    void getDoTime();
    void pass_data();
    void pass();
    void passKeepsToItsRowAndOrder();
    void emptyListSendsNothing();

private:
    std::unique_ptr<TestHome> m_home;
};

// Each row gives GetDoTime(from, to) as the minutes from "from" to "to", negative when "to" is
// earlier.
void TestReminders::getDoTime_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qint64>("minutes");
    QTest::newRow("same minute") << "2024-05-01 18:30"
                                 << "2024-05-01 18:30" << qint64(0);
    QTest::newRow("later") << "2024-05-01 18:00"
                           << "2024-05-01 18:30" << qint64(30);
    QTest::newRow("earlier") << "2024-05-01 18:30"
                             << "2024-05-01 18:00" << qint64(-30);
    QTest::newRow("over midnight") << "2024-05-01 23:50"
                                   << "2024-05-02 00:10" << qint64(20);
    QTest::newRow("over new year") << "2024-12-31 23:59"
                                   << "2025-01-01 00:00" << qint64(1);
    // 2024 is a leap year, so 28 February to 1 March is two days: 2 × 1440 = 2880.
    QTest::newRow("leap day") << "2024-02-28 12:00"
                              << "2024-03-01 12:00" << qint64(2880);
    // Seconds are dropped on both sides, so whole minutes count.
    QTest::newRow("seconds dropped") << "2024-05-01 18:00:59"
                                     << "2024-05-01 18:01" << qint64(1);
    // Parts without leading zeros still read: 2024-5-1 8:05 is 08:05, and 08:35 is 30 minutes on.
    QTest::newRow("one-digit parts") << "2024-5-1 8:05"
                                     << "2024-05-01 08:35" << qint64(30);
    // A bare date reads as 00:00, so 00:45 is 45 minutes on.
    QTest::newRow("date alone is midnight") << "2024-05-01"
                                            << "2024-05-01 00:45" << qint64(45);
    // Blanks around the text are ignored.
    QTest::newRow("blanks around") << " 2024-05-01 18:00 "
                                   << "2024-05-01 18:10" << qint64(10);
    // Anything unreadable counts as 10 minutes, whichever side it is on.
    QTest::newRow("text to") << "2024-05-01 18:00"
                             << "待定" << qint64(10);
    QTest::newRow("text from") << "晚上"
                               << "2024-05-01 18:00" << qint64(10);
    QTest::newRow("empty") << ""
                           << "2024-05-01 18:00" << qint64(10);
    // A part out of range makes the text unreadable, so it gives the 10 as text does.
    QTest::newRow("month 13") << "2024-05-01 18:00"
                              << "2024-13-01 18:00" << qint64(10);
    QTest::newRow("hour 25") << "2024-05-01 18:00"
                             << "2024-05-01 25:00" << qint64(10);
    // 30 February is no date, so it counts as unreadable too.
    QTest::newRow("30 February") << "2024-05-01 18:00"
                                 << "2024-02-30 18:00" << qint64(10);
}

void TestReminders::getDoTime() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(qint64, minutes);
    QCOMPARE(GetDoTime(from, to), minutes);
}

// Each row seeds one booking, runs one pass at 18:00 with the given thresholds, and checks the
// changes and the table afterwards.
void TestReminders::pass_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("state");
    // The reminder threshold is a double and is compared with the minutes ahead, so fractional
    // thresholds are allowed.
    QTest::addColumn<double>("remind");
    // The timeout is narrowed to qint16 when the pass is called.
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QStringList>("changes"); // the states given, in order
    QTest::addColumn<QString>("remark");      // 状态备注 in the table afterwards

    const QString booked = QStringLiteral("预订");
    const QString reminded = QStringLiteral("提示");
    const QString overdue = QStringLiteral("超时");
    // The clock's time at the pass is written to 状态备注 when a row turns 超时.
    const QString marked = QStringLiteral("2024-05-01 18:00");
    const QStringList none;
    const QStringList toReminded{reminded};
    const QStringList toOverdue{overdue};
    const QStringList both{reminded, overdue};

    // Now is 2024-05-01 18:00.
    QTest::newRow("30 ahead is reminded") << "2024-05-01 18:30" << booked << 30.0 << 30 << toReminded << "";
    QTest::newRow("31 ahead stays booked") << "2024-05-01 18:31" << booked << 30.0 << 30 << none << "";
    QTest::newRow("due now is reminded") << "2024-05-01 18:00" << booked << 30.0 << 30 << toReminded << "";
    // 30 minutes ahead is above a threshold of 29.5, so nothing changes.
    QTest::newRow("decimal threshold") << "2024-05-01 18:30" << booked << 29.5 << 30 << none << "";
    // 17:30 is 30 minutes late: a booked row is first reminded and then, in the same pass, marked
    // overdue, giving two changes in that order.
    QTest::newRow("30 late: both steps") << "2024-05-01 17:30" << booked << 30.0 << 30 << both << marked;
    // 29 minutes late is short of the timeout of 30, so only the reminder step happens.
    QTest::newRow("29 late: reminded only") << "2024-05-01 17:31" << booked << 30.0 << 30 << toReminded << "";
    QTest::newRow("reminded 30 late") << "2024-05-01 17:30" << reminded << 30.0 << 30 << toOverdue << marked;
    QTest::newRow("reminded 29 late") << "2024-05-01 17:31" << reminded << 30.0 << 30 << none << "";
    // Rows already in 超时, 入住 or 退订 are left alone whatever their time.
    QTest::newRow("overdue untouched") << "2024-05-01 06:00" << overdue << 30.0 << 30 << none << "";
    QTest::newRow("checked in untouched") << "2024-05-01 06:00" << QStringLiteral("入住") << 30.0 << 30 << none << "";
    QTest::newRow("cancelled untouched") << "2024-05-01 18:10" << QStringLiteral("退订") << 30.0 << 30 << none << "";
    // The state is compared as it stands, so " 预订" with a leading blank is not treated as booked.
    QTest::newRow("state with blanks untouched") << "2024-05-01 18:10"
                                                 << " 预订" << 30.0 << 30 << none << "";
    // An unreadable time is 10 minutes ahead and 10 minutes late at once.
    QTest::newRow("unreadable, remind 10") << "待定" << booked << 10.0 << 30 << toReminded << "";
    QTest::newRow("unreadable, remind 9") << "待定" << booked << 9.0 << 30 << none << "";
    QTest::newRow("unreadable, timeout 10") << "待定" << booked << 10.0 << 10 << both << marked;
    QTest::newRow("unreadable, timeout 11") << "待定" << reminded << 10.0 << 11 << none << "";
    // A list left standing for weeks: the minutes do not wrap round to the other sign.
    QTest::newRow("a month late") << "2024-04-01 18:00" << booked << 30.0 << 30 << both << marked;
    QTest::newRow("a month ahead") << "2024-05-31 18:00" << booked << 30.0 << 30 << none << "";
    // With a negative timeout, a reminded row 20 minutes ahead is already marked overdue.
    QTest::newRow("negative timeout") << "2024-05-01 18:20" << reminded << 30.0 << -30 << toOverdue << marked;
}

void TestReminders::pass() {
    QFETCH(QString, time);
    QFETCH(QString, state);
    QFETCH(double, remind);
    QFETCH(int, timeout);
    QFETCH(QStringList, changes);
    QFETCH(QString, remark);

    // The ReminderRow carries the key the database gave, so the pass writes to exactly this
    // booking.
    const QVariant key = addBooking(time, kTaken, state);
    QList<ReminderRow> rows{{key, kPhone, kRoom, time, kTaken, state}};
    // Thresholds are passed as {remind, timeout}; the pass returns its changes and updates rows in
    // place.
    const QList<ReminderChange> made = RunReminderPass(rows, kNow, {remind, qint16(timeout)});

    QStringList given;
    // The list holds one row, so every change must name row index 0.
    for (const ReminderChange& c : made) {
        QCOMPARE(c.row, 0);
        given << c.state;
    }
    QCOMPARE(given, changes);
    // The expected final state is the last change, or the seeded state when nothing changed; the
    // pass must update both the list entry and the table.
    const QString finalState = changes.isEmpty() ? state : changes.last();
    QCOMPARE(rows.at(0).state, finalState);
    QCOMPARE(Scalar(QStringLiteral("select 状态 from DinnerList")), finalState);
    // Only a change to 超时 writes the remark, so it stays empty in every other case.
    QCOMPARE(Scalar(QStringLiteral("select 状态备注 from DinnerList")), remark);
}

// Four bookings exist, but only two are passed, in the order tonight then taken.
void TestReminders::passKeepsToItsRowAndOrder() {
    // Bookings of the same guest and room: the pass changes each by its own key. The last two were
    // taken in one call for two nights, so they share phone, room and 登记时间 as well.
    const QVariant taken = addBooking(QStringLiteral("2024-05-01 18:20"), kTaken, QStringLiteral("预订"));
    const QVariant other =
        addBooking(QStringLiteral("2024-05-01 18:20"), QStringLiteral("2024-04-28 10:00"), QStringLiteral("预订"));
    const QVariant tonight =
        addBooking(QStringLiteral("2024-05-01 17:00"), QStringLiteral("2024-04-29 10:00"), QStringLiteral("预订"));
    const QVariant tomorrow =
        addBooking(QStringLiteral("2024-05-02 17:00"), QStringLiteral("2024-04-29 10:00"), QStringLiteral("预订"));
    QList<ReminderRow> rows{
        {tonight, kPhone, kRoom, QStringLiteral("2024-05-01 17:00"), QStringLiteral("2024-04-29 10:00"),
         QStringLiteral("预订")},
        {taken, kPhone, kRoom, QStringLiteral("2024-05-01 18:20"), kTaken, QStringLiteral("预订")},
    };
    // At 18:00, tonight (17:00) is 60 minutes late and goes to 提示 then 超时; taken (18:20) is 20
    // ahead and goes to 提示, so three changes.
    const QList<ReminderChange> made = RunReminderPass(rows, kNow, {30, 30});

    // The row of each change is its index in rows, and the changes follow the list's order.
    QCOMPARE(made.size(), 3);
    QCOMPARE(made.at(0).row, 0);
    QCOMPARE(made.at(1).row, 0);
    QCOMPARE(made.at(1).state, QStringLiteral("超时"));
    QCOMPARE(made.at(1).stateRemark, QStringLiteral("2024-05-01 18:00"));
    QCOMPARE(made.at(2).row, 1);
    QCOMPARE(made.at(2).state, QStringLiteral("提示"));
    auto stateOf = [](const QVariant& key) {
        return Scalar(QStringLiteral("select 状态 from DinnerList where 预订编号=?"), {key});
    };
    QCOMPARE(stateOf(taken), QStringLiteral("提示"));
    // other shares the time of taken, and tomorrow shares phone, room and 登记时间 with tonight; both
    // stay 预订, so the write goes by key alone.
    QCOMPARE(stateOf(other), QStringLiteral("预订"));
    QCOMPARE(stateOf(tonight), QStringLiteral("超时"));
    QCOMPARE(stateOf(tomorrow), QStringLiteral("预订"));
}

void TestReminders::emptyListSendsNothing() {
    // This booking is 10 minutes ahead and would be reminded if passed; it is not in the list.
    addBooking(QStringLiteral("2024-05-01 18:10"), kTaken, QStringLiteral("预订"));
    QList<ReminderRow> rows;
    // The pass works only on the rows given: with none it returns no change and leaves the table
    // alone.
    QVERIFY(RunReminderPass(rows, kNow, {30, 30}).isEmpty());
    QCOMPARE(Scalar(QStringLiteral("select 状态 from DinnerList")), QStringLiteral("预订"));
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestReminders)
#include "test_reminders.moc"
