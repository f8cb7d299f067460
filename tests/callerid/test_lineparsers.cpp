// What the real sources read, without a device: a modem's caller-ID lines, a network caller-ID
// server's lines, the --device forms, and the voice detector over synthetic sound.

#include "support/testsupport.h"

#include "core/callerid/device.h"
#include "core/callerid/lineparsers.h"
#include "core/callerid/soundinput.h"
#include "core/callerid/voicedetector.h"

#include <QTest>

#include <cmath>

namespace {

// Every output of a modem transcript, written as "RING", "CID number", "HIDDEN text" or the line.
QStringList modemTranscript(const QByteArray& bytes, bool flushAtEnd = true) {
    // Feeds the whole transcript in one call, then flushes by default so a block still open at the
    // end, with no blank line or RING after it, yields its caller ID; the "block ended by quiet"
    // row depends on that flush.
    ModemLineParser p;
    QList<ModemLineParser::Output> out = p.feedBytes(bytes);
    // The flushed outputs are appended after the fed ones, so the list keeps the order of the
    // stream.
    if (flushAtEnd) out << p.flush();
    QStringList words;
    for (const auto& o : out) {
        switch (o.kind) {
        case ModemLineParser::Output::Ring:
            words << QStringLiteral("RING");
            break;
        case ModemLineParser::Output::CallerId:
            // An empty number marks a caller whose number did not come, and the withheld text
            // gives the reason; for example "NMBR = P" gives the hidden-number text, not a number.
            words << (o.callerId.number.isEmpty() ? QStringLiteral("HIDDEN ") + o.callerId.withheld
                                                  : QStringLiteral("CID ") + o.callerId.number);
            break;
        case ModemLineParser::Output::Other:
            words << QString::fromLatin1(o.line);
            break;
        }
    }
    return words;
}

// Makes 8 samples per millisecond because the rate is 8000 Hz, so tone(1000, 6000) is 8000 samples
// of a sine peaking at ±6000; the amplitude has to stay within the qint16 range, and the tests use
// at most 20000.
QList<qint16> tone(int ms, int amplitude, double hz = 440) {
    QList<qint16> s(ms * 8);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = qint16(amplitude * std::sin(2 * M_PI * hz * double(i) / 8000.0));
    return s;
}
// Uses the same 8 samples per millisecond as tone(), so quiet(7900) is 63200 zero samples.
QList<qint16> quiet(int ms) {
    return QList<qint16>(ms * 8, qint16(0));
}

} // namespace

// Qt Test runs each private slot as a test; a slot named with _data fills the rows that its
// partner slot reads back with QFETCH.
class TestLineParsers : public QObject {
    Q_OBJECT
private slots:
    void modemBlocks_data();
    void modemBlocks();
    void modemBlockSplitAcrossReads();
    void ncidLines_data();
    void ncidLines();
    void ncidRingValues();
    void deviceOption_data();
    void deviceOption();
    void voiceDetector_data();
    void voiceDetector();
    void detectorOnlyListensWhenArmed();
    void converterMixesAndResamples();
};

