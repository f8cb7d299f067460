// The caller-ID box's records and status texts, the recording files and their pruning, and the
// simulated box driven through its socket by lhdesk-phone.

#include "support/testsupport.h"

#include "core/callerid/device.h"
#include "core/callerid/phonecommand.h"
#include "core/callerid/simulateddevice.h"
#include "core/rules/callstatus.h"
#include "core/rules/eventrecord.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Collects the device events posted to it, as the main window would receive them.
class EventSink : public QObject {
public:
    // Events arrive in posting order, so tests check both the count and the position of each
    // decoded CallEvent.
    QList<CallEvent> received;
    // Only DeviceEvent types are taken here; every other event goes on to QObject. A record that
    // DecodeEventRecord rejects is dropped without a trace but still counts as handled.
    bool event(QEvent* e) override {
        if (e->type() != DeviceEvent::eventType()) return QObject::event(e);
        if (auto ev = DecodeEventRecord(static_cast<DeviceEvent*>(e)->record())) received << *ev;
        return true;
    }
};

// Builds a raw record of kEventRecordSize bytes in the layout the decoder reads: channel as 16-bit
// little-endian at offset 2, type at 4 and result at 12 as 32-bit little-endian, and the text at
// kEventDataOffset. Bytes 0-1 and 8-11 keep the filler. For example, channel -2 is stored as FE FF
// at offsets 2-3.
QByteArray record(qint16 channel, qint32 type, qint32 result, const QByteArray& data) {
    QByteArray r(kEventRecordSize, '\x55'); // unused bytes are never zero in real records either
    qToLittleEndian<qint16>(channel, r.data() + 2);
    qToLittleEndian<qint32>(type, r.data() + 4);
    qToLittleEndian<qint32>(result, r.data() + 12);
    // Data longer than the field is cut at kEventDataSize. Shorter data is followed by filler
    // rather than zeros, so a row that wants decoding to stop must carry its own NUL.
    memcpy(r.data() + kEventDataOffset, data.constData(), size_t(qMin<qsizetype>(data.size(), kEventDataSize)));
    return r;
}

// Creates any missing parent folders, then writes `bytes` copies of 'x'. When a valid UTC time is
// given, it is set as the modification time so the age rules can be tested.
void writeFile(const QString& path, qint64 bytes, const QDateTime& writtenUtc = QDateTime()) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failing QVERIFY in this void helper returns only from the helper. The failure is still
    // recorded, but the calling test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    f.flush(); // a later flush would stamp the file with the current time again
    if (writtenUtc.isValid()) QVERIFY(f.setFileTime(writtenUtc, QFileDevice::FileModificationTime));
    f.close();
}

// A zero in a header field means the header was not accepted. fileSize is filled whenever the file
// opens, so tests can compare it with dataSize.
struct WavInfo {
    quint32 riffSize = 0, dataSize = 0, rate = 0;
    quint16 format = 0, channels = 0, bits = 0;
    qint64 fileSize = 0;
};

// Accepts only the fixed 44-byte header: "RIFF" at 0 with its size at 4, "WAVEfmt " at 8, format
// at 20, channels at 22, rate at 24, bits at 34, then "data" at 36 with its size at 40. Any other
// chunk placed before the data makes the check fail and leaves the fields at zero.
WavInfo readWav(const QString& path) {
    QFile f(path);
    WavInfo w;
    if (!f.open(QIODevice::ReadOnly)) return w;
    const QByteArray h = f.read(44);
    w.fileSize = f.size();
    if (h.size() < 44 || !h.startsWith("RIFF") || h.mid(8, 8) != "WAVEfmt " || h.mid(36, 4) != "data") return w;
    w.riffSize = qFromLittleEndian<quint32>(h.constData() + 4);
    w.format = qFromLittleEndian<quint16>(h.constData() + 20);
    w.channels = qFromLittleEndian<quint16>(h.constData() + 22);
    w.rate = qFromLittleEndian<quint32>(h.constData() + 24);
    w.bits = qFromLittleEndian<quint16>(h.constData() + 34);
    w.dataSize = qFromLittleEndian<quint32>(h.constData() + 40);
    return w;
}

} // namespace

