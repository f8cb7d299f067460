// The main window's handling of the caller-ID box: start-up, the status texts, the number reaching
// the workbench or the waiting window, recording on lifting and putting down the receiver, bursts
// of events, the recording-space line and the shutdown's part.

#include "support/testsupport.h"

#include "bookings/workbench.h"
#include "operators/purview.h"
#include "shell/formregistry.h"
#include "shell/grid.h"
#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/shutdown.h"
#include "shell/state.h"
#include "shell/windowutils.h"
#include "telephony/callevents.h"
#include "telephony/eventrecord.h"
#include "telephony/recordings.h"
#include "telephony/simulateddevice.h"
#include "telephony/waitclient.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 30));

QStringList texts(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

QStringList recordFiles() {
    return QDir(ProgramFolder::recordFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

class TestTelephonyEvents : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUp_data();
    void startUp();
    void numberLandsInTheEmptyPhoneBox();
    void numberArrivingDuringTheRingIsLoggedOnce();
    void busyWorkbenchQueuesTheCaller();
    void statusOnly_data();
    void statusOnly();
    void recordingFollowsTheReceiver();
    void recordingWithoutACallStampNamesNoFile();
    void burstOfNumbersIsHandledInOrder();
    void callFromTheTrayRestoresTheWorkbench();
    void phoneToolRingsTheRunningProgram();
    void recordingSpaceLine();
    void shutdownClosesTheBoxAndPrunes();

private:
    Form1* makeMain(const QString& kind);
    void post(qint16 channel, qint32 type, const QString& data = QString(), qint32 result = 0);
    void settle(); // until every posted event has been handled

    std::unique_ptr<TestHome> home;
    Form1* main = nullptr;
    Form3* bench = nullptr;
};

void TestTelephonyEvents::init() {
    home = std::make_unique<TestHome>();
    ResetForTest(kNow);
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                        "values ('张伟', '13800138000', '北京', '经理', '华信', '', '', '2024-01-01 08:00')"));
}

void TestTelephonyEvents::cleanup() {
    forms().unloadAll();
    delete main;
    main = nullptr;
    bench = nullptr;
    home.reset();
}

Form1* TestTelephonyEvents::makeMain(const QString& kind) {
    CallerIdBackend = kind;
    main = new Form1;
    main->show();
    main->Picture4_MouseDown(1);
    bench = forms().peek<Form3>();
    return main;
}

void TestTelephonyEvents::post(qint16 channel, qint32 type, const QString& data, qint32 result) {
    QCoreApplication::postEvent(main, new DeviceEvent(EncodeEventRecord({channel, type, result, data})));
}

void TestTelephonyEvents::settle() {
    // Posted events are delivered at once; the holds inside run their own loops until done.
    QCoreApplication::processEvents();
    CallEventRoute* route = CallEventRoute::of(main);
    QTRY_VERIFY(route->depth() == 0 && route->waiting() == 0);
}

void TestTelephonyEvents::startUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<bool>("timer1");
    QTest::newRow("no box") << "none" << QStringList() << false;
    QTest::newRow("simulated box") << "sim" << QStringList{" 1", " 2"} << true;
}

void TestTelephonyEvents::startUp() {
    QFETCH(QString, kind);
    QFETCH(QStringList, channels);
    QFETCH(bool, timer1);
    makeMain(kind);
    QStringList listed;
    for (int i = 0; i < main->ComboChannel->count(); ++i)
        listed << main->ComboChannel->itemText(i);
    QCOMPARE(listed, channels);
    QCOMPARE(main->Timer1->isActive(), timer1);
    QCOMPARE(CallLogPending, qint16(2));
    QCOMPARE(CallEventRoute::of(main)->hooked(), !channels.isEmpty());

    // Without a box nothing is hooked, so even an event that reached the window is not handled.
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QCOMPARE(bench->txtClient[1]->text().isEmpty(), channels.isEmpty());
    QCOMPARE(shown.isEmpty(), channels.isEmpty());
}

void TestTelephonyEvents::numberLandsInTheEmptyPhoneBox() {
    makeMain(QStringLiteral("sim"));
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QCOMPARE(texts(shown), QStringList{QStringLiteral("通道 1: 接收到来电号码 13800138000")});
    QCOMPARE(bench->txtClient[1]->text(), QStringLiteral("13800138000"));
    QCOMPARE(bench->txtClient[0]->text(), QStringLiteral("张伟"));
    QCOMPARE(Scalar(QStringLiteral("select 来电时间 || '|' || 电话号码 || '|' || 姓名 from hisTel")),
             QStringLiteral("2024-03-05 09:07:30|13800138000|张伟"));
    QCOMPARE(CallLogPending, qint16(2));
    QVERIFY(!forms().isLoaded<frmWaitClient>());
    QVERIFY(main->lblTitle2->text() == main->idleStatusText());
}

