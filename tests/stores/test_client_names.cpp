// The workbench's name search among the clients: the `like` pattern as given, every column of each
// match, in table order, and a failed read that is not "nobody of that name".

#include "core/db/database.h"
#include "core/stores/clients.h"
#include "support/testsupport.h"

#include <QTest>

class TestClientNames : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void byName_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        // "%张%" matches 张伟 and 小张 but not 王敏. The two names are expected in insertion order,
        // because the result is compared without sorting.
        QTest::newRow("part of two names") << "%张%" << QStringList{"张伟", "小张"};
        // Without a leading percent the match must start the name, so 小张 drops out.
        QTest::newRow("start only") << "张%" << QStringList{"张伟"};
        QTest::newRow("one") << "%敏%" << QStringList{"王敏"};
        QTest::newRow("none") << "%赵%" << QStringList{};
        // The pattern holds a quote followed by an always-true condition. Expecting no rows shows
        // that the text is bound as a value and is not spliced into the statement.
        QTest::newRow("quote is a value") << "%' or '1'='1%" << QStringList{};
    }
    void byName() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        TestHome home;
        // Three clients go in, in this order. Only 张伟 has every column filled, so the full-column
        // check below uses that row. The other two rows exist to test the name patterns.
        Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) values "
                            "('张伟', '138', '北京', '经理', '华信', '139', '常客', '2024-01-01 08:00'), "
                            "('王敏', '021', '', '', '', '', '', ''), ('小张', '', '', '', '', '', '', '')"));
        const auto found = Clients::findByName(pattern);
        QVERIFY(found.ok);
        QStringList got;
        for (const Client& c : found.value)
            got << c.name;
        // Not sorted, so this checks the order of the rows as well as which ones are found.
        QCOMPARE(got, names);
        // QStringList::value(0) gives an empty string on an empty list, so the "none" row skips
        // this block instead of indexing past the end.
        if (names.value(0) == QStringLiteral("张伟")) {
            const Client& c = found->first();
            // The number comes from the database, not from the insert, so only its sign is
            // checked.
            QVERIFY(c.key > 0);
            QCOMPARE(QStringList({c.phone, c.address, c.type, c.organisation, c.phone2, c.remark, c.registered}),
                     QStringList({"138", "北京", "经理", "华信", "139", "常客", "2024-01-01 08:00"}));
        }
    }

    // Both engines match alike: the wildcards typed keep their meaning, letters A to Z match in
    // either case, and a backslash is a plain letter.
    void sameMatchOnBothEngines_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // "a_b" also matches "axb", because the underscore stays a one-letter wildcard instead of
        // being treated literally.
        QTest::newRow("underscore is any one letter") << "a_b" << QStringList{"a_b", "axb"};
        // The typed percent stays a wildcard, so "100%纯" also finds "1000纯", where the run is the
        // single letter 0.
        QTest::newRow("percent is any run") << "100%纯" << QStringList{"100%纯", "1000纯"};
        // The C++ literal is c\d. If the backslash acted as an escape, c\d would also match "cd",
        // but only c\d is expected.
        QTest::newRow("backslash is a letter") << "c\\d" << QStringList{"c\\d"};
        QTest::newRow("other case") << "AXB" << QStringList{"axb"};
    }
    void sameMatchOnBothEngines() {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        TestHome home;
        for (const char* name : {"a_b", "axb", "100%纯", "1000纯", "c\\d", "cd"})
            Exec(QStringLiteral("insert into Client (姓名) values (?)"), {QString::fromUtf8(name)});
        // search takes the raw typed text, while findByName gets it wrapped by
        // Db::containingPattern. Both must then return the same set of names.
        const auto searched = Clients::search(Clients::SearchField::Name, typed);
        const auto byName = Clients::findByName(Db::containingPattern(typed));
        QVERIFY(searched.ok && byName.ok);
        for (const auto* found : {&searched, &byName}) {
            QStringList got;
            for (const Client& c : found->value)
                got << c.name;
            // The two calls may order their rows differently, so the sort leaves only membership
            // under test.
            got.sort();
            QCOMPARE(got, names);
        }
    }

    void lockedSearchFails() {
        TestHome home;
        Exec(QStringLiteral("insert into Client (姓名) values ('张伟')"));
        DatabaseLock lock;
        QVERIFY(lock.held());
        const auto found = Clients::findByName(QStringLiteral("%张%"));
        // While the lock is held the read must report failure with a message, not an empty list
        // that would look like nobody of that name.
        QVERIFY(!found.ok);
        QVERIFY(!found.error.isEmpty());
    }
};

QTEST_MAIN(TestClientNames)
#include "test_client_names.moc"