// Each private slot is one QtTest function, and each _data slot supplies the rows for the function
// of the same name.
class TestTelephonyCore : public QObject {
    Q_OBJECT
private slots:
    // TZ is set once for the whole process, and tzset makes the C library read it again. Shanghai
    // is UTC+8 with no daylight saving, so local dates and UTC dates differ by a fixed 8 hours.
    void initTestCase() {
        // A desk east of Greenwich: the pruning must count in UTC dates, not local ones.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    // QtTest calls init before every test function and before each data row of a data-driven one,
    // so ResetForTest runs that often.
    void init() { ResetForTest(); }

    void decodesRecords_data();
    void decodesRecords();
    void rejectsShortRecord();
    void encodesGbkWithinTheField();
    void statusTexts_data();
    void statusTexts();
    void recordingNames_data();
    void recordingNames();
    void spaceLines_data();
    void spaceLines();
    void folderSize();
    void pruning_data();
    void pruning();
    void pruningListsOnlyPlainFilesOfThePattern();
    void deletesAllRecordings();
    void deviceChoice();
    void simulatedBoxPostsRecordsOfCommands();
    void simulatedRecordingWritesAGrowingWav();
    void phoneToolDrivesTheBoxThroughItsSocket();
    void phoneToolUnderAFloodOfCommands();
    void phoneToolWithoutARunningProgram();
    void socketPathStaysShort();
    void longFolderSocketIsPrivate();
    void boxSocketComesBackAfterRunningOutOfFiles();
};

// Every row holds raw bytes and the four fields they must decode to. The data column is the text
// the decoder should return.
void TestTelephonyCore::decodesRecords_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("data");

    // The bytes after the first NUL must not appear in the decoded text.
    QTest::newRow("number, terminated") << record(0, 4, 0, QByteArray("13800138000\0garbage", 19)) << 0 << 4 << 0
                                        << "13800138000";
    // Negative values check that channel and result are read as signed. Channel -2 comes from a
    // 16-bit field and result -7 from a 32-bit one.
    QTest::newRow("negative channel and result") << record(-2, 21, -7, QByteArray("x\0", 2)) << -2 << 21 << -7 << "x";
    // A NUL in the first data byte gives an empty string, even though the rest of the field is
    // filler.
    QTest::newRow("large type") << record(63, 198, 0, QByteArray("\0", 1)) << 63 << 198 << 0 << "";
    // 张伟 in code page 936
    QTest::newRow("gbk text") << record(1, 13, 0, QByteArray("\xD5\xC5\xCE\xB0\0", 5)) << 1 << 13 << 0
                              << QStringLiteral("张伟");
    // The field is full and has no terminator, so the decoder must stop at kEventDataSize instead
    // of searching past the field for a NUL.
    QTest::newRow("field full, no terminator") << record(0, 20, 0, QByteArray(kEventDataSize, '7')) << 0 << 20 << 0
                                               << QString(kEventDataSize, QLatin1Char('7'));
    // The buffer is longer than one record. Decoding reads only the first record's worth, so the
    // trailing bytes change nothing.
    QByteArray longer = record(0, 4, 0, QByteArray("123\0", 4)) + QByteArray("trailing bytes");
    QTest::newRow("longer buffer, first 652 bytes") << longer << 0 << 4 << 0 << "123";
}

// Compares all four decoded fields. channel, type and result are widened to int so they can be
// compared with the columns.
void TestTelephonyCore::decodesRecords() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(int, result);
    QFETCH(QString, data);
    const auto e = DecodeEventRecord(bytes);
    QVERIFY(e);
    QCOMPARE(int(e->channel), channel);
    QCOMPARE(int(e->type), type);
    QCOMPARE(int(e->result), result);
    QCOMPARE(e->data, data);
}

// A buffer one byte short, and an empty one, both give an empty optional rather than a partial
// record.
void TestTelephonyCore::rejectsShortRecord() {
    QVERIFY(!DecodeEventRecord(QByteArray(kEventRecordSize - 1, '\0')));
    QVERIFY(!DecodeEventRecord(QByteArray()));
}

// Encoding writes the text as code page 936 followed by a NUL. In the first check, 王芳 takes 4
// bytes, then come the space and 11 digits, then the NUL: 17 bytes in all. Decoding it again must
// give back an equal CallEvent.
void TestTelephonyCore::encodesGbkWithinTheField() {
    const CallEvent e{3, 4, -1, QStringLiteral("王芳 13912345678")};
    const QByteArray r = EncodeEventRecord(e);
    QCOMPARE(r.size(), kEventRecordSize);
    QVERIFY(r.mid(kEventDataOffset).startsWith(QByteArray("\xCD\xF5\xB7\xBC 13912345678\0", 17)));
    QCOMPARE(DecodeEventRecord(r).value(), e);

    // 300 two-byte characters fill the field exactly (no terminator); one more never splits.
    const QString full(301, QChar(0x5F20)); // 张
    // 301 characters need 602 bytes. The field takes 300 of them, so the 301st is dropped whole.
    auto cut = DecodeEventRecord(EncodeEventRecord({0, 4, 0, full}));
    QCOMPARE(cut->data, QString(300, QChar(0x5F20)));
    // An odd byte left over stays empty rather than holding half a character.
    cut = DecodeEventRecord(EncodeEventRecord({0, 4, 0, QLatin1Char('a') + full}));
    QCOMPARE(cut->data, QLatin1Char('a') + QString(299, QChar(0x5F20)));
}

