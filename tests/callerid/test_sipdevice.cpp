// The switchboard source through its SIP stack on loopback: a scripted peer sends INVITEs in the
// header forms switchboards use, cancels them (answered on another phone or not), several at once,
// from an address that is not allowed, and bytes that are no SIP at all; a real SIP phone
// (baresip) rings the desk and hangs up; a real registrar (kamailio, with digest authentication
// from a text-file user table) takes the desk's registration and forks a call to it that another
// phone answers.

#include "support/eventsink.h"
#include "support/testsupport.h"

#include "sippeer.h"

#include "core/callerid/sipdevice.h"
#include "core/state.h"
#include "core/system/programfolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Owns the event sink and the device under test; the sink is declared first, so it is destroyed
// after the device that reports to it.
struct Rig {
    EventSink sink;
    std::unique_ptr<SipDevice> device;

    // Builds a fresh device from the settings, replaces its retry timings with 200 and 1000 and
    // opens it. Returns false when opening yields zero or less, or when the device reports a
    // channel count other than the one asked for.
    bool open(SipSettings s, int channels) {
        device = std::make_unique<SipDevice>(std::move(s), channels);
        device->setUseSoundInput(false);
        device->setRetryTimings(200, 1000);
        if (device->QNV_OpenDevice(0, 0, QString()) <= 0) return false;
        const int n = device->QNV_DevInfo(0, DeviceCall::ChannelCount);
        // The sink becomes the event window of each channel the device reports, so entries from
        // any channel land in the one list the tests read.
        for (int i = 0; i < n; ++i)
            device->QNV_Event(qint16(i), DeviceCall::EventWindow, &sink, QStringLiteral("0"), QStringLiteral("0"), 0);
        return n == channels;
    }
    // Listening on a free loopback port for the peers given.
    bool listen(const QStringList& peers = {QStringLiteral("127.0.0.1")}, int channels = 2) {
        // Registering is off, so the device only listens; peers lists the source addresses it
        // accepts, and the stranger test passes one the peer never sends from.
        SipSettings s;
        s.registering = false;
        s.listenAddress = QStringLiteral("127.0.0.1");
        // Port 0 lets the system pick a free port, read back through port(), so tests never depend
        // on a fixed number.
        s.listenPort = 0;
        s.peers = peers;
        if (!open(s, channels)) return false;
        // A successful open is not enough: the tests wait up to 5000 ms for ready() before sending
        // anything.
        return QTest::qWaitFor([this] { return device->ready(); }, 5000);
    }
    // The UDP port the system chose for the listening device; every request in the loopback tests
    // is sent there.
    quint16 port() const { return device->udpPort(); }
};

// Sets only the id, which is also the key under which peer.answers collects replies. Every other
// field keeps SipPeer::Call's default; the tests expect the default From to give the number
// 13800138000.
SipPeer::Call call(const char* id) {
    SipPeer::Call c;
    c.id = id;
    return c;
}

// Log lines of the device category while a test runs.
QStringList g_logged;
// The handler active before keepLog was installed; keepLog forwards to it so messages still reach
// the usual output, and it is put back afterwards.
QtMessageHandler g_previous = nullptr;
// Keeps the text of messages whose category is exactly lhdesk.device; a message without a category
// is only forwarded.
void keepLog(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (context.category && QByteArray(context.category) == "lhdesk.device") g_logged << text;
    if (g_previous) g_previous(type, context, text);
}

// Binds a TCP server to a loopback port the system picks and returns that number as text. The
// server closes when it goes out of scope on return, so nothing listens there afterwards. The text
// goes straight into the kamailio config; callers that need a number convert it with toUInt.
QString freeTcpPortText() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return QString::number(s.serverPort());
}

} // namespace

class TestSipDevice : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, so each one starts from the state ResetForTest
    // sets up.
    void init() { ResetForTest(); }
    void callerFromHeaderForms_data();
    void callerFromHeaderForms();
    void callEnds();
    void severalCallsAtOnce();
    void strangerIsRefusedAndLoggedOnce();
    void malformedRequests();
    void deviceOptions_data();
    void deviceOptions();
    void secretKeptPrivate();
    void unreachableRegistrar();
    void baresipRingsAndHangsUp();
    void kamailioRegistersAndForks();
};

