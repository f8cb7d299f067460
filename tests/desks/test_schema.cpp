// Schema versions: a database of every earlier shape opens brought up to date (rows, keys and
// indexes as a new database has them, the version recorded), one of a newer lhdesk is refused
// untouched, and a step that fails leaves the database as it was.

#include "app/startup.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>
#include <thread>

namespace {
const QStringList kIndexes = {QStringLiteral("ix_client_phone1"),      QStringLiteral("ix_client_phone2"),
                              QStringLiteral("ix_client_registered"),  QStringLiteral("ix_booking_time"),
                              QStringLiteral("ix_booking_registered"), QStringLiteral("ix_booking_phone"),
                              QStringLiteral("ix_call_time")};

enum class Shape {
    Original,    // the desk program before lhdesk: bookings without a key, no indexes
    FirstLhdesk, // lhdesk's first database: bookings without a key, the indexes
    Unversioned, // today's tables from before the version was recorded
};

// The open database made over in `shape`, with three bookings (rooms 301, 101, 201 in that order).
// Keys are 64-bit on both engines: a key past 32 bits (a file copied in) is stored and read back.
void takesWideKeys() {
    const qint64 wide = 5000000000LL;
    QVERIFY(ExecSql(QStringLiteral("insert into Client (客户编号, 姓名) values (?, ?)"), {wide, QStringLiteral("甲")}));
    QVERIFY(ExecSql(QStringLiteral("update DinnerList set %1=? where 房间='102'").arg(Schema::BookingKey), {wide}));
    QCOMPARE(Column(QStringLiteral("select 客户编号 from Client where 姓名='甲'")), QStringList{QString::number(wide)});
    QCOMPARE(Column(QStringLiteral("select %1 from DinnerList where 房间='102'").arg(Schema::BookingKey)),
             QStringList{QString::number(wide)});
}

void makeShape(Shape shape) {
    if (shape != Shape::Unversioned) {
        for (const Schema::Table& t : Schema::tables())
            Exec(QStringLiteral("drop table %1").arg(t.name));
        const bool server = Db::isServer();
        for (const Schema::Table& t : Schema::tables()) {
            QStringList columns;
            for (const QString& c : t.columns) {
                if (c == Schema::BookingKey) continue;
                if (t.name == QLatin1String("Client") && c == QStringLiteral("客户编号"))
                    columns << c + (server                        ? QStringLiteral(" serial primary key")
                                    : shape == Shape::FirstLhdesk ? QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                                                  : QStringLiteral(" INTEGER PRIMARY KEY"));
                else
                    columns << c + (shape == Shape::FirstLhdesk ? QStringLiteral(" TEXT DEFAULT ''")
                                                                : QStringLiteral(" TEXT"));
            }
            Exec(QStringLiteral("create table %1 (%2)").arg(t.name, columns.join(QStringLiteral(", "))));
        }
        if (shape == Shape::FirstLhdesk)
            for (const QString& ix : kIndexes) {
                const QString table = ix.contains(QLatin1String("client"))    ? QStringLiteral("Client (电话1)")
                                      : ix.contains(QLatin1String("booking")) ? QStringLiteral("DinnerList (时间)")
                                                                              : QStringLiteral("hisTel (来电时间)");
                Exec(QStringLiteral("create index %1 on %2").arg(ix, table));
            }
        Exec(QStringLiteral("insert into SetTime (提醒, 超时) values ('30', '30')"));
        Exec(QStringLiteral(
            "insert into sysUser (用户名, 密码, 权限, 描述) values ('管理员', '', '11111', '不能删除')"));
    }
    for (const char* room : {"301", "101", "201"})
        Exec(QStringLiteral("insert into DinnerList (姓名, 电话1, 房间, 时间, 状态) values (?, ?, ?, ?, ?)"),
             {QStringLiteral("张三"), QStringLiteral("13800138000"), QString::fromUtf8(room),
              QStringLiteral("2024-05-01 18:00"), QStringLiteral("预订")});
    SetSchemaVersion(0);
}

QString roomsByKey() {
    return Column(QStringLiteral("select 房间 from DinnerList order by %1").arg(Schema::BookingKey))
        .join(QLatin1Char(','));
}

// What the rows are: every table's rows as text (to see a refused database unchanged on a server).
QStringList everything() {
    QStringList out;
    for (const QString& t : Db::connection().tables()) {
        QSqlQuery q(Db::connection());
        if (!q.exec(QStringLiteral("select * from %1").arg(t))) continue;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            out << t.toLower() + u':' + cells.join(u'|');
        }
    }
    out.sort();
    return out;
}
} // namespace