// Each expected text is ChannelPrefix followed by EventStatusText. Numbers follow the pattern of
// printf's "% d": a leading space before values of 0 or more, a minus sign in that place for
// negative ones.
void TestTelephonyCore::statusTexts_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("text");

    // The channel is shown counting from one, so channel 0 is written as "通道 1".
    QTest::newRow("number") << 0 << 4 << 0 << "13800138000" << QStringLiteral("通道 1: 接收到来电号码 13800138000");
    // With empty data, the ring text keeps its trailing space.
    QTest::newRow("ring, second text") << 1 << 3 << 0 << "" << QStringLiteral("通道 2: 来电震铃 ");
    QTest::newRow("missed") << 0 << 5 << 0 << "" << QStringLiteral("通道 1: 对方停止呼入，产生一个未接电话");
    QTest::newRow("local phone ringing, data")
        << 0 << 13 << 0 << "8001" << QStringLiteral("通道 1: 给本地phone口设备正在震铃 8001");
    QTest::newRow("dialled on the handset") << 0 << 20 << 0 << "95" << QStringLiteral("通道 1: 检测到话机拨号 95");
    // A result of 5 is written as " 5" and -3 as "-3", following the sign-place rule. The data
    // follows "data=".
    QTest::newRow("ringback, result and data")
        << 0 << 21 << 5 << "ab" << QStringLiteral("通道 1: 检测到回铃了 result= 5 data=ab");
    QTest::newRow("ringback, negative result")
        << 0 << 21 << -3 << "" << QStringLiteral("通道 1: 检测到回铃了 result=-3 data=");
    // Channel 9 is shown as 10.
    QTest::newRow("line idle") << 9 << 27 << 0 << "" << QStringLiteral("通道 10: 线路已空闲");
    QTest::newRow("call log") << 0 << 36 << 0 << "" << QStringLiteral("通道 1: 产生一个呼叫日志");
    QTest::newRow("soft hook") << 0 << 100 << 0 << "" << QStringLiteral("通道 1: 软摘挂机状态变化了  0");
    QTest::newRow("reserved number signal")
        << 0 << 198 << 0 << "139"
        << QStringLiteral("通道 1: 接收来电号码信号，可能是本次来电，也可能是多次接收到来电号码 (保留功能)139");
    // Types with no text of their own, whether unknown, negative, or lying between known ones such
    // as 30, fall back to the "ignored message" text with the id formatted by the same sign rule.
    QTest::newRow("unknown type") << 0 << 28 << 0 << "" << QStringLiteral("通道 1: 忽略处理消息 id= 28");
    QTest::newRow("negative type") << 0 << -4 << 0 << "" << QStringLiteral("通道 1: 忽略处理消息 id=-4");
    QTest::newRow("type between known ones") << 0 << 30 << 0 << "" << QStringLiteral("通道 1: 忽略处理消息 id= 30");
    // Channel -3 plus one gives -2, and its minus sign takes the place of the space.
    QTest::newRow("negative channel") << -3 << 6 << 0 << "" << QStringLiteral("通道-2: 软拨号结束");
}

void TestTelephonyCore::statusTexts() {
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(int, result);
    QFETCH(QString, data);
    QFETCH(QString, text);
    const CallEvent e{qint16(channel), type, result, data};
    QCOMPARE(ChannelPrefix(e.channel) + EventStatusText(e), text);
}

// A valid date and time give "yyyy-MM-dd HHmmss.wav" with the colons dropped. Any input that does
// not have exactly this form gives an empty name.
void TestTelephonyCore::recordingNames_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("name");

    QTest::newRow("morning") << "2024-03-05"
                             << "09:07:30"
                             << "2024-03-05 090730.wav";
    QTest::newRow("last second of the year") << "2024-12-31"
                                             << "23:59:59"
                                             << "2024-12-31 235959.wav";
    QTest::newRow("nothing logged yet") << ""
                                        << ""
                                        << "";
    // The hour must have two digits, so "9" is refused instead of being padded.
    QTest::newRow("short hour") << "2024-03-05"
                                << "9:07:30"
                                << "";
    // A date holding path parts is refused, so a name can never point outside the recordings
    // folder.
    QTest::newRow("path in the date") << "../../etc/"
                                      << "09:07:30"
                                      << "";
    QTest::newRow("separator in the time") << "2024-03-05"
                                           << "09:0/:30"
                                           << "";
    // A full-width digit is refused, so only ASCII 0-9 count as digits.
    QTest::newRow("full-width digits") << "2024-03-05" << QStringLiteral("０9:07:30") << "";
}

// Both functions must agree. The second one takes the date and time joined by a single space, the
// way a call time is stored.
void TestTelephonyCore::recordingNames() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, name);
    QCOMPARE(RecordingFileName(date, time), name);
    QCOMPARE(RecordingFileForCallTime(date + QLatin1Char(' ') + time), name);
}

