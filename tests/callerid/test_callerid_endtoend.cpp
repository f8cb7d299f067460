// A fake modem's calls through the whole program, offscreen: the caller lands in the workbench and
// in hisTel exactly as a simulated ring does, a second caller waits in the waiting window, and the
// device setup window tests a modem and switches the running source without a restart.

#include "support/testsupport.h"

#include "fakemodem.h"
#include "sippeer.h"

#include "app/callhandling.h"
#include "app/mainwindow.h"
#include "bookings/workbench.h"
#include "core/callerid/modemdevice.h"
#include "core/callerid/simulateddevice.h"
#include "core/callerid/sipdevice.h"
#include "core/frontdesk/frontdesk.h"
#include "core/rules/purview.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "telephony/devicesetup.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {
// Runs the whole desk program under Qt Test against three caller-ID sources (the simulated box, a
// FakeModem on a pseudo-terminal and a SipPeer on loopback UDP) and checks what each call leaves
// in the workbench, the waiting window, the status messages and hisTel. init gives every test a
// fresh TestHome, resets global state to the fixed clock kNow, seeds one client and plugs the fake
// modem in; cleanup undoes all of it so each data row starts from nothing. useModem and
// useSwitchboard write lhdesk.ini and must run before Form1 is built, since the program picks its
// source at start-up, while the setup-window tests switch the source on a running Form1. Status
// lines are caught by a QSignalSpy on statusShown and read back through texts; kNow is the stamp
// expected in hisTel and in recording names.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 30));

// Turns each recorded emission into its first argument as a string, keeping emission order, so
// tests can search with contains or compare a slice with mid; every emission must carry at least
// one argument.
QStringList texts(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}
} // namespace

// Each private slot is one scenario; callLandsAsASimulatedRingDoes runs once per row of its _data
// table, and the fields below hold per-test state that cleanup resets.
class TestCallerIdEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void callLandsAsASimulatedRingDoes_data();
    void callLandsAsASimulatedRingDoes();
    void answeredModemCallIsRecorded();
    void setupWindowTestsAndSwitchesTheSource();
    void setupWindowTakesTheSwitchboard();

private:
    void useModem();       // lhdesk.ini names the fake modem, without a sound input
    void useSwitchboard(); // lhdesk.ini has the desk listen for a switchboard on loopback
    // Both accessors cast whatever device the main window's route holds, so they return null while
    // another kind of source runs; tests use that to check which source is live.
    ModemDevice* runningModem() const;
    SipDevice* runningSwitchboard() const;
    // kind is "sim", "sip" or anything else, which is taken as the modem.
    void ring(const QString& kind, const QString& number);

    // Reset last in cleanup, after the modem, because the modem's symbolic link lives inside this
    // home.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<FakeModem> modem;
    QString modemPath;
    // A plain member, so cleanup closes its socket and clears its received datagrams instead of
    // destroying it.
    SipPeer switchboard;
    // Numbers the SIP calls: the first ring of a test gets Call-ID endtoend-1, which the CANCEL in
    // callLandsAsASimulatedRingDoes names directly.
    int calls = 0;
    // Owned here and deleted in cleanup only after every form is unloaded.
    Form1* main = nullptr;
};

void TestCallerIdEndToEnd::init() {
    home = std::make_unique<TestHome>();
    // The clock fixed at kNow is what makes the hisTel stamp 2024-03-05 09:07:30 and the recording
    // name 090730 predictable.
    ResetForTest(kNow);
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    // 13800138000 matches this row, so a ring from it fills in 张伟; 13912345678, the second caller,
    // has no row.
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                        "values ('张伟', '13800138000', '北京', '经理', '华信', '', '', '2024-01-01 08:00')"));
    modemPath = home->file(QStringLiteral("ttyModem"));
    modem = std::make_unique<FakeModem>(modemPath);
    // Every test plugs the modem in, even those that start on another source, so the setup window
    // always has a live port at modemPath.
    QVERIFY(modem->plugIn());
}

void TestCallerIdEndToEnd::cleanup() {
    // Forms go before main, the modem before home (its destructor unplugs and removes the link),
    // and the globals CallerIdBackend and RecordingOn return to their start values for the next
    // test.
    forms().unloadAll();
    delete main;
    main = nullptr;
    modem.reset();
    switchboard.socket.close();
    switchboard.received.clear();
    calls = 0;
    home.reset();
    CallerIdBackend.clear();
    RecordingOn = QStringLiteral("0");
}

