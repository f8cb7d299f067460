#include "app/startup.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/system/programfolder.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class TestData : public QObject {
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void messages_data();
    void messages();
    void appendAndRead();
    void quotesNeverChangeAStatement();
    void schemaColumnOrder();
    void firstContent();
    void openingAppendTargetDoesNotRunTheQuery();
    void corruptFileIsLeftAlone();
    void bookingsOfAnEarlierDatabaseGetKeys();
    void lockedReadIsAFailureNotNoRows();
    void repeatedWriteAfterAFailure();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestData::messages_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("returnsResult");
    QTest::addColumn<QString>("message");
    QTest::newRow("count of SetTime") << "select * from SetTime" << true << "1";
    QTest::newRow("delete") << "delete from DeliverGroupPnt" << false << "delete query successful";
    QTest::newRow("capital Update") << "Update SetTime set 提醒='30'" << false << "Update query successful";
    // A text that begins with a blank has an empty first word: an action statement, run untrimmed.
    QTest::newRow("leading blank") << " delete from Area" << false << " query successful";
    QTest::newRow("missing table") << "select * from NoSuchTable" << false << "查询错误: ";
    QTest::newRow("empty text") << "" << false << "查询错误: ";
    QTest::newRow("failing action") << "delete from NoSuchTable" << false << "查询错误: ";
}

void TestData::messages() {
    QFETCH(QString, sql);
    QFETCH(bool, returnsResult);
    QFETCH(QString, message);
    SqlMessage msg;
    RecordsetPtr rs = RunSql(sql, msg);
    QCOMPARE(bool(rs), returnsResult);
    if (message.startsWith(QStringLiteral("查询错误: "))) {
        QVERIFY2(msg.text().startsWith(message), qPrintable(msg.text()));
        QVERIFY(msg.failed());
        QVERIFY(msg.text().size() > message.size()); // the engine's own description follows
    } else {
        QCOMPARE(msg.text(), message);
        QVERIFY(!msg.failed());
    }
}

void TestData::appendAndRead() {
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from hisTel"), msg);
    QVERIFY(rs);
    rs->AddNew();
    rs->setField(0, QStringLiteral("2024-03-05 09:07:30"));
    rs->setField(1, QStringLiteral("13800138000"));
    rs->setField(QStringLiteral("姓名"), QStringLiteral("张伟"));
    QVERIFY(rs->Update());
    rs->Close();

    rs = RunSqlRead(QStringLiteral("select * from hisTel where 电话号码=?"), msg, {QStringLiteral("13800138000")});
    QVERIFY(rs);
    QCOMPARE(msg.text(), QStringLiteral("1"));
    QCOMPARE(rs->RecordCount(), 1);
    QVERIFY(!rs->isEOF());
    QCOMPARE(rs->text(0), QStringLiteral("2024-03-05 09:07:30"));
    QCOMPARE(rs->text(QStringLiteral("电话号码")), QStringLiteral("13800138000"));
    QCOMPARE(rs->text(2), QStringLiteral("张伟"));
    // Fields never set are stored as empty text, never NULL.
    QCOMPARE(rs->field(3).isNull(), false);
    QCOMPARE(rs->text(3), QString());
    rs->MoveNext();
    QVERIFY(rs->isEOF());

    // Names asked in one order row after row, then in others, in another case, and names the
    // result does not have: each gives its own column.
    for (int i = 0; i < 3; ++i)
        Exec(QStringLiteral("insert into hisTel (来电时间, 电话号码, 姓名) values (?, ?, ?)"),
             {QStringLiteral("2024-03-06 10:00:0%1").arg(i), QStringLiteral("139%1").arg(i),
              QStringLiteral("客%1").arg(i)});
    rs = RunSqlRead(QStringLiteral("select * from hisTel where 来电时间 like '2024-03-06%' order by 来电时间"), msg);
    const QList<QStringList> orders = {{"电话号码", "姓名", "来电时间"},
                                       {"电话号码", "姓名", "来电时间"},
                                       {"姓名", "没有这列", "电话号码", "来电时间", "姓名"}};
    for (int row = 0; row < orders.size(); ++row, rs->MoveNext()) {
        QVERIFY(!rs->isEOF());
        for (const QString& name : orders.at(row)) {
            const QString expected = name == QStringLiteral("来电时间")
                                         ? QStringLiteral("2024-03-06 10:00:0%1").arg(row)
                                     : name == QStringLiteral("电话号码") ? QStringLiteral("139%1").arg(row)
                                     : name == QStringLiteral("姓名")     ? QStringLiteral("客%1").arg(row)
                                                                          : QString();
            QCOMPARE(rs->text(name), expected);
        }
    }

    // The client number is assigned by the database.
    rs = RunSql(QStringLiteral("select * from Client"), msg);
    rs->AddNew();
    rs->setField(1, QStringLiteral("甲"));
    QVERIFY(rs->Update());
    rs->AddNew();
    rs->setField(1, QStringLiteral("乙"));
    QVERIFY(rs->Update());
    QCOMPARE(Scalar(QStringLiteral("select max(客户编号) - min(客户编号) from Client")), QStringLiteral("1"));

    // A result that is not a plain table select cannot append.
    rs = RunSql(QStringLiteral("select * from Client where 姓名=?"), msg, {QStringLiteral("甲")});
    rs->AddNew();
    QVERIFY(!rs->Update());
}

