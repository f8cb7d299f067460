// The caller-ID modem source against a fake modem on a pseudo-terminal: the set-up dialogue, real
// modems' caller-ID output as event records, a modem that never answers, and a USB modem pulled out
// and plugged back in.

#include "support/eventsink.h"
#include "support/testsupport.h"

#include "fakemodem.h"

#include "core/callerid/modemdevice.h"
#include "core/rules/eventrecord.h"
#include "core/system/programfolder.h"

#include <QSettings>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kGapMs = 400;

// A modem source on the fake modem's path, opened the way the program opens a box, with short waits.
struct Rig {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ttyModem"));
    FakeModem modem{path};
    EventSink sink;
    ModemDevice device{path, 115200};

    Rig() {
        device.setUseSoundInput(false);
        device.setModemTimings(300, 300, 200);
        device.setTimings(kGapMs, 300);
    }
    bool open() {
        if (device.QNV_OpenDevice(0, 0, QString()) <= 0) return false;
        return device.QNV_DevInfo(0, DeviceCall::ChannelCount) == 1 &&
               device.QNV_Event(0, DeviceCall::EventWindow, &sink, QStringLiteral("0"), QStringLiteral("0"), 0) == 1;
    }
};

} // namespace

class TestModemDevice : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }
    void initDialogue_data();
    void initDialogue();
    void silentModem();
    void calls_data();
    void calls();
    void missingPortThenPlugged();
    void unplugAndReplug();
    void answeredCallFromSound();
    void missingSoundInputIsSaid();
};

void TestModemDevice::initDialogue_data() {
    QTest::addColumn<bool>("vcidError");
    QTest::addColumn<bool>("cidError");
    QTest::addColumn<QString>("accepted");
    QTest::newRow("AT+VCID=1 taken") << false << false << "AT+VCID=1";
    QTest::newRow("ERROR, then AT#CID=1") << true << false << "AT#CID=1";
    QTest::newRow("neither") << true << true << "";
}

void TestModemDevice::initDialogue() {
    QFETCH(bool, vcidError);
    QFETCH(bool, cidError);
    QFETCH(QString, accepted);
    TestHome home;
    Rig rig;
    if (vcidError) rig.modem.answers.insert("AT+VCID=1", FakeModem::Answer::Error);
    if (cidError) rig.modem.answers.insert("AT#CID=1", FakeModem::Answer::Error);
    QVERIFY(rig.modem.plugIn());
    QSignalSpy done(&rig.device, &ModemDevice::initFinished);
    QVERIFY(rig.open());
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(rig.device.ready());
    QList<QByteArray> expected{"AT Z", "AT S0=0 E1 V1 Q0", "AT I", "AT+VCID=1"};
    if (vcidError) expected << "AT#CID=1";
    QCOMPARE(rig.modem.commands, expected);
    QCOMPARE(rig.device.callerIdAccepted(), !accepted.isEmpty());
    QCOMPARE(rig.device.callerIdCommand(), accepted);
    QCOMPARE(rig.device.model(), QStringLiteral("USR5637 56K FAXMODEM"));
    QVERIFY2(rig.device.status().contains(accepted.isEmpty() ? QStringLiteral("收不到来电号码")
                                                             : QStringLiteral("来电显示已打开")),
             qPrintable(rig.device.status()));
    QVERIFY(rig.sink.received.isEmpty()); // nothing was lost, so nothing is reported back
}

void TestModemDevice::silentModem() {
    TestHome home;
    Rig rig;
    rig.modem.answers.insert("AT Z", FakeModem::Answer::Silent);
    QVERIFY(rig.modem.plugIn());
    QSignalSpy status(&rig.device, &LineDevice::statusMessage);
    QVERIFY(rig.open()); // returns at once: the dialogue runs through the event loop
    QTRY_VERIFY(!status.isEmpty());
    QVERIFY2(status.first().first().toString().contains(QStringLiteral("没有应答")),
             qPrintable(status.first().first().toString()));
    QTRY_COMPARE(rig.sink.words(), QStringList{"18"}); // the line-lost event follows the status text
    // It keeps asking; once the modem answers it comes up and the line is back.
    rig.modem.answers.clear();
    QTRY_VERIFY(rig.device.ready());
    QTRY_COMPARE(rig.sink.words(), (QStringList{"18", "27"}));
}