// Each row gives the From header's name (full From or compact f), its value, any further header
// lines to append, and the second entry the sink must hold after the first entry "3".
void TestSipDevice::callerFromHeaderForms_data() {
    QTest::addColumn<QByteArray>("fromHeader");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("shown"); // the event after the ring

    // A shared From with a display name and a tag. The expected 13800138000 is its user part, so
    // the display name is not what is shown.
    const QByteArray plain = "\"Zhang Wei\" <sip:13800138000@10.0.0.1>;tag=a1";
    QTest::newRow("From with a display name") << QByteArray("From") << plain << QByteArray() << "4:13800138000";
    // The compact f: is read like From, and a leading + in the user part stays.
    QTest::newRow("compact f:") << QByteArray("f") << QByteArray("<sip:+8613800138000@pbx.local>;tag=a1")
                                << QByteArray() << "4:+8613800138000";
    // A sips: URI gives its user part just as sip: does.
    QTest::newRow("sips: From") << QByteArray("From") << QByteArray("<sips:02088886666@pbx.local>;tag=a1")
                                << QByteArray() << "4:02088886666";
    // Separators in a tel: number are dropped: +86-139-1234-5678 becomes +8613912345678.
    QTest::newRow("tel: From with separators")
        << QByteArray("From") << QByteArray("<tel:+86-139-1234-5678>;tag=a1") << QByteArray() << "4:+8613912345678";
    // P-Asserted-Identity outranks From: the From user 200 gives way to 13912345678, and the
    // header's display name is not used.
    QTest::newRow("PAI with a display name over From")
        << QByteArray("From") << QByteArray("<sip:200@pbx.local>;tag=a1")
        << QByteArray("P-Asserted-Identity: \"张伟\" <sip:13912345678@pbx.local>\r\n") << "4:13912345678";
    // A P-Asserted-Identity tel: URI without a display name is read as well, with its leading +
    // kept.
    QTest::newRow("PAI tel: without a display name")
        << QByteArray("From") << plain << QByteArray("P-Asserted-Identity: <tel:+8613912345678>\r\n")
        << "4:+8613912345678";
    // Of two P-Asserted-Identity headers the first has the user frontdesk, which is no number, so
    // the second, tel:8008, is the one shown.
    QTest::newRow("PAI of a name, then a tel: one")
        << QByteArray("From") << plain
        << QByteArray("P-Asserted-Identity: <sip:frontdesk@pbx.local>\r\nP-Asserted-Identity: <tel:8008>\r\n")
        << "4:8008";
    // A Remote-Party-ID marked party=calling outranks the From user 200; screen=yes does not stop
    // it.
    QTest::newRow("Remote-Party-ID of the caller")
        << QByteArray("From") << QByteArray("<sip:200@pbx.local>;tag=a1")
        << QByteArray("Remote-Party-ID: \"Li\" <sip:075512345678@pbx.local>;party=calling;screen=yes\r\n")
        << "4:075512345678";
    // A Remote-Party-ID with party=called is passed over, so the number comes from the From user.
    QTest::newRow("Remote-Party-ID of the called party is not the caller")
        << QByteArray("From") << plain << QByteArray("Remote-Party-ID: <sip:6001@pbx.local>;party=called\r\n")
        << "4:13800138000";
    // An anonymous From gives an entry starting 3: with the hidden-number text, instead of one
    // starting 4: with digits.
    QTest::newRow("anonymous From") << QByteArray("From")
                                    << QByteArray("\"Anonymous\" <sip:anonymous@anonymous.invalid>;tag=a1")
                                    << QByteArray() << "3:来电号码已隐藏";
    // Privacy: id hides the caller even though P-Asserted-Identity carries a number.
    QTest::newRow("Privacy: id hides the asserted number")
        << QByteArray("From") << plain
        << QByteArray("P-Asserted-Identity: <sip:13912345678@pbx.local>\r\nPrivacy: id\r\n") << "3:来电号码已隐藏";
    // privacy=full in Remote-Party-ID hides the number the same way.
    QTest::newRow("Remote-Party-ID with privacy=full")
        << QByteArray("From") << plain
        << QByteArray("Remote-Party-ID: <sip:13912345678@pbx.local>;party=calling;privacy=full\r\n")
        << "3:来电号码已隐藏";
    // A From whose user is a name rather than digits gives the unavailable text, not the hidden
    // one.
    QTest::newRow("a name and no number")
        << QByteArray("From") << QByteArray("<sip:alice@10.0.0.1>;tag=a1") << QByteArray() << "3:来电号码不可用";
}

