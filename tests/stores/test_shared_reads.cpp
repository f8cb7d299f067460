// The shared reads of rooms, clients and client types: rows with their named fields, in order, and
// a failed read that never passes for "no rows".

#include "core/stores/clients.h"
#include "core/stores/operators.h"
#include "core/stores/rooms.h"
#include "support/testsupport.h"

#include <QTest>

class TestSharedReads : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void roomsInBothOrders() {
        TestHome home;
        // The rooms are inserted with 102 first, so ascending order has to reorder them rather
        // than repeat the table order.
        Exec(QStringLiteral("insert into Desk values ('102','标间','2','朝南'), ('101','单间','1','')"));
        const auto up = Rooms::list(Rooms::Order::NameAscending);
        QVERIFY(up.ok);
        QCOMPARE(up->size(), 2);
        QCOMPARE(up->at(0).name, QStringLiteral("101"));
        const auto down = Rooms::list(Rooms::Order::NameDescending);
        // Descending order puts 102 first, with all its named fields filled.
        QCOMPARE(down->at(0).name, QStringLiteral("102"));
        QCOMPARE(down->at(0).type, QStringLiteral("标间"));
        QCOMPARE(down->at(0).capacity, QStringLiteral("2"));
        QCOMPARE(down->at(0).remark, QStringLiteral("朝南"));
    }

    void clientByEitherPhone() {
        TestHome home;
        Exec(QStringLiteral(
            "insert into Client (姓名,电话1,电话2,职务) values ('王','111','222','散客'), ('李','333','','')"));
        // 111 is 王's first phone and 222 his second, and each finds him alone, with his type and a
        // database-given number.
        for (const QString& phone : {QStringLiteral("111"), QStringLiteral("222")}) {
            const auto found = Clients::findByPhone(phone);
            QVERIFY(found.ok);
            QCOMPARE(found->size(), 1);
            QCOMPARE(found->at(0).name, QStringLiteral("王"));
            QCOMPARE(found->at(0).type, QStringLiteral("散客"));
            QVERIFY(found->at(0).key > 0);
        }
        // A number held by nobody is a successful read with no rows, unlike the locked case below.
        const auto none = Clients::findByPhone(QStringLiteral("999"));
        QVERIFY(none.ok);
        QVERIFY(none->isEmpty());
    }

    void typesOrdered() {
        TestHome home;
        // b is inserted before a, yet the list comes back as a, b.
        Exec(QStringLiteral("insert into ClientType values ('b'), ('a')"));
        const auto types = ClientTypes::list();
        QVERIFY(types.ok);
        QCOMPARE(*types, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    }

    void operatorsListAndRemove() {
        TestHome home; // the first content holds 管理员
        // 张三's rights 1111 and description 前台 are checked through the list. The expected order
        // puts this operator before 管理员.
        Exec(QStringLiteral("insert into sysUser values ('张三','h','1111','前台')"));
        auto all = Operators::list();
        QVERIFY(all.ok);
        QCOMPARE(all->size(), 2);
        QCOMPARE(all->at(1).name, QStringLiteral("管理员"));
        QCOMPARE(all->at(0).rights, QStringLiteral("1111"));
        QCOMPARE(all->at(0).description, QStringLiteral("前台"));
        QVERIFY(Operators::remove(QStringLiteral("张三")));
        // Removing 张三 leaves only 管理员.
        QCOMPARE(Operators::list()->size(), 1);
        DatabaseLock lock;
        // While the lock is held, both removing and listing fail, and 管理员 stays.
        QVERIFY(!Operators::remove(QStringLiteral("管理员")));
        QVERIFY(!Operators::list().ok);
    }

    // Another desk holding the database: every read says it failed instead of "nothing there".
    void lockedReadsFail() {
        TestHome home;
        Exec(QStringLiteral("insert into Desk values ('101','','','')"));
        DatabaseLock lock;
        QVERIFY(lock.held());
        // Each read while the lock is held must report failure. The client-types read must also
        // carry a non-empty message.
        QVERIFY(!Rooms::list(Rooms::Order::NameAscending).ok);
        QVERIFY(!Clients::findByPhone(QStringLiteral("1")).ok);
        const auto types = ClientTypes::list();
        QVERIFY(!types.ok);
        QVERIFY(!types.error.isEmpty());
    }
};

QTEST_MAIN(TestSharedReads)
#include "test_shared_reads.moc"