void TestModemDevice::calls_data() {
    // What the modem prints (pieces with a pause after each, "|" in the table), and the events.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("US block between rings") << QList<QByteArray>{"RING\r\n\r\nDATE = 0321\r\nTIME = 1405\r\nNMBR = "
                                                                 "5551234\r\nNAME = JOHN DOE\r\n\r\nRING\r\n"}
                                            << QStringList{"3", "4:5551234", "3", "5"};
    QTest::newRow("no blanks, LF, other order, extra labels")
        << QList<QByteArray>{"RING\nMESG=060342\nNMBR=13800138000\nDDN_NMBR=66\nDATE=0321\n\nRING\n"}
        << QStringList{"3", "4:13800138000", "3", "5"};
    QTest::newRow("block before the first ring")
        << QList<QByteArray>{"DATE = 0321\r\nNMBR = 02088886666\r\n\r\nRING\r\n"}
        << QStringList{"4:02088886666", "3", "5"};
    QTest::newRow("block repeated on a later ring: one number")
        << QList<QByteArray>{"RING\r\nNMBR = 5551234\r\n\r\nRING\r\nNMBR = 5551234\r\n\r\n"}
        << QStringList{"3", "4:5551234", "3", "5"};
    QTest::newRow("withheld P") << QList<QByteArray>{"RING\r\nDATE = 0321\r\nNMBR = P\r\n\r\nRING\r\n"}
                                << QStringList{"3", "3:来电号码已隐藏", "3", "5"};
    QTest::newRow("out of area O, block ended by quiet")
        << QList<QByteArray>{"RING\r\nNMBR = O\r\n"} << QStringList{"3", "3:来电号码不可用", "5"};
    QTest::newRow("two calls in a row") << QList<QByteArray>{"RING\r\nNMBR = 111\r\n\r\nRING\r\n",
                                                             "RING\r\nNMBR = 222\r\n\r\n"}
                                        << QStringList{"3", "4:111", "3", "5", "3", "4:222", "5"};
}

void TestModemDevice::calls() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, events);
    TestHome home;
    Rig rig;
    QVERIFY(rig.modem.plugIn());
    QVERIFY(rig.open());
    QTRY_VERIFY(rig.device.ready());
    for (const QByteArray& piece : pieces) {
        rig.modem.print(piece);
        // The call's ringing ends once the gap has passed without a ring (a missed call: no sound).
        QTRY_VERIFY(!rig.sink.received.isEmpty() && rig.sink.received.last().type == 5);
    }
    QTest::qWait(kGapMs + 100); // and nothing more comes
    QCOMPARE(rig.sink.words(), events);
}

void TestModemDevice::missingPortThenPlugged() {
    TestHome home;
    Rig rig;
    QSignalSpy status(&rig.device, &LineDevice::statusMessage);
    QVERIFY(rig.open()); // the source opens without its modem, to find it later
    QTRY_VERIFY(!status.isEmpty());
    QVERIFY2(status.first().first().toString().contains(QStringLiteral("不存在")),
             qPrintable(status.first().first().toString()));
    QTest::qWait(1000); // several retries: the status line is told once
    QCOMPARE(status.size(), 1);
    QVERIFY(rig.modem.plugIn());
    QTRY_VERIFY(rig.device.ready());
    QCOMPARE(rig.sink.words(), (QStringList{"18", "27"}));
}