void TestLineParsers::modemBlocks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // The expected outputs for the rows where one caller-ID block sits between two RINGs.
    const QStringList call{"RING", "CID 5551234", "RING"};
    // The blank line right after the first RING gives no output of its own, since only three
    // outputs are expected.
    QTest::newRow("blanks around =, CR LF") << QByteArray("RING\r\n\r\nDATE = 0321\r\nTIME = 1405\r\nNMBR = "
                                                          "5551234\r\nNAME = JOHN DOE\r\n\r\nRING\r\n")
                                            << call;
    QTest::newRow("no blanks, LF only") << QByteArray("RING\nDATE=0321\nTIME=1405\nNMBR=5551234\nNAME=JOHN\n\nRING\n")
                                        << call;
    // Unused labels such as MESG and DDN_NMBR give no output, and DDN_NMBR is not taken for the
    // number.
    QTest::newRow("other order, extra labels") << QByteArray("RING\r\nMESG = 060342\r\nNAME = X\r\nNMBR = 5551234\r\n"
                                                             "DDN_NMBR = 88776655\r\nDATE = 0321\r\n\r\nRING\r\n")
                                               << call;
    // A RING closes the open block and then reports itself.
    QTest::newRow("block ended by RING, no blank line") << QByteArray("RING\r\nNMBR = 5551234\r\nRING\r\n") << call;
    // Only the flush in modemTranscript ends this block, so here the block's caller ID comes last.
    QTest::newRow("block ended by quiet (flush)")
        << QByteArray("RING\r\nDATE = 0321\r\nNMBR = 5551234\r\n") << QStringList{"RING", "CID 5551234"};
    // A block before any RING is still reported, and it comes before the rings.
    QTest::newRow("block before the first RING")
        << QByteArray("DATE = 0321\r\nTIME = 1405\r\nNMBR = 13800138000\r\n\r\n"
                      "RING\r\nRING\r\n")
        << QStringList{"CID 13800138000", "RING", "RING"};
    QTest::newRow("private P") << QByteArray("RING\r\nDATE = 0321\r\nNMBR = P\r\n\r\n")
                               << QStringList{"RING", "HIDDEN 来电号码已隐藏"};
    QTest::newRow("out of area O") << QByteArray("RING\r\nNMBR = O\r\n\r\n")
                                   << QStringList{"RING", "HIDDEN 来电号码不可用"};
    // With no NMBR, the RPTN reason still gives a withheld caller.
    QTest::newRow("reason label, no number")
        << QByteArray("RING\r\nDATE = 0321\r\nRPTN = P\r\n\r\n") << QStringList{"RING", "HIDDEN 来电号码已隐藏"};
    QTest::newRow("name says OUT-OF-AREA, no number")
        << QByteArray("RING\r\nNAME = OUT-OF-AREA\r\n\r\n") << QStringList{"RING", "HIDDEN 来电号码不可用"};
    // A block with neither a number nor a reason gives nothing.
    QTest::newRow("block without a number is dropped")
        << QByteArray("RING\r\nDATE = 0321\r\nTIME = 1405\r\n\r\n") << QStringList{"RING"};
    // A second NMBR while a block is open ends the first block, so both numbers are reported.
    QTest::newRow("two calls back to back without a blank")
        << QByteArray("NMBR = 111\r\nNMBR = 222\r\n") << QStringList{"CID 111", "CID 222"};
    // Lines that contain '=' without being labels, such as the command echo, come out unchanged as
    // Other lines.
    QTest::newRow("command echo and replies are no labels")
        << QByteArray("AT S0=0 E1 V1 Q0\r\nOK\r\nAT+VCID=1\r\nERROR\r\n")
        << QStringList{"AT S0=0 E1 V1 Q0", "OK", "AT+VCID=1", "ERROR"};
    // A lone CR ends a line, and "\r\r" counts as a blank line that ends the block, not as one
    // line ending.
    QTest::newRow("lone CR endings") << QByteArray("RING\rNMBR=5551234\r\rRING\r\n") << call;
}

void TestLineParsers::modemBlocks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(modemTranscript(bytes), expected);
}

// There is no flush here, so only the blank line and the RING can end the block; cuts run from 1
// to size-1, so both reads always get bytes.
void TestLineParsers::modemBlockSplitAcrossReads() {
    // Serial ports deliver a few bytes at a time: a line cut anywhere must read the same.
    const QByteArray all("RING\r\n\r\nDATE = 0321\r\nNMBR = 5551234\r\n\r\nRING\r\n");
    for (int cut = 1; cut < all.size(); ++cut) {
        ModemLineParser p;
        QList<ModemLineParser::Output> out = p.feedBytes(all.left(cut));
        out << p.feedBytes(all.mid(cut));
        QStringList kinds;
        for (const auto& o : out)
            kinds << (o.kind == ModemLineParser::Output::CallerId ? o.callerId.number : QString::number(o.kind));
        QCOMPARE(kinds, (QStringList{"0", "5551234", "0"}));
    }
}