// Every row runs on a new rig and peer, so nothing carries over between rows. QTRY_COMPARE retries
// until the sink holds exactly the two expected entries.
void TestSipDevice::callerFromHeaderForms() {
    QFETCH(QByteArray, fromHeader);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, extra);
    QFETCH(QString, shown);
    Rig rig;
    QVERIFY(rig.listen());
    SipPeer peer;
    QVERIFY(peer.open());
    SipPeer::Call c = call("forms-1");
    c.fromHeader = fromHeader;
    c.from = from;
    c.extra = extra;
    // invite builds the INVITE with this row's From header and extra lines, addressed to the
    // desk's port.
    peer.send(peer.invite(c, rig.port()), rig.port());
    QTRY_COMPARE(rig.sink.words(), (QStringList{"3", shown}));
}

// Several ways a ringing call ends, then requests that belong to no call, all on one rig and peer.
// In words(true) each entry gains a leading field, 1 for the single call here; severalCallsAtOnce
// shows 2 there for a second channel.
void TestSipDevice::callEnds() {
    Rig rig;
    QVERIFY(rig.listen());
    SipPeer peer;
    QVERIFY(peer.open());
    // Listening port of the desk; every request in this test is sent there.
    const quint16 desk = rig.port();

    // Answered at the front-desk phone: the switchboard cancels the desk's branch, saying so.
    const SipPeer::Call taken = call("ends-taken");
    // The first call uses the default From, whose number appears in the ring entries checked
    // below.
    peer.send(peer.invite(taken, desk), desk);
    // The CANCEL is held back until the desk has answered 100 and 180, so it meets a ringing call.
    QTRY_COMPARE(peer.answers(taken.id), (QStringList{"100 INVITE", "180 INVITE"}));
    // The Reason with cause 200 and the completed-elsewhere text is all that sets this CANCEL
    // apart from the caller's own below.
    peer.send(peer.cancel(taken, desk, "Reason: SIP ;cause=200;text=\"Call completed elsewhere\"\r\n"), desk);
    // After the ring pair this ending adds 1:1 and 1:2, where the given-up call below adds 1:5
    // instead.
    QTRY_COMPARE(rig.sink.words(true), (QStringList{"1:3", "1:4:13800138000", "1:1", "1:2"}));
    // The cancelled INVITE gets its final 487 and the CANCEL its own 200. Only their presence is
    // checked, not their order.
    QTRY_VERIFY(peer.answers(taken.id).contains(QStringLiteral("487 INVITE")));
    QVERIFY(peer.answers(taken.id).contains(QStringLiteral("200 CANCEL")));
    // No call is left ringing, so the channel is free for the next part.
    QCOMPARE(rig.device->ringingCalls(), 0);

    // Given up by the caller, or ended for another reason: missed.
    rig.sink.received.clear();
    // A second call with its own id, so its answers and sink entries are kept apart from the
    // first.
    const SipPeer::Call givenUp = call("ends-given-up");
    peer.send(peer.invite(givenUp, desk), desk);
    // Waits for the ring pair before cancelling, again so the CANCEL meets a ringing call.
    QTRY_COMPARE(rig.sink.received.size(), 2);
    // Neither Reason carries cause 200: a Q.850 cause 16 and a SIP 487 both end the call as the
    // caller giving up.
    peer.send(peer.cancel(givenUp, desk, "Reason: Q.850;cause=16\r\nReason: SIP;cause=487\r\n"), desk);
    // mid(2) skips the ring pair; exactly one entry, 1:5, follows it.
    QTRY_COMPARE(rig.sink.words(true).mid(2), QStringList{"1:5"});

    // A BYE ends a ringing call as well; the INVITE gets its final answer.
    rig.sink.received.clear();
    const SipPeer::Call bye = call("ends-bye");
    peer.send(peer.invite(bye, desk), desk);
    QTRY_COMPARE(rig.sink.received.size(), 2);
    // request builds the BYE with this call's own id and branch, so it matches the ringing INVITE.
    peer.send(peer.request("BYE", bye, desk), desk);
    QTRY_COMPARE(rig.sink.words(true).mid(2), QStringList{"1:5"});
    // The BYE is answered 200, and the INVITE it ended gets 487, as a CANCEL would give it.
    QTRY_VERIFY(peer.answers(bye.id).contains(QStringLiteral("200 BYE")));
    QVERIFY(peer.answers(bye.id).contains(QStringLiteral("487 INVITE")));

    // What the desk never takes part in is declined; a keep-alive is answered. (Each request has a
    // branch of its own: a CANCEL matching another request's branch would cancel that one.)
    SipPeer::Call other = call("ends-other");
    // Sets the branch on the shared Call and returns it, so all five requests carry the id
    // ends-other and their answers gather in one list.
    const auto next = [&other](const char* branch) -> const SipPeer::Call& {
        other.branch = branch;
        return other;
    };
    // An OPTIONS outside any call is the keep-alive and gets 200.
    peer.send(peer.request("OPTIONS", next("o1"), desk), desk);
    // MESSAGE is refused with 405.
    peer.send(peer.request("MESSAGE", next("o2"), desk), desk);
    // A BYE and a CANCEL that match no call both get 481.
    peer.send(peer.request("BYE", next("o3"), desk), desk);
    peer.send(peer.cancel(next("o4"), desk), desk);
    peer.send(peer.request("INVITE", next("o5"), desk, "<sip:6001@127.0.0.1>;tag=x"), desk); // within a dialog
    // Waits until all five have been answered before comparing their order.
    QTRY_COMPARE(peer.answers(other.id).size(), 5);
    QCOMPARE(peer.answers(other.id),
             (QStringList{"200 OPTIONS", "405 MESSAGE", "481 BYE", "481 CANCEL", "481 INVITE"}));
    // The three are the two ring entries and the 1:5 of the BYE call, counted since the last
    // clear.
    QCOMPARE(rig.sink.received.size(), 3); // nothing more reached the call handling
}