void TestData::quotesNeverChangeAStatement() {
    const QStringList values = {QStringLiteral("O'Brien"), QStringLiteral("x' or '1'='1"),
                                QStringLiteral("'; delete from Client; --")};
    SqlMessage msg;
    for (const QString& v : values) {
        RecordsetPtr rs = RunSql(QStringLiteral("select * from Client"), msg);
        rs->AddNew();
        rs->setField(1, v);
        QVERIFY(rs->Update());
    }
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 3);
    for (const QString& v : values) {
        RecordsetPtr rs = RunSql(QStringLiteral("select * from Client where 姓名=?"), msg, {v});
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->text(QStringLiteral("姓名")), v);
    }
    RunSql(QStringLiteral("delete from Client where 姓名=?"), msg, {QStringLiteral("x' or '1'='1")});
    QCOMPARE(msg.text(), QStringLiteral("delete query successful"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 2);
}

void TestData::schemaColumnOrder() {
    for (const Schema::Table& t : Schema::tables()) {
        const QSqlRecord rec = Db::connection().record(t.name);
        QCOMPARE(rec.count(), t.columns.size());
        for (int i = 0; i < t.columns.size(); ++i)
            QCOMPARE(rec.fieldName(i), t.columns.at(i));
    }
    QCOMPARE(Schema::tables().at(2).columns.at(11), QStringLiteral("状态"));
}

void TestData::firstContent() {
    QCOMPARE(Scalar(QStringLiteral("select 提醒 || '/' || 超时 from SetTime")), QStringLiteral("30/30"));
    QCOMPARE(Count(QStringLiteral("select count(*) from sysUser")), 1);
    QCOMPARE(Scalar(QStringLiteral("select 用户名 || '/' || 权限 || '/' || 描述 from sysUser")),
             QStringLiteral("管理员/11111/不能删除"));
    // The password is a salted hash, never the text itself.
    const QString stored = Scalar(QStringLiteral("select 密码 from sysUser"));
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    // A plain start has no sample content; indexes back the look-ups.
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 0);
    QVERIFY(Count(QStringLiteral("select count(*) from sqlite_master where type='index' and name like 'ix_%'")) >= 5);

    TestHome demo(true);
    QVERIFY(Count(QStringLiteral("select count(*) from Desk")) > 0);
    QVERIFY(Count(QStringLiteral("select count(*) from Client")) > 0);
    QVERIFY(Count(QStringLiteral("select count(*) from DinnerList")) > 0);
}

void TestData::openingAppendTargetDoesNotRunTheQuery() {
    // A table that fails when its rows are read: opening it to append must still work, because
    // nothing is read until a row or the count is asked for.
    Exec(QStringLiteral("create table Probe (a TEXT DEFAULT '')"));
    Exec(QStringLiteral("create trigger ProbeGuard before insert on Probe when new.a = 'boom' "
                        "begin select raise(abort, 'rejected'); end"));
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from Probe"), msg);
    QVERIFY(rs);
    rs->AddNew();
    rs->setField(0, QStringLiteral("ok"));
    QVERIFY(rs->Update());
    rs->AddNew();
    rs->setField(0, QStringLiteral("boom"));
    QVERIFY(!rs->Update());
    QVERIFY(rs->lastError().contains(QStringLiteral("rejected")));
    QCOMPARE(msg.text(), QStringLiteral("1"));
}

void TestData::corruptFileIsLeftAlone() {
    m_home.reset();
    QTemporaryDir dir;
    ProgramFolder::use(dir.path());
    const QString path = ProgramFolder::databasePath();
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray junk("this is not a database, and it stays exactly as it is\n");
    f.write(junk);
    f.close();
    QVERIFY(!OpenProgramDatabase(false));
    SqlMessage msg;
    QVERIFY(!RunSql(QStringLiteral("select * from sysUser"), msg));
    QVERIFY(msg.failed());
    Db::close();
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), junk);
}