// Each row gives one raw line, its expected kind, and its NMBR and LINE fields. A field that is
// absent is expected to come back as an empty string.
void TestLineParsers::ncidLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("lineId");
    QTest::newRow("greeting") << QByteArray("200 Server: ncidd (NCID) 1.13\r\n") << int(NcidLine::Greeting) << ""
                              << "";
    QTest::newRow("cid usual order")
        << QByteArray("CID: *DATE*03212026*TIME*1405*LINE*POTS*NMBR*5551234*MESG*NONE*NAME*JOHN*\n")
        << int(NcidLine::Cid) << "5551234"
        << "POTS";
    // Fields may come in any order; the unknown FNMBR label does not change NMBR, and LINE "-" is
    // returned as it stands.
    QTest::newRow("cid other order, unknown field")
        << QByteArray("CID: *NAME*A B*NMBR*13800138000*FNMBR*138-0013-8000*LINE*-*NTYPE*CELL*DATE*x*TIME*y*\n")
        << int(NcidLine::Cid) << "13800138000"
        << "-";
    // CIDINFO lines have their fields read in the same starred-pair form.
    QTest::newRow("cidinfo") << QByteArray("CIDINFO: *LINE*POTS*RING*2*TIME*14:05:01*\n") << int(NcidLine::CidInfo)
                             << ""
                             << "POTS";
    // CIDLOG parses as Ignored, and its NMBR then reads empty even though the line holds one.
    QTest::newRow("cidlog ignored") << QByteArray("CIDLOG: *DATE*1*TIME*2*LINE*POTS*NMBR*555*MESG*NONE*NAME*N*\n")
                                    << int(NcidLine::Ignored) << ""
                                    << "";
    QTest::newRow("msg ignored") << QByteArray("MSG: hello *NMBR*1*") << int(NcidLine::Ignored) << ""
                                 << "";
    QTest::newRow("unknown ignored") << QByteArray("XYZ: *NMBR*1*") << int(NcidLine::Ignored) << ""
                                     << "";
    // A missing final star, or a label with no value after it, makes the whole line Ignored.
    QTest::newRow("cid missing the last star") << QByteArray("CID: *NMBR*555*LINE*POTS") << int(NcidLine::Ignored) << ""
                                               << "";
    QTest::newRow("cid odd pairs") << QByteArray("CID: *NMBR*555*LINE*") << int(NcidLine::Ignored) << ""
                                   << "";
    // A label left empty spoils the whole line, the pairs before it included.
    QTest::newRow("cid empty label") << QByteArray("CID: *NMBR*555*LINE*POTS**x*") << int(NcidLine::Ignored) << ""
                                     << "";
    QTest::newRow("cid not starred") << QByteArray("CID: 5551234") << int(NcidLine::Ignored) << ""
                                     << "";
    // A line that is only CR LF is Ignored.
    QTest::newRow("empty") << QByteArray("\r\n") << int(NcidLine::Ignored) << ""
                           << "";
}

void TestLineParsers::ncidLines() {
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(QString, number);
    QFETCH(QString, lineId);
    const NcidLine l = ParseNcidLine(line);
    QCOMPARE(int(l.kind), kind);
    QCOMPARE(l.field("NMBR"), number);
    QCOMPARE(l.field("LINE"), lineId);
}

// Any positive count means Ringing, 0 means Ended, and -1, -2 and -3 each name an outcome. CANCEL
// in upper case and bye in lower case are accepted. Any other negative, a non-number or an empty
// value gives Unknown.
void TestLineParsers::ncidRingValues() {
    const QList<std::pair<QString, NcidRing>> table = {
        {"1", NcidRing::Ringing},  {"7", NcidRing::Ringing},     {"0", NcidRing::Ended},  {"-1", NcidRing::HungUp},
        {"-2", NcidRing::Cancel},  {"CANCEL", NcidRing::Cancel}, {"-3", NcidRing::Bye},   {"bye", NcidRing::Bye},
        {"-9", NcidRing::Unknown}, {"x", NcidRing::Unknown},     {"", NcidRing::Unknown},
    };
    for (const auto& [value, expected] : table)
        QVERIFY2(ReadNcidRing(value) == expected, qPrintable(value));
}