void TestSipDevice::severalCallsAtOnce() {
    Rig rig;
    // Two channels, so a third concurrent INVITE finds none free.
    QVERIFY(rig.listen({QStringLiteral("127.0.0.1")}, 2));
    SipPeer peer;
    QVERIFY(peer.open());
    const quint16 desk = rig.port();
    SipPeer::Call a = call("many-a"), b = call("many-b"), c = call("many-c");
    // Distinct From numbers show which call rang on which channel.
    b.from = "<sip:13912345678@10.0.0.1>;tag=b";
    c.from = "<sip:02088886666@10.0.0.1>;tag=c";
    peer.send(peer.invite(a, desk), desk);
    // Each INVITE waits for the previous call's two entries, so a takes channel 1 and b channel 2
    // in a fixed order.
    QTRY_COMPARE(rig.sink.received.size(), 2);
    peer.send(peer.invite(b, desk), desk);
    QTRY_COMPARE(rig.sink.received.size(), 4);
    // A third call finds both channels ringing: the switchboard hears the desk busy.
    peer.send(peer.invite(c, desk), desk);
    // c is refused with 486 and gives the sink no entries, as the count below shows.
    QTRY_VERIFY(peer.answers(c.id).contains(QStringLiteral("486 INVITE")));
    // The INVITE again (its answer lost) rings nothing new.
    peer.send(peer.invite(a, desk), desk);
    // Cancelling a frees channel 1 and adds one entry: 4 + 1 = 5, so neither the repeated INVITE
    // nor the refused c added any.
    peer.send(peer.cancel(a, desk), desk);
    QTRY_COMPARE(rig.sink.received.size(), 5);
    // The freed channel takes the next call.
    c.id = "many-c2";
    peer.send(peer.invite(c, desk), desk);
    // Its ring pair brings the count from 5 to 7.
    QTRY_COMPARE(rig.sink.received.size(), 7);
    // c2's entries start with 1, the channel the cancel of a freed; b stays on 2.
    QCOMPARE(rig.sink.words(true),
             (QStringList{"1:3", "1:4:13800138000", "2:3", "2:4:13912345678", "1:5", "1:3", "1:4:02088886666"}));
    // b and c2 are both still ringing.
    QCOMPARE(rig.device->ringingCalls(), 2);
}

void TestSipDevice::strangerIsRefusedAndLoggedOnce() {
    Rig rig;
    QVERIFY(rig.listen({QStringLiteral("127.0.0.9")}));
    SipPeer peer;
    QVERIFY(peer.open());
    g_logged.clear();
    // keepLog chains to the handler returned here, which is put back after the exchange.
    g_previous = qInstallMessageHandler(keepLog);
    // Info messages of the category are switched on so the refusal line is written; the rules are
    // cleared again afterwards.
    QLoggingCategory::setFilterRules(QStringLiteral("lhdesk.device.info=true"));
    peer.send(peer.invite(call("stranger-1"), rig.port()), rig.port());
    peer.send(peer.request("OPTIONS", call("stranger-2"), rig.port()), rig.port());
    // Both the INVITE and the OPTIONS keep-alive are answered 403, where an allowed peer gets 200
    // for OPTIONS.
    QTRY_COMPARE(peer.answers("stranger-1"), QStringList{"403 INVITE"});
    QTRY_COMPARE(peer.answers("stranger-2"), QStringList{"403 OPTIONS"});
    // Handler and rules are restored before the checks below, so a failing check does not leave
    // them in place for later tests.
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QString());
    // Refused requests never reach the sink.
    QVERIFY(rig.sink.received.isEmpty());
    // Two requests from the same address yield one log line naming it.
    QCOMPARE(g_logged.filter(QStringLiteral("127.0.0.1")).size(), 1);
}

