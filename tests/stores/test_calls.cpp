// The call-record store: a call stored by column position, the two time ranges of the call-record
// list with their different first bound, newest first, and a failed read that is not "no calls".

#include "core/stores/calls.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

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
        Exec(QStringLiteral("create table hisTel (来电时间 TEXT, a TEXT, b TEXT, c TEXT, d TEXT)"));
        QVERIFY(Calls::add({QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("1"), QStringLiteral("n"),
                            QStringLiteral("ad"), QStringLiteral("t")}));
        QCOMPARE(Scalar(QStringLiteral("select a || b || c || d from hisTel")), QStringLiteral("1nadt"));
    }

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
        QString error;
        QVERIFY(!Calls::add({QStringLiteral("2024-03-05 11:00:00"), QStringLiteral("2"), {}, {}, {}}, &error));
        QVERIFY(!error.isEmpty());
        lock.release();
        QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    }
};

QTEST_MAIN(TestCalls)
#include "test_calls.moc"