// Sizes are counted in units of 1024. The unit moves up only when the size is strictly above 1 MiB
// or 1 GiB. Two decimals are always shown, followed by a space.
void TestTelephonyCore::spaceLines_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("used");

    QTest::newRow("empty") << qint64(0) << "0.00 KB ";
    QTest::newRow("512 B") << qint64(512) << "0.50 KB ";
    // 128 / 1024 = 0.125, and the tie rounds up to 0.13.
    QTest::newRow("tie rounds up") << qint64(128) << "0.13 KB ";
    // 1048576 / 1024 = 1024.00, which stays in KB because it is not above 1 MiB.
    QTest::newRow("1 MiB still KB") << qint64(1048576) << "1024.00 KB ";
    QTest::newRow("1 MiB + 1 in MB") << qint64(1048577) << "1.00 MB ";
    QTest::newRow("1 GiB still MB") << qint64(1073741824) << "1024.00 MB ";
    QTest::newRow("1 GiB + 1 in GB") << qint64(1073741825) << "1.00 GB ";
    QTest::newRow("2.5 GiB") << qint64(2684354560) << "2.50 GB ";
    // 2096103 / 1048576 ≈ 1.999, which rounds to "2.00" in MB.
    QTest::newRow("1.999 MiB rounds to 2.00") << qint64(2096103) << "2.00 MB ";
}

// The first argument is placed as the quota before " G", and the used-space text goes at the end.
void TestTelephonyCore::spaceLines() {
    QFETCH(qint64, bytes);
    QFETCH(QString, used);
    QCOMPARE(UsedSpaceText(bytes), used);
    QCOMPARE(RecordingSpaceLine(QStringLiteral("3"), bytes), QStringLiteral("录音空间：3 G,已经使用：") + used);
}