void TestTelephonyEvents::numberArrivingDuringTheRingIsLoggedOnce() {
    makeMain(QStringLiteral("sim"));
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 3);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    // The number is handled inside the ring's first hold; the ring finishes its texts afterwards.
    QCOMPARE(texts(shown), (QStringList{QStringLiteral(" 1"), QStringLiteral("通道 1: 接收到来电号码 13800138000"),
                                        QStringLiteral("通道 1: 来电震铃 ")}));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    QCOMPARE(CallLogPending, qint16(2));
    // Correcting the phone box afterwards is no new call.
    bench->txtClient[1]->setText(QStringLiteral("13800138001"));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);

    // A ring on its own still marks the next number as a new call.
    post(1, 3);
    settle();
    QCOMPARE(CallLogPending, qint16(1));
}

void TestTelephonyEvents::busyWorkbenchQueuesTheCaller() {
    makeMain(QStringLiteral("sim"));
    bench->txtClient[1]->setText(QStringLiteral("02500000000"));
    QVERIFY(!bench->cmdWait->isVisible());
    post(1, 4, QStringLiteral("13912345678"));
    settle();
    frmWaitClient* waiting = forms().peek<frmWaitClient>();
    QVERIFY(waiting && waiting->isVisible());
    QVERIFY(bench->cmdWait->isVisible());
    QCOMPARE(bench->txtClient[1]->text(), QStringLiteral("02500000000"));
    QCOMPARE(waiting->labNowPhone->text(), QStringLiteral("13912345678"));
    QCOMPARE(waiting->waitingCallers(), 1);
    QCOMPARE(waiting->msgClientOfAccept->TextMatrix(1, 3), QStringLiteral("13912345678"));
}

void TestTelephonyEvents::statusOnly_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("recordingOn");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("callLogPending");

    QTest::newRow("unknown type") << 0 << 28 << "1" << QStringList{"通道 1: 忽略处理消息 id= 28"} << 2;
    QTest::newRow("missed call") << 1 << 5 << "0" << QStringList{"通道 2: 对方停止呼入，产生一个未接电话"} << 2;
    QTest::newRow("lifted, recording off") << 0 << 1 << "0" << QStringList{"通道 1: 话机摘机"} << 1;
    QTest::newRow("put down, nothing recording") << 0 << 2 << "1" << QStringList() << 2;
    // A channel without a place in the channel table is shown, and records nothing.
    QTest::newRow("lifted on channel 100") << 100 << 1 << "1" << QStringList{"通道 101: 话机摘机"} << 1;
    QTest::newRow("lifted on channel -1") << -1 << 1 << "1" << QStringList{"通道 0: 话机摘机"} << 1;
}

void TestTelephonyEvents::statusOnly() {
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(QString, recordingOn);
    QFETCH(QStringList, shown);
    QFETCH(int, callLogPending);
    makeMain(QStringLiteral("sim"));
    RecordingOn = recordingOn;
    CurrentCallDate = QStringLiteral("2024-03-05");
    CurrentCallTime = QStringLiteral("09:00:00");
    QSignalSpy spy(main, &Form1::statusShown);
    post(qint16(channel), type);
    settle();
    QCOMPARE(texts(spy), shown);
    QCOMPARE(int(CallLogPending), callLogPending);
    QCOMPARE(recordFiles(), QStringList());
    QCOMPARE(RecordingActive, qint16(0));
}

void TestTelephonyEvents::recordingFollowsTheReceiver() {
    makeMain(QStringLiteral("sim"));
    RecordingOn = QStringLiteral("1");
    post(0, 4, QStringLiteral("13800138000")); // logged at 2024-03-05 09:07:30
    settle();
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 1);
    settle();
    const QString path = RecordingPath(QStringLiteral("2024-03-05 090730.wav"));
    QCOMPARE(texts(shown), (QStringList{QStringLiteral("通道 1: 话机摘机"),
                                        QStringLiteral("通道 1: 开始文件录音: ") + QDir::toNativeSeparators(path)}));
    QCOMPARE(RecordingActive, qint16(1));
    QVERIFY(ChannelState[0].RecordHandle >= 1);
    QTRY_VERIFY(QFileInfo(path).size() > 44 + 1600);

    shown.clear();
    post(0, 2);
    settle();
    QCOMPARE(texts(shown), QStringList{QStringLiteral("通道 1: 话机挂机")});
    QCOMPARE(RecordingActive, qint16(0));
    QCOMPARE(ChannelState[0].RecordHandle, 0);
    auto* box = qobject_cast<SimulatedDevice*>(CallEventRoute::of(main)->device());
    QCOMPARE(box->runningRecordings(), 0);
    QCOMPARE(recordFiles(), QStringList{QStringLiteral("2024-03-05 090730.wav")});

    // Lifting twice restarts the recording: the first one is stopped, never left running.
    post(0, 1);
    post(0, 1);
    settle();
    QCOMPARE(box->runningRecordings(), 1);
}

