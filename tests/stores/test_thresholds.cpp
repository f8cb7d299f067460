// The reminder thresholds: the stored pair as text, each written on its own, an empty table that is
// no failure, and a locked table that is.

#include "core/stores/thresholds.h"
#include "support/testsupport.h"

#include <QTest>

class TestThresholds : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    // Each setter changes only its own value, and both values come back as stored text, not
    // numbers: "12.5" stays unrounded and " 45" keeps its leading space.
    void readAndWrite() {
        TestHome home; // the first content holds 30 and 30
        auto pair = Thresholds::read();
        QVERIFY(pair.ok);
        QVERIFY(pair.value.has_value());
        QCOMPARE(pair.value->remind, QStringLiteral("30"));
        QCOMPARE(pair.value->timeout, QStringLiteral("30"));
        QVERIFY(Thresholds::setRemind(QStringLiteral("12.5")));
        pair = Thresholds::read();
        QCOMPARE(pair.value->remind, QStringLiteral("12.5"));
        QCOMPARE(pair.value->timeout, QStringLiteral("30"));
        QVERIFY(Thresholds::setTimeout(QStringLiteral(" 45")));
        pair = Thresholds::read();
        QCOMPARE(pair.value->remind, QStringLiteral("12.5"));
        QCOMPARE(pair.value->timeout, QStringLiteral(" 45"));
    }

    void firstRowCounts() {
        TestHome home;
        // A second row ('5', '6') after the first content leaves read() returning 30, so only the
        // first row is read.
        Exec(QStringLiteral("insert into SetTime values ('5', '6')"));
        const auto pair = Thresholds::read();
        QVERIFY(pair.ok);
        QCOMPARE(pair.value->remind, QStringLiteral("30"));
    }

    void emptyTableIsNoFailure() {
        TestHome home;
        // With no row left, read() reports ok with an empty value, which callers can tell apart
        // from a failed read.
        Exec(QStringLiteral("delete from SetTime"));
        const auto pair = Thresholds::read();
        QVERIFY(pair.ok);
        QVERIFY(!pair.value.has_value());
    }

    void lockedTable() {
        TestHome home;
        // While DatabaseLock holds the table, read() fails with error text and both setters return
        // false.
        DatabaseLock lock;
        QVERIFY(lock.held());
        const auto pair = Thresholds::read();
        QVERIFY(!pair.ok);
        QVERIFY(!pair.error.isEmpty());
        QVERIFY(!Thresholds::setRemind(QStringLiteral("10")));
        QVERIFY(!Thresholds::setTimeout(QStringLiteral("10")));
    }
};

QTEST_MAIN(TestThresholds)
#include "test_thresholds.moc"
