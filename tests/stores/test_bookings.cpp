// The booking store: the day's list and the query searches with their bounds, the workbench's save
// as one transaction, and the changes by key that touch only the row they name.

#include "core/stores/bookings.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// Collects the room of each row in read order, so comparing the lists checks order as well as
// content.
QStringList rooms(const Loaded<QList<Booking>>& read) {
    QStringList out;
    for (const Booking& b : read.value)
        out << b.room;
    return out;
}

// Makes the engine refuse any booking of room `room`, as a full disk or a constraint would.
void refuseRoom(const QString& room) {
    // The condition names the room of the row being inserted, so only bookings of that room are
    // refused and others still go in.
    RefuseWrites(QStringLiteral("insert"), QStringLiteral("DinnerList"), QStringLiteral("new.房间 = '%1'").arg(room));
}

} // namespace

class TestBookings : public QObject {
    Q_OBJECT
private slots:
    // Each test also makes its own TestHome, so every test works on an empty store.
    void init() { ResetForTest(); }

    void everyColumnStoredAndRead() {
        TestHome home;
        // The key is 0 on input; the stored row gets the key AddBooking returns, and the other
        // thirteen columns are all different non-empty texts.
        const Booking in{0,
                         QStringLiteral("王芳"),
                         QStringLiteral("139"),
                         QStringLiteral("上海"),
                         QStringLiteral("协议客户"),
                         QStringLiteral("东方"),
                         QStringLiteral("3"),
                         QStringLiteral("201"),
                         QStringLiteral("2024-03-05 18:00"),
                         QStringLiteral("靠窗"),
                         QStringLiteral("2024-03-05 09:00"),
                         QStringLiteral("前台"),
                         QStringLiteral("入住"),
                         QStringLiteral("2024-03-05 18:05")};
        const qint64 key = AddBooking(in);
        const auto read = Bookings::ofDay(QDate(2024, 3, 5));
        QVERIFY(read.ok);
        QCOMPARE(read->size(), 1);
        const Booking& b = read->first();
        QCOMPARE(b.key, key);
        // Both lists keep the same field order, so a mismatch shows which column was stored or
        // read in the wrong place.
        const QStringList got{b.name, b.phone,  b.address,    b.type,         b.organisation, b.persons,    b.room,
                              b.time, b.remark, b.registered, b.registeredBy, b.state,        b.stateRemark};
        const QStringList want{in.name,         in.phone, in.address,    in.type,   in.organisation,
                               in.persons,      in.room,  in.time,       in.remark, in.registered,
                               in.registeredBy, in.state, in.stateRemark};
        QCOMPARE(got, want);
        // Empty columns are stored as '' like the table's default, never as NULL.
        AddBooking({.room = QStringLiteral("202"), .time = QStringLiteral("2024-03-05 19:00")});
        QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList where 状态备注 is null or 姓名 is null")), 0);
    }