// The sum includes hidden files and nested folders: 300 + 12 + 200 = 512. A missing path gives
// nullopt, so an empty folder (0) can be told apart from one that is not there.
void TestTelephonyCore::folderSize() {
    TestHome home;
    const QString rec = ProgramFolder::recordFolder();
    QCOMPARE(FolderSize(rec), std::optional<qint64>(0));
    writeFile(rec + QStringLiteral("/a.wav"), 300);
    writeFile(rec + QStringLiteral("/.hidden"), 12);
    writeFile(rec + QStringLiteral("/old/2023/b.wav"), 200);
    QCOMPARE(FolderSize(rec), std::optional<qint64>(512));
    QCOMPARE(FolderSize(home.file(QStringLiteral("missing"))), std::nullopt);
    if (::geteuid() != 0) { // root reads everything
        // With only write permission, the subfolder cannot be listed. The whole size then becomes
        // nullopt instead of a partial sum.
        QFile::setPermissions(rec + QStringLiteral("/old"), QFile::WriteOwner);
        QCOMPARE(FolderSize(rec), std::nullopt);
        // Permission is given back so the temporary home can be removed afterwards.
        QFile::setPermissions(rec + QStringLiteral("/old"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// A file's age is the given date minus the UTC date of its last write. It is pruned when the age
// is above the number of days to keep. With keep 30, d31 (age 31) is pruned and d30 (age 30)
// stays.
void TestTelephonyCore::pruning_data() {
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QStringList>("pruned");

    // Today is 2024-03-31 in Shanghai (UTC+8). Files and their last write in UTC:
    //   d31: 2024-02-29 12:00  (31 days)     d30: 2024-03-01 12:00 (30 days)
    //   late: 2024-03-30 20:00 UTC = 2024-03-31 04:00 local (1 day by its UTC date)
    //   today: 2024-03-31 01:00
    QTest::newRow("30 days") << "30" << QStringList{"d31.wav"};
    // With keep 0, every file older than today's UTC date goes. That includes late.wav (UTC date
    // 03-30) even though its local date is the 31st. today.wav has age 0 and stays.
    QTest::newRow("0 days") << "0" << QStringList{"d30.wav", "d31.wav", "late.wav"};
    // The fraction is dropped: 30.9 keeps 30 days.
    QTest::newRow("whole part") << "30.9" << QStringList{"d31.wav"};
    // Surrounding blanks are ignored. With 29 days kept, d30 (age 30) is pruned too.
    QTest::newRow("blanks around") << " 29 " << QStringList{"d30.wav", "d31.wav"};
    // Text that is not a number falls back to 30 days.
    QTest::newRow("not a number keeps 30") << "abc" << QStringList{"d31.wav"};
    // A negative count acts like 0.
    QTest::newRow("negative keeps today") << "-5" << QStringList{"d30.wav", "d31.wav", "late.wav"};
}

// The function returns full paths inside the folder in no fixed order. The test checks the prefix,
// keeps only the file names, and sorts them before comparing.
void TestTelephonyCore::pruning() {
    QFETCH(QString, keep);
    QFETCH(QStringList, pruned);
    TestHome home;
    const QString rec = ProgramFolder::recordFolder();
    writeFile(rec + QStringLiteral("/d31.wav"), 10, QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    writeFile(rec + QStringLiteral("/d30.wav"), 10, QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
    writeFile(rec + QStringLiteral("/late.wav"), 10, QDateTime(QDate(2024, 3, 30), QTime(20, 0), Qt::UTC));
    writeFile(rec + QStringLiteral("/today.wav"), 10, QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC));
    // Here the folder is passed with a trailing slash; the next test passes it without one.
    QStringList got = RecordingsToPrune(rec + QLatin1Char('/'), keep, QDate(2024, 3, 31));
    for (QString& p : got) {
        QVERIFY2(p.startsWith(rec + QLatin1Char('/')), qPrintable(p));
        p = QFileInfo(p).fileName();
    }
    got.sort();
    QCOMPARE(got, pruned);
}

// With the default pattern, every plain file with a non-hidden name directly in the folder is
// listed. Hidden files and files in subfolders are not. A folder that does not exist gives an
// empty list, even with keep 0.
void TestTelephonyCore::pruningListsOnlyPlainFilesOfThePattern() {
    TestHome home;
    const QString rec = ProgramFolder::recordFolder();
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    writeFile(rec + QStringLiteral("/note.txt"), 1, old);    // not a recording, same age rule
    writeFile(rec + QStringLiteral("/noextension"), 1, old); // "*.*" still means every file
    writeFile(rec + QStringLiteral("/.hidden.wav"), 1, old);
    writeFile(rec + QStringLiteral("/sub/inner.wav"), 1, old);
    QStringList all = RecordingsToPrune(rec, QStringLiteral("30"), QDate(2024, 3, 31));
    for (QString& p : all)
        p = QFileInfo(p).fileName();
    all.sort();
    QCOMPARE(all, (QStringList{"noextension", "note.txt"}));
    // With the pattern narrowed to "*.txt", only note.txt is left.
    const QStringList wav = RecordingsToPrune(rec, QStringLiteral("30"), QDate(2024, 3, 31), QStringLiteral("*.txt"));
    QCOMPARE(wav.size(), 1);
    QVERIFY(RecordingsToPrune(home.file(QStringLiteral("missing")), QStringLiteral("0"), QDate(2024, 3, 31)).isEmpty());
}

// The whole recordings folder goes, including a read-only file inside a subfolder without write
// permission. A file beside it in the home stays. A second call, with nothing there, still reports
// success.
void TestTelephonyCore::deletesAllRecordings() {
    TestHome home;
    const QString rec = ProgramFolder::recordFolder();
    writeFile(rec + QStringLiteral("/a.wav"), 5);
    writeFile(rec + QStringLiteral("/sub/b.wav"), 5);
    QFile::setPermissions(rec + QStringLiteral("/sub/b.wav"), QFile::ReadOwner);
    QFile::setPermissions(rec + QStringLiteral("/sub"), QFile::ReadOwner | QFile::ExeOwner);
    writeFile(home.file(QStringLiteral("beside.txt")), 5);
    QVERIFY(DeleteAllRecordings());
    QVERIFY(!QFileInfo::exists(rec));
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("beside.txt"))));
    QVERIFY(DeleteAllRecordings()); // nothing there: nothing to do
}

// With nothing set, the kind is "none" with 2 simulated channels. The settings file can choose the
// backend and the channel count, CallerIdBackend overrides the setting, and an unknown backend
// name gives "none".
void TestTelephonyCore::deviceChoice() {
    TestHome home;
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("none"));
    QCOMPARE(SimulatedChannelCount(), 2);
    {
        QSettings s(ProgramFolder::settingsPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("device/backend"), QStringLiteral("sim"));
        // The channel count is stored as text and read back as the number 4.
        s.setValue(QStringLiteral("device/channels"), QStringLiteral("4"));
    }
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("sim"));
    QCOMPARE(SimulatedChannelCount(), 4);
    CallerIdBackend = QStringLiteral("none"); // the option wins over the setting
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("none"));
    QCOMPARE(MakeCallerIdDevice(ChosenDeviceKind())->kind(), QStringLiteral("none"));
    CallerIdBackend = QStringLiteral("sim");
    QCOMPARE(MakeCallerIdDevice(ChosenDeviceKind())->kind(), QStringLiteral("sim"));
    // An unknown option gives "none" rather than falling back to the "sim" in the settings.
    CallerIdBackend = QStringLiteral("isdn");
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("none"));
}