void TestSipDevice::malformedRequests() {
    Rig rig;
    QVERIFY(rig.listen({QStringLiteral("127.0.0.1")}, 8));
    SipPeer peer;
    QVERIFY(peer.open());
    const quint16 desk = rig.port();
    // The id broken-1 keeps this call's answers apart from the proper call sent later.
    SipPeer::Call broken = call("broken-1");
    // The length 20 is passed explicitly because the literal starts with a NUL byte; the
    // constructor without a size would stop there and send nothing.
    peer.send(QByteArray("\x00\xff\r\n\r\nnot SIP at all", 20), desk);
    peer.send("INVITE sip:6001@127.0.0.1 SIP/2.0\r\nContent-Length: 0\r\n\r\n", desk); // no Via, no Call-ID
    // A From with nested angle brackets, an empty user and an empty tag value.
    broken.from = "<<<sip:@>;tag=";
    peer.send(peer.invite(broken, desk), desk);
    QByteArray noCallId = peer.invite(call("broken-2"), desk);
    // invite writes the header as Call-ID: broken-2 followed by CRLF; removing that exact line
    // leaves an INVITE without a Call-ID.
    noCallId.replace("Call-ID: broken-2\r\n", "");
    peer.send(noCallId, desk);
    // The desk is still there and rings the next proper call.
    peer.send(peer.invite(call("after-broken"), desk), desk);
    // After all the bad input the desk still answers 100 and 180. Only two calls rang, the broken
    // From and after-broken: the junk datagram and both INVITEs without a Call-ID added no sink
    // entries.
    QTRY_COMPARE(peer.answers("after-broken"), (QStringList{"100 INVITE", "180 INVITE"}));
    // The stack takes the broken From as an address without a user: a call without a number.
    QCOMPARE(rig.sink.words(), (QStringList{"3", "3:来电号码不可用", "3", "4:13800138000"}));
}

// Each row gives an option text and what ParseDeviceOption must return: kind, user, target, port
// (0 when the text names none), the tcp flag, and whether an error text is set.
void TestSipDevice::deviceOptions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("error");
    QTest::newRow("extension") << "sip:201@192.168.1.2"
                               << "sip"
                               << "201"
                               << "192.168.1.2" << 0 << false << false;
    // The kind comes back lowercased, SIP: giving sip, and ;transport=tcp sets tcp.
    QTest::newRow("port, tcp") << "SIP:201@pbx.local:5070;transport=tcp"
                               << "sip"
                               << "201"
                               << "pbx.local" << 5070 << true << false;
    // An IPv6 target comes back without its brackets, the port after them read as usual.
    QTest::newRow("ipv6") << "sip:201@[fd00::5]:5062"
                          << "sip"
                          << "201"
                          << "fd00::5" << 5062 << false << false;
    // A sip option without a user part is an error.
    QTest::newRow("no extension") << "sip:pbx.local"
                                  << "sip"
                                  << ""
                                  << "pbx.local" << 0 << false << true;
    // transport=sctp is refused.
    QTest::newRow("bad transport") << "sip:201@pbx;transport=sctp"
                                   << "sip"
                                   << "201"
                                   << "pbx" << 0 << false << true;
    // The bare kind parses without error and leaves user, target and port empty.
    QTest::newRow("from the settings") << "sip"
                                       << "sip"
                                       << ""
                                       << "" << 0 << false << false;
    // sip-listen with only a port leaves the target empty.
    QTest::newRow("listen port") << "sip-listen:5060"
                                 << "sip-listen"
                                 << ""
                                 << "" << 5060 << false << false;
    // sip-listen with an address and a port fills both.
    QTest::newRow("listen address") << "sip-listen:192.168.1.20:5062"
                                    << "sip-listen"
                                    << ""
                                    << "192.168.1.20" << 5062 << false << false;
    // sip-listen with nothing after the colon is an error.
    QTest::newRow("listen without port") << "sip-listen:"
                                         << "sip-listen"
                                         << ""
                                         << "" << 0 << false << true;
    // 70000 is above 65535, the largest port, so it is refused.
    QTest::newRow("listen bad port") << "sip-listen:70000"
                                     << "sip-listen"
                                     << ""
                                     << "" << 0 << false << true;
}