void TestCallerIdEndToEnd::useModem() {
    // The QSettings object syncs when it goes out of scope at the end of the function, so the file
    // is written before Form1 reads it.
    QSettings ini(ProgramFolder::settingsPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("device/backend"), QStringLiteral("modem"));
    ini.setValue(QStringLiteral("device/port"), modemPath);
    ini.setValue(QStringLiteral("recording/input"), QStringLiteral("none"));
}

void TestCallerIdEndToEnd::useSwitchboard() {
    // Binding to port 0 lets the system pick a free port; closing the probe again leaves it for
    // the desk to bind.
    QUdpSocket probe; // a free port for the desk
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    QSettings ini(ProgramFolder::settingsPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("device/backend"), QStringLiteral("sip-listen"));
    ini.setValue(QStringLiteral("device/listen"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("device/port"), QString::number(port));
    // The peer list admits loopback, the address SipPeer sends from.
    ini.setValue(QStringLiteral("device/peers"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("recording/input"), QStringLiteral("none"));
    // The peer takes its own system-chosen loopback port, which its Via and Contact headers then
    // carry.
    QVERIFY(switchboard.open());
}

SipDevice* TestCallerIdEndToEnd::runningSwitchboard() const {
    return qobject_cast<SipDevice*>(CallEventRoute::of(main)->device());
}

ModemDevice* TestCallerIdEndToEnd::runningModem() const {
    return qobject_cast<ModemDevice*>(CallEventRoute::of(main)->device());
}

void TestCallerIdEndToEnd::ring(const QString& kind, const QString& number) {
    if (kind == QLatin1String("sim")) {
        bool ok = false;
        auto* box = qobject_cast<SimulatedDevice*>(CallEventRoute::of(main)->device());
        // Asks the simulated box to ring channel 1 with the number; ok comes back false if the box
        // refuses the command.
        box->perform({QStringLiteral("ring"), QStringLiteral("1"), number}, &ok);
        QVERIFY(ok);
    } else if (kind == QLatin1String("sip")) {
        SipPeer::Call c;
        // A fresh Call-ID per call, with no branch set, so the Via branch is built from the same
        // id; the INVITE goes to the desk's own UDP port.
        c.id = "endtoend-" + QByteArray::number(++calls);
        c.from = "\"Zhang\" <sip:" + number.toLatin1() + "@127.0.0.1>;tag=e2e";
        switchboard.send(switchboard.invite(c, runningSwitchboard()->udpPort()), runningSwitchboard()->udpPort());
    } else {
        // A caller-ID block as the modem prints it; the date 0305 and time 0907 agree with kNow.
        modem->print("RING\r\n\r\nDATE = 0305\r\nTIME = 0907\r\nNMBR = " + number.toLatin1() +
                     "\r\nNAME = ZHANG\r\n\r\n");
    }
}

void TestCallerIdEndToEnd::callLandsAsASimulatedRingDoes_data() {
    // One row per source, all expected to land a call the same way.
    QTest::addColumn<QString>("kind");
    QTest::newRow("simulated box") << "sim";
    QTest::newRow("fake modem") << "modem";
    QTest::newRow("switchboard") << "sip";
}

void TestCallerIdEndToEnd::callLandsAsASimulatedRingDoes() {
    QFETCH(QString, kind);
    if (kind == QLatin1String("modem")) useModem();
    if (kind == QLatin1String("sip")) useSwitchboard();
    // The sip row leaves the global empty and relies on the lhdesk.ini entry alone; the other two
    // rows name their source here as well.
    CallerIdBackend = kind == QLatin1String("sip") ? QString() : kind;
    main = new Form1;
    QSignalSpy shown(main, &Form1::statusShown);
    main->show();
    // Opens the workbench (Form3), which must be open for the caller to be filled in.
    main->Picture4_MouseDown(1);
    QWidget* bench = forms().peek<Form3>();
    QVERIFY(bench);
    if (kind == QLatin1String("modem")) {
        QVERIFY(runningModem());
        // Short timings so that the modem's ringing ends within the QTRY wait further down, where
        // the missed-call message is expected.
        runningModem()->setTimings(300, 300);
        QTRY_VERIFY(runningModem()->ready());
        QTRY_VERIFY(texts(shown).contains(QStringLiteral("调制解调器 %1 已就绪，来电显示已打开").arg(modemPath)));
    }
    if (kind == QLatin1String("sip")) {
        QVERIFY(runningSwitchboard());
        QTRY_VERIFY(runningSwitchboard()->ready());
        QTRY_VERIFY(texts(shown).contains(
            QStringLiteral("SIP 端口 %1 (UDP/TCP) 已打开，等待交换机来电").arg(runningSwitchboard()->udpPort())));
    }
    // The modem offers one channel, the simulated box and the switchboard two.
    QCOMPARE(Find<QComboBox>(main, QStringLiteral("ComboChannel"))->count(), kind == QLatin1String("modem") ? 1 : 2);
    // Cleared so that the first three messages after the ring belong to this call alone.
    shown.clear();

    ring(kind, QStringLiteral("13800138000"));
    QTRY_COMPARE(Find<QLineEdit>(bench, QStringLiteral("txtClient_1"))->text(), QStringLiteral("13800138000"));
    QTRY_VERIFY(shown.size() >= 3);
    // The ring, the channel's ringing and the received number, in that order, exactly as for a
    // simulated ring.
    QCOMPARE(texts(shown).mid(0, 3), (QStringList{QStringLiteral(" 1"), QStringLiteral("通道 1: 来电震铃 "),
                                                  QStringLiteral("通道 1: 接收到来电号码 13800138000")}));
    QCOMPARE(Find<QLineEdit>(bench, QStringLiteral("txtClient_0"))->text(), QStringLiteral("张伟"));
    QCOMPARE(Scalar(QStringLiteral("select 来电时间 || '|' || 电话号码 || '|' || 姓名 from hisTel")),
             QStringLiteral("2024-03-05 09:07:30|13800138000|张伟"));

    // The first call's ringing ends; a second caller finds the workbench busy and waits.
    if (kind == QLatin1String("modem"))
        QTRY_VERIFY(texts(shown).contains(QStringLiteral("通道 1: 对方停止呼入，产生一个未接电话")));
    // A CANCEL for endtoend-1 whose Reason carries cause 200 (completed elsewhere) is read as
    // answered at the desk phone, so the desk reports the receiver lifted rather than a missed
    // call.
    if (kind == QLatin1String("sip")) {
        // Answered at the front-desk phone: the receiver counts as lifted.
        SipPeer::Call first;
        first.id = "endtoend-1";
        first.from = "\"Zhang\" <sip:13800138000@127.0.0.1>;tag=e2e";
        switchboard.send(switchboard.cancel(first, runningSwitchboard()->udpPort(),
                                            "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\r\n"),
                         runningSwitchboard()->udpPort());
        QTRY_VERIFY(texts(shown).contains(QStringLiteral("通道 1: 话机摘机")));
    }
    ring(kind, QStringLiteral("13912345678"));
    // The bench is still busy with the first caller, so the second goes to the waiting window; the
    // bench keeps the first number and hisTel gains a second row.
    QTRY_VERIFY(forms().peek<frmWaitClient>() && forms().peek<frmWaitClient>()->isVisible());
    frmWaitClient* waiting = forms().peek<frmWaitClient>();
    QTRY_COMPARE(Find<QLabel>(waiting, QStringLiteral("labNowPhone"))->text(), QStringLiteral("13912345678"));
    QTRY_COMPARE(waiting->waitingCallers(), 1);
    QCOMPARE(Find<QLineEdit>(bench, QStringLiteral("txtClient_1"))->text(), QStringLiteral("13800138000"));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 2);
}

void TestCallerIdEndToEnd::answeredModemCallIsRecorded() {
    // The line's sound after the ringing: the receiver counts as lifted, the call is recorded under
    // its stamp in Record/ as the simulated box's calls are, and quiet puts it down.
    useModem();
    main = new Form1;
    RecordingOn = QStringLiteral("1"); // the recording switch, after the start-up read it
    QSignalSpy shown(main, &Form1::statusShown);
    main->show();
    ModemDevice* line = runningModem();
    QVERIFY(line);
    // The final wait of 2100 ms in this test is set just past the 2000 given here.
    line->setTimings(300, 2000);
    line->setSoundForTests(true); // the samples come from the test instead of a sound input
    VoiceDetector::Settings quick;
    // Quiet of 500 ms ends the call, so the one second of silence fed later is enough to hang up.
    quick.silenceMs = 500;
    line->setDetectorSettings(quick);
    QTRY_VERIFY(line->ready());
    // A shorter block with no DATE or TIME lines; the recording is still named after kNow.
    modem->print("RING\r\nNMBR = 13800138000\r\n\r\n");
    QTRY_VERIFY(texts(shown).contains(QStringLiteral("通道 1: 接收到来电号码 13800138000")));
    QTest::qWait(400); // the ringing is over

    QList<qint16> talk(8000);
    // A square wave, ten samples at +6000 then ten at -6000; 8000 samples are one second at 8 kHz.
    for (qsizetype i = 0; i < talk.size(); ++i)
        talk[i] = qint16(i % 20 < 10 ? 6000 : -6000);
    line->feedSamples(talk.constData(), talk.size());
    // The file name is the kNow stamp, so the path is known in advance.
    const QString path = RecordingPath(QStringLiteral("2024-03-05 090730.wav"));
    QTRY_VERIFY2(texts(shown).contains(QStringLiteral("通道 1: 开始文件录音: ") + QDir::toNativeSeparators(path)),
                 qPrintable(texts(shown).join(QLatin1Char('|'))));
    QVERIFY(texts(shown).contains(QStringLiteral("通道 1: 话机摘机")));
    // Exactly one recording is open after the lift.
    QCOMPARE(line->runningRecordings(), 1);
    // A second second of talk goes into the open recording before the quiet.
    line->feedSamples(talk.constData(), talk.size());
    const QList<qint16> quiet(8000, qint16(0));
    line->feedSamples(quiet.constData(), quiet.size());
    QTRY_VERIFY(texts(shown).contains(QStringLiteral("通道 1: 话机挂机")));
    QCOMPARE(line->runningRecordings(), 0);
    QVERIFY(!FrontDesk::program().channel(0).RecordingActive);
    // What was heard after the lift, as 8 kHz 16-bit samples after the header.
    QCOMPARE(QFileInfo(path).size(), 44 + 2 * (8000 + 8000));
    QTest::qWait(2100); // an answered call is not reported missed afterwards
    QVERIFY(!texts(shown).contains(QStringLiteral("通道 1: 对方停止呼入，产生一个未接电话")));
}

// The running source starts as the simulated box, and the setup window switches it to the modem
// without restarting Form1.
void TestCallerIdEndToEnd::setupWindowTestsAndSwitchesTheSource() {
    CallerIdBackend = QStringLiteral("sim");
    main = new Form1;
    QSignalSpy shown(main, &Form1::statusShown);
    main->show();
    QCOMPARE(CallEventRoute::of(main)->device()->kind(), QStringLiteral("sim"));

    main->open(DeskWindow::DeviceSetup);
    DeviceSetupWindow* setup = forms().peek<DeviceSetupWindow>();
    QVERIFY(setup && setup->isVisible());
    auto* source = Find<QComboBox>(setup, QStringLiteral("cboSource"));
    // Sources are chosen by item data, not by displayed text.
    source->setCurrentIndex(source->findData(QStringLiteral("modem")));
    Find<QComboBox>(setup, QStringLiteral("cboPort"))->setEditText(modemPath);
    auto* input = Find<QComboBox>(setup, QStringLiteral("cboInput"));
    input->setCurrentIndex(input->findData(QStringLiteral("none")));

    // 测试 opens the modem on its own and says what it found, without holding up the window.
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdTest")), Qt::LeftButton);
    // Still testing right after the click shows the test runs without blocking the event loop.
    QVERIFY(setup->testing());
    auto* result = Find<QLabel>(setup, QStringLiteral("lblResult"));
    QTRY_VERIFY(!setup->testing());
    QVERIFY2(result->text().contains(QStringLiteral("USR5637 56K FAXMODEM")) &&
                 result->text().contains(QStringLiteral("来电显示已打开 (AT+VCID=1)")),
             qPrintable(result->text()));
    QCOMPARE(CallEventRoute::of(main)->device()->kind(), QStringLiteral("sim")); // nothing switched yet

    // 保存: lhdesk.ini holds the choice and the running source is the modem now.
    modem->commands.clear();
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdSave")), Qt::LeftButton);
    // Read back after 保存 to prove the choice reached lhdesk.ini.
    QSettings ini(ProgramFolder::settingsPath(), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("device/backend")).toString(), QStringLiteral("modem"));
    QCOMPARE(ini.value(QStringLiteral("device/port")).toString(), modemPath);
    QCOMPARE(ini.value(QStringLiteral("recording/input")).toString(), QStringLiteral("none"));
    QVERIFY(runningModem());
    // One channel now, matching the modem row of the first test.
    QCOMPARE(Find<QComboBox>(main, QStringLiteral("ComboChannel"))->count(), 1);
    QTRY_VERIFY(runningModem()->ready());
    modem->print("RING\r\nNMBR = 13800138000\r\n\r\n");
    QTRY_VERIFY(texts(shown).contains(QStringLiteral("通道 1: 接收到来电号码 13800138000")));

    // 测试 on the modem the running source holds: the source lets go of the port meanwhile and takes
    // it back afterwards.
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdTest")), Qt::LeftButton);
    QTRY_VERIFY(!setup->testing());
    QVERIFY2(result->text().contains(QStringLiteral("来电显示已打开")), qPrintable(result->text()));
    QTRY_VERIFY(runningModem() && runningModem()->ready());
    shown.clear();
    modem->print("RING\r\nNMBR = 13912345678\r\n\r\n");
    QTRY_VERIFY(texts(shown).contains(QStringLiteral("通道 1: 接收到来电号码 13912345678")));

    // A port that is not there: the test says so in one line.
    Find<QComboBox>(setup, QStringLiteral("cboPort"))->setEditText(home->file(QStringLiteral("nothing")));
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdTest")), Qt::LeftButton);
    QTRY_VERIFY(!setup->testing());
    QVERIFY2(result->text().startsWith(QStringLiteral("测试失败：串口")) &&
                 result->text().contains(QStringLiteral("不存在")),
             qPrintable(result->text()));
}