void TestData::bookingsOfAnEarlierDatabaseGetKeys() {
    // A database from before bookings had their key: thirteen columns, rows in their own order.
    Exec(QStringLiteral("drop table DinnerList"));
    QStringList columns = Schema::tables().at(2).columns;
    columns.removeLast();
    Exec(QStringLiteral("create table DinnerList (%1)").arg(columns.join(QStringLiteral(" TEXT, ")) + " TEXT"));
    for (const char* room : {"301", "101", "201"})
        AddBooking({.room = QString::fromUtf8(room),
                    .time = QStringLiteral("2024-05-01 18:00"),
                    .state = QStringLiteral("预订")});
    Exec(QStringLiteral("pragma user_version = 0")); // such a database recorded no version
    Db::close();

    QVERIFY(OpenProgramDatabase(false));
    const QSqlRecord rec = Db::connection().record(QStringLiteral("DinnerList"));
    QCOMPARE(rec.count(), 14);
    QCOMPARE(rec.fieldName(12), QStringLiteral("状态备注"));
    QCOMPARE(rec.fieldName(13), Schema::BookingKey);
    QCOMPARE(Scalar(QStringLiteral("select group_concat(房间 || '=' || 预订编号) from (select * from DinnerList "
                                   "order by 预订编号)")),
             QStringLiteral("301=1,101=2,201=3"));
    QCOMPARE(Count(QStringLiteral("select count(*) from sqlite_master where type='index' and tbl_name='DinnerList'")),
             3);
    // A deleted key is never handed out again.
    Exec(QStringLiteral("delete from DinnerList where 预订编号=3"));
    QCOMPARE(AddBooking({.room = QStringLiteral("401")}), qint64(4));
    // Opening it again changes nothing.
    Db::close();
    QVERIFY(OpenProgramDatabase(false));
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 3);
}

void TestData::lockedReadIsAFailureNotNoRows() {
    // Opened (and checked) while the file is free, read while another desk holds it.
    SqlMessage before;
    RecordsetPtr early = RunSql(QStringLiteral("select * from sysUser"), before);
    QVERIFY(early);
    DatabaseLock lock;
    QVERIFY(lock.held());
    QVERIFY(early->failed());
    QVERIFY(early->isEOF());
    QCOMPARE(early->RecordCount(), -1);
    QVERIFY2(before.failed(), qPrintable(before.text()));
    QVERIFY(before.text().contains(QStringLiteral("locked")));

    // Opened while the file is held: whichever step meets the lock, the read is a failure.
    SqlMessage during;
    RecordsetPtr late =
        RunSql(QStringLiteral("select * from sysUser where 用户名=?"), during, {QStringLiteral("管理员")});
    QVERIFY(!late || late->failed());
    QVERIFY(during.failed());

    lock.release();
    SqlMessage after;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from sysUser"), after);
    QVERIFY(rs);
    QVERIFY(!rs->failed());
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(after.text(), QStringLiteral("1"));
}

// A write run again and again (prepared once) still tells each run's own outcome: a refusal while
// another desk holds the file, success once it is free, and too few values for its places.
void TestData::repeatedWriteAfterAFailure() {
    const QString sql = QStringLiteral("update SetTime set 提醒=? where 超时=?");
    SqlMessage message;
    QVERIFY(ExecSql(sql, {QStringLiteral("40"), QStringLiteral("30")}, &message));
    QCOMPARE(message.text(), QStringLiteral("1"));
    {
        DatabaseLock lock;
        QVERIFY(lock.held());
        QVERIFY(!ExecSql(sql, {QStringLiteral("50"), QStringLiteral("30")}, &message));
        QVERIFY(message.failed());
    }
    QVERIFY(ExecSql(sql, {QStringLiteral("45"), QStringLiteral("30")}, &message));
    QCOMPARE(message.text(), QStringLiteral("1"));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("45"));
    QVERIFY(ExecSql(sql, {QStringLiteral("46"), QStringLiteral("nothing")}, &message));
    QCOMPARE(message.text(), QStringLiteral("0"));
    // The values bound by the runs before never fill a place this call left open.
    QVERIFY(!ExecSql(sql, {QStringLiteral("47")}, &message));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("45"));
    // A connection opened again runs it afresh.
    const QString path = Db::path();
    Db::close();
    QVERIFY(Db::open(path));
    QVERIFY(ExecSql(sql, {QStringLiteral("48"), QStringLiteral("30")}, &message));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("48"));
}

QTEST_MAIN(TestData)
#include "test_data.moc"