void TestTelephonyEvents::recordingWithoutACallStampNamesNoFile() {
    makeMain(QStringLiteral("sim"));
    RecordingOn = QStringLiteral("1");
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 1);
    settle();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(texts(shown).at(1).startsWith(QStringLiteral("通道 1: 开始文件录音失败: ")),
             qPrintable(texts(shown).at(1)));
    QVERIFY(ChannelState[0].RecordHandle < 1);
    QCOMPARE(recordFiles(), QStringList());
    // The put-down after a failed start still reports and clears the channel.
    shown.clear();
    post(0, 2);
    settle();
    QCOMPARE(texts(shown), QStringList{QStringLiteral("通道 1: 话机挂机")});
    QCOMPARE(RecordingActive, qint16(0));
}

void TestTelephonyEvents::burstOfNumbersIsHandledInOrder() {
    makeMain(QStringLiteral("sim"));
    QStringList numbers;
    for (int i = 0; i < 50; ++i)
        numbers << QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'));
    for (const QString& n : numbers)
        post(0, 4, n);
    settle();

    CallEventRoute* route = CallEventRoute::of(main);
    QVERIFY(route->deepestNesting() <= CallEventRoute::kMaxNesting);
    frmWaitClient* waiting = forms().peek<frmWaitClient>();
    QVERIFY(waiting);
    QCOMPARE(waiting->waitingCallers(), 49);
    // Every number is somewhere, once: one in the phone box, the others on the waiting list, whose
    // rows (newest on top) follow the order of arrival.
    QStringList seen{bench->txtClient[1]->text()};
    QList<int> arrival;
    for (int r = waiting->waitingCallers(); r >= 1; --r) {
        seen << waiting->msgClientOfAccept->TextMatrix(r, 3);
        arrival << numbers.indexOf(seen.last());
    }
    QStringList sortedSeen = seen;
    sortedSeen.sort();
    QCOMPARE(sortedSeen, numbers);
    QVERIFY(std::is_sorted(arrival.begin(), arrival.end()));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 50);
}

void TestTelephonyEvents::callFromTheTrayRestoresTheWorkbench() {
    makeMain(QStringLiteral("sim"));
    main->minimiseToTray();
    QVERIFY(bench->isMinimisedToTray());
    QCOMPARE(LayoutHold, QStringLiteral("1"));
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QVERIFY(!main->isHiddenToTray());
    QVERIFY(main->isVisible() && !main->isMinimized());
    QVERIFY(bench->isVisible());
    QCOMPARE(LayoutHold, QStringLiteral("0"));
    QCOMPARE(main->CurrentPage, qint16(1));
    QCOMPARE(bench->txtClient[1]->text(), QStringLiteral("13800138000"));
}

void TestTelephonyEvents::phoneToolRingsTheRunningProgram() {
    makeMain(QStringLiteral("sim"));
    QProcess tool;
    tool.start(QStringLiteral(LHDESK_PHONE_PATH), {QStringLiteral("--home"), home->path(), QStringLiteral("ring"),
                                                   QStringLiteral("2"), QStringLiteral("13800138000")});
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 20000);
    QCOMPARE(tool.exitCode(), 0);
    QTRY_COMPARE(bench->txtClient[1]->text(), QStringLiteral("13800138000"));
    settle();
    QCOMPARE(bench->txtClient[0]->text(), QStringLiteral("张伟"));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
}

void TestTelephonyEvents::recordingSpaceLine() {
    makeMain(QStringLiteral("sim"));
    QFile f(ProgramFolder::recordFolder() + QStringLiteral("/a.wav"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(512, 'x'));
    f.close();
    main->Timer1_Timer();
    QCOMPARE(bench->LabRecord->text(), QStringLiteral("录音空间：3 G,已经使用：0.50 KB "));
    // A folder that cannot be read leaves the line as it was.
    QVERIFY(QDir(ProgramFolder::recordFolder()).removeRecursively());
    main->Timer1_Timer();
    QCOMPARE(bench->LabRecord->text(), QStringLiteral("录音空间：3 G,已经使用：0.50 KB "));
}

void TestTelephonyEvents::shutdownClosesTheBoxAndPrunes() {
    makeMain(QStringLiteral("sim"));
    auto* box = qobject_cast<SimulatedDevice*>(CallEventRoute::of(main)->device());
    QVERIFY(box->isOpen());
    // Kept days 30, today 2024-03-05: a file of 2024-02-03 (31 days) goes, one of 02-04 stays.
    const QString rec = ProgramFolder::recordFolder();
    for (const auto& [name, day] : {std::pair{"old.wav", 3}, std::pair{"kept.wav", 4}}) {
        QFile f(rec + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        QVERIFY(
            f.setFileTime(QDateTime(QDate(2024, 2, day), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
    }
    bool ended = false;
    RunShutdown(main, [&ended] { ended = true; });
    QVERIFY(ended);
    QVERIFY(!box->isOpen());
    QVERIFY(!CallEventRoute::of(main)->hooked());
    QCOMPARE(recordFiles(), QStringList{QStringLiteral("kept.wav")});
    QCOMPARE(main->List3->count(), 1);

    // With the route gone, an event that still reaches the window is not handled.
    post(0, 4, QStringLiteral("13800138000"));
    QCoreApplication::processEvents();
    QVERIFY(bench->txtClient[1]->text().isEmpty());
}

QTEST_MAIN(TestTelephonyEvents)
#include "test_telephony_events.moc"