void TestModemDevice::unplugAndReplug() {
    TestHome home;
    Rig rig;
    QVERIFY(rig.modem.plugIn());
    QVERIFY(rig.open());
    QTRY_VERIFY(rig.device.ready());
    rig.modem.print("RING\r\n"); // pulled out while it rings
    QTRY_COMPARE(rig.sink.words(), QStringList{"3"});
    rig.modem.unplug();
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", "18"}));
    QVERIFY(!rig.device.ready());
    QTest::qWait(kGapMs + 100); // a call cut off by the loss is not reported missed afterwards
    QCOMPARE(rig.sink.words(), (QStringList{"3", "18"}));

    rig.modem.commands.clear();
    QVERIFY(rig.modem.plugIn()); // a new pseudo-terminal under the same path
    QTRY_VERIFY(rig.device.ready());
    QCOMPARE(rig.modem.commands.first(), QByteArray("AT Z")); // set up again from the start
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", "18", "27"}));
    rig.modem.print("RING\r\nNMBR = 5551234\r\n\r\n");
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", "18", "27", "3", "4:5551234"}));
}

void TestModemDevice::answeredCallFromSound() {
    // With a sound input the detector stands in for the receiver: talk after the ringing lifts it,
    // quiet puts it down; the recording gets the line's samples.
    TestHome home;
    Rig rig;
    rig.device.setSoundForTests(true);
    VoiceDetector::Settings quick;
    quick.silenceMs = 400;
    rig.device.setDetectorSettings(quick);
    QVERIFY(rig.modem.plugIn());
    QVERIFY(rig.open());
    QTRY_VERIFY(rig.device.ready());
    rig.modem.print("RING\r\nNMBR = 5551234\r\n\r\n");
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", "4:5551234"}));
    QTest::qWait(kGapMs + 50); // the ringing is over; the detector listens
    QList<qint16> talk(4000);
    for (qsizetype i = 0; i < talk.size(); ++i)
        talk[i] = qint16(i % 16 < 8 ? 8000 : -8000);
    rig.device.feedSamples(talk.constData(), talk.size());
    QCOMPARE(rig.sink.words(), (QStringList{"3", "4:5551234"})); // posted, not yet delivered
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", "4:5551234", "1"}));

    const QString wav = QDir(home.path()).filePath(QStringLiteral("call.wav"));
    const qint32 handle = rig.device.QNV_RecordFile(0, DeviceCall::RecordStart, 0, DeviceCall::RecordFormat, wav);
    QVERIFY(handle >= 1);
    rig.device.feedSamples(talk.constData(), talk.size());
    const QList<qint16> quiet(8000, qint16(0));
    rig.device.feedSamples(quiet.constData(), quiet.size());
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", "4:5551234", "1", "2"}));
    QCOMPARE(rig.device.QNV_RecordFile(0, DeviceCall::RecordStop, handle, 0, QString()), 1);
    QCOMPARE(QFileInfo(wav).size(), 44 + 2 * (4000 + 8000));
    QTest::qWait(400); // no missed call after an answered one
    QCOMPARE(rig.sink.words(), (QStringList{"3", "4:5551234", "1", "2"}));
}

void TestModemDevice::missingSoundInputIsSaid() {
    // An input named in lhdesk.ini that is not there: said on the status line; the calls still come,
    // and a recording cannot start (the call handling reports that).
    TestHome home;
    QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("recording/input"), QStringLiteral("no such input"));
    Rig rig;
    rig.device.setUseSoundInput(true);
    QSignalSpy status(&rig.device, &LineDevice::statusMessage);
    QVERIFY(rig.modem.plugIn());
    QVERIFY(rig.open());
    QTRY_VERIFY(rig.device.ready());
    QVERIFY(!rig.device.hasSound());
    QCOMPARE(status.first().first().toString(),
             QStringLiteral("找不到录音输入 \"no such input\"：不录音，也不检测摘机"));
    QCOMPARE(rig.device.QNV_RecordFile(0, DeviceCall::RecordStart, 0, DeviceCall::RecordFormat,
                                       QDir(home.path()).filePath(QStringLiteral("x.wav"))),
             0);
    QVERIFY(!QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("x.wav"))));
}

QTEST_GUILESS_MAIN(TestModemDevice)
#include "test_modemdevice.moc"