// The kind must match even on error rows; the other fields are compared only when no error is
// expected, and an error shows as non-empty text.
void TestSipDevice::deviceOptions() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(QString, user);
    QFETCH(QString, target);
    QFETCH(int, port);
    QFETCH(bool, tcp);
    QFETCH(bool, error);
    const DeviceOption o = ParseDeviceOption(text);
    QCOMPARE(o.kind, kind);
    QCOMPARE(!o.error.isEmpty(), error);
    if (error) return;
    QCOMPARE(o.user, user);
    QCOMPARE(o.target, target);
    QCOMPARE(int(o.port), port);
    QCOMPARE(o.tcp, tcp);
}

void TestSipDevice::secretKeptPrivate() {
    TestHome home;
    {
        // The QSettings lives only in this block; its destructor writes the file, which must exist
        // before the permission change below.
        QSettings ini(ProgramFolder::settingsPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("device/backend"), QStringLiteral("sip"));
        ini.setValue(QStringLiteral("device/user"), QStringLiteral("201"));
        ini.setValue(QStringLiteral("device/host"), QStringLiteral("pbx.local"));
        // A semicolon and both quote kinds must come back unchanged.
        ini.setValue(QStringLiteral("device/secret"), QStringLiteral("s3cret;'\""));
        // Comma-separated peers with a blank after the comma come back as two trimmed entries.
        ini.setValue(QStringLiteral("device/peers"), QStringLiteral("10.0.0.2, 10.0.0.3"));
    }
    const QString path = ProgramFolder::settingsPath();
    // Opens the file to group and others first, so the check below shows that loading closed it
    // again.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Loading with true reads the secret as well.
    const SipSettings s = LoadSipSettings(true);
    QCOMPARE(s.secret, QByteArray("s3cret;'\""));
    QCOMPARE(s.peers, (QStringList{"10.0.0.2", "10.0.0.3"}));
    // After that load neither group nor others may read or write the settings file.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // Listening needs no secret, so it is not read.
    QVERIFY(LoadSipSettings(false).secret.isEmpty());
}

void TestSipDevice::unreachableRegistrar() {
    // Registering over TCP with nothing listening: refused at once, said in one line, tried again later.
    Rig rig;
    // No listen address is set; the device registers over TCP to a loopback port that
    // freeTcpPortText's server has already released.
    SipSettings s;
    s.extension = QStringLiteral("201");
    s.pbx = QStringLiteral("127.0.0.1");
    s.pbxPort = quint16(freeTcpPortText().toUInt());
    s.tcp = true;
    s.secret = "x";
    QVERIFY(rig.open(s, 1));
    // The spy is attached after open returned; the refusal message is expected later, from the
    // event loop.
    QSignalSpy status(rig.device.get(), &LineDevice::statusMessage);
    QTRY_COMPARE(status.size(), 1);
    // The message must contain the cannot-connect text; on failure the actual text is printed.
    QVERIFY2(status.at(0).at(0).toString().contains(QStringLiteral("连接不上")),
             qPrintable(status.at(0).at(0).toString()));
    // Another 300 ms passes without a second message, so the refusal is reported once rather than
    // on each retry in that time.
    QTest::qWait(300);
    QCOMPARE(status.size(), 1);
    // The device is not ready while the registrar is unreachable.
    QVERIFY(!rig.device->ready());
    // The line counts as lost meanwhile.
    QCOMPARE(rig.sink.words(true), QStringList{"1:18"});
}

