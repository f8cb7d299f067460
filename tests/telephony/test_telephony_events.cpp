// The main window's handling of the caller-ID box: start-up, the status texts, the number reaching
// the workbench or the waiting window, recording on lifting and putting down the receiver, bursts
// of events, the recording-space line and the shutdown's part.

#include "support/testsupport.h"
#include "support/workbenchboxes.h"

#include "app/callhandling.h"
#include "app/mainwindow.h"
#include "app/shutdown.h"
#include "app/statusline.h"
#include "bookings/workbench.h"
#include "core/callerid/simulateddevice.h"
#include "core/frontdesk/frontdesk.h"
#include "core/rules/eventrecord.h"
#include "core/rules/purview.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/programfolder.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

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
    void recordingsOfOneStamp_data();
    void recordingsOfOneStamp();
    void recordingThatCannotBeWrittenIsReported();
    void burstOfNumbersIsHandledInOrder();
    void burstOfRingsReachesTheListAtOnce();
    void typedNumberIsOneCallRecord();
    void callRecordThatCannotBeStoredIsReported();
    void statusLineSkipsToTheNewestWhenBehind();
    void callWithoutTheBookingRightWaitsInTheList();
    void callFromTheTrayRestoresTheWorkbench_data();
    void callFromTheTrayRestoresTheWorkbench();
    void phoneToolRingsTheRunningProgram();
    void recordingSpaceLine();
    void shutdownClosesTheBoxAndPrunes();

private:
    Form1* makeMain(const QString& kind);
    void post(qint16 channel, qint32 type, const QString& data = QString(), qint32 result = 0);
    void settle(); // until every posted event has been handled
    // The notices stand on the status line after its texts ran out, until each is dismissed.
    void expectNoticeUntilDismissed(const QStringList& expected);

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
    // Posted events are handled as they are delivered; their status texts follow one by one.
    QCoreApplication::processEvents();
    CallEventRoute* route = CallEventRoute::of(main);
    QTRY_VERIFY(route->depth() == 0 && route->waiting() == 0 && !main->statusLineBusy());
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
    for (int i = 0; i < Find<QComboBox>(main, QStringLiteral("ComboChannel"))->count(); ++i)
        listed << Find<QComboBox>(main, QStringLiteral("ComboChannel"))->itemText(i);
    QCOMPARE(listed, channels);
    QCOMPARE(Find<QTimer>(main, QStringLiteral("Timer1"))->isActive(), timer1);
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    QCOMPARE(CallEventRoute::of(main)->hooked(), !channels.isEmpty());

    // Without a box nothing is hooked, so even an event that reached the window is not handled.
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QCOMPARE(ClientBox(bench, 1)->text().isEmpty(), channels.isEmpty());
    QCOMPARE(shown.isEmpty(), channels.isEmpty());
}

void TestTelephonyEvents::numberLandsInTheEmptyPhoneBox() {
    makeMain(QStringLiteral("sim"));
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QCOMPARE(texts(shown), QStringList{QStringLiteral("通道 1: 接收到来电号码 13800138000")});
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("13800138000"));
    QCOMPARE(ClientBox(bench, 0)->text(), QStringLiteral("张伟"));
    QCOMPARE(Scalar(QStringLiteral("select 来电时间 || '|' || 电话号码 || '|' || 姓名 from hisTel")),
             QStringLiteral("2024-03-05 09:07:30|13800138000|张伟"));
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    QVERIFY(!forms().isLoaded<frmWaitClient>());
    QVERIFY(Find<QLabel>(main, QStringLiteral("lblTitle2"))->text() == main->idleStatusText());
}

void TestTelephonyEvents::numberArrivingDuringTheRingIsLoggedOnce() {
    makeMain(QStringLiteral("sim"));
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 3);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    // The texts follow one another in the order of the events.
    QCOMPARE(texts(shown), (QStringList{QStringLiteral(" 1"), QStringLiteral("通道 1: 来电震铃 "),
                                        QStringLiteral("通道 1: 接收到来电号码 13800138000")}));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    // Correcting the phone box afterwards is no new call.
    ClientBox(bench, 1)->setText(QStringLiteral("13800138001"));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);

    // A ring on its own still marks the next number as a new call.
    post(1, 3);
    settle();
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Pending);
}