// Saves an extension, then a listening trunk, checking the ini file and the running source after
// each 保存.
void TestCallerIdEndToEnd::setupWindowTakesTheSwitchboard() {
    CallerIdBackend = QStringLiteral("sim");
    main = new Form1;
    main->show();
    main->open(DeskWindow::DeviceSetup);
    DeviceSetupWindow* setup = forms().peek<DeviceSetupWindow>();
    QVERIFY(setup);
    auto* source = Find<QComboBox>(setup, QStringLiteral("cboSource"));
    auto* result = Find<QLabel>(setup, QStringLiteral("lblResult"));

    // An extension: its password goes into lhdesk.ini, which only the user may read.
    source->setCurrentIndex(source->findData(QStringLiteral("sip")));
    Find<QLineEdit>(setup, QStringLiteral("txtSipUser"))->setText(QStringLiteral("201"));
    Find<QLineEdit>(setup, QStringLiteral("txtHost"))->setText(QStringLiteral("127.0.0.1"));
    Find<QLineEdit>(setup, QStringLiteral("txtSipSecret"))->setText(QStringLiteral("desk-secret"));
    // The secret field hides its text.
    QVERIFY(Find<QLineEdit>(setup, QStringLiteral("txtSipSecret"))->echoMode() == QLineEdit::Password);
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdSave")), Qt::LeftButton);
    const QString path = ProgramFolder::settingsPath();
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("device/secret")).toString(),
             QStringLiteral("desk-secret"));
    // No read bit for group or others may remain on lhdesk.ini once it holds the secret.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Saving switches the running source at once.
    QCOMPARE(CallEventRoute::of(main)->device()->kind(), QStringLiteral("sip"));

    // A static trunk on a port of its own: 测试 opens it, 保存 switches to it.
    QUdpSocket probe;
    // A free port found the same way as in useSwitchboard.
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const int port = probe.localPort();
    probe.close();
    source->setCurrentIndex(source->findData(QStringLiteral("sip-listen")));
    Find<QLineEdit>(setup, QStringLiteral("txtListen"))->setText(QStringLiteral("127.0.0.1"));
    Find<QSpinBox>(setup, QStringLiteral("spnListenPort"))->setValue(port);
    // A comma-separated list of two addresses; only the test on the port is checked here.
    Find<QLineEdit>(setup, QStringLiteral("txtPeers"))->setText(QStringLiteral("127.0.0.1, 192.168.1.2"));
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdTest")), Qt::LeftButton);
    QTRY_VERIFY(!setup->testing());
    // The test opens the port itself and reports it with the same text as the running source.
    QCOMPARE(result->text(), QStringLiteral("SIP 端口 %1 (UDP/TCP) 已打开，等待交换机来电").arg(port));
    QTest::mouseClick(Find<QPushButton>(setup, QStringLiteral("cmdSave")), Qt::LeftButton);
    QSettings ini(path, QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("device/backend")).toString(), QStringLiteral("sip-listen"));
    QCOMPARE(ini.value(QStringLiteral("device/port")).toString(), QString::number(port));
    QVERIFY(runningSwitchboard());
    QTRY_VERIFY(runningSwitchboard()->ready());
    // The running switchboard listens on the port saved in the ini file.
    QCOMPARE(runningSwitchboard()->udpPort(), quint16(port));
}

// Builds the application object and runs every private slot, each between init and cleanup.
QTEST_MAIN(TestCallerIdEndToEnd)
#include "test_callerid_endtoend.moc"
