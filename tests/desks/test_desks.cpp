// Several desks on one server: what one desk writes shows on the other desks' open lists without a
// click, a room booked from two desks at once keeps both bookings, and a connection the server
// dropped comes back. The second desk is a connection of its own in this process.

#include "bookings/bookinggrid.h"
#include "bookings/today.h"
#include "core/db/changefeed.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/state.h"
#include "core/stores/bookings.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"

#include "app/startup.h"
#include "core/rules/housekeeping.h"
#include "core/system/clock.h"
#include "core/system/singleinstance.h"
#include "widgets/messagebox.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

namespace {
const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0));
const QString kOtherDesk = QStringLiteral("lhdesk-test-other-desk");

// The other desk's write, as its own lhdesk makes it: the row, and the table told on the channel.
void otherDeskBooks(QSqlDatabase other, const QString& room, const QString& time) {
    QSqlQuery q(other);
    QVERIFY2(q.exec(QStringLiteral("begin")), qPrintable(q.lastError().text()));
    q.prepare(QStringLiteral("insert into DinnerList (姓名, 电话1, 人数, 房间, 时间, 登记时间, 登记人, 状态) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& v :
         {QVariant(QStringLiteral("赵六")), QVariant(QStringLiteral("13900000000")), QVariant(QStringLiteral("2")),
          QVariant(room), QVariant(time), QVariant(QStringLiteral("2024-05-01 17:59")),
          QVariant(QStringLiteral("后台")), QVariant(QStringLiteral("预订"))})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    q.prepare(QStringLiteral("select pg_notify(?, ?)"));
    q.addBindValue(Db::kChangeChannel);
    q.addBindValue(QStringLiteral("DinnerList"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("commit")), qPrintable(q.lastError().text()));
}

QStringList rooms(Grid* g) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, BookingColumn::Room).trimmed();
    return out;
}
} // namespace

class TestDesks : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    QSqlDatabase m_other;

