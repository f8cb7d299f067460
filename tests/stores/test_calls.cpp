// The call-record store: a call stored by column position, the two time ranges of the call-record
// list with their different first bound, newest first, and a failed read that is not "no calls".

#include "core/stores/calls.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// Collects the time of each call in read order, so comparing lists checks the newest-first order
// too.
QStringList times(const Loaded<QList<CallRecord>>& read) {
    QStringList out;
    for (const CallRecord& c : read.value)
        out << c.time;
    return out;
}

} // namespace

class TestCalls : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void storedAndReadBack() {
        TestHome home;
        // Fields go in the order time, number, name, address, type, and come back in the same
        // order.
        QVERIFY(Calls::add({QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("13800138000"),
                            QStringLiteral("张伟"), QStringLiteral("北京"), QStringLiteral("经理")}));
        const auto read = Calls::between(QStringLiteral("2024-03-05 00:00:00"), QStringLiteral("2024-03-05 23:59:59"));
        QVERIFY(read.ok);
        QCOMPARE(read->size(), 1);
        const CallRecord& c = read->first();
        QCOMPARE(QStringList({c.time, c.number, c.name, c.address, c.type}),
                 QStringList({"2024-03-05 10:00:00", "13800138000", "张伟", "北京", "经理"}));
    }

    // An older database may name the columns after the first differently: they go by position.
    void storedByPosition() {
        TestHome home;
        Exec(QStringLiteral("drop table hisTel"));
        // The columns after 来电时间 are renamed a to d, so add can only fill them by position.
        Exec(QStringLiteral("create table hisTel (来电时间 TEXT, a TEXT, b TEXT, c TEXT, d TEXT)"));
        QVERIFY(Calls::add({QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("1"), QStringLiteral("n"),
                            QStringLiteral("ad"), QStringLiteral("t")}));
        // Concatenated in column order, number, name, address and type give "1nadt".
        QCOMPARE(Scalar(QStringLiteral("select a || b || c || d from hisTel")), QStringLiteral("1nadt"));
    }

    // after leaves out the first bound, midnight itself; between keeps both ends. Both return the
    // calls newest first.
    void ranges_data() {
        QTest::addColumn<bool>("afterFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("after: midnight itself left out")
            << true << QStringList{"2024-03-05 23:59:59", "2024-03-05 12:00:00", "2024-03-05 00:00:01"};
        QTest::newRow("between: both ends in")
            << false
            << QStringList{"2024-03-05 23:59:59", "2024-03-05 12:00:00", "2024-03-05 00:00:01", "2024-03-05 00:00:00"};
    }
    void ranges() {
        QFETCH(bool, afterFirst);
        QFETCH(QStringList, expected);
        TestHome home;
        for (const char* t : {"2024-03-05 12:00:00", "2024-03-05 00:00:00", "2024-03-05 23:59:59",
                              "2024-03-04 23:59:59", "2024-03-05 00:00:01", "2024-03-06 00:00:00"})
            QVERIFY(Calls::add({QString::fromLatin1(t), QStringLiteral("1"), {}, {}, {}}));
        const QString from = QStringLiteral("2024-03-05 00:00:00"), to = QStringLiteral("2024-03-05 23:59:59");
        // Both reads get the same bounds, so the only difference is how the first bound is
        // treated.
        const auto read = afterFirst ? Calls::after(from, to) : Calls::between(from, to);
        QVERIFY(read.ok);
        QCOMPARE(times(read), expected);
    }

    void lockedDatabase() {
        TestHome home;
        QVERIFY(Calls::add({QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("1"), {}, {}, {}}));
        DatabaseLock lock;
        QVERIFY(lock.held());
        const auto read = Calls::between(QStringLiteral("2024-03-05 00:00:00"), QStringLiteral("2024-03-05 23:59:59"));
        QVERIFY(!read.ok);
        QVERIFY(!Calls::after(QStringLiteral("2024-03-05 00:00:00"), QStringLiteral("2024-03-05 23:59:59")).ok);
        const WriteResult added = Calls::add({QStringLiteral("2024-03-05 11:00:00"), QStringLiteral("2"), {}, {}, {}});
        // The refused add fails with a non-empty error.
        QVERIFY(!added);
        QVERIFY(!added.error.isEmpty());
        lock.release();
        // Only the call added before the lock is stored.
        QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    }

    // Pruning keeps exactly the calls from the limit on, whether it deletes the few old rows or,
    // when most of a large table goes, copies the kept ones; the table keeps its index.
    void prune_data() {
        // 11000 old among 12500 rows stands for most of a large table, and 12000 old with 0 kept
        // prunes everything.
        QTest::addColumn<int>("old");
        QTest::addColumn<int>("kept");
        QTest::newRow("nothing old") << 0 << 50;
        QTest::newRow("a few old") << 30 << 200;
        QTest::newRow("most of a large table") << 11000 << 1500;
        QTest::newRow("all of a large table") << 12000 << 0;
    }
    void prune() {
        QFETCH(int, old);
        QFETCH(int, kept);
        TestHome home;
        // Pruning must also empty DeliverGroupPnt, so a row is put there first.
        Exec(QStringLiteral("insert into DeliverGroupPnt values ('x', '')"));
        // The inserts run in one transaction, so thousands of rows do not each commit on their
        // own.
        Exec(QStringLiteral("begin"));
        for (int i = 0; i < old; ++i)
            Exec(QStringLiteral("insert into hisTel values (?, ?, '', '', '')"),
                 {QStringLiteral("2023-%1 10:00:00").arg(i % 2 ? QStringLiteral("01-05") : QStringLiteral("12-31")),
                  QString::number(i)});
        for (int i = 0; i < kept; ++i)
            Exec(QStringLiteral("insert into hisTel values (?, ?, '王', '', '')"),
                 {QStringLiteral("2024-0%1-01 00:00:00").arg(1 + i % 5), QStringLiteral("k%1").arg(i)});
        Exec(QStringLiteral("commit"));
        QVERIFY(Calls::prune(QStringLiteral("2024-01-01 00:00:00")));
        QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), kept);
        QCOMPARE(Count(QStringLiteral("select count(*) from hisTel where 来电时间<'2024-01-01 00:00:00'")), 0);
        // Kept rows still carry their own number and name, so a copying prune moves the columns
        // too, not just the row count.
        QCOMPARE(Count(QStringLiteral("select count(*) from hisTel where 电话号码 like 'k%' and 姓名='王'")), kept);
        QCOMPARE(Count(QStringLiteral("select count(*) from DeliverGroupPnt")), 0);
        QVERIFY(IndexExists(QStringLiteral("ix_call_time")));
        // No temporary table or index is left behind after the prune.
        QCOMPARE(Count(QStringLiteral("select count(*) from sqlite_temp_master")), 0);
    }

    // Another desk holding the database: nothing is pruned, and it is said.
    void pruneRefused() {
        TestHome home;
        Exec(QStringLiteral("insert into hisTel values ('2020-01-01 00:00:00', '1', '', '', '')"));
        {
            // The lock lives only in this block, so it is released before the count below.
            DatabaseLock lock;
            QVERIFY(!Calls::prune(QStringLiteral("2024-01-01 00:00:00")));
        }
        // The refused prune left the old 2020 call in place.
        QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    }
};

QTEST_MAIN(TestCalls)
#include "test_calls.moc"
