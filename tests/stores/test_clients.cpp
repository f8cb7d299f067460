// The client store: the newest list, the search, the lookup by first phone, and adding, amending and
// deleting one client without touching another; a failed read never passes for "no rows".

#include "core/db/database.h"
#include "core/stores/clients.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// Stores a client row as another desk would and returns its number.
qint64 addRow(const QString& name, const QString& phone, const QString& address, const QString& type,
              const QString& organisation, const QString& phone2, const QString& registered) {
    // The remark is always stored empty here, and every other value is bound, so quotes in names
    // need no escaping.
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                        "values (?, ?, ?, ?, ?, ?, '', ?)"),
         {name, phone, address, type, organisation, phone2, registered});
    // Taking the largest number right after the insert yields the new row's number, as long as
    // numbers rise with each insert. addAmendRemoveTouchOnlyThatClient checks that they do.
    return Scalar(QStringLiteral("select max(客户编号) from Client")).toLongLong();
}

// Keeps the order of the list, so comparisons against it check order too.
QStringList namesOf(const QList<Client>& clients) {
    QStringList names;
    for (const Client& c : clients)
        names << c.name;
    return names;
}

QString field(qint64 key, const QString& column) {
    // The column name is spliced into the text and only the key is bound. Callers pass fixed
    // column names only.
    return Scalar(QStringLiteral("select %1 from Client where 客户编号=?").arg(column), {key});
}

} // namespace