// The kind comes out in lower case ("SIM" gives "sim") while the target keeps its case. Port 0
// means no port was given, and error is true when the error text is not empty.
void TestLineParsers::deviceOption_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("error");
    QTest::newRow("none") << "none"
                          << "none"
                          << "" << 0 << false;
    QTest::newRow("SIM") << "SIM"
                         << "sim"
                         << "" << 0 << false;
    QTest::newRow("modem keeps the port's case") << "modem:/dev/ttyUSB0"
                                                 << "modem"
                                                 << "/dev/ttyUSB0" << 0 << false;
    QTest::newRow("modem from settings") << "modem"
                                         << "modem"
                                         << "" << 0 << false;
    // A bare "modem" takes its port from the settings, but "modem:" with nothing after it is an
    // error.
    QTest::newRow("modem: empty") << "modem:"
                                  << "modem"
                                  << "" << 0 << true;
    QTest::newRow("ncid host") << "ncid:192.168.1.5"
                               << "ncid"
                               << "192.168.1.5" << 0 << false;
    QTest::newRow("ncid host:port") << "ncid:cid.lan:3334"
                                    << "ncid"
                                    << "cid.lan" << 3334 << false;
    // The brackets around the IPv6 host are removed, so its inner colons do not split off a port.
    QTest::newRow("ncid [v6]:port") << "ncid:[::1]:3333"
                                    << "ncid"
                                    << "::1" << 3333 << false;
    // 99999 is above the 16-bit maximum of 65535, so it is an error with port 0, yet the host is
    // still kept.
    QTest::newRow("ncid bad port") << "ncid:host:99999"
                                   << "ncid"
                                   << "host" << 0 << true;
    QTest::newRow("ncid no host") << "ncid:"
                                  << "ncid"
                                  << "" << 0 << true;
    // sim takes no target; for this row and the unknown one, the kind is empty along with the
    // error.
    QTest::newRow("sim with a target") << "sim:x"
                                       << ""
                                       << "" << 0 << true;
    QTest::newRow("unknown") << "isdn"
                             << ""
                             << "" << 0 << true;
}

void TestLineParsers::deviceOption() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(int, port);
    QFETCH(bool, error);
    const DeviceOption o = ParseDeviceOption(text);
    QCOMPARE(o.kind, kind);
    QCOMPARE(o.target, target);
    QCOMPARE(int(o.port), port);
    QCOMPARE(!o.error.isEmpty(), error);
}

// All sound here is at 8 samples per millisecond, the rate tone() and quiet() use.
void TestLineParsers::voiceDetector_data() {
    // Each case: pieces of sound fed in order, and the changes seen (L lifted, D put down).
    QTest::addColumn<QList<QList<qint16>>>("pieces");
    QTest::addColumn<QString>("changes");
    QTest::newRow("silence") << QList<QList<qint16>>{quiet(20000)} << "";
    // A peak of 300 stays below the level of 600, however long it lasts.
    QTest::newRow("line hiss below the level") << QList<QList<qint16>>{tone(5000, 300)} << "";
    QTest::newRow("speech-level tone") << QList<QList<qint16>>{tone(1000, 6000)} << "L";
    // 7900 ms of quiet is just under the 8 s timeout, and the next 200 ms crosses it, so the
    // put-down comes after 8100 ms in all.
    QTest::newRow("talk, then quiet for the timeout")
        << QList<QList<qint16>>{tone(1000, 6000), quiet(7900), quiet(200)} << "LD";
    // Each 7000 ms pause stays under 8 s, and the 100 ms of tone in between starts the quiet count
    // again, so no put-down follows.
    QTest::newRow("talk, pauses shorter than the timeout")
        << QList<QList<qint16>>{tone(1000, 6000), quiet(7000), tone(100, 6000), quiet(7000)} << "L";
    // The sound totals 40, 40 and 60 ms, spread out so that no one-second window holds 300 ms of
    // it.
    QTest::newRow("short clicks") << QList<QList<qint16>>{tone(40, 20000), quiet(400),      tone(40, 20000),
                                                          quiet(900),      tone(60, 20000), quiet(5000)}
                                  << "";
    // The bursts give 100 + 100 + 120 = 320 ms of sound within 520 ms, which is over the 300 ms
    // needed.
    QTest::newRow("clicks close together add up")
        << QList<QList<qint16>>{tone(100, 20000), quiet(100), tone(100, 20000), quiet(100), tone(120, 20000)} << "L";
    // 13 + 501 + 7 = 521 ms of tone across uneven buffers still lifts once.
    QTest::newRow("odd buffer sizes") << QList<QList<qint16>>{tone(13, 6000), tone(501, 6000), tone(7, 6000)} << "L";
}

