// The network caller-ID source against a loopback server speaking the NCID protocol: the greeting,
// CID lines in any field order, CIDINFO ring and end lines, two lines on two channels, garbage and
// partial lines, and a server that goes away and comes back.

#include "support/eventsink.h"
#include "support/testsupport.h"

#include "core/callerid/modemdevice.h"
#include "core/callerid/nciddevice.h"
#include "core/rules/eventrecord.h"
#include "core/state.h"
#include "core/system/programfolder.h"

#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// A fake NCID server: greets every client and sends it what the test says.
class FakeServer : public QObject {
public:
    QTcpServer server;
    QPointer<QTcpSocket> client;
    QByteArray greeting = "200 Server: ncidd (NCID) 1.13\n";

    FakeServer() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                client = s;
                if (!greeting.isEmpty()) client->write(greeting);
            }
        });
    }
    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    void send(const QByteArray& bytes) {
        QVERIFY(client);
        client->write(bytes);
        client->flush();
    }
    void stop() {
        if (client) client->abort();
        server.close();
    }
};

struct Rig {
    FakeServer server;
    EventSink sink;
    std::unique_ptr<NcidDevice> device;

    bool start(const QStringList& lines = {}, int channels = 2) {
        if (!server.listen()) return false;
        device = std::make_unique<NcidDevice>(QStringLiteral("127.0.0.1"), server.server.serverPort(), lines, channels);
        device->setUseSoundInput(false);
        device->setNcidTimings(100, 400, 500);
        device->setTimings(400, 300);
        if (device->QNV_OpenDevice(0, 0, QString()) <= 0) return false;
        const int n = device->QNV_DevInfo(0, DeviceCall::ChannelCount);
        for (int i = 0; i < n; ++i)
            device->QNV_Event(qint16(i), DeviceCall::EventWindow, &sink, QStringLiteral("0"), QStringLiteral("0"), 0);
        return n == qMax(int(lines.size()), channels);
    }
};

} // namespace

class TestNcidDevice : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }
    void greetingAndCall();
    void twoLinesTwoChannels();
    void garbageAndPartialLines();
    void serverRestart();
    void notAServer();
    void madeFromOptionOrSettings();
};

void TestNcidDevice::greetingAndCall() {
    Rig rig;
    QVERIFY(rig.start());
    QSignalSpy greeted(rig.device.get(), &NcidDevice::greeted);
    QTRY_COMPARE(greeted.size(), 1);
    QCOMPARE(rig.device->greeting(), QStringLiteral("Server: ncidd (NCID) 1.13"));
    QVERIFY(rig.device->status().contains(QStringLiteral("已连接")));
    rig.server.send("CIDINFO: *LINE*POTS*RING*1*TIME*14:05:01*\n"
                    // fields in another order than usual, and one this client does not know
                    "CID: *NAME*JOHN*NMBR*5551234*FNMBR*555-1234*LINE*POTS*DATE*03212026*TIME*1405*MESG*NONE*\n"
                    "CIDLOG: *DATE*03212026*TIME*1405*LINE*POTS*NMBR*999*MESG*NONE*NAME*OLD*\n"
                    "MSG: the desk is open *LINE*POTS*\n"
                    "CIDINFO: *LINE*POTS*RING*2*TIME*14:05:07*\n"
                    "CIDINFO: *LINE*POTS*RING*0*TIME*14:05:12*\n");
    // The end of the ringing with no sound input: a missed call.
    QTRY_COMPARE(rig.sink.words(true), (QStringList{"1:3", "1:4:5551234", "1:3", "1:5"}));
    // A withheld number on the next call, and its cancel.
    rig.server.send("CIDINFO: *LINE*POTS*RING*1*\nCID: *DATE*x*TIME*y*LINE*POTS*NMBR*PRIVATE*MESG*NONE*NAME*-*\n"
                    "CIDINFO: *LINE*POTS*RING*-2*\n");
    QTRY_COMPARE(rig.sink.received.size(), 7);
    QCOMPARE(rig.sink.words(true).mid(4), (QStringList{"1:3", "1:3:来电号码已隐藏", "1:5"}));
    // BYE: the answered call was put down.
    rig.server.send("CIDINFO: *LINE*POTS*RING*1*\nCIDINFO: *LINE*POTS*RING*-3*\n");
    QTRY_COMPARE(rig.sink.received.size(), 9);
    QCOMPARE(rig.sink.words(true).mid(7), (QStringList{"1:3", "1:2"}));
}

