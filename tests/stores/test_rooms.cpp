// Rooms, room types and client types: reads with their named fields, adding a type only once,
// deleting, and reads that fail instead of passing for "no rows".

#include "core/stores/clients.h"
#include "core/stores/rooms.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// The two one-column type lists share their behaviour; each case runs on both.
struct TypeList {
    const char* table;
    Loaded<QStringList> (*list)();
    UniqueAdd (*add)(const QString&);
    WriteResult (*remove)(const QString&);
};

const TypeList kRoomTypes = {"Room", RoomTypes::list, RoomTypes::add, RoomTypes::remove};
const TypeList kClientTypes = {"ClientType", ClientTypes::list, ClientTypes::add, ClientTypes::remove};

} // namespace

Q_DECLARE_METATYPE(const TypeList*)

class TestRooms : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void roomByNameAddAndRemove() {
        TestHome home;
        QVERIFY(Rooms::findByName(QStringLiteral("101")).ok);
        QVERIFY(Rooms::findByName(QStringLiteral("101"))->isEmpty());
        QVERIFY(
            Rooms::add({QStringLiteral("101"), QStringLiteral("标准间"), QStringLiteral("2"), QStringLiteral("朝南")}));
        QVERIFY(Rooms::add({QStringLiteral("1010"), QString(), QString(), QString()}));
        const auto found = Rooms::findByName(QStringLiteral("101"));
        QVERIFY(found.ok);
        QCOMPARE(found->size(), 1); // exactly that name, not a prefix
        QCOMPARE(found->at(0).type, QStringLiteral("标准间"));
        QCOMPARE(found->at(0).capacity, QStringLiteral("2"));
        QCOMPARE(found->at(0).remark, QStringLiteral("朝南"));
        // A name with a quote is a value like any other.
        QVERIFY(Rooms::add({QStringLiteral("O'Hara"), QString(), QString(), QString()}));
        QCOMPARE(Rooms::findByName(QStringLiteral("O'Hara"))->size(), 1);

        QVERIFY(Rooms::removeByName(QStringLiteral("101")));
        QCOMPARE(Column(QStringLiteral("select 名称 from Desk order by 名称")).join(u','),
                 QStringLiteral("1010,O'Hara"));
        QVERIFY(Rooms::removeByName(QStringLiteral("none"))); // nothing to delete is no failure
    }

    void roomTypesKeepTheirStoredOrder() {
        TestHome home;
        for (const char* t : {"大床房", "标准间", "三人间"})
            Exec(QStringLiteral("insert into Room values (?)"), {QString::fromUtf8(t)});
        const auto types = RoomTypes::list();
        QVERIFY(types.ok);
        QCOMPARE(*types, (QStringList{QStringLiteral("大床房"), QStringLiteral("标准间"), QStringLiteral("三人间")}));
    }

    void typeAddedOnce_data() {
        QTest::addColumn<const TypeList*>("types");
        QTest::newRow("room types") << &kRoomTypes;
        QTest::newRow("client types") << &kClientTypes;
    }
    void typeAddedOnce() {
        QFETCH(const TypeList*, types);
        TestHome home;
        const QString table = QString::fromLatin1(types->table);
        // A stored value with blanks around it still counts as the same type.
        Exec(QStringLiteral("insert into %1 values (' 经理 ')").arg(table));
        QCOMPARE(types->add(QStringLiteral("经理")), UniqueAdd::Duplicate);
        QCOMPARE(types->add(QStringLiteral("会员")), UniqueAdd::Added);
        QCOMPARE(types->add(QStringLiteral("会员")), UniqueAdd::Duplicate);
        QCOMPARE(Count(QStringLiteral("select count(*) from %1").arg(table)), 2);

        QVERIFY(types->remove(QStringLiteral("会员")));
        QCOMPARE(Count(QStringLiteral("select count(*) from %1").arg(table)), 1);
        QCOMPARE(types->add(QStringLiteral("会员")), UniqueAdd::Added);
    }

    // Another desk holding the database: the duplicate check cannot read, so nothing is added.
    void lockedDatabase_data() { typeAddedOnce_data(); }
    void lockedDatabase() {
        QFETCH(const TypeList*, types);
        TestHome home;
        const QString table = QString::fromLatin1(types->table);
        Exec(QStringLiteral("insert into %1 values ('a')").arg(table));
        Exec(QStringLiteral("insert into Desk values ('101','','','')"));
        {
            DatabaseLock lock;
            QVERIFY(lock.held());
            const auto read = types->list();
            QVERIFY(!read.ok);
            QVERIFY(!read.error.isEmpty());
            QCOMPARE(types->add(QStringLiteral("b")), UniqueAdd::Failed);
            QVERIFY(!types->remove(QStringLiteral("a")));
            QVERIFY(!Rooms::findByName(QStringLiteral("101")).ok);
            QVERIFY(!Rooms::add({QStringLiteral("102"), QString(), QString(), QString()}));
            QVERIFY(!Rooms::removeByName(QStringLiteral("101")));
        }
        QCOMPARE(Count(QStringLiteral("select count(*) from %1").arg(table)), 1);
        QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1);
    }

    // The lock lets go right after the duplicate check failed: the insert would succeed, but a
    // check that did not see every row must not lead to a write.
    void failedCheckWritesNothing_data() { typeAddedOnce_data(); }
    void failedCheckWritesNothing() {
        QFETCH(const TypeList*, types);
        TestHome home;
        const QString table = QString::fromLatin1(types->table);
        Exec(QStringLiteral("insert into %1 values ('a')").arg(table));
        DatabaseLock lock(DatabaseLock::Until::FirstFailure);
        QVERIFY(lock.held());
        QCOMPARE(types->add(QStringLiteral("a")), UniqueAdd::Failed);
        lock.release();
        QCOMPARE(Count(QStringLiteral("select count(*) from %1").arg(table)), 1);
    }
};

QTEST_MAIN(TestRooms)
#include "test_rooms.moc"