void TestTelephonyEvents::busyWorkbenchQueuesTheCaller() {
    makeMain(QStringLiteral("sim"));
    ClientBox(bench, 1)->setText(QStringLiteral("02500000000"));
    QVERIFY(!Find<QPushButton>(bench, QStringLiteral("cmdWait"))->isVisible());
    post(1, 4, QStringLiteral("13912345678"));
    settle();
    frmWaitClient* waiting = forms().peek<frmWaitClient>();
    QVERIFY(waiting && waiting->isVisible());
    QVERIFY(Find<QPushButton>(bench, QStringLiteral("cmdWait"))->isVisible());
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("02500000000"));
    QCOMPARE(Find<NowPhoneLabel>(waiting, QStringLiteral("labNowPhone"))->text(), QStringLiteral("13912345678"));
    QCOMPARE(waiting->waitingCallers(), 1);
    QCOMPARE(Find<Grid>(waiting, QStringLiteral("msgClientOfAccept"))->TextMatrix(1, 3), QStringLiteral("13912345678"));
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
    FrontDesk::program().acceptWaitingCaller({0, {}, {}, {}, {}, {}, QStringLiteral("2024-03-05 09:00:00")});
    QSignalSpy spy(main, &Form1::statusShown);
    post(qint16(channel), type);
    settle();
    QCOMPARE(texts(spy), shown);
    QCOMPARE(int(FrontDesk::program().callLog()), callLogPending);
    QCOMPARE(recordFiles(), QStringList());
    for (int c = 0; c < FrontDesk::kChannels; ++c)
        QVERIFY(!FrontDesk::program().channel(c).RecordingActive);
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
    QVERIFY(FrontDesk::program().channel(0).RecordingActive);
    QVERIFY(FrontDesk::program().channel(0).RecordHandle >= 1);
    QTRY_VERIFY(QFileInfo(path).size() > 44 + 1600);

    shown.clear();
    post(0, 2);
    settle();
    QCOMPARE(texts(shown), QStringList{QStringLiteral("通道 1: 话机挂机")});
    QVERIFY(!FrontDesk::program().channel(0).RecordingActive);
    QCOMPARE(FrontDesk::program().channel(0).RecordHandle, 0);
    auto* box = qobject_cast<SimulatedDevice*>(CallEventRoute::of(main)->device());
    QCOMPARE(box->runningRecordings(), 0);
    QCOMPARE(recordFiles(), QStringList{QStringLiteral("2024-03-05 090730.wav")});

    // Lifting twice restarts the recording: the first one is stopped, never left running, and
    // neither replaces the call's first recording.
    post(0, 1);
    post(0, 1);
    settle();
    QCOMPARE(box->runningRecordings(), 1);
    QCOMPARE(recordFiles(),
             (QStringList{QStringLiteral("2024-03-05 090730.wav"), QStringLiteral("2024-03-05 090730_1.wav"),
                          QStringLiteral("2024-03-05 090730_2.wav")}));
}