void TestTelephonyCore::simulatedBoxPostsRecordsOfCommands() {
    TestHome home;
    // The box is made for the home folder with two channels. It listens only between
    // QNV_OpenDevice and QNV_CloseDevice.
    SimulatedDevice box(home.path(), 2);
    EventSink sink;
    // QNV_DevInfo with 7 returns the channel count, and that count is 0 until the box is opened.
    QCOMPARE(box.QNV_DevInfo(0, 7), 0); // closed: no channels
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    QVERIFY(QFileInfo::exists(box.socketPath()));
    QCOMPARE(box.QNV_DevInfo(0, 7), 2);
    // Registering the sink on index 0 returns 1. Index 2 is past the two channels and returns 0.
    QCOMPARE(box.QNV_Event(0, 30, &sink, QStringLiteral("0"), QStringLiteral("0"), 0), 1);
    QCOMPARE(box.QNV_Event(2, 30, &sink, QStringLiteral("0"), QStringLiteral("0"), 0), 0);

    bool ok = false;
    // Commands count channels from one, so "ring 1" posts to channel 0: first type 3 with no data,
    // then type 4 with the number.
    box.perform({QStringLiteral("ring"), QStringLiteral("1"), QStringLiteral("13800138000")}, &ok);
    QVERIFY(ok);
    // The words after channel, type and result are joined with single spaces into the data: "张 伟".
    box.perform({QStringLiteral("event"), QStringLiteral("1"), QStringLiteral("21"), QStringLiteral("-2"),
                 QStringLiteral("张"), QStringLiteral("伟")},
                &ok);
    QVERIFY(ok);
    // Posting goes through the event queue, so QTRY keeps the loop running until all three have
    // arrived.
    QTRY_COMPARE(sink.received.size(), 3);
    QCOMPARE(sink.received.at(0), (CallEvent{0, 3, 0, QString()}));
    QCOMPARE(sink.received.at(1), (CallEvent{0, 4, 0, QStringLiteral("13800138000")}));
    QCOMPARE(sink.received.at(2), (CallEvent{0, 21, -2, QStringLiteral("张 伟")}));

    // Refusals post nothing.
    const QString noSuch = box.perform({QStringLiteral("offhook"), QStringLiteral("3")}, &ok);
    QVERIFY(!ok);
    QVERIFY2(noSuch.contains(QLatin1String("2 channel")), qPrintable(noSuch));
    // Channel 2 exists, but no sink was registered on index 1, so the command is refused.
    box.perform({QStringLiteral("offhook"), QStringLiteral("2")}, &ok); // exists, but nobody listens
    QVERIFY(!ok);
    // A type that is not a number is refused, and so is a dial with no number.
    box.perform({QStringLiteral("event"), QStringLiteral("1"), QStringLiteral("x")}, &ok);
    QVERIFY(!ok);
    box.perform({QStringLiteral("dial"), QStringLiteral("1")}, &ok);
    QVERIFY(!ok);
    // Running the event loop once lets any event that was posted by mistake arrive before the
    // count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(sink.received.size(), 3);

    // Closing removes the socket file, and commands given after the close are refused.
    box.QNV_CloseDevice(255, 0);
    QVERIFY(!QFileInfo::exists(box.socketPath()));
    box.perform({QStringLiteral("missed"), QStringLiteral("1")}, &ok);
    QVERIFY(!ok);
}

void TestTelephonyCore::simulatedRecordingWritesAGrowingWav() {
    TestHome home;
    SimulatedDevice box(home.path(), 1);
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    const QString path = RecordingPath(QStringLiteral("2024-03-05 090730.wav"));
    // Operation 1 starts recording into the path and returns a handle of 1 or more. Operation 9
    // with that handle stops it.
    const qint32 h = box.QNV_RecordFile(0, 1, 0, 3, path);
    QVERIFY(h >= 1);
    // Audio keeps arriving until the stop, and the file is a valid WAV all along.
    QTRY_VERIFY(readWav(path).dataSize >= 1600); // 0.1 s
    WavInfo w = readWav(path);
    QCOMPARE(w.format, quint16(1));
    QCOMPARE(w.channels, quint16(1));
    QCOMPARE(w.rate, quint32(8000));
    QCOMPARE(w.bits, quint16(16));
    QCOMPARE(qint64(w.dataSize) + 44, w.fileSize);
    QCOMPARE(w.riffSize, w.dataSize + 36);

    // The first stop returns 1. A second stop on the same handle returns 0.
    QCOMPARE(box.QNV_RecordFile(0, 9, h, 0, QString()), 1);
    const qint64 stopped = readWav(path).fileSize;
    // The 300 ms wait shows that nothing more is written after the stop.
    QTest::qWait(300);
    QCOMPARE(readWav(path).fileSize, stopped);
    QCOMPARE(box.QNV_RecordFile(0, 9, h, 0, QString()), 0); // already stopped

    // A recording never replaces a file.
    const qint64 size = QFileInfo(path).size();
    // The file already exists, so the start fails with a handle below 1 and the file keeps its
    // size.
    QVERIFY(box.QNV_RecordFile(0, 1, 0, 3, path) < 1);
    QCOMPARE(QFileInfo(path).size(), size);
    // Recording into a folder that is not there fails with a handle below 1.
    QVERIFY(box.QNV_RecordFile(0, 1, 0, 3, home.file(QStringLiteral("nowhere/x.wav"))) < 1);
    // Closing the box finishes a running recording.
    const QString second = RecordingPath(QStringLiteral("2024-03-05 091000.wav"));
    // The new handle is above the earlier one, so handles are not reused within the box's life.
    QVERIFY(box.QNV_RecordFile(0, 1, 0, 3, second) > h);
    box.QNV_CloseDevice(255, 0);
    QCOMPARE(box.runningRecordings(), 0);
    // After the close, the header still matches the file: data size plus 44 equals the file size.
    QCOMPARE(qint64(readWav(second).dataSize) + 44, readWav(second).fileSize);
}