void TestSipDevice::baresipRingsAndHangsUp() {
    const QString baresip = QStandardPaths::findExecutable(QStringLiteral("baresip"));
    // Without baresip on the path the test is skipped rather than failed.
    if (baresip.isEmpty()) QSKIP("baresip is not installed (Debian package baresip-core)");
    Rig rig;
    QVERIFY(rig.listen());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QFile config(dir.filePath(QStringLiteral("config")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // baresip listens on loopback at a port of its choosing, loads the g711 codec and takes
        // its audio source from the ausine module, along with the account and menu modules.
        config.write("sip_listen 127.0.0.1:0\n"
                     "module_path /usr/lib/baresip/modules\n"
                     "module g711.so\nmodule ausine.so\naudio_source ausine,440\n"
                     "module_app account.so\nmodule_app menu.so\n");
        QFile accounts(dir.filePath(QStringLiteral("accounts")));
        QVERIFY(accounts.open(QIODevice::WriteOnly));
        // One account with the user 13800138000, the number the desk must show; regint=0 keeps it
        // from registering.
        accounts.write("\"Zhang Wei\" <sip:13800138000@127.0.0.1>;regint=0\n");
    }
    QProcess phone;
    phone.setProcessChannelMode(QProcess::MergedChannels);
    // -f makes baresip read the config and accounts just written, and -e gives it a dial command
    // aimed at the desk's port.
    phone.start(baresip, {QStringLiteral("-n"), QStringLiteral("127.0.0.1"), QStringLiteral("-f"), dir.path(),
                          QStringLiteral("-e"), QStringLiteral("/dial sip:6001@127.0.0.1:%1\n").arg(rig.port())});
    QVERIFY(phone.waitForStarted());
    // Ten seconds, since a real process has to start before it dials.
    QTRY_COMPARE_WITH_TIMEOUT(rig.sink.words(true), (QStringList{"1:3", "1:4:13800138000"}), 10000);
    // Exactly one call rings on the desk.
    QCOMPARE(rig.device->ringingCalls(), 1);
    // The caller gives up before anybody answers: the phone cancels its call as it quits.
    phone.terminate();
    // Terminating baresip makes it cancel the call; the third entry must be 1:5, the same ending a
    // caller's CANCEL gives.
    QTRY_COMPARE_WITH_TIMEOUT(rig.sink.words(true).size(), 3, 10000);
    QCOMPARE(rig.sink.words(true).last(), QStringLiteral("1:5"));
    // The phone keeps its finished transaction a while before it quits; nothing more is needed of it.
    if (phone.state() != QProcess::NotRunning) {
        phone.kill();
        phone.waitForFinished(5000);
    }
}

void TestSipDevice::kamailioRegistersAndForks() {
    // Also looks in /usr/sbin and /sbin, which a user's PATH may lack.
    const QString kamailio = QStandardPaths::findExecutable(QStringLiteral("kamailio"), {"/usr/sbin", "/sbin"});
    if (kamailio.isEmpty()) QSKIP("kamailio is not installed (Debian package kamailio)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SipPeer frontDesk; // the phone that answers
    SipPeer caller;
    QVERIFY(frontDesk.open());
    QVERIFY(caller.open());
    // One free port number used in the registrar's config, for the probe and for every request
    // sent to the registrar.
    const QString port = freeTcpPortText();
    // db holds the text-file tables the config reaches through @DB@.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("db")));
    // Writes a file under the temporary directory; a failed open returns from the lambda only.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The user table: extension 201 with its password, digest computed by the registrar.
    write(QStringLiteral("db/version"), "table_name(str) table_version(int)\nsubscriber:7\nversion:1\n");
    write(QStringLiteral("db/subscriber"), "id(int,auto) username(str) domain(str) password(str) ha1(str,null) "
                                           "ha1b(str,null)\n1:201:127.0.0.1:desk-secret:::\n");
    // A registrar and a ring group: 600 rings the desk (201) and the front-desk phone together.
    QFile templ(QFINDTESTDATA("kamailio.cfg"));
    // The config is a template from the test data; @PORT@, @DB@ and @FRONTDESK@ become the free
    // port, the table directory and the front-desk peer's port.
    QVERIFY(templ.open(QIODevice::ReadOnly));
    write(QStringLiteral("kamailio.cfg"), templ.readAll()
                                              .replace("@PORT@", port.toLatin1())
                                              .replace("@DB@", dir.filePath(QStringLiteral("db")).toUtf8())
                                              .replace("@FRONTDESK@", QByteArray::number(frontDesk.port())));
    QProcess registrar;
    registrar.setProcessChannelMode(QProcess::MergedChannels);
    // -DD and -E keep kamailio in the foreground with its log going to the merged output, -m and
    // -M set small memory sizes, and -Y and -P put its runtime directory and pid file in the
    // temporary directory.
    registrar.start(kamailio, {QStringLiteral("-f"), dir.filePath(QStringLiteral("kamailio.cfg")),
                               QStringLiteral("-DD"), QStringLiteral("-E"), QStringLiteral("-m"), QStringLiteral("16"),
                               QStringLiteral("-M"), QStringLiteral("4"), QStringLiteral("-Y"), dir.path(),
                               QStringLiteral("-P"), dir.filePath(QStringLiteral("kamailio.pid"))});
    QVERIFY(registrar.waitForStarted());
    // Stop's destructor terminates the registrar and kills it if it has not finished within 5000
    // ms; as a local object it also runs when a failed check returns early.
    struct Stop {
        QProcess& p;
        ~Stop() {
            p.terminate();
            if (!p.waitForFinished(5000)) p.kill();
        }
    } stop{registrar};
    // The registrar is up once it answers.
    const SipPeer::Call probe = call("probe");
    // Sends an OPTIONS to the registrar and waits 200 ms for any answer, repeating for up to 10
    // seconds; if none comes, the registrar's output becomes the failure message.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     caller.send(caller.request("OPTIONS", probe, quint16(port.toUInt())), quint16(port.toUInt()));
                     return QTest::qWaitFor([&] { return !caller.answers(probe.id).isEmpty(); }, 200);
                 },
                 10000),
             registrar.readAll().constData());

    // A wrong password: the registrar refuses it, and the desk says so.
    SipSettings s;
    s.extension = QStringLiteral("201");
    s.pbx = QStringLiteral("127.0.0.1");
    s.pbxPort = quint16(port.toUInt());
    s.secret = "wrong";
    // A 60-second registration lifetime.
    s.expires = 60;
    {
        // The rig with the wrong password lives only in this block, so it is gone before the
        // properly configured rig registers the same extension.
        Rig wrong;
        QVERIFY(wrong.open(s, 1));
        // The spy is attached after open; the refusal arrives later from the event loop.
        QSignalSpy status(wrong.device.get(), &LineDevice::statusMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 5000);
        // The last status must contain the refused text; on failure it is printed with the
        // registrar's log.
        QVERIFY2(status.last().at(0).toString().contains(QStringLiteral("拒绝")),
                 qPrintable(status.last().at(0).toString() + "\n" + registrar.readAll()));
        QVERIFY(!wrong.device->ready());
    }

    // The same settings with the password from the user table.
    s.secret = "desk-secret";
    Rig rig;
    QVERIFY(rig.open(s, 1));
    // Ready within 5000 ms; otherwise the status and the registrar's log are printed.
    QTRY_VERIFY2_WITH_TIMEOUT(rig.device->ready(), qPrintable(rig.device->status() + "\n" + registrar.readAll()), 5000);
    // The status names the registrar's address and port and the extension 201.
    QVERIFY(rig.device->status().contains(QStringLiteral("已在交换机 127.0.0.1:%1 注册为分机 201").arg(port)));

    // A call to the ring group reaches the desk through the registrar.
    SipPeer::Call c = call("group-1");
    // Addressed to the ring group 600.
    c.to = "<sip:600@127.0.0.1>";
    QByteArray invite = caller.invite(c, quint16(port.toUInt()));
    // The INVITE builder puts 6001 in the request line; this changes it to 600 so the registrar
    // routes the call to the ring group.
    invite.replace("INVITE sip:6001@", "INVITE sip:600@");
    caller.send(invite, quint16(port.toUInt()));
    // The forked INVITE rings the desk with the number from the default From.
    QTRY_COMPARE_WITH_TIMEOUT(rig.sink.words(true), (QStringList{"1:3", "1:4:13800138000"}), 5000);

    // The front-desk phone answers; the registrar cancels the desk's branch "completed elsewhere".
    QTRY_VERIFY(!frontDesk.received.isEmpty());
    // The registrar's fork reaches the front-desk peer as its first message, which must be the
    // INVITE.
    const QByteArray request = frontDesk.received.first();
    QVERIFY(request.startsWith("INVITE "));
    // Builds a 200 OK by copying Via, From, Call-ID and CSeq from that INVITE and adding a tag to
    // To, so the registrar can match the answer to the branch it sent there.
    QByteArray ok = "SIP/2.0 200 OK\r\n";
    for (const QByteArray& line : request.split('\n')) {
        // trimmed drops the CR left after splitting on LF; each copied line gets its CRLF back.
        const QByteArray l = line.trimmed();
        if (l.startsWith("Via:") || l.startsWith("From:") || l.startsWith("Call-ID:") || l.startsWith("CSeq:"))
            ok += l + "\r\n";
        else if (l.startsWith("To:"))
            ok += l + ";tag=frontdesk\r\n";
    }
    // A Contact for the front-desk peer and an empty body close the answer.
    ok +=
        "Contact: <sip:frontdesk@127.0.0.1:" + QByteArray::number(frontDesk.port()) + ">\r\nContent-Length: 0\r\n\r\n";
    // Sent to the registrar, which is expected to cancel the desk's branch.
    frontDesk.send(ok, quint16(port.toUInt()));
    // After the ring pair the desk shows 1:1 and 1:2, the same ending as the completed-elsewhere
    // CANCEL in callEnds.
    QTRY_COMPARE_WITH_TIMEOUT(rig.sink.words(true), (QStringList{"1:3", "1:4:13800138000", "1:1", "1:2"}), 5000);
}

QTEST_MAIN(TestSipDevice)
#include "test_sipdevice.moc"