void TestTelephonyEvents::recordingsOfOneStamp_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("files");
    // Steps: "call N" the caller's number on channel N (logged on the workbench or the waiting
    // list), "lift N" / "down N" the receiver, "off" the recording switch cleared, "+S" the clock
    // S seconds on, "settle" every event so far handled and its texts shown.
    const QString stamp = QStringLiteral("2024-03-05 090730");
    QTest::newRow("re-lift after a recorded call")
        << QStringList{"call 0", "lift 0", "settle", "down 0", "+20", "lift 0", "settle", "down 0"}
        << QStringList{stamp + ".wav", stamp + "_1.wav"};
    QTest::newRow("two lines answered under one stamp")
        << QStringList{"call 0", "lift 0", "lift 1", "settle", "down 0", "settle", "down 1"}
        << QStringList{stamp + ".wav", stamp + "_1.wav"};
    // Everything posted at once: the put-down arrives while the lift's texts still hold the line.
    QTest::newRow("lift and put-down inside the hold") << QStringList{"call 0", "lift 0", "down 0", "lift 1", "down 1"}
                                                       << QStringList{stamp + ".wav", stamp + "_1.wav"};
    QTest::newRow("recording switched off during the call")
        << QStringList{"call 0", "lift 0", "lift 1", "settle", "off", "down 1", "down 0"}
        << QStringList{stamp + ".wav", stamp + "_1.wav"};
    QTest::newRow("lift before any call")
        << QStringList{"+65", "lift 0", "down 0"} << QStringList{"2024-03-05 090835.wav"};
    QTest::newRow("a new call's recording keeps the earlier one")
        << QStringList{"call 0", "lift 0", "down 0", "+1", "call 1", "lift 1", "down 1"}
        << QStringList{stamp + ".wav", "2024-03-05 090731.wav"};
}

void TestTelephonyEvents::recordingsOfOneStamp() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, files);
    makeMain(QStringLiteral("sim"));
    RecordingOn = QStringLiteral("1");
    auto* box = qobject_cast<SimulatedDevice*>(CallEventRoute::of(main)->device());
    for (const QString& step : steps) {
        const QStringList w = step.split(QLatin1Char(' '));
        const qint16 ch = qint16(w.value(1).toInt());
        if (w.at(0) == QLatin1String("call")) {
            ClientBox(bench, 1)->clear(); // the operator is free for the next caller
            post(ch, 4, QStringLiteral("1390000000%1").arg(ch));
        } else if (w.at(0) == QLatin1String("lift")) {
            post(ch, 1);
        } else if (w.at(0) == QLatin1String("down")) {
            post(ch, 2);
        } else if (w.at(0) == QLatin1String("off")) {
            RecordingOn = QStringLiteral("0");
        } else if (w.at(0) == QLatin1String("settle")) {
            settle();
        } else {
            settle();
            Clock::advance(w.at(0).toInt());
        }
    }
    settle();
    // Every receiver is down, so nothing records any more, and no recording replaced another.
    QCOMPARE(box->runningRecordings(), 0);
    for (int c = 0; c < FrontDesk::kChannels; ++c)
        QVERIFY(!FrontDesk::program().channel(c).RecordingActive && FrontDesk::program().channel(c).RecordHandle == 0);
    QCOMPARE(recordFiles(), files);
}

void TestTelephonyEvents::recordingThatCannotBeWrittenIsReported() {
    makeMain(QStringLiteral("sim"));
    RecordingOn = QStringLiteral("1");
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QSignalSpy shown(main, &Form1::statusShown);
    // No byte may be written (as on a full disk): the file would stay empty.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
    const rlimit none{0, limit.rlim_max};
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
    post(0, 1);
    QCoreApplication::processEvents();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previous);
    settle();
    const QString path = QDir::toNativeSeparators(RecordingPath(QStringLiteral("2024-03-05 090730.wav")));
    QCOMPARE(texts(shown),
             (QStringList{QStringLiteral("通道 1: 话机摘机"), QStringLiteral("通道 1: 开始文件录音失败: ") + path}));
    QCOMPARE(recordFiles(), QStringList());
    QCOMPARE(main->notices(), QStringList{QStringLiteral("通道 1: 开始文件录音失败: ") + path});
    // A recording that fails later (the disk filled up) stands beside it.
    emit CallEventRoute::of(main)->device()->recordingFailed(1, 7, path, ENOSPC);
    QCOMPARE(main->notices().value(1), QStringLiteral("通道 2: 录音失败：磁盘已满 ") + path);
    // The put-down after a failed start still reports and clears the channel.
    shown.clear();
    post(0, 2);
    settle();
    QCOMPARE(texts(shown), QStringList{QStringLiteral("通道 1: 话机挂机")});
    QVERIFY(!FrontDesk::program().channel(0).RecordingActive);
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
    QStringList seen{ClientBox(bench, 1)->text()};
    QList<int> arrival;
    for (int r = waiting->waitingCallers(); r >= 1; --r) {
        seen << Find<Grid>(waiting, QStringLiteral("msgClientOfAccept"))->TextMatrix(r, 3);
        arrival << numbers.indexOf(seen.last());
    }
    QStringList sortedSeen = seen;
    sortedSeen.sort();
    QCOMPARE(sortedSeen, numbers);
    QVERIFY(std::is_sorted(arrival.begin(), arrival.end()));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 50);
}