class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private slots:
    void init() {
        ResetForTest();
        m_home = std::make_unique<TestHome>();
    }
    void cleanup() { m_home.reset(); }

    void newDatabaseIsAtTheCurrentVersion() {
        QCOMPARE(Schema::version(), std::optional<int>(Schema::currentVersion()));
        QVERIFY(Schema::currentVersion() >= 1);
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("102"), QStringLiteral("2024-05-01 19:00")));
        takesWideKeys();
    }

    void upgradesFromEveryEarlierShape_data() {
        QTest::addColumn<Shape>("shape");
        QTest::newRow("original") << Shape::Original;
        // lhdesk's first database never lived on a server.
        if (!TestOnServer()) QTest::newRow("first lhdesk") << Shape::FirstLhdesk;
        QTest::newRow("today's, unversioned") << Shape::Unversioned;
    }
    void upgradesFromEveryEarlierShape() {
        QFETCH(Shape, shape);
        makeShape(shape);
        Db::close();

        QString problem;
        QVERIFY2(OpenProgramDatabase(false, &problem), qPrintable(problem));
        QCOMPARE(Schema::version(), std::optional<int>(Schema::currentVersion()));
        QVERIFY2(Schema::check(&problem), qPrintable(problem));
        // The bookings keep their order and get keys counting up in it; new ones continue after.
        QCOMPARE(roomsByKey(), QStringLiteral("301,101,201"));
        QCOMPARE(Column(QStringLiteral("select %1 from DinnerList order by %1").arg(Schema::BookingKey)),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(
            AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("102"), QStringLiteral("2024-05-01 19:00"))),
            qint64(4));
        for (const QString& ix : kIndexes)
            QVERIFY2(IndexExists(ix), qPrintable(ix));
        QCOMPARE(Count(QStringLiteral("select count(*) from sysUser")), 1);

        // Opened again: nothing more to do, nothing done.
        Db::close();
        QVERIFY2(OpenProgramDatabase(false, &problem), qPrintable(problem));
        QCOMPARE(roomsByKey(), QStringLiteral("301,101,201,102"));
        QCOMPARE(Schema::version(), std::optional<int>(Schema::currentVersion()));
        takesWideKeys();
    }

    // A database of a newer lhdesk: refused with both versions named, not a byte changed.
    void newerDatabaseIsRefusedUntouched() {
        const int newer = Schema::currentVersion() + 1;
        SetSchemaVersion(newer);
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));
        const QStringList rows = everything();
        const DatabaseUrl url = Db::url();
        Db::close();
        QByteArray bytes;
        if (!url.isServer()) {
            QFile f(url.path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }

        QString problem;
        QVERIFY(!OpenProgramDatabase(false, &problem));
        QVERIFY2(problem.contains(QStringLiteral("版本 %1").arg(newer)), qPrintable(problem));
        QVERIFY2(problem.contains(QStringLiteral("版本 %1").arg(Schema::currentVersion())), qPrintable(problem));

        QVERIFY(Db::open(url));
        QCOMPARE(Schema::version(), std::optional<int>(newer));
        QCOMPARE(everything(), rows);
        Db::close();
        if (!url.isServer()) {
            QFile f(url.path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == bytes);
        }
    }

    // A step that fails after the first changes: nothing of the upgrade stays.
    void failedUpgradeLeavesTheDatabaseAsItWas() {
        makeShape(Shape::Original);
        if (Db::isServer()) {
            // The bookings get their key, then recording the version is refused.
            Exec(QStringLiteral("create table SchemaVersion (version integer not null)"));
            RefuseWrites(QStringLiteral("insert"), QStringLiteral("SchemaVersion"));
        } else {
            // The bookings are made anew with their key, then an index cannot be made.
            Exec(QStringLiteral("create table ix_call_time (x TEXT)"));
        }
        const QStringList rows = everything();
        const DatabaseUrl url = Db::url();
        Db::close();

        QString problem;
        QVERIFY(!OpenProgramDatabase(false, &problem));
        QVERIFY2(problem.contains(QStringLiteral("无法升级数据库")), qPrintable(problem));
        QVERIFY(Db::open(url));
        QCOMPARE(Schema::version(), std::optional<int>(0));
        QCOMPARE(Db::connection()
                     .record(url.isServer() ? QStringLiteral("dinnerlist") : QStringLiteral("DinnerList"))
                     .count(),
                 13);
        QVERIFY(!IndexExists(QStringLiteral("ix_booking_time")));
        QCOMPARE(everything(), rows);
    }

    // A file that is no database of this program is not given a version.
    void foreignDatabaseIsNotVersioned() {
        if (Db::isServer()) QSKIP("a file of its own: runs as test_schema");
        for (const Schema::Table& t : Schema::tables())
            Exec(QStringLiteral("drop table %1").arg(t.name));
        Exec(QStringLiteral("create table Other (x TEXT)"));
        SetSchemaVersion(0);
        const DatabaseUrl url = Db::url();
        Db::close();
        QString problem;
        QVERIFY(!OpenProgramDatabase(false, &problem));
        QVERIFY2(problem.contains(QStringLiteral("Client")), qPrintable(problem));
        QVERIFY(Db::open(url));
        QCOMPARE(Schema::version(), std::optional<int>(0));
    }

    // Two desks starting at once on a server of an earlier version: one upgrades, the other waits
    // and finds it done (without the lock the second adds the key a second time and fails).
    void twoDesksUpgradingAtOnce() {
        if (!Db::isServer()) QSKIP("a server database: runs as test_schema_pg");
        makeShape(Shape::Original);
        const DatabaseUrl url = Db::url();
        Db::close();
        QVERIFY(Db::open(url));
        bool otherOk = false;
        QString otherProblem;
        std::thread other([&] {
            otherOk = Schema::upgrade(&otherProblem);
            {
                QSqlDatabase db = QSqlDatabase::database(Db::connectionName(), false);
                db.close();
            }
            QSqlDatabase::removeDatabase(Db::connectionName());
        });
        QString problem;
        const bool ok = Schema::upgrade(&problem);
        other.join();
        QVERIFY2(ok, qPrintable(problem));
        QVERIFY2(otherOk, qPrintable(otherProblem));
        QVERIFY(Schema::check());
        QCOMPARE(roomsByKey(), QStringLiteral("301,101,201"));
        QCOMPARE(Count(QStringLiteral("select count(*) from SchemaVersion")), 1);
    }
};

QTEST_MAIN(TestSchema)
#include "test_schema.moc"
