// The operator store: the sign-in names, the lookup by exact name, adding, and the replace of an
// operator, which keeps or changes the password, keeps the administrator's rights, and either
// completes or leaves the table as it was.

#include "core/stores/operators.h"
#include "core/system/password.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

QString column(const QString& name, const QString& col) {
    // The column name is spliced into the text and the operator name is bound.
    return Scalar(QStringLiteral("select %1 from sysUser where 用户名=?").arg(col), {name});
}

} // namespace

class TestOperatorStore : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ResetForTest();
        m_home = std::make_unique<TestHome>(); // holds 管理员 with an empty password and rights 11111
        // Adds the operator " 张三", with a leading blank, the hash of "abc", rights 10100 and
        // description 前台. The replace tests check these stored values.
        Exec(QStringLiteral("insert into sysUser values (?, ?, '10100', '前台')"),
             {QStringLiteral(" 张三"), Password::hash(QStringLiteral("abc"))});
    }
    void cleanup() { m_home.reset(); }

    void namesAsStoredInTableOrder() {
        const auto names = Operators::names();
        QVERIFY(names.ok);
        // The names come back in table order, with 管理员 first, and the leading blank of " 张三" is
        // kept.
        QCOMPARE(*names, (QStringList{QStringLiteral("管理员"), QStringLiteral(" 张三")}));
    }

    void findByExactName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("stored with a blank") << " 张三" << true;
        // Without the blank the name is another name, so the match is exact and untrimmed.
        QTest::newRow("trimmed is another name") << "张三" << false;
        QTest::newRow("administrator") << "管理员" << true;
        // Text that would widen the condition if it were spliced into the statement finds nobody,
        // so the name is bound.
        QTest::newRow("injection text") << "x' or '1'='1" << false;
    }

    void findByExactName() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        const auto op = Operators::find(name);
        QVERIFY(op.ok);
        QCOMPARE(op->has_value(), found);
        if (found) QCOMPARE((*op)->name, name);
    }

    void addStoresTheRowAsGiven() {
        QVERIFY(Operators::add(
            {QStringLiteral("李四"), QStringLiteral("h"), QStringLiteral("01010"), QStringLiteral("无")}));
        const auto op = Operators::find(QStringLiteral("李四"));
        QVERIFY(op.ok && op->has_value());
        // The stored password value is exactly what was passed in, so add does not hash it again.
        QCOMPARE((*op)->passwordHash, QStringLiteral("h"));
        QCOMPARE((*op)->rights, QStringLiteral("01010"));
        QCOMPARE((*op)->description, QStringLiteral("无"));
    }

    void replace_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("storedRights");
        QTest::addColumn<QString>("signsInWith");
        QTest::addColumn<QString>("refused");
        // An empty new password keeps the stored hash, so "abc" still signs in and no password is
        // checked for refusal.
        QTest::newRow("empty keeps the password") << " 张三"
                                                  << ""
                                                  << "01001"
                                                  << "01001"
                                                  << "abc"
                                                  << "";
        // The new password replaces the old one: "neu" signs in and "abc" no longer does.
        QTest::newRow("new password replaces it") << " 张三"
                                                  << "neu"
                                                  << "00001"
                                                  << "00001"
                                                  << "neu"
                                                  << "abc";
        // The administrator asks for rights 10000 but keeps 11111, while the new password still
        // takes effect.
        QTest::newRow("administrator keeps his rights") << "管理员"
                                                        << "boss"
                                                        << "10000"
                                                        << "11111"
                                                        << "boss"
                                                        << "";
        // 王五 has no stored row, so replace creates one. With the empty password there is no old
        // hash to keep, and the empty text signs in.
        QTest::newRow("no stored row: the empty password") << "王五"
                                                           << ""
                                                           << "10000"
                                                           << "10000"
                                                           << ""
                                                           << "abc";
    }

    void replace() {
        QFETCH(QString, name);
        QFETCH(QString, newPassword);
        QFETCH(QString, rights);
        QFETCH(QString, storedRights);
        QFETCH(QString, signsInWith);
        QFETCH(QString, refused);
        const int before = Count(QStringLiteral("select count(*) from sysUser"));
        // Whether the row existed before decides whether the total must stay the same or grow by
        // one.
        const bool existed = Count(QStringLiteral("select count(*) from sysUser where 用户名=?"), {name}) == 1;
        QVERIFY(Operators::replace(name, newPassword, rights, QStringLiteral("夜班")));
        // After replacing there is exactly one row of that name, never a duplicate.
        QCOMPARE(Count(QStringLiteral("select count(*) from sysUser where 用户名=?"), {name}), 1);
        QCOMPARE(Count(QStringLiteral("select count(*) from sysUser")), before + (existed ? 0 : 1));
        QCOMPARE(column(name, QStringLiteral("权限")), storedRights);
        QCOMPARE(column(name, QStringLiteral("描述")), QStringLiteral("夜班"));
        const QString hash = column(name, QStringLiteral("密码"));
        // The stored value differs from the plain password yet verifies against it.
        QVERIFY(hash != signsInWith);
        QVERIFY(Password::verify(signsInWith, hash));
        // An empty refused column means that row has no password that must fail.
        if (!refused.isEmpty()) QVERIFY(!Password::verify(refused, hash));
    }

    // The stored row decides what is kept: when it cannot be read nothing is written, even though a
    // write just after would succeed; when the new row is refused the deleted one comes back.
    void replaceFailsWhole_data() {
        QTest::addColumn<bool>("readFails");
        QTest::newRow("read fails, the other desk lets go") << true;
        QTest::newRow("add refused after the delete") << false;
    }

    void replaceFailsWhole() {
        QFETCH(bool, readFails);
        const QString name = QStringLiteral(" 张三");
        const QString hashBefore = column(name, QStringLiteral("密码"));
        if (readFails) {
            // The lock lets go after the first failed access, so the read of the stored row fails
            // while a write just after would succeed. Replace must still write nothing.
            DatabaseLock otherDesk(DatabaseLock::Until::FirstFailure, 200);
            QVERIFY(otherDesk.held());
            QVERIFY(!Operators::replace(name, QString(), QStringLiteral("11111"), QStringLiteral("改")));
        } else {
            // Only inserts into sysUser are refused, so the delete goes through and the insert
            // after it fails. The old row must be back afterwards.
            RefuseWrites(QStringLiteral("insert"), QStringLiteral("sysUser"));
            QVERIFY(!Operators::replace(name, QString(), QStringLiteral("11111"), QStringLiteral("改")));
        }
        QCOMPARE(Count(QStringLiteral("select count(*) from sysUser where 用户名=?"), {name}), 1);
        // The hash, rights and description all equal the values from init, so the row is whole,
        // not half replaced.
        QCOMPARE(column(name, QStringLiteral("密码")), hashBefore);
        QCOMPARE(column(name, QStringLiteral("权限")), QStringLiteral("10100"));
        QCOMPARE(column(name, QStringLiteral("描述")), QStringLiteral("前台"));
    }

    void lockedReadsFail() {
        DatabaseLock lock;
        QVERIFY(lock.held());
        QVERIFY(!Operators::names().ok);
        const auto op = Operators::find(QStringLiteral("管理员"));
        QVERIFY(!op.ok);
        QVERIFY(!op.error.isEmpty());
        // Adding is refused too while the lock is held.
        QVERIFY(!Operators::add({QStringLiteral("李四"), QStringLiteral("h"), QStringLiteral("1"), QString()}));
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(TestOperatorStore)
#include "test_operators.moc"