void TestTelephonyEvents::burstOfRingsReachesTheListAtOnce() {
    // Each text holds the status line for a tenth of a second here, so callers that waited behind
    // the texts of the rings before them would show at once.
    SetWaitFactor(0.1);
    makeMain(QStringLiteral("sim"));
    ClientBox(bench, 1)->setText(QStringLiteral("02500000000")); // busy: every caller is listed
    constexpr int kRings = 100;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> posted;
    QHash<QString, qint64> stored; // number → when its call record was first seen
    QTimer ringer;
    ringer.setInterval(20); // 100 rings in two seconds
    connect(&ringer, &QTimer::timeout, this, [&] {
        const int i = int(posted.size());
        if (i == kRings) return ringer.stop();
        posted << clock.elapsed();
        post(0, 3);
        post(0, 4, QStringLiteral("1391234%1").arg(i, 4, 10, QLatin1Char('0')));
    });
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        QSqlQuery q(Db::connection());
        q.exec(QStringLiteral("select 电话号码 from hisTel"));
        const qint64 now = clock.elapsed();
        while (q.next())
            if (!stored.contains(q.value(0).toString())) stored.insert(q.value(0).toString(), now);
    });
    ringer.start();
    watcher.start();
    QTRY_COMPARE_WITH_TIMEOUT(int(stored.size()), kRings, 20000);
    QTRY_COMPARE(forms().peek<frmWaitClient>()->waitingCallers(), kRings);
    qint64 worst = 0;
    for (int i = 0; i < kRings; ++i)
        worst = qMax(worst, stored.value(QStringLiteral("1391234%1").arg(i, 4, 10, QLatin1Char('0'))) - posted.at(i));
    // Callers that waited behind the texts would come ever later: the hundredth after the ninety-nine
    // holds before it, tens of seconds. The bound is far from that and far above a busy
    // machine's scheduling, so it tells the fault and not the machine's speed (the benchmark
    // measures speed).
    QVERIFY2(worst <= 1500, qPrintable(QStringLiteral("a call record came %1 ms after its ring").arg(worst)));
    // The texts still show one after another, each for its time.
    QVERIFY(main->statusLineBusy());
}

void TestTelephonyEvents::typedNumberIsOneCallRecord() {
    makeMain(QStringLiteral("sim"));
    auto calls = [] {
        QStringList out;
        QSqlQuery q(Db::connection());
        q.exec(QStringLiteral("select 电话号码 from hisTel order by ") + AppendOrder());
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    QLineEdit* phone = ClientBox(bench, 1);
    // A ring without a number, answered: the operator asks and types the number in.
    post(0, 3);
    post(0, 1);
    settle();
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("13912345678"));
    QCOMPARE(calls(), QStringList());
    QTest::keyClick(phone, Qt::Key_Return);
    QCOMPARE(calls(), QStringList{QStringLiteral("13912345678")});
    // Correcting the number is no new call.
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClicks(phone, QStringLiteral("9"));
    QTest::keyClick(phone, Qt::Key_Return);
    QCOMPARE(calls().size(), 1);

    // A call whose number came, answered and put down; the operator then types the next guest's
    // number by hand: that is no call.
    phone->clear();
    post(1, 3);
    post(1, 4, QStringLiteral("13800138000"));
    post(1, 1);
    post(1, 2);
    settle();
    QCOMPARE(calls().size(), 2);
    phone->clear(); // as the save leaves it
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("13700001111"));
    QTest::keyClick(phone, Qt::Key_Return);
    QCOMPARE(calls(), (QStringList{QStringLiteral("13912345678"), QStringLiteral("13800138000")}));

    // A number typed for a ring without number and taken back again logs nothing; the next one
    // typed for that call is logged.
    phone->clear();
    post(0, 3);
    settle();
    QTest::keyClicks(phone, QStringLiteral("135"));
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClicks(phone, QStringLiteral("13600001111"));
    QCOMPARE(calls().size(), 2);
    bench->finishTypedCall(); // as the save does first
    QCOMPARE(calls().last(), QStringLiteral("13600001111"));
    QCOMPARE(calls().size(), 3);
}