private slots:
    void init() {
        ResetForTest(kNow);
        m_home = std::make_unique<TestHome>();
        if (Db::isServer()) {
            QString error;
            m_other = Db::openOther(Db::url(), kOtherDesk, &error);
            QVERIFY2(m_other.isOpen(), qPrintable(error));
        }
    }
    void cleanup() {
        ChangeFeed::program().stop();
        m_other = QSqlDatabase();
        Db::closeOther(kOtherDesk);
        m_home.reset();
    }

    // One desk alone (the embedded database) has nobody to hear: the feed does not start.
    void aloneTheFeedStaysQuiet() {
        if (Db::isServer()) QSKIP("on a server the feed listens (the cases below)");
        QVERIFY(!ChangeFeed::program().start());
        QVERIFY(!ChangeFeed::program().listening());
    }

    // Both ways: this desk's saved booking reaches the other desk's feed; the other desk's booking
    // shows on this desk's open list of today, without a click, within two seconds.
    void bookingShowsOnTheOtherDesk() {
        if (!Db::isServer()) QSKIP("several desks share a server database: runs as test_desks_pg");
        ChangeFeed other(kOtherDesk);
        QVERIFY(other.start());
        QSignalSpy heard(&other, &ChangeFeed::tablesChanged);
        QVERIFY(ChangeFeed::program().start());
        QSignalSpy heardHere(&ChangeFeed::program(), &ChangeFeed::tablesChanged);

        Booking b =
            SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00"));
        QVERIFY(Bookings::addWithClient(std::nullopt, {b}));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 2000);
        QCOMPARE(heard.at(0).at(0).toStringList(), QStringList{QStringLiteral("DinnerList")});
        // Its own write is not news to this desk.
        QTest::qWait(300);
        QCOMPARE(heardHere.size(), 0);

        CurrentOperator.Purview = QStringLiteral("11111");
        auto* today = forms().get<Form4>();
        today->show();
        Grid* list = Find<Grid>(today, QStringLiteral("msgList"));
        QTRY_COMPARE(rooms(list), QStringList{QStringLiteral("101")});
        otherDeskBooks(m_other, QStringLiteral("102"), QStringLiteral("2024-05-01 19:30"));
        QTRY_COMPARE_WITH_TIMEOUT(rooms(list).size(), 2, 2000);
        QVERIFY(rooms(list).contains(QStringLiteral("102")));
    }

    // The same room at the same moment from two desks: both bookings stay, and both desks list both.
    void sameRoomSameMomentKeepsBoth() {
        if (!Db::isServer()) QSKIP("several desks share a server database: runs as test_desks_pg");
        QVERIFY(ChangeFeed::program().start());
        CurrentOperator.Purview = QStringLiteral("11111");
        auto* today = forms().get<Form4>();
        today->show();
        Grid* list = Find<Grid>(today, QStringLiteral("msgList"));
        const QString time = QStringLiteral("2024-05-01 20:00");
        QVERIFY(
            Bookings::addWithClient(std::nullopt, {SampleBooking(QStringLiteral("1"), QStringLiteral("201"), time)}));
        otherDeskBooks(m_other, QStringLiteral("201"), time);
        QTRY_COMPARE_WITH_TIMEOUT(rooms(list), (QStringList{QStringLiteral("201"), QStringLiteral("201")}), 2000);
        QSqlQuery q(m_other);
        QVERIFY(q.exec(QStringLiteral("select count(*) from DinnerList where 房间='201'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // The server drops this desk's connection: said once, opened again, the lists reloaded, and the
    // other desk's changes heard again.
    void droppedConnectionComesBack() {
        if (!Db::isServer()) QSKIP("a server connection: runs as test_desks_pg");
        ChangeFeed& feed = ChangeFeed::program();
        feed.setWatchInterval(100);
        QVERIFY(feed.start());
        QSignalSpy lost(&feed, &ChangeFeed::connectionLost);
        QSignalSpy back(&feed, &ChangeFeed::connectionRestored);
        QSignalSpy changed(&feed, &ChangeFeed::tablesChanged);
        const QString pid = Scalar(QStringLiteral("select pg_backend_pid()"));
        QVERIFY(!pid.isEmpty());
        QSqlQuery kill(m_other);
        QVERIFY(kill.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid.toInt())));
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3000);
        QCOMPARE(lost.size(), 1);
        QVERIFY(!changed.isEmpty()); // every list reloads after the gap
        QVERIFY(changed.last().at(0).toStringList().contains(QStringLiteral("DinnerList")));
        QVERIFY(Scalar(QStringLiteral("select pg_backend_pid()")) != pid);
        QVERIFY(Bookings::ofDay(QDate(2024, 5, 1)).ok);
        changed.clear();
        otherDeskBooks(m_other, QStringLiteral("301"), QStringLiteral("2024-05-01 21:00"));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        feed.setWatchInterval(2000);
    }

    // Two desks starting at once on an empty server: one makes the tables and the first content,
    // the other waits for it and then finds them made; nothing is made twice.
    void twoDesksStartingAtOnceMakeTheTablesOnce() {
        if (!Db::isServer()) QSKIP("a server database: runs as test_desks_pg");
        const DatabaseUrl url = Db::url();
        QSqlQuery drop(m_other);
        QVERIFY(drop.exec(QStringLiteral("set client_min_messages = warning")));
        QVERIFY(drop.exec(QStringLiteral("drop schema public cascade")) &&
                drop.exec(QStringLiteral("create schema public")));
        Db::close();
        QVERIFY(Db::open(url));
        // The other desk: a connection of its own on a thread of its own, making the tables while
        // this desk makes them too.
        bool otherOk = false;
        bool otherCreated = false;
        std::thread other([&] {
            otherOk = Schema::createAll(&otherCreated);
            {
                QSqlDatabase db = QSqlDatabase::database(Db::connectionName(), false);
                db.close();
            }
            QSqlDatabase::removeDatabase(Db::connectionName());
        });
        bool created = false;
        const bool ok = Schema::createAll(&created);
        other.join();
        QVERIFY(ok && otherOk);
        QCOMPARE(int(created) + int(otherCreated), 1);
        QVERIFY(Schema::check());
        QCOMPARE(Count(QStringLiteral("select count(*) from SetTime")), 1);
        QCOMPARE(Count(QStringLiteral("select count(*) from sysUser")), 1);
    }

    // A server that cannot be reached at start-up: one message naming the server, the database and
    // the server's own words; the run does not go on and nothing is left open.
    void unreachableServerAtStart() {
        m_home.reset();
        QTemporaryDir home;
        QTemporaryDir noServer;
        SetDatabaseOption(QStringLiteral("postgresql://desk@/hotel?host=%1&port=5999").arg(noServer.path()));
        MessageBox::clearShown();
        std::unique_ptr<SingleInstance> instance;
        QVERIFY(!PrepareRun(ProgramFolder::choose(home.path(), QString()), false, instance));
        SetDatabaseOption(QString());
        QCOMPARE(MessageBox::shown().size(), 1);
        const QString text = MessageBox::shown().first().text;
        QVERIFY2(text.contains(noServer.path()) && text.contains(QLatin1String("hotel")) &&
                     text.contains(QLatin1String("5999")) && text.contains(QLatin1String("No such file")),
                 qPrintable(text));
        QVERIFY(!Db::isOpen());
        QVERIFY(!instance);
    }

    // A refused address in the settings file names the setting and the reason, never the address
    // (it may hold a password) and never the database file it did not name.
    void refusedAddressInTheSettingsNamesTheSetting() {
        m_home.reset();
        QTemporaryDir home;
        SetDatabaseOption(QString());
        {
            QSettings ini(home.filePath(QStringLiteral("lhdesk.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("database/url"), QStringLiteral("postgresql://desk:secret@db1/lhdesk"));
        }
        MessageBox::clearShown();
        std::unique_ptr<SingleInstance> instance;
        QVERIFY(!PrepareRun(ProgramFolder::choose(home.path(), QString()), false, instance));
        QCOMPARE(MessageBox::shown().size(), 1);
        const QString text = MessageBox::shown().first().text;
        QVERIFY2(text.contains(QLatin1String("[database] url=")) && text.contains(QLatin1String("lhdesk.ini")) &&
                     !text.contains(QLatin1String("secret")) && !text.contains(QLatin1String("LhData.db")),
                 qPrintable(text));
        QVERIFY(!Db::isOpen());
    }

    // The end-of-day backup of a server database: pg_dump's archive, replacing the previous one
    // only when complete; without pg_dump the status says the server's own backup applies (never
    // "数据备份完成 ！").
    void serverBackup() {
        QTemporaryDir folder;
        const QString dataBak = folder.filePath(QStringLiteral("DataBak"));
        DatabaseUrl url =
            Db::isServer() ? Db::url() : *DatabaseUrl::parse(QStringLiteral("postgresql://x@nowhere/lhdesk"));
        QString error;
        const BackupResult none =
            BackupServerDatabase(url, dataBak, &error, folder.filePath(QStringLiteral("no-pg_dump")));
        QCOMPARE(none, BackupResult::NotAvailable);
        QVERIFY(BackupResultText(none) != QStringLiteral("数据备份完成 ！"));
        QVERIFY(BackupResultText(none) != QStringLiteral("数据备份失败 ！"));
        if (!Db::isServer()) return;
        const QString pgDump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
        if (pgDump.isEmpty()) QSKIP("pg_dump is not installed (postgresql-client)");
        AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));
        QCOMPARE(BackupServerDatabase(url, dataBak, &error), BackupResult::Done);
        const QString dump =
            dataBak + QLatin1Char('/') + BackupGenerationName(url.database + QStringLiteral(".dump"), Clock::today());
        QFile file(dump);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(error));
        const QByteArray first = file.readAll();
        file.close();
        QVERIFY(first.startsWith("PGDMP")); // pg_dump's custom archive
        // A pg_dump that fails midway (here: a server that is not there) leaves the previous dump as it was.
        DatabaseUrl gone = url;
        gone.port = 1;             // nothing listens
        gone.host = folder.path(); // a socket folder without a server
        QCOMPARE(BackupServerDatabase(gone, dataBak, &error), BackupResult::Failed);
        QVERIFY(!error.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first);
        QCOMPARE(QDir(dataBak).entryList(QDir::Files | QDir::Hidden).size(), 1); // no part left over
    }
};

QTEST_MAIN(TestDesks)
#include "test_desks.moc"