    // ofDay for 03-05 lists arrival times strictly after 00:00 of that day up to 23:59. Midnight
    // itself and 03-06 00:01 are both left out.
    void dayBounds_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("listed");
        QTest::newRow("midnight itself") << "2024-03-05 00:00" << false;
        QTest::newRow("a minute after") << "2024-03-05 00:01" << true;
        QTest::newRow("last minute") << "2024-03-05 23:59" << true;
        QTest::newRow("day before") << "2024-03-04 20:00" << false;
        QTest::newRow("day after") << "2024-03-06 00:01" << false;
    }
    void dayBounds() {
        QFETCH(QString, time);
        QFETCH(bool, listed);
        TestHome home;
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("101"), time));
        const auto read = Bookings::ofDay(QDate(2024, 3, 5));
        QVERIFY(read.ok);
        // One booking is added per row, so the list holds either that booking or nothing.
        QCOMPARE(read->size(), listed ? 1 : 0);
    }

    void dayOrderedByRoom() {
        TestHome home;
        // Rooms are added out of order: 302, 101, 201.
        for (const char* room : {"302", "101", "201"})
            AddBooking(
                SampleBooking(QStringLiteral("1"), QString::fromLatin1(room), QStringLiteral("2024-03-05 18:00")));
        // The day list comes back ordered by room, not in the order the rows were stored.
        QCOMPARE(rooms(Bookings::ofDay(QDate(2024, 3, 5))), QStringList({"101", "201", "302"}));
    }

    // A guest booking the same room for two nights in one go: the rows share phone, room and taking
    // time, and each change reaches only the row it names.
    void sameRoomTwiceStaysTwoRows() {
        TestHome home;
        const Booking first =
            SampleBooking(QStringLiteral("138"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00"));
        // The copy differs from the first only in its time, which is two hours later.
        Booking second = first;
        second.time = QStringLiteral("2024-03-05 20:00");
        const qint64 k1 = AddBooking(first);
        const qint64 k2 = AddBooking(second);
        // Keys tell the rows apart even though phone, room and taking time match.
        QVERIFY(k1 != k2);

        // The row's current state and remark are passed along with the new state 入住 and remark;
        // only row k2 is named.
        QVERIFY(Bookings::setState(k2, second.state, second.stateRemark, QStringLiteral("入住"),
                                   QStringLiteral("2024-03-05 20:01"))
                    .done());
        Booking firstRead = first;
        firstRead.key = k1;
        // Changes persons to 4, remark to 晚到, time to 18:30 and room to 102 on the row keyed k1,
        // as firstRead.key names it.
        QVERIFY(Bookings::modify(firstRead, QStringLiteral("4"), QStringLiteral("晚到"),
                                 QStringLiteral("2024-03-05 18:30"), QStringLiteral("102"))
                    .done());
        auto read = Bookings::ofDay(QDate(2024, 3, 5));
        QCOMPARE(read->size(), 2);
        const Booking& a = read->at(0); // 101 before 102
        const Booking& b = read->at(1);
        // k2 keeps its room 101 and the persons 2 from SampleBooking, and shows the new state with
        // 20:01 as its remark.
        QCOMPARE(a.key, k2);
        QCOMPARE(a.state, QStringLiteral("入住"));
        QCOMPARE(a.stateRemark, QStringLiteral("2024-03-05 20:01"));
        QCOMPARE(a.persons, QStringLiteral("2"));
        QCOMPARE(b.key, k1);
        // k1 kept its booking state 预订, so the state change on k2 did not reach it.
        QCOMPARE(b.state, QStringLiteral("预订"));
        QCOMPARE(b.room, QStringLiteral("102"));
        QCOMPARE(b.persons, QStringLiteral("4"));
        QCOMPARE(b.stateRemark, QStringLiteral("晚到"));
        QCOMPARE(b.time, QStringLiteral("2024-03-05 18:30"));

        // Removing k1 leaves only k2.
        QVERIFY(Bookings::remove(k1));
        read = Bookings::ofDay(QDate(2024, 3, 5));
        QCOMPARE(read->size(), 1);
        QCOMPARE(read->first().key, k2);
    }

    // A known client is passed as no client, so only bookings are written. When any room is
    // refused, neither the client nor any booking stays: even with 102 refused after 101 went in,
    // both counts are 0.
    void saveWithClient_data() {
        QTest::addColumn<bool>("newClient");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("bookings");
        QTest::newRow("new client, two rooms") << true << QString() << 1 << 2;
        QTest::newRow("known client, two rooms") << false << QString() << 0 << 2;
        QTest::newRow("second room refused") << true << QStringLiteral("102") << 0 << 0;
        QTest::newRow("first room refused") << false << QStringLiteral("101") << 0 << 0;
    }
    void saveWithClient() {
        QFETCH(bool, newClient);
        QFETCH(QString, refused);
        QFETCH(int, clients);
        QFETCH(int, bookings);
        TestHome home;
        // The refusal is set up before the save, so it hits in the middle of the batch.
        if (!refused.isEmpty()) refuseRoom(refused);
        // Left empty, this stands for a client already known, and no Client row is written.
        std::optional<Client> client;
        if (newClient) {
            client = Client{};
            client->name = QStringLiteral("李娜");
            client->phone = QStringLiteral("021");
            client->phone2 = QStringLiteral("022");
            client->registered = QStringLiteral("2024-03-05 10:00");
        }
        const QList<Booking> rows{
            SampleBooking(QStringLiteral("021"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00")),
            SampleBooking(QStringLiteral("021"), QStringLiteral("102"), QStringLiteral("2024-03-05 18:00"))};
        // The save reports success exactly when no room was refused.
        QCOMPARE(Bookings::addWithClient(client, rows).ok, refused.isEmpty());
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), clients);
        QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), bookings);
        if (clients == 1) {
            // The client is found by its second phone 022, so that number was stored as well.
            const auto found = Clients::findByPhone(QStringLiteral("022"));
            QCOMPARE(found->size(), 1);
            QCOMPARE(found->first().name, QStringLiteral("李娜"));
            QCOMPARE(found->first().registered, QStringLiteral("2024-03-05 10:00"));
        }
    }

    // Search codes pick a branch of the switch in searches: 0 taken days, 1 arriving, 2 to 4
    // phone, name and address, 5 room. Taken-day bounds are whole dates, so 102, taken 03-02
    // 23:59, is inside "to 03-02". Arrival bounds include both ends: from 101's 18:00 to 102's
    // 12:00 gives both. Phone %555% matches 15550 and 0555, not 13800. From and to both 03-06
    // 12:00 still finds 102.
    void searches_data() {
        QTest::addColumn<int>("search");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("rooms");
        // 101 taken 03-01 arriving 03-05 18:00, 102 taken 03-02 arriving 03-06 12:00, 203 taken
        // 03-03 arriving 03-06 19:30.
        QTest::newRow("taken, both days included") << 0 << QString() << "2024-03-01"
                                                   << "2024-03-02" << QStringList{"101", "102"};
        QTest::newRow("taken, one day") << 0 << QString() << "2024-03-03"
                                        << "2024-03-03" << QStringList{"203"};
        QTest::newRow("arriving, ends included") << 1 << QString() << "2024-03-05 18:00"
                                                 << "2024-03-06 12:00" << QStringList{"101", "102"};
        QTest::newRow("arriving, by time") << 1 << QString() << "2024-03-05 00:00"
                                           << "2024-03-06 23:59" << QStringList{"101", "102", "203"};
        QTest::newRow("phone part") << 2 << "%555%"
                                    << "2024-03-05 00:00"
                                    << "2024-03-06 23:59" << QStringList{"102", "203"};
        QTest::newRow("phone part, period") << 2 << "%555%"
                                            << "2024-03-06 13:00"
                                            << "2024-03-06 23:59" << QStringList{"203"};
        QTest::newRow("name") << 3 << "%芳%"
                              << "2024-03-05 00:00"
                              << "2024-03-06 23:59" << QStringList{"102"};
        QTest::newRow("address") << 4 << "%杭州%"
                                 << "2024-03-05 00:00"
                                 << "2024-03-06 23:59" << QStringList{"203"};
        QTest::newRow("room part") << 5 << "%0%"
                                   << "2024-03-05 00:00"
                                   << "2024-03-06 23:59" << QStringList{"101", "102", "203"};
        QTest::newRow("room 10") << 5 << "%10%"
                                 << "2024-03-05 00:00"
                                 << "2024-03-06 23:59" << QStringList{"101", "102"};
        QTest::newRow("room, period") << 5 << "%%"
                                      << "2024-03-06 12:00"
                                      << "2024-03-06 12:00" << QStringList{"102"};
    }
    void searches() {
        QFETCH(int, search);
        QFETCH(QString, pattern);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, rooms);
        TestHome home;
        // The fourth and fifth arguments are the state and taking time; the code 0 searches use
        // the 03-01, 03-02 and 03-03 values given here.
        Booking a = SampleBooking(QStringLiteral("13800"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00"),
                                  QStringLiteral("预订"), QStringLiteral("2024-03-01 00:00"));
        Booking b = SampleBooking(QStringLiteral("15550"), QStringLiteral("102"), QStringLiteral("2024-03-06 12:00"),
                                  QStringLiteral("预订"), QStringLiteral("2024-03-02 23:59"));
        b.name = QStringLiteral("王芳");
        Booking c = SampleBooking(QStringLiteral("0555"), QStringLiteral("203"), QStringLiteral("2024-03-06 19:30"),
                                  QStringLiteral("预订"), QStringLiteral("2024-03-03 08:00"));
        c.address = QStringLiteral("杭州");
        // Stored out of order: every search orders by its own time.
        for (const Booking& x : {c, b, a})
            AddBooking(x);
        Loaded<QList<Booking>> read;
        // Each branch drains its row stream with all() into one Loaded list.
        switch (search) {
        case 0:
            read =
                Bookings::takenOnDays(QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate)).all();
            break;
        case 1:
            read = Bookings::arriving(from, to).all();
            break;
        case 2:
            read = Bookings::arrivingFor(Bookings::ClientField::Phone, pattern, from, to).all();
            break;
        case 3:
            read = Bookings::arrivingFor(Bookings::ClientField::Name, pattern, from, to).all();
            break;
        case 4:
            read = Bookings::arrivingFor(Bookings::ClientField::Address, pattern, from, to).all();
            break;
        default:
            read = Bookings::arrivingInRoom(pattern, from, to).all();
            break;
        }
        QVERIFY(read.ok);
        // The global qualifier is needed because the QFETCH variable rooms hides the helper of the
        // same name.
        QCOMPARE(::rooms(read), rooms);
    }

    // A search handed over in parts gives the same rows in the same order as the whole read, with
    // writes on the connection between the parts.
    void searchInParts_data() {
        // Part sizes cover a single row, an uneven split of the seven rows, exactly all seven, and
        // more than all.
        QTest::addColumn<int>("part");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("exactly all") << 7;
        QTest::newRow("more than all") << 100;
    }
    void searchInParts() {
        QFETCH(int, part);
        TestHome home;
        QList<qint64> keys;
        // Rooms 100 to 106 arrive at 10:00 to 16:00 in the order they are added, so the arrival
        // order is the order of keys.
        for (int i = 0; i < 7; ++i)
            keys << AddBooking(SampleBooking(QString::number(i), QStringLiteral("10%1").arg(i),
                                             QStringLiteral("2024-03-05 1%1:00").arg(i)));
        RowStream<Booking> stream =
            Bookings::arriving(QStringLiteral("2024-03-05 00:00"), QStringLiteral("2024-03-05 23:59"));
        QVERIFY(stream.ok());
        QList<Booking> read;
        int parts = 0;
        while (!stream.atEnd()) {
            const qsizetype before = read.size();
            // Each call appends at most part rows to read and returns false on failure.
            QVERIFY(stream.next(part, read));
            QVERIFY(read.size() - before <= part);
            ++parts;
            // Between parts, a read by key and a state change run on the same connection while the
            // stream is still open.
            const Loaded<std::optional<Booking>> now = Bookings::byKey(keys.first());
            QVERIFY(now.ok && now.value);
            // Only state and remark change, so the row still falls in the searched arrival range
            // and the stream's rows stay the same.
            QVERIFY(Bookings::setState(keys.first(), now.value->state, now.value->stateRemark, QStringLiteral("入住"),
                                       QString())
                        .done());
        }
        QVERIFY(stream.ok());
        // The part count is 7 / part rounded up: part 3 gives (7 + 2) / 3 = 3 parts of 3, 3 and 1.
        // Parts 7 and 100 give 1, so atEnd must be true right after the last rows, with no extra
        // empty call.
        QCOMPARE(parts, (7 + part - 1) / part);
        QList<qint64> readKeys;
        for (const Booking& b : read)
            readKeys << b.key;
        QCOMPARE(readKeys, keys);
        QList<Booking> more;
        // Asking for more after the end still succeeds and appends nothing.
        QVERIFY(stream.next(5, more));
        QVERIFY(more.isEmpty());
    }

    // A typed search text is a value, never part of the statement.
    void searchTextIsBound() {
        TestHome home;
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00")));
        // Were the text spliced into the statement, the quote would close the pattern and the or
        // clause would match the stored row. Bound as a value, no name contains it, and the search
        // succeeds with no rows.
        const auto read = Bookings::arrivingFor(Bookings::ClientField::Name, QStringLiteral("%' or '1'='1"),
                                                QStringLiteral("2024-03-05 00:00"), QStringLiteral("2024-03-05 23:59"))
                              .all();
        QVERIFY(read.ok);
        QVERIFY(read->isEmpty());
    }

    void lockedDatabase() {
        TestHome home;
        const qint64 key =
            AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00")));
        DatabaseLock lock;
        // The lock is confirmed as held, so each refusal below comes from it.
        QVERIFY(lock.held());
        const auto day = Bookings::ofDay(QDate(2024, 3, 5));
        // A failed day read is not ok and carries error text, so callers can tell it from an empty
        // day.
        QVERIFY(!day.ok);
        QVERIFY(!day.error.isEmpty());
        // A search tells its refusal before handing over any row.
        QVERIFY(!Bookings::arriving(QStringLiteral("2024-03-05 00:00"), QStringLiteral("2024-03-05 23:59")).ok());
        QVERIFY(!Bookings::setState(key, QStringLiteral("预订"), QString(), QStringLiteral("入住"), QString()).done());
        QVERIFY(!Bookings::remove(key));
        // A refused save with no client fails the same way as the single writes above.
        QVERIFY(!Bookings::addWithClient(std::nullopt, {SampleBooking(QStringLiteral("1"), QStringLiteral("102"),
                                                                      QStringLiteral("2024-03-05 18:00"))}));
        lock.release();
        QCOMPARE(Bookings::ofDay(QDate(2024, 3, 5))->size(), 1);
        // After release the row is still there in 预订, so the refused state change left nothing
        // behind.
        QCOMPARE(Bookings::ofDay(QDate(2024, 3, 5))->first().state, QStringLiteral("预订"));
    }
};

QTEST_MAIN(TestBookings)
#include "test_bookings.moc"