void TestNcidDevice::twoLinesTwoChannels() {
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY(rig.device->connected());
    rig.server.send("CIDINFO: *LINE*SIP1*RING*1*\n"
                    "CIDINFO: *LINE*FRONT*RING*1*\n"
                    "CID: *LINE*FRONT*NMBR*222*\n"
                    "CID: *NMBR*111*LINE*SIP1*\n");
    QTRY_COMPARE(rig.sink.words(true), (QStringList{"1:3", "2:3", "2:4:222", "1:4:111"}));
    QCOMPARE(rig.device->lineNames(), (QStringList{"SIP1", "FRONT"}));

    // lines= names the channels in order, whatever rings first.
    Rig named;
    QVERIFY(named.start({"FRONT", "SIP1"}, 0));
    QTRY_VERIFY(named.device->connected());
    named.server.send("CID: *LINE*SIP1*NMBR*111*\nCID: *LINE*FRONT*NMBR*222*\n");
    QTRY_COMPARE(named.sink.words(true), (QStringList{"2:4:111", "1:4:222"}));
}

void TestNcidDevice::garbageAndPartialLines() {
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY(rig.device->connected());
    rig.server.send("\x01\xff garbage\n"
                    "CID: 5551234\n"
                    "CID: *NMBR*\n"
                    "CIDINFO: *LINE*POTS*RING*x*\n"
                    "300 End of call log\n"
                    "CID: *LINE*POTS*NM"); // the rest of this line comes later
    QTest::qWait(100);
    QVERIFY(rig.sink.received.isEmpty());
    rig.server.send("BR*5551234*\n");
    QTRY_COMPARE(rig.sink.words(true), QStringList{"1:4:5551234"});
    // A line without an end, longer than any real one, is dropped without ending the connection.
    rig.server.send(QByteArray(20000, 'x'));
    QTest::qWait(100);
    rig.server.send("\nCIDINFO: *LINE*POTS*RING*1*\n");
    QTRY_COMPARE(rig.sink.received.size(), 2);
    QVERIFY(rig.device->connected());
}

void TestNcidDevice::serverRestart() {
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY(rig.device->connected());
    const quint16 port = rig.server.server.serverPort();
    rig.server.stop();
    QTRY_COMPARE(rig.sink.words(true), (QStringList{"1:18", "2:18"}));
    QVERIFY(rig.device->status().contains(QStringLiteral("连接不上")));
    QTest::qWait(600); // a few attempts against nothing
    QCOMPARE(rig.sink.received.size(), 2);
    QVERIFY(rig.server.listen(port));
    QTRY_COMPARE(rig.sink.words(true), (QStringList{"1:18", "2:18", "1:27", "2:27"}));
    rig.server.send("CID: *LINE*POTS*NMBR*5551234*\n");
    QTRY_COMPARE(rig.sink.received.size(), 5);
    QCOMPARE(rig.sink.received.last().data, QStringLiteral("5551234"));
}

void TestNcidDevice::notAServer() {
    // Something listens but never greets: after the wait it counts as gone, and is tried again.
    Rig rig;
    rig.server.greeting.clear();
    QVERIFY(rig.start());
    QTRY_VERIFY(rig.device->status().contains(QStringLiteral("没有问候")));
    QVERIFY(!rig.device->connected());
    rig.server.greeting = "200 Server: ncidd\n";
    QTRY_VERIFY(rig.device->connected());
}

void TestNcidDevice::madeFromOptionOrSettings() {
    // --device names the port or server for this run; otherwise lhdesk.ini does.
    TestHome home;
    {
        QSettings ini(ProgramFolder::settingsPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("device/backend"), QStringLiteral("modem"));
        ini.setValue(QStringLiteral("device/port"), QStringLiteral("/dev/ttyACM0"));
        ini.setValue(QStringLiteral("device/lines"), QStringLiteral("FRONT, BACK, SIP1"));
    }
    CallerIdBackend.clear();
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("modem"));
    auto fromSettings = MakeCallerIdDevice(ChosenDeviceKind());
    QCOMPARE(qobject_cast<ModemDevice*>(fromSettings.get())->portName(), QStringLiteral("/dev/ttyACM0"));
    CallerIdBackend = QStringLiteral("modem:/dev/ttyUSB1");
    auto fromOption = MakeCallerIdDevice(ChosenDeviceKind());
    QCOMPARE(qobject_cast<ModemDevice*>(fromOption.get())->portName(), QStringLiteral("/dev/ttyUSB1"));

    CallerIdBackend = QStringLiteral("ncid:127.0.0.1:%1");
    FakeServer server;
    QVERIFY(server.listen());
    CallerIdBackend = CallerIdBackend.arg(server.server.serverPort());
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("ncid"));
    auto ncid = MakeCallerIdDevice(ChosenDeviceKind());
    auto* device = qobject_cast<NcidDevice*>(ncid.get());
    QVERIFY(device);
    device->setUseSoundInput(false);
    QVERIFY(device->QNV_OpenDevice(0, 0, QString()) > 0);
    QCOMPARE(device->QNV_DevInfo(0, DeviceCall::ChannelCount), 3); // one channel per named line
    QTRY_VERIFY(device->connected());
    QCOMPARE(device->channelOf(QStringLiteral("SIP1")), qint16(2));
    CallerIdBackend.clear();
}

QTEST_GUILESS_MAIN(TestNcidDevice)
#include "test_nciddevice.moc"
