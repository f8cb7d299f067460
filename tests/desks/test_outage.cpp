// A desk whose database server goes away: a server that hangs never holds the screen beyond the
// wait limit, a lost server stays marked until it is back, and a session the server dropped is
// opened again for the next statement instead of failing it. The server is reached through a
// loopback proxy that can hold back, cut and delay what passes.

#include "app/mainwindow.h"
#include "core/db/changefeed.h"
#include "core/db/database.h"
#include "core/db/serverwait.h"
#include "core/stores/bookings.h"
#include "support/bookingrows.h"
#include "support/pgproxy.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0));
const QDate kDay(2024, 5, 1);
const QString kOtherDesk = QStringLiteral("lhdesk-test-outage-other");

// How long the screen's event loop went without turning, at most, while it is watched: what a
// clerk typing at the time would have waited for the keys to show.
class EventLoopWatch : public QObject {
public:
    EventLoopWatch() {
        m_since.start();
        m_tick.setInterval(10);
        connect(&m_tick, &QTimer::timeout, this, [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_tick.start();
    }
    qint64 longest() {
        m_longest = qMax(m_longest, m_since.elapsed());
        return m_longest;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
} // namespace

class TestOutage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<PgProxy> m_proxy;

    // The program's connection goes through the proxy from here on.
    void throughProxy() {
        m_proxy = std::make_unique<PgProxy>(Db::url());
        QVERIFY(m_proxy->listening());
        const DatabaseUrl url = m_proxy->url();
        Db::close();
        QString error;
        QVERIFY2(Db::open(url, &error), qPrintable(error));
    }

private slots:
    void init() {
        ResetForTest(kNow);
        m_home = std::make_unique<TestHome>();
    }
    void cleanup() {
        ChangeFeed::program().stop();
        ChangeFeed::program().setWatchInterval(2000);
        Db::setStatementTimeout(4000);
        Db::close();
        m_proxy.reset();
        Db::closeOther(kOtherDesk);
        m_home.reset();
    }

    // The server stops answering: the statement in progress fails at the wait limit (as a failed
    // write does), the watch finds the server away, every statement meanwhile fails at once, and
    // the screen's event loop never stands still longer than the limit. Once the server answers
    // again the desk is back by itself.
    void hangingServerNeverHoldsTheScreen() {
        if (!Db::isServer()) QSKIP("a server that hangs: runs as test_outage_pg");
        Db::setStatementTimeout(300);
        throughProxy();
        ChangeFeed& feed = ChangeFeed::program();
        feed.setWatchInterval(100);
        QSignalSpy probed(&feed, &ChangeFeed::serverProbed);
        QVERIFY(feed.start());
        QSignalSpy lost(&feed, &ChangeFeed::connectionLost);
        QSignalSpy back(&feed, &ChangeFeed::connectionRestored);
        QTRY_VERIFY(!probed.isEmpty() && probed.last().at(0).toBool()); // the watch has its own connection
        AddBooking(
            SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));

        EventLoopWatch watch;
        m_proxy->pause();
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!Bookings::ofDay(kDay).ok);
        QVERIFY2(waited.elapsed() < Db::serverWaitLimit() + 500, qPrintable(QString::number(waited.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3 * Db::serverWaitLimit());
        QTRY_VERIFY_WITH_TIMEOUT(Db::serverAway(), 3 * Db::serverWaitLimit());
        waited.restart();
        QVERIFY(!Bookings::addWithClient(std::nullopt, {SampleBooking(QStringLiteral("1"), QStringLiteral("102"),
                                                                      QStringLiteral("2024-05-01 20:00"))}));
        QVERIFY2(waited.elapsed() < 200, qPrintable(QString::number(waited.elapsed())));
        QTest::qWait(300);
        QVERIFY2(watch.longest() < Db::serverWaitLimit() + 500, qPrintable(QString::number(watch.longest())));

        m_proxy->resume();
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3 * Db::serverWaitLimit());
        QVERIFY(!Db::serverAway());
        const Loaded<QList<Booking>> day = Bookings::ofDay(kDay);
        QVERIFY(day.ok);
        QCOMPARE(day.value.size(), 1); // the refused booking was never half-stored
        QCOMPARE(lost.size(), 1);
    }

    // A session the server ended while the desk was idle (cut on the way, or ended by the server
    // itself): the next read and the next write run on a fresh connection, each once.
    void droppedSessionIsOpenedAgainForTheNextStatement() {
        if (!Db::isServer()) QSKIP("a server session: runs as test_outage_pg");
        // The other desk reaches the server directly, not through the proxy.
        QString error;
        QSqlDatabase other = Db::openOther(Db::url(), kOtherDesk, &error);
        QVERIFY2(other.isOpen(), qPrintable(error));
        throughProxy();
        int written = 0;
        for (const bool cut : {true, false}) {
            for (const bool write : {false, true}) {
                const QString pid = Scalar(QStringLiteral("select pg_backend_pid()"));
                if (cut) {
                    m_proxy->drop();
                } else {
                    QSqlQuery q(other);
                    QVERIFY(q.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid.toInt())));
                    QTRY_VERIFY(q.exec(QStringLiteral("select count(*) from pg_stat_activity where pid=%1").arg(pid)) &&
                                q.next() && q.value(0).toInt() == 0);
                }
                const QString what =
                    QStringLiteral("%1 after a session %2").arg(write ? "write" : "read", cut ? "cut" : "ended");
                if (write) {
                    QVERIFY2(
                        Bookings::addWithClient(std::nullopt, {SampleBooking(QStringLiteral("1"), QStringLiteral("201"),
                                                                             QStringLiteral("2024-05-01 20:00"))}),
                        qPrintable(what));
                    ++written;
                } else {
                    QVERIFY2(Bookings::ofDay(kDay).ok, qPrintable(what));
                }
                QVERIFY(Scalar(QStringLiteral("select pg_backend_pid()")) != pid);
            }
        }
        QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), written);
    }

    // While the server is away the status line says so, in place of "就绪", after every other
    // text too, until the server is back.
    void serverAwayStaysOnTheStatusLine() {
        auto* main = new Form1;
        auto* line = Find<QLabel>(main, QStringLiteral("lblTitle2"));
        QTRY_VERIFY(line->text().contains(QStringLiteral("就绪")));
        emit ChangeFeed::program().connectionLost(QStringLiteral("server closed the connection"));
        QVERIFY(line->text().endsWith(Form1::kServerAwayText));
        main->ShowMsg(QStringLiteral("1号线 来电"), 0.5);
        QCOMPARE(line->text(), QStringLiteral("1号线 来电"));
        QTRY_VERIFY(!main->statusLineBusy());
        QVERIFY(line->text().endsWith(Form1::kServerAwayText));
        QVERIFY(!line->text().contains(QStringLiteral("就绪")));
        emit ChangeFeed::program().connectionRestored();
        QTRY_VERIFY(line->text().contains(QStringLiteral("就绪")));
        delete main;
    }
};

QTEST_MAIN(TestOutage)
#include "test_outage.moc"
