// Load through the simulated box's socket, as fast as the socket takes the lines: a thousand
// rings, sixty-four channels ringing at once, a hundred callers waiting. Every caller is logged
// once and in the order of arrival, every number reaches the phone box or the waiting list, the
// time until the last caller is logged is reported, and memory stays bounded.

#include "support/testsupport.h"

#include "app/callhandling.h"
#include "app/mainwindow.h"
#include "bookings/workbench.h"
#include "core/callerid/phonecommand.h"
#include "core/callerid/simulateddevice.h"
#include "core/db/database.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "support/workbenchboxes.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 30));

qint64 residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
} // namespace

class TestLoad : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    Form1* m_main = nullptr;

private slots:
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest(kNow);
        CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
        RecordingOn = QStringLiteral("0");
    }
    void cleanup() {
        forms().unloadAll();
        delete m_main;
        m_main = nullptr;
        m_home.reset();
    }

    void ringsThroughTheSocket_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rings");
        QTest::addColumn<bool>("boxBusy"); // a number already in the phone box: every caller waits
        QTest::newRow("a thousand rings on one line") << 1 << 1000 << false;
        QTest::newRow("sixty-four channels at once") << 64 << 64 << false;
        QTest::newRow("a hundred callers waiting") << 2 << 100 << true;
    }
    void ringsThroughTheSocket() {
        QFETCH(int, channels);
        QFETCH(int, rings);
        QFETCH(bool, boxBusy);
        {
            QSettings ini(ProgramFolder::settingsPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("device/channels"), channels);
        }
        CallerIdBackend = QStringLiteral("sim");
        m_main = new Form1;
        m_main->show();
        m_main->Picture4_MouseDown(1);
        Form3* bench = forms().peek<Form3>();
        QVERIFY(bench);
        if (boxBusy) ClientBox(bench, 1)->setText(QStringLiteral("02500000000"));
        auto* box = qobject_cast<SimulatedDevice*>(CallEventRoute::of(m_main)->device());
        QVERIFY(box);

        QStringList numbers;
        QByteArray lines;
        for (int i = 0; i < rings; ++i) {
            numbers << QStringLiteral("1391%1").arg(i, 7, 10, QLatin1Char('0'));
            lines += EncodePhoneRequest({QStringLiteral("ring"), QString::number(1 + i % channels), numbers.last()});
        }
        const qint64 rssBefore = residentKb();
        QLocalSocket phone;
        phone.connectToServer(box->socketPath());
        QVERIFY2(phone.waitForConnected(5000), qPrintable(phone.errorString()));
        QElapsedTimer clock;
        clock.start();
        phone.write(lines);
        QVERIFY(phone.flush() || phone.bytesToWrite() == 0);

        // The events are handled as they arrive, one after another: the last caller's record comes
        // after every caller before it.
        QTRY_COMPARE_WITH_TIMEOUT(Count(QStringLiteral("select count(*) from hisTel")), rings, 60000);
        const qint64 allLogged = clock.elapsed();

        // Logged once each, in the order they rang.
        QCOMPARE(Column(QStringLiteral("select 电话号码 from hisTel order by ") + AppendOrder()), numbers);
        // Every caller is in the phone box or waiting, none twice, none lost.
        QStringList seen;
        if (!boxBusy) seen << ClientBox(bench, 1)->text();
        frmWaitClient* waiting = forms().peek<frmWaitClient>();
        const int waitingCount = waiting ? waiting->waitingCallers() : 0;
        QCOMPARE(waitingCount, boxBusy ? rings : rings - 1);
        if (waiting) {
            Grid* list = Find<Grid>(waiting, QStringLiteral("msgClientOfAccept"));
            for (int r = 1; r <= waitingCount; ++r)
                seen << list->TextMatrix(r, 3);
        }
        seen.sort();
        QStringList expected = numbers;
        expected.sort();
        QCOMPARE(seen, expected);

        const qint64 rssAfter = residentKb();
        qInfo().noquote() << QStringLiteral(
                                 "%1 rings written at once: all logged after %2 ms (%3 ms a ring); RSS %4 → %5 MB")
                                 .arg(rings)
                                 .arg(allLogged)
                                 .arg(double(allLogged) / rings, 0, 'f', 1)
                                 .arg(rssBefore / 1024)
                                 .arg(rssAfter / 1024);
        // Memory follows the callers, not the events: a thousand waiting callers cost a few
        // megabytes, not hundreds.
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine (256 MB): the bound is held in the
        // normal build only.
#else
        QVERIFY2(rssAfter - rssBefore < 100 * 1024, "memory grew by more than 100 MB");
#endif
    }
};

QTEST_MAIN(TestLoad)
#include "test_load.moc"
