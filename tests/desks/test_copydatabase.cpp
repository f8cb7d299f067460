// lhdesk --copy-database: every table from one database to another in one transaction on the
// target. A round trip file → (this run's engine) → file gives the same rows; a target with data
// of its own is refused unless replaced; a copy that fails midway leaves the target as it was.

#include "core/db/copydatabase.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/stores/calls.h"
#include "core/stores/democontent.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Every row of every table, as text, in a fixed order: what two databases must agree on.
QStringList everything() {
    QStringList out;
    for (const Schema::Table& t : Schema::tables()) {
        QSqlQuery q(Db::connection());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select * from %1").arg(t.name))) {
            out << QStringLiteral("unreadable %1").arg(t.name);
            continue;
        }
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < t.columns.size(); ++c)
                cells << q.value(c).toString();
            rows << cells.join(u'|');
        }
        rows.sort();
        for (const QString& r : rows)
            out << t.name + u':' + r;
    }
    return out;
}

void fillSample() {
    QVERIFY(DemoContent::add());
    AddBooking(SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));
    AddBooking(SampleBooking(QStringLiteral("139'00"), QStringLiteral("102"), QStringLiteral("2024-05-01 19:30"),
                             QStringLiteral("入住")));
    // More than one insert statement's worth of calls, with quotes and an empty name.
    for (int i = 0; i < 450; ++i)
        QVERIFY(Calls::add({QStringLiteral("2024-04-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                            QStringLiteral("1380000%1").arg(i), i % 3 ? QStringLiteral("O'Neil") : QString(),
                            QStringLiteral("北京"), QStringLiteral("经理")}));
}
} // namespace

class TestCopyDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString file(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void init() { ResetForTest(); }

    // file → this run's database (the server in the _pg run) → a new file: the same rows, and keys
    // continue after the copied ones.
    void roundTrip() {
        auto home = std::make_unique<TestHome>();
        fillSample();
        const DatabaseUrl here = Db::url();
        const QStringList original = everything();
        QVERIFY(original.size() > 450);
        Db::close();
        const QString source = file(QStringLiteral("source.db"));
        QFile::remove(source);
        QString error;
        QStringList lines;
        QVERIFY2(CopyDatabase(
                     here, DatabaseUrl::sqliteFile(source), false, [&lines](const QString& l) { lines << l; }, &error),
                 qPrintable(error));
        QCOMPARE(lines.size(), Schema::tables().size());
        QVERIFY(lines.contains(QStringLiteral("hisTel: 450 行")));

        // This run's database emptied (tables that hold no rows are no data: no --replace needed),
        // then filled back from the file.
        QVERIFY(Db::open(here));
        for (const Schema::Table& t : Schema::tables())
            Exec(QStringLiteral("delete from %1").arg(t.name));
        Db::close();
        QVERIFY2(CopyDatabase(DatabaseUrl::sqliteFile(source), here, false, {}, &error), qPrintable(error));
        QVERIFY(Db::open(here));
        QCOMPARE(everything(), original);
        // A key given after the copy continues after the largest copied one.
        const qint64 largest = Scalar(QStringLiteral("select max(预订编号) from DinnerList")).toLongLong();
        const qint64 next =
            AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("103"), QStringLiteral("2024-05-02 19:00")));
        QVERIFY(next > largest);
        Db::close();
        // And out to a new file once more: the same rows and the one added.
        const QString back = file(QStringLiteral("back.db"));
        QFile::remove(back);
        QVERIFY2(CopyDatabase(here, DatabaseUrl::sqliteFile(back), false, {}, &error), qPrintable(error));
        QVERIFY(Db::open(DatabaseUrl::sqliteFile(back)));
        QCOMPARE(everything().size(), original.size() + 1);
        Db::close();
    }

    // A target with bookings of its own is refused (and left alone) unless --replace.
    void targetWithDataNeedsReplace() {
        auto home = std::make_unique<TestHome>();
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("999"), QStringLiteral("2024-05-01 19:00")));
        const DatabaseUrl here = Db::url();
        const QStringList before = everything();
        Db::close();
        const QString source = file(QStringLiteral("small.db"));
        QFile::remove(source);
        {
            QVERIFY(Db::open(DatabaseUrl::sqliteFile(source)));
            QVERIFY(Schema::createAll());
            AddBooking(SampleBooking(QStringLiteral("2"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));
            Db::close();
        }
        QString error;
        QVERIFY(!CopyDatabase(DatabaseUrl::sqliteFile(source), here, false, {}, &error));
        QVERIFY(error.contains(QLatin1String("--replace")));
        QVERIFY(Db::open(here));
        QCOMPARE(everything(), before);
        Db::close();
        QVERIFY2(CopyDatabase(DatabaseUrl::sqliteFile(source), here, true, {}, &error), qPrintable(error));
        QVERIFY(Db::open(here));
        QCOMPARE(Column(QStringLiteral("select 房间 from DinnerList")), QStringList{QStringLiteral("101")});
    }

    // The target refuses a row midway (the last table): nothing of the copy stays, what it held stays.
    void failureMidwayLeavesTargetAsItWas() {
        auto home = std::make_unique<TestHome>();
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("999"), QStringLiteral("2024-05-01 19:00")));
        RefuseWrites(QStringLiteral("insert"), QStringLiteral("DeliverGroupPnt"));
        const DatabaseUrl here = Db::url();
        const QStringList before = everything();
        Db::close();
        const QString source = file(QStringLiteral("full.db"));
        QFile::remove(source);
        {
            QVERIFY(Db::open(DatabaseUrl::sqliteFile(source)));
            QVERIFY(Schema::createAll());
            fillSample();
            QVERIFY(ExecSql(QStringLiteral("insert into DeliverGroupPnt (名称, 备注) values ('a', 'b')")));
            Db::close();
        }
        QString error;
        QVERIFY(!CopyDatabase(DatabaseUrl::sqliteFile(source), here, true, {}, &error));
        QVERIFY(error.contains(QLatin1String("DeliverGroupPnt")));
        QVERIFY(Db::open(here));
        QCOMPARE(everything(), before);
        // A new file that the copy could not fill is not left behind.
        Db::close();
        const QString missing = file(QStringLiteral("nowhere.db"));
        QVERIFY(!CopyDatabase(DatabaseUrl::sqliteFile(file(QStringLiteral("absent.db"))),
                              DatabaseUrl::sqliteFile(missing), false, {}, &error));
        QVERIFY(!QFile::exists(missing));
    }

    // The target ends at this program's version (one from before versions were recorded is brought
    // up to date with the copy); a source or a target of a newer lhdesk is refused, the target left
    // as it was.
    void schemaVersions() {
        auto home = std::make_unique<TestHome>();
        const int current = Schema::currentVersion();
        SetSchemaVersion(0);
        const DatabaseUrl here = Db::url();
        Db::close();
        const QString source = file(QStringLiteral("versioned.db"));
        QFile::remove(source);
        QVERIFY(Db::open(DatabaseUrl::sqliteFile(source)));
        QVERIFY(Schema::createAll());
        AddBooking(SampleBooking(QStringLiteral("2"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));
        Db::close();

        QString error;
        QVERIFY2(CopyDatabase(DatabaseUrl::sqliteFile(source), here, false, {}, &error), qPrintable(error));
        QVERIFY(Db::open(here));
        QCOMPARE(Schema::version(), std::optional<int>(current));
        QCOMPARE(Column(QStringLiteral("select 房间 from DinnerList")), QStringList{QStringLiteral("101")});
        const QStringList before = everything();

        // A source of a newer lhdesk.
        Db::close();
        QVERIFY(Db::open(DatabaseUrl::sqliteFile(source)));
        SetSchemaVersion(current + 1);
        Db::close();
        QVERIFY(!CopyDatabase(DatabaseUrl::sqliteFile(source), here, true, {}, &error));
        QVERIFY2(error.contains(QString::number(current + 1)) && error.contains(QString::number(current)),
                 qPrintable(error));

        // A target of a newer lhdesk.
        QVERIFY(Db::open(here));
        SetSchemaVersion(current + 1);
        Db::close();
        QVERIFY(Db::open(DatabaseUrl::sqliteFile(source)));
        SetSchemaVersion(current);
        Db::close();
        QVERIFY(!CopyDatabase(DatabaseUrl::sqliteFile(source), here, true, {}, &error));
        QVERIFY2(error.contains(QString::number(current + 1)), qPrintable(error));
        QVERIFY(Db::open(here));
        QCOMPARE(Schema::version(), std::optional<int>(current + 1));
        QCOMPARE(everything(), before);
    }
};

QTEST_MAIN(TestCopyDatabase)
#include "test_copydatabase.moc"
