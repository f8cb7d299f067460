// Every store write that the engine refuses says so and carries the engine's own text (here the
// text of another program's rule refusing the row), so a window can log why.

#include "core/stores/bookings.h"
#include "core/stores/calls.h"
#include "core/stores/clients.h"
#include "core/stores/maintenance.h"
#include "core/stores/operators.h"
#include "core/stores/rooms.h"
#include "core/stores/thresholds.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"

#include <QTest>

#include <functional>

namespace {
// One write to try: name labels failures, event and table go to RefuseWrites so the engine refuses
// that statement kind on that table, and write performs the store call under test.
struct Case {
    const char* name;
    const char* event; // the refused statement's kind
    const char* table;
    std::function<WriteResult()> write;
};

// Key 0 and the same phone as fill's booking; the fields left empty are defaulted.
Client sampleClient() {
    return {0,
            QStringLiteral("张三"),
            QStringLiteral("13800138000"),
            {},
            {},
            {},
            {},
            {},
            QStringLiteral("2024-01-01 10:00:00")};
}

// One row in every table a case changes: the booking 1, the client 1, room 101 of type 标准间,
// the client type 经理, the operator 张三 and a call of 2024-01-01.
void fill() {
    // Each fixture write is checked (AddBooking fails the test itself), so a refusal in a case can
    // only come from the RefuseWrites armed afterwards.
    AddBooking(SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 18:00")));
    QVERIFY(Clients::add(sampleClient()));
    QVERIFY(Rooms::add({QStringLiteral("101"), QStringLiteral("标准间"), {}, {}}));
    QVERIFY(RoomTypes::add(QStringLiteral("标准间")) == UniqueAdd::Added);
    QVERIFY(ClientTypes::add(QStringLiteral("经理")) == UniqueAdd::Added);
    QVERIFY(Operators::add({QStringLiteral("张三"), QStringLiteral("x"), QStringLiteral("10000"), {}}));
    QVERIFY(Calls::add({QStringLiteral("2024-01-01 10:00:00"), QStringLiteral("1"), {}, {}, {}}));
}
} // namespace

class TestWrites : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void refusedWriteCarriesTheEnginesText() {
        // Phone 13900000000 and room 102 differ from the fixture booking, so inserting it adds a
        // new row rather than repeating one.
        const Booking booking =
            SampleBooking(QStringLiteral("13900000000"), QStringLiteral("102"), QStringLiteral("2024-05-02 18:00"));
        // The refused statement need not match the method's name: a booking with its new client is
        // refused on the Client insert, a replaced operator on a sysUser insert, and system
        // initialisation on a Desk delete.
        const Case cases[] = {
            {"booking added", "insert", "DinnerList", [&] { return Bookings::add(booking); }},
            {"booking with its new client", "insert", "Client",
             [&] { return Bookings::addWithClient(sampleClient(), {booking}); }},
            {"booking changed", "update", "DinnerList",
             [] {
                 // Reads fixture booking 1; if it is missing, value_or passes an empty Booking so
                 // modify still runs and the refusal check still applies.
                 const Booking read = Bookings::byKey(1).value.value_or(Booking{});
                 return Bookings::modify(read, QStringLiteral("3"), {}, QStringLiteral("2024-05-01 19:00"), {});
             }},
            {"booking state", "update", "DinnerList",
             [] { return Bookings::setState(1, QStringLiteral("预订"), {}, QStringLiteral("入住"), {}); }},
            {"booking removed", "delete", "DinnerList", [] { return Bookings::remove(1); }},
            {"client added", "insert", "Client", [] { return Clients::add(sampleClient()); }},
            {"client amended", "update", "Client",
             [] {
                 Client c = sampleClient();
                 // Key 1 points the amendment at the client fill stored.
                 c.key = 1;
                 return Clients::amend(c);
             }},
            {"client amended as read", "update", "Client",
             [] {
                 Client c = sampleClient();
                 c.key = 1;
                 Client changed = c;
                 changed.name = QStringLiteral("李四");
                 // The result of amendAsRead is converted to WriteResult so the lambda matches
                 // Case::write.
                 return WriteResult(Clients::amendAsRead(c, changed));
             }},
            {"client removed", "delete", "Client", [] { return Clients::remove(QStringLiteral("1")); }},
            {"client type removed", "delete", "ClientType", [] { return ClientTypes::remove(QStringLiteral("经理")); }},
            {"room added", "insert", "Desk",
             [] {
                 // Room 102 is not in the fixture, so this is a fresh insert.
                 return Rooms::add({QStringLiteral("102"), {}, {}, {}});
             }},
            {"room removed", "delete", "Desk", [] { return Rooms::removeByName(QStringLiteral("101")); }},
            {"room type removed", "delete", "Room", [] { return RoomTypes::remove(QStringLiteral("标准间")); }},
            {"operator added", "insert", "sysUser",
             [] {
                 // 李四 is not among the fixture operators, so the insert is new.
                 return Operators::add({QStringLiteral("李四"), QStringLiteral("x"), QStringLiteral("10000"), {}});
             }},
            {"operator removed", "delete", "sysUser", [] { return Operators::remove(QStringLiteral("张三")); }},
            {"operator replaced", "insert", "sysUser",
             [] { return Operators::replace(QStringLiteral("张三"), {}, QStringLiteral("11000"), {}); }},
            {"reminder threshold", "update", "SetTime", [] { return Thresholds::setRemind(QStringLiteral("20")); }},
            {"timeout threshold", "update", "SetTime", [] { return Thresholds::setTimeout(QStringLiteral("20")); }},
            {"call added", "insert", "hisTel",
             [] {
                 // A call dated 2024-05-01, apart from the fixture call of 2024-01-01.
                 return Calls::add({QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("2"), {}, {}, {}});
             }},
            {"calls pruned", "delete", "hisTel", [] { return Calls::prune(QStringLiteral("2024-03-01 00:00:00")); }},
            {"working data cleared", "delete", "hisTel", [] { return DataMaintenance::ClearWorkingData(); }},
            {"system initialised", "delete", "Desk", [] { return DataMaintenance::InitialiseSystem(); }},
        };
        for (const Case& c : cases) {
            // A fresh home and fixture for each case, so one case's writes never reach the next.
            TestHome home;
            fill();
            // Armed only after fill, so the fixture's own writes are not refused.
            RefuseWrites(QString::fromLatin1(c.event), QString::fromLatin1(c.table));
            const WriteResult result = c.write();
            // The failure must show both through the bool conversion and through ok.
            QVERIFY2(!result, c.name);
            QVERIFY2(!result.ok, c.name);
            // The error must carry the engine's refusal text, not a text of its own starting with
            // 查询错误.
            QVERIFY2(result.error.contains(QLatin1String("refused")), qPrintable(c.name + (": " + result.error)));
            QVERIFY2(!result.error.startsWith(QStringLiteral("查询错误")), c.name);
        }
    }

    // A write the engine takes carries no text.
    void takenWriteCarriesNone() {
        TestHome home;
        fill();
        // The same state change as the "booking state" case, with nothing refused.
        const WriteResult result = Bookings::setState(1, QStringLiteral("预订"), {}, QStringLiteral("入住"), {});
        QVERIFY(result);
        QVERIFY(result.error.isEmpty());
    }
};

QTEST_MAIN(TestWrites)
#include "test_writes.moc"