void TestTelephonyCore::phoneToolDrivesTheBoxThroughItsSocket() {
    TestHome home;
    // The tool is given the same home with --home, and finds the box's socket from that folder.
    SimulatedDevice box(home.path(), 2);
    EventSink sink;
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    // The sink listens on index 1, which is channel 2 in the tool's words.
    box.QNV_Event(1, 30, &sink, QStringLiteral("0"), QStringLiteral("0"), 0);

    // QTRY polls with this thread's event loop turning, so events posted to the sink are delivered
    // while the tool runs. Exit codes seen here: 0 when done, 1 when the box refuses, 2 for wrong
    // words.
    auto run = [&](const QStringList& args, int* code, QString* out, QString* err) {
        QProcess p;
        p.start(QStringLiteral(LHDESK_PHONE_PATH), QStringList{QStringLiteral("--home"), home.path()} + args);
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 20000); // the box answers meanwhile
        *code = p.exitCode();
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
    };
    int code = -1;
    QString out, err;
    run({QStringLiteral("ring"), QStringLiteral("2"), QStringLiteral("13912345678")}, &code, &out, &err);
    QCOMPARE(code, 0);
    run({QStringLiteral("event"), QStringLiteral("2"), QStringLiteral("13"), QStringLiteral("0"),
         QStringLiteral("分机 8")},
        &code, &out, &err);
    QCOMPARE(code, 0);
    QTRY_COMPARE(sink.received.size(), 3);
    QCOMPARE(sink.received.at(0), (CallEvent{1, 3, 0, QString()}));
    QCOMPARE(sink.received.at(1), (CallEvent{1, 4, 0, QStringLiteral("13912345678")}));
    QCOMPARE(sink.received.at(2), (CallEvent{1, 13, 0, QStringLiteral("分机 8")}));

    // The status output reports the box's channel count.
    run({QStringLiteral("status")}, &code, &out, &err);
    QCOMPARE(code, 0);
    QVERIFY2(out.contains(QLatin1String("2 channel")), qPrintable(out));
    // The box refuses a channel it does not have; the tool says why and fails.
    run({QStringLiteral("offhook"), QStringLiteral("5")}, &code, &out, &err);
    QCOMPARE(code, 1);
    QVERIFY2(err.contains(QLatin1String("does not exist")), qPrintable(err));
    // Wrong words never reach the box.
    run({QStringLiteral("ring"), QStringLiteral("1")}, &code, &out, &err);
    QCOMPARE(code, 2);
    QVERIFY2(err.contains(QLatin1String("usage: ring CH NUMBER")), qPrintable(err));
    QCOMPARE(sink.received.size(), 3);
}

void TestTelephonyCore::phoneToolUnderAFloodOfCommands() {
    // Two hundred commands at once; the box's thread accepts none until all have been started
    // (which takes seconds): every one waits its turn and is carried out.
    TestHome home;
    // Each ring posts two events, so 200 rings must give 400 events on channel 0.
    SimulatedDevice box(home.path(), 1);
    EventSink sink;
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    box.QNV_Event(0, 30, &sink, QStringLiteral("0"), QStringLiteral("0"), 0);
    constexpr int kCommands = 200;
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int i = 0; i < kCommands; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(LHDESK_PHONE_PATH),
                 {QStringLiteral("--home"), home.path(), QStringLiteral("ring"), QStringLiteral("1"),
                  QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))});
        tools.push_back(std::move(p));
    }
    QStringList failed;
    for (auto& p : tools) {
        // Each tool may take up to 120 s. Any failure keeps its error text for the message below.
        QTRY_VERIFY_WITH_TIMEOUT(p->state() == QProcess::NotRunning, 120000);
        if (p->exitCode() != 0) failed << QString::fromUtf8(p->readAllStandardError());
    }
    // The message gives the number of failures and the first error text.
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 failed: %2").arg(failed.size()).arg(failed.value(0))));
    QTRY_COMPARE(sink.received.size(), 2 * kCommands);
}

void TestTelephonyCore::phoneToolWithoutARunningProgram() {
    TestHome home;
    QProcess p;
    p.start(QStringLiteral(LHDESK_PHONE_PATH),
            {QStringLiteral("--home"), home.path(), QStringLiteral("ring"), QStringLiteral("1"), QStringLiteral("1")});
    // No box is opened in this test, so nothing here has to answer. A blocking wait is enough, and
    // the tool must report that the program is not running.
    QVERIFY(p.waitForFinished(20000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("not running")));
}