void TestLineParsers::voiceDetector() {
    QFETCH(QList<QList<qint16>>, pieces);
    QFETCH(QString, changes);
    VoiceDetector d; // level 600, 300 ms of sound within a second, 8 s of quiet
    // Without arm() the detector ignores sound, as detectorOnlyListensWhenArmed shows.
    d.arm();
    QString seen;
    for (const QList<qint16>& p : pieces) {
        // Fed in odd-sized slices, as a sound input delivers them.
        for (qsizetype at = 0; at < p.size(); at += 333) {
            // qMin shortens the last slice to what remains; for example, tone(13, 6000) is 104
            // samples, fed as one slice.
            const VoiceDetector::Change c = d.feed(p.constData() + at, qMin<qsizetype>(333, p.size() - at));
            // Each feed reports at most one change, and the changes are joined in the order they
            // come.
            if (c == VoiceDetector::Change::Lifted) seen += QLatin1Char('L');
            if (c == VoiceDetector::Change::PutDown) seen += QLatin1Char('D');
        }
    }
    QCOMPARE(seen, changes);
}

void TestLineParsers::detectorOnlyListensWhenArmed() {
    VoiceDetector d;
    const QList<qint16> loud = tone(2000, 6000);
    QCOMPARE(d.feed(loud.constData(), loud.size()), VoiceDetector::Change::None);
    d.arm();
    QCOMPARE(d.feed(loud.constData(), loud.size()), VoiceDetector::Change::Lifted);
    // Arming again while talking leaves the lifted state as it is.
    d.arm(); // another ring report while talking changes nothing
    QVERIFY(d.talking());
    // After reset the detector is no longer armed, so the same loud sound gives no change.
    d.reset();
    QCOMPARE(d.feed(loud.constData(), loud.size()), VoiceDetector::Change::None);
}

// 480 stereo frames at 48 kHz are 10 ms, which is 80 samples at 8 kHz, six frames to each sample.
// Averaging the full left channel with the silent right one gives 0.5, or 16384, allowing 1 for
// rounding.
void TestLineParsers::converterMixesAndResamples() {
    // 48 kHz stereo float: left full, right silent → mono at half level, six frames per sample.
    QAudioFormat f;
    f.setSampleRate(48000);
    f.setChannelCount(2);
    f.setSampleFormat(QAudioFormat::Float);
    LineSampleConverter c;
    c.setFormat(f);
    QList<float> frames;
    for (int i = 0; i < 480; ++i)
        frames << 1.0f << 0.0f;
    // The length is in bytes: 960 floats of 4 bytes each are 3840.
    const QList<qint16> out = c.convert(reinterpret_cast<const char*>(frames.constData()), frames.size() * 4);
    QCOMPARE(out.size(), 80);
    QVERIFY(qAbs(out.first() - 16384) <= 1 && qAbs(out.last() - 16384) <= 1);

    // 4 kHz mono Int16: every frame twice.
    QAudioFormat g;
    g.setSampleRate(4000);
    g.setChannelCount(1);
    g.setSampleFormat(QAudioFormat::Int16);
    // The same converter is reused with a new format; sizeof in is 6 bytes, three Int16 samples.
    c.setFormat(g);
    const qint16 in[3] = {1000, -1000, 3000};
    QCOMPARE(c.convert(reinterpret_cast<const char*>(in), sizeof in),
             (QList<qint16>{1000, 1000, -1000, -1000, 3000, 3000}));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs the slots. The moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestLineParsers)
#include "test_lineparsers.moc"