void TestTelephonyEvents::callRecordThatCannotBeStoredIsReported() {
    makeMain(QStringLiteral("sim"));
    Exec(QStringLiteral("alter table hisTel rename to hisTelGone"));
    QSignalSpy shown(main, &Form1::statusShown);
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QVERIFY2(texts(shown).contains(
                 CallRecordFailedText(QStringLiteral("2024-03-05 09:07:30"), QStringLiteral("13800138000"))),
             qPrintable(texts(shown).join(QLatin1Char('\n'))));
    // The caller still reaches the workbench.
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("13800138000"));
    expectNoticeUntilDismissed(
        {CallRecordFailedText(QStringLiteral("2024-03-05 09:07:30"), QStringLiteral("13800138000"))});
}

void TestTelephonyEvents::expectNoticeUntilDismissed(const QStringList& expected) {
    QCOMPARE(main->notices(), expected);
    auto* notice = Find<QLabel>(main, QStringLiteral("lblNotice"));
    auto* dismiss = Find<QPushButton>(main, QStringLiteral("cmdNotice"));
    QVERIFY(!notice->isHidden() && !dismiss->isHidden());
    QCOMPARE(notice->toolTip(), expected.join(QLatin1Char('\n')));
    // The status texts run out; the notice stays until the operator dismisses it.
    QTRY_VERIFY(!main->statusLineBusy());
    QVERIFY(!notice->isHidden());
    for (qsizetype left = expected.size(); left > 0; --left) {
        QVERIFY(!notice->isHidden());
        QTest::mouseClick(dismiss, Qt::LeftButton);
    }
    QVERIFY(notice->isHidden() && dismiss->isHidden());
    QVERIFY(main->notices().isEmpty());
}

void TestTelephonyEvents::statusLineSkipsToTheNewestWhenBehind() {
    makeMain(QStringLiteral("sim"));
    QTRY_VERIFY(!main->statusLineBusy());
    QSignalSpy shown(main, &Form1::statusShown);
    // Behind the one on show the newest would wait six seconds: the line skips to it.
    for (int i = 0; i < 8; ++i)
        main->ShowMsg(QStringLiteral("t%1").arg(i));
    QTRY_VERIFY(!main->statusLineBusy());
    QCOMPARE(texts(shown), (QStringList{QStringLiteral("t0"), StatusLine::skippedText(QStringLiteral("t7"), 6)}));
    // Five seconds of wait, a long last text included, are all shown.
    shown.clear();
    for (int i = 0; i < 6; ++i)
        main->ShowMsg(QStringLiteral("u%1").arg(i), i == 5 ? 5 : 1);
    QTRY_VERIFY(!main->statusLineBusy());
    QCOMPARE(texts(shown), (QStringList{QStringLiteral("u0"), QStringLiteral("u1"), QStringLiteral("u2"),
                                        QStringLiteral("u3"), QStringLiteral("u4"), QStringLiteral("u5")}));
}