// A short folder gets "lhdesk-phone.sock" directly inside it. The 125-character folder still gets
// an encoded path of at most 100 bytes. A trailing slash gives the same path, and a different
// folder gives a different one.
void TestTelephonyCore::socketPathStaysShort() {
    const QString shortFolder = QStringLiteral("/tmp/desk");
    QCOMPARE(PhoneSocketPath(shortFolder), QStringLiteral("/tmp/desk/lhdesk-phone.sock"));
    const QString deep = QStringLiteral("/tmp/") + QString(120, QLatin1Char('d'));
    const QString path = PhoneSocketPath(deep);
    QVERIFY(QFile::encodeName(path).size() <= 100);
    QCOMPARE(PhoneSocketPath(deep + QLatin1Char('/')), path); // the same folder meets the same socket
    QVERIFY(PhoneSocketPath(deep + QLatin1Char('x')) != path);
}

void TestTelephonyCore::longFolderSocketIsPrivate() {
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // The destructor puts both variables back even when a QVERIFY or QCOMPARE returns early. A
    // null value stands for "was not set" and is unset again.
    struct Restore {
        QByteArray runtime, tmp;
        ~Restore() {
            runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
            tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
        }
    } restore{savedRuntime, savedTmp};
    QTemporaryDir base;
    // The folder name alone is far longer than the socket path allows, so the socket has to be
    // placed somewhere else.
    const QString deep = base.path() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    QVERIFY(QDir().mkpath(deep));

    // The user's runtime folder: the socket goes there.
    QTemporaryDir runtime; // 0700
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString path = PhoneSocketPath(deep);
    // The socket sits directly inside XDG_RUNTIME_DIR.
    QCOMPARE(QFileInfo(path).absolutePath(), runtime.path());

    // And the box listens there, where lhdesk-phone finds it by the same rule.
    SimulatedDevice box(deep, 1);
    EventSink sink;
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    // The box computes its socket path by the same rule as the tool, so the two meet there.
    QCOMPARE(box.socketPath(), path);
    box.QNV_Event(0, 30, &sink, QStringLiteral("0"), QStringLiteral("0"), 0);
    QProcess tool;
    tool.start(QStringLiteral(LHDESK_PHONE_PATH), {QStringLiteral("--home"), deep, QStringLiteral("ring"),
                                                   QStringLiteral("1"), QStringLiteral("13800138000")});
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 20000);
    QCOMPARE(tool.exitCode(), 0);
    // One ring gives two events.
    QTRY_COMPARE(sink.received.size(), 2);
    box.QNV_CloseDevice(255, 0);

    // Without one, a folder of this user's own below the temporary folder, never a name in the
    // temporary folder itself that another user could take first.
    QTemporaryDir shared;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    // Without XDG_RUNTIME_DIR, the socket's folder must be a child of TMPDIR, not TMPDIR itself.
    // It must be owned by the effective user and carry no group or other permission bits.
    const QFileInfo own(QFileInfo(PhoneSocketPath(deep)).absolutePath());
    QVERIFY2(own.absoluteFilePath() != shared.path() && own.absolutePath() == shared.path(),
             qPrintable(own.absoluteFilePath()));
    QCOMPARE(own.ownerId(), uint(::geteuid()));
    QCOMPARE(QFile::permissions(own.absoluteFilePath()) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
}

void TestTelephonyCore::boxSocketComesBackAfterRunningOutOfFiles() {
    TestHome home;
    SimulatedDevice box(home.path(), 1);
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    // A client knocks while the process has no descriptor left to take it with: Qt gives the
    // listening socket up.
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(client >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(box.socketPath());
    // address was zero-filled, so the name ends with a NUL as long as it is shorter than sun_path.
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // connect succeeds before any accept, because the listening socket queues the connection.
    QCOMPARE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    // The soft limit is capped at 1024 so the loop below runs out quickly. The hard limit is kept,
    // so the old soft limit can be set again afterwards.
    const rlimit fewer{qMin<rlim_t>(limit.rlim_cur, 1024), limit.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &fewer);
    QList<int> used;
    // /dev/null is opened until open fails, which leaves no descriptor free in the process.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        used << fd;
    // QTRY turns the event loop, so the box sees the pending connection while no descriptor is
    // free and stops listening.
    QTRY_VERIFY(!box.isListening());
    for (int fd : used)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::close(client);

    // Descriptors free again: the box listens again and takes commands.
    QTRY_VERIFY_WITH_TIMEOUT(box.isListening(), 5 * SimulatedDevice::kRelistenMs);
    QProcess tool;
    tool.start(QStringLiteral(LHDESK_PHONE_PATH), {QStringLiteral("--home"), home.path(), QStringLiteral("status")});
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 20000);
    QCOMPARE(tool.exitCode(), 0);
}

// QTEST_MAIN supplies main and runs the slots in order. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTelephonyCore)
#include "test_telephony_core.moc"