class TestClientStore : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ResetForTest();
        // Each test function gets a fresh TestHome, and cleanup destroys it before the next one
        // starts.
        m_home = std::make_unique<TestHome>();
    }
    void cleanup() { m_home.reset(); }

    void newestThousandNewestFirst() {
        {
            // The transaction groups the 1001 inserts, and the test only goes on if the commit
            // succeeds.
            Db::Transaction tx;
            for (int i = 1; i <= 1001; ++i)
                Exec(QStringLiteral("insert into Client (姓名, 登记时间) values (?, ?)"),
                     {QStringLiteral("c%1").arg(i), QStringLiteral("2024-01-01 %1:%2:00")
                                                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                                                        .arg(i % 60, 2, 10, QLatin1Char('0'))});
            QVERIFY(tx.commit());
        }
        const auto list = Clients::newest();
        QVERIFY(list.ok);
        // One more row than the limit is stored. The newest 1000 come back, newest first, so c1001
        // leads, c2 ends and c1 is dropped.
        QCOMPARE(list->size(), 1000);
        QCOMPARE(list->first().name, QStringLiteral("c1001"));
        QCOMPARE(list->last().name, QStringLiteral("c2"));
    }

    void search_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The data column is declared int, so the enum is converted here and converted back when
        // the row is fetched in search().
        const auto f = [](Clients::SearchField x) { return int(x); };
        QTest::newRow("phone, first or second")
            << f(Clients::SearchField::Phone) << "1380000" << QStringList{"张三", "李四"};
        QTest::newRow("name") << f(Clients::SearchField::Name) << "王" << QStringList{"王五"};
        QTest::newRow("quote is plain text") << f(Clients::SearchField::Name) << "O'B" << QStringList{"O'Brien"};
        QTest::newRow("address") << f(Clients::SearchField::Address) << "北京" << QStringList{"张三", "王五"};
        QTest::newRow("work unit") << f(Clients::SearchField::Organisation) << "华信" << QStringList{"张三", "王五"};
        QTest::newRow("type") << f(Clients::SearchField::Type) << "经理" << QStringList{"张三", "赵六"};
        // 张三's time has seconds and 李四's has none, yet both fall on the day. 赵六, at 23:59:59 the
        // day before, does not.
        QTest::newRow("registration day, both forms")
            << f(Clients::SearchField::Registered) << "2024-05-01" << QStringList{"张三", "李四"};
        // The percent stays a wildcard, so 北京%淀 finds 北京市海淀区 but not 北京市朝阳区.
        QTest::newRow("wildcard as typed") << f(Clients::SearchField::Address) << "北京%淀" << QStringList{"王五"};
        QTest::newRow("nobody") << f(Clients::SearchField::Name) << "钱七" << QStringList{};
        // With empty text every client comes back, in the order their rows were added.
        QTest::newRow("empty text, everyone by number")
            << f(Clients::SearchField::Name) << "" << QStringList{"张三", "李四", "王五", "赵六", "O'Brien"};
    }

    void search() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        addRow("张三", "13800001111", "北京市朝阳区", "经理", "华信", "", "2024-05-01 09:00:00");
        addRow("李四", "02160000000", "上海市", "散客", "东方旅行社", "13800002222", "2024-05-01 18:30");
        addRow("王五", "13900003333", "北京市海淀区", "会员", "华信科技", "", "2024-05-02 10:00:00");
        addRow("赵六", "", "", "经理", "", "", "2024-04-30 23:59:59");
        addRow("O'Brien", "1", "", "", "", "", "2024-05-03 08:00:00");
        const auto found = Clients::search(Clients::SearchField(field), text);
        QVERIFY(found.ok);
        QCOMPARE(namesOf(*found), names);
    }

    void firstPhoneFindsTheFirstClient() {
        const qint64 first = addRow("张伟", "13800138000", "北京", "经理", "华信", "010-1", "2024-05-01 10:00:00");
        // This client shares the first phone but was added later, so the lookup must pick the
        // earlier one.
        addRow("同事", "13800138000", "", "", "", "", "2024-05-02 10:00:00");
        // The looked-up number appears here only as the second phone.
        addRow("家人", "999", "", "", "", "13800138000", "2024-05-02 10:00:00");
        const auto found = Clients::findByFirstPhone(QStringLiteral("13800138000"));
        QVERIFY(found.ok);
        QVERIFY(found->has_value());
        const Client& c = **found;
        QCOMPARE(c.key, first);
        QCOMPARE(c.name, QStringLiteral("张伟"));
        QCOMPARE(c.address, QStringLiteral("北京"));
        QCOMPARE(c.type, QStringLiteral("经理"));
        QCOMPARE(c.organisation, QStringLiteral("华信"));
        QCOMPARE(c.phone2, QStringLiteral("010-1"));
        QCOMPARE(c.registered, QStringLiteral("2024-05-01 10:00:00"));
        // The second phone alone is not looked at.
        const auto none = Clients::findByFirstPhone(QStringLiteral("999 "));
        // "999 " carries a trailing blank and finds nothing, even though 家人's first phone is
        // "999". The number is matched exactly, not trimmed.
        QVERIFY(none.ok);
        QVERIFY(!none->has_value());
        // "010-1" is 张伟's second phone, so it finds no one either.
        QVERIFY(!Clients::findByFirstPhone(QStringLiteral("010-1"))->has_value());
    }

    void addAmendRemoveTouchOnlyThatClient() {
        const qint64 other = addRow("李四", "139", "上海", "散客", "", "", "2024-05-01 18:30");
        Client c;
        c.name = QStringLiteral("O'Brien");
        c.phone = QStringLiteral("138");
        // A quote inside the address and blanks around the type must be stored and read back
        // unchanged, as the three comparisons below check.
        c.address = QStringLiteral("北京'东城");
        c.type = QStringLiteral(" 贵宾 ");
        c.organisation = QStringLiteral("华信");
        c.phone2 = QStringLiteral("010");
        c.remark = QStringLiteral("常客");
        c.registered = QStringLiteral("2024-05-01 18:30");
        QVERIFY(Clients::add(c));
        const qint64 key = Scalar(QStringLiteral("select max(客户编号) from Client")).toLongLong();
        // The new client's number must be above the existing client's, which is also what addRow
        // relies on.
        QVERIFY(key > other);
        const auto stored = Clients::findByFirstPhone(QStringLiteral("138"));
        QVERIFY(stored.ok && stored->has_value());
        QCOMPARE((*stored)->type, c.type);
        QCOMPARE((*stored)->address, c.address);
        QCOMPARE((*stored)->remark, c.remark);

        // Amending writes every field by the number; the registration time stays.
        c.key = key;
        c.name = QStringLiteral("张三");
        c.phone = QStringLiteral("137");
        // A null remark must read back as an empty string.
        c.remark = QString();
        c.registered = QStringLiteral("2000-01-01 00:00:00");
        QVERIFY(Clients::amend(c));
        QCOMPARE(field(key, QStringLiteral("姓名")), QStringLiteral("张三"));
        QCOMPARE(field(key, QStringLiteral("电话1")), QStringLiteral("137"));
        QCOMPARE(field(key, QStringLiteral("备注")), QString());
        QCOMPARE(field(key, QStringLiteral("登记时间")), QStringLiteral("2024-05-01 18:30"));
        QCOMPARE(field(other, QStringLiteral("姓名")), QStringLiteral("李四"));
        QCOMPARE(field(other, QStringLiteral("电话1")), QStringLiteral("139"));

        // A key that is no number matches nobody; the statement still succeeds.
        for (const QString& notANumber : {QString(), QStringLiteral("x"), QStringLiteral("%1x").arg(other)})
            QVERIFY(Clients::remove(notANumber));
        // Two rows are still there, so none of the keys above deleted anything. This includes
        // "%1x", which starts with the other client's number.
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 2);
        QVERIFY(Clients::remove(QString::number(key)));
        // Only the row with the new number goes, and the other client's name stays as it was.
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 1);
        QCOMPARE(field(other, QStringLiteral("姓名")), QStringLiteral("李四"));
    }

    // Another desk holding the database: reads say they failed, writes say they were refused.
    void lockedDatabase() {
        const qint64 key = addRow("张伟", "138", "", "", "", "", "2024-05-01 10:00:00");
        DatabaseLock lock;
        QVERIFY(lock.held());
        QVERIFY(!Clients::newest().ok);
        QVERIFY(!Clients::search(Clients::SearchField::Phone, QStringLiteral("1")).ok);
        const auto found = Clients::findByFirstPhone(QStringLiteral("138"));
        QVERIFY(!found.ok);
        QVERIFY(!found.error.isEmpty());
        Client c;
        c.key = key;
        c.name = QStringLiteral("谁");
        // All three writes report refusal while the lock is held.
        QVERIFY(!Clients::add(c));
        QVERIFY(!Clients::amend(c));
        QVERIFY(!Clients::remove(QString::number(key)));
        lock.release();
        // Once the lock is released, the count and the stored name show that the refused writes
        // left nothing behind.
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 1);
        QCOMPARE(field(key, QStringLiteral("姓名")), QStringLiteral("张伟"));
    }

private:
    // Set by init and cleared by cleanup, so its lifetime spans exactly one test function.
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(TestClientStore)
#include "test_clients.moc"