void TestTelephonyEvents::callWithoutTheBookingRightWaitsInTheList() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("查询员"), QStringLiteral("01111"));
    makeMain(QStringLiteral("sim"));
    for (const bool inTray : {false, true}) {
        if (inTray) main->minimiseToTray();
        post(0, 4, QStringLiteral("13800138000"));
        settle();
        // Not the workbench: the waiting list has the caller, and logged the call.
        frmWaitClient* waiting = forms().peek<frmWaitClient>();
        QVERIFY(waiting && waiting->isVisible());
        QCOMPARE(Find<Grid>(waiting, QStringLiteral("msgClientOfAccept"))->TextMatrix(1, 3),
                 QStringLiteral("13800138000"));
        QVERIFY(!bench || ClientBox(bench, 1)->text().isEmpty());
        QVERIFY(!bench || !bench->isVisible());
        QCOMPARE(main->isHiddenToTray(), inTray);
        QCOMPARE(main->CurrentPage, qint16(0));
    }
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel where 电话号码='13800138000'")), 2);
}

void TestTelephonyEvents::callFromTheTrayRestoresTheWorkbench_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("in the tray") << true;
    QTest::newRow("minimised without a tray") << false;
}

void TestTelephonyEvents::callFromTheTrayRestoresTheWorkbench() {
    QFETCH(bool, tray);
    makeMain(QStringLiteral("sim"));
    if (tray) {
        main->hideToTray();
        QCOMPARE(LayoutHold, QStringLiteral("1"));
    } else {
        main->Picture4_MouseDown(3);
        main->minimiseToTray();
        QVERIFY(main->isMinimized());
        // The screen stays as it was: nothing to come back to blank.
        QVERIFY(Form1::isScreenLoaded(3));
    }
    QVERIFY(bench->isMinimisedToTray());
    post(0, 4, QStringLiteral("13800138000"));
    settle();
    QVERIFY(!main->isHiddenToTray());
    QVERIFY(main->isVisible() && !main->isMinimized());
    QVERIFY(bench->isVisible());
    QCOMPARE(LayoutHold, QStringLiteral("0"));
    QCOMPARE(main->CurrentPage, qint16(1));
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("13800138000"));
}

void TestTelephonyEvents::phoneToolRingsTheRunningProgram() {
    makeMain(QStringLiteral("sim"));
    QProcess tool;
    tool.start(QStringLiteral(LHDESK_PHONE_PATH), {QStringLiteral("--home"), home->path(), QStringLiteral("ring"),
                                                   QStringLiteral("2"), QStringLiteral("13800138000")});
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 20000);
    QCOMPARE(tool.exitCode(), 0);
    QTRY_COMPARE(ClientBox(bench, 1)->text(), QStringLiteral("13800138000"));
    settle();
    QCOMPARE(ClientBox(bench, 0)->text(), QStringLiteral("张伟"));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
}

void TestTelephonyEvents::recordingSpaceLine() {
    makeMain(QStringLiteral("sim"));
    QFile f(ProgramFolder::recordFolder() + QStringLiteral("/a.wav"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(512, 'x'));
    f.close();
    main->Timer1_Timer();
    QCOMPARE(Find<QLabel>(bench, QStringLiteral("LabRecord"))->text(),
             QStringLiteral("录音空间：3 G,已经使用：0.50 KB "));
    // A folder that cannot be read leaves the line as it was.
    QVERIFY(QDir(ProgramFolder::recordFolder()).removeRecursively());
    main->Timer1_Timer();
    QCOMPARE(Find<QLabel>(bench, QStringLiteral("LabRecord"))->text(),
             QStringLiteral("录音空间：3 G,已经使用：0.50 KB "));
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

    // With the route gone, an event that still reaches the window is not handled.
    post(0, 4, QStringLiteral("13800138000"));
    QCoreApplication::processEvents();
    QVERIFY(ClientBox(bench, 1)->text().isEmpty());
}

QTEST_MAIN(TestTelephonyEvents)
#include "test_telephony_events.moc"
