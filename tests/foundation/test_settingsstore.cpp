/*
 * Checks the settings store that keeps program values as named text under registry-like keys, the
 * recording settings loaded from it into shared globals, and its plain INI file in the program
 * folder. Each test function and each data row runs in a fresh TestHome made by init and released
 * by cleanup, with ResetForTest clearing shared state in between, so no row sees another's values.
 * Each table-driven test pairs a _data method that supplies rows with the method of the same name
 * that fetches them. The damage tests check both the repair run at start and writes that meet a
 * damaged file later.
 */
#include "core/callerid/device.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "support/testsupport.h"

#include <QSettings>
#include <QTest>

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row: first a new home, then the
    // shared state is reset.
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest();
    }
    // Releasing the home here means the next init always builds a new one.
    void cleanup() { m_home.reset(); }

    void defaultsOnANewMachine();
    void readRules_data();
    void readRules();
    void onlyTextValuesAreWritten();
    void savingUpdatesTheCopyTrimmed();
    void valuesSurviveARestart();
    void savedPastAnUnreadableLine();
    void damagedFileReadAndRewrittenWithoutLoss_data();
    void damagedFileReadAndRewrittenWithoutLoss();

private:
    // Owned for one test only: made in init, released in cleanup.
    std::unique_ptr<TestHome> m_home;
};

void TestSettingsStore::defaultsOnANewMachine() {
    // Every global is first set to a marker, so each comparison below proves LoadRecordingSettings
    // wrote it rather than it keeping an earlier value; with nothing stored, the results are 3, 30
    // and 0.
    RecordingQuota = RecordingKeepDays = RecordingOn = QStringLiteral("x");
    LoadRecordingSettings();
    QCOMPARE(RecordingQuota, QStringLiteral("3"));
    QCOMPARE(RecordingKeepDays, QStringLiteral("30"));
    QCOMPARE(RecordingOn, QStringLiteral("0"));
}

// Each row gives the stored text, what ReadRegValue returns, and what ReadRegValueOr returns with
// a default of 30. ReadRegValue hands back blanks as stored, while the default replaces any value
// that is blank or comes back empty.
void TestSettingsStore::readRules_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("withDefault");
    QTest::newRow("plain") << "7"
                           << "7"
                           << "7";
    QTest::newRow("blanks only are empty") << "   "
                                           << "   "
                                           << "30";
    QTest::newRow("kept untrimmed") << " 7 "
                                    << " 7 "
                                    << " 7 ";
    QTest::newRow("chinese") << "岚衡"
                             << "岚衡"
                             << "岚衡";
    // 1022 bytes + terminator fit the 1024-byte buffer; 1023 do not.
    QTest::newRow("1022 bytes") << QString(1022, QLatin1Char('a')) << QString(1022, QLatin1Char('a'))
                                << QString(1022, QLatin1Char('a'));
    // One byte past the limit reads as empty text, not a cut-off value, so the default takes over;
    // the next row fails the same way, since 512 characters at two bytes each are 1024 bytes.
    QTest::newRow("1023 bytes") << QString(1023, QLatin1Char('a')) << ""
                                << "30";
    // Two bytes a character in code page 936.
    QTest::newRow("512 chinese characters") << QString(512, QChar(0x5C9A)) << ""
                                            << "30";
}

void TestSettingsStore::readRules() {
    QFETCH(QString, stored);
    QFETCH(QString, read);
    QFETCH(QString, withDefault);
    // The same name is written once, then read twice, plain and with a default, so both reads see
    // the same stored text.
    WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), REG_SZ, stored);
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数")), read);
    QCOMPARE(ReadRegValueOr(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), QStringLiteral("30")),
             withDefault);
}

void TestSettingsStore::onlyTextValuesAreWritten() {
    // A value type other than REG_SZ is not stored, so the read right after comes back empty.
    WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), 4, QStringLiteral("9"));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QString());
    // Values of the two keys do not mix.
    WriteRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("录音空间"), REG_SZ, QStringLiteral("9"));
    // After a REG_SZ write of the same name under RegKeyBrelvo, RegKeyDeliver's value must still
    // be empty.
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QString());
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("录音空间")), QStringLiteral("9"));
}

void TestSettingsStore::savingUpdatesTheCopyTrimmed() {
    // The in-memory RecordingOn gets the trimmed text, while the stored value keeps its spaces.
    SaveRecordingSetting(QStringLiteral("是否录音"), QStringLiteral(" 1 "));
    QCOMPARE(RecordingOn, QStringLiteral("1"));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral(" 1 "));
}

void TestSettingsStore::valuesSurviveARestart() {
    SaveRecordingSetting(QStringLiteral("录音空间"), QStringLiteral("5"));
    SaveRecordingSetting(QStringLiteral("是否录音"), QStringLiteral("1"));
    // The in-memory copies are cleared here, so the values checked after LoadRecordingSettings can
    // only come from the file.
    ResetProcessState();
    LoadRecordingSettings();
    QCOMPARE(RecordingQuota, QStringLiteral("5"));
    QCOMPARE(RecordingOn, QStringLiteral("1"));
    // The file is a plain INI in the program folder.
    QVERIFY(QFile::exists(ProgramFolder::settingsPath()));
}

void TestSettingsStore::savedPastAnUnreadableLine() {
    // A hand-edited file with a line that is no "name=value": saving still writes the file, and
    // says so.
    QFile ini(ProgramFolder::settingsPath());
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first line is no name=value pair; the [device] section after it must still be read,
    // which the channel count of 4 then shows.
    ini.write("0x1F\n[device]\nchannels=4\n");
    ini.close();
    // The write must report success even with the bad line at the head of the file.
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), REG_SZ, QStringLiteral("7")));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QStringLiteral("7"));
    QCOMPARE(SimulatedChannelCount(), 4);

    // The bad line is appended again after the rewrite, so SaveDeviceSettings is also checked
    // against it, not just WriteRegValue.
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("0x1F\n");
    ini.close();
    DeviceSettings s = LoadDeviceSettings();
    s.backend = QStringLiteral("sim");
    QVERIFY(SaveDeviceSettings(s));
    QCOMPARE(LoadDeviceSettings().backend, QStringLiteral("sim"));
}

void TestSettingsStore::damagedFileReadAndRewrittenWithoutLoss_data() {
    // The damage bytes go before the readable part; skipped is how many lines the repair must
    // drop.
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<int>("skipped");
    // 300 bytes of noise from a fixed seed: of such heads, four in ten made the whole file unreadable.
    QByteArray noise;
    // A fixed seed and the same three shift-and-xor steps (left 13, right 17, left 5) give the
    // same 300 bytes on every run, so the skipped count stays stable.
    quint32 x = 2463534242u;
    while (noise.size() < 300) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        noise += char(x & 0xFF);
    }
    // Every line of the noise is expected to be dropped: its newline count plus one, because its
    // last line is ended by the newline appended in the row.
    const int noiseLines = int(noise.count('\n')) + 1;
    QTest::newRow("300 random bytes at the head") << noise + "\n" << noiseLines;
    // Each of the following rows damages exactly one line, so one line is skipped.
    QTest::newRow("a stray quote swallowing the lines after it") << QByteArray("note=\"unfinished\n") << 1;
    QTest::newRow("a section never closed") << QByteArray("[device\n") << 1;
    QTest::newRow("a line carried on by a backslash") << QByteArray("path=C:\\\n") << 1;
    QTest::newRow("bytes that are no text") << QByteArray("name=\xff\xfe\x01\n") << 1;
}

void TestSettingsStore::damagedFileReadAndRewrittenWithoutLoss() {
    QFETCH(QByteArray, damage);
    QFETCH(int, skipped);
    const QString path = ProgramFolder::settingsPath();
    // Sections the program writes, one it does not know and a comment, after the damage.
    const QByteArray readable = "[device]\nbackend=sim\nchannels=3\n"
                                "[other]\nmine=kept as written\n; a comment\n";
    // Rewrites the whole file as damage followed by the readable part, so each phase below starts
    // from the same bytes.
    auto damageFile = [&] {
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(damage + readable);
    };
    // QSettings reads the file directly: NoError shows the damage is gone, and both the program's
    // section and the unknown one must still hold their values.
    auto nothingLost = [&] {
        QSettings back(path, QSettings::IniFormat);
        QCOMPARE(back.status(), QSettings::NoError);
        QCOMPARE(back.value(QStringLiteral("device/backend")).toString(), QStringLiteral("sim"));
        QCOMPARE(back.value(QStringLiteral("other/mine")).toString(), QStringLiteral("kept as written"));
    };

    // The check at start: the lines that read are kept, the original beside the file, said once.
    damageFile();
    // The repair keeps the lines that read, counts the dropped ones, and leaves the untouched
    // original beside the file, named with the path plus .bad-; the text shown to the user must
    // name that copy.
    const SettingsRepair repair = RepairSettingsFile();
    QVERIFY(repair.repaired && repair.written);
    QCOMPARE(repair.skippedLines, skipped);
    QVERIFY2(repair.keptAs.startsWith(path + QStringLiteral(".bad-")), qPrintable(repair.keptAs));
    QFile kept(repair.keptAs);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damage + readable);
    QVERIFY(SettingsRepairText(repair).contains(repair.keptAs));
    QVERIFY(!RepairSettingsFile().repaired); // the file now reads whole
    QCOMPARE(ChosenDeviceKind(), QStringLiteral("sim"));
    QCOMPARE(SimulatedChannelCount(), 3);
    // A write after the repair must keep the unknown [other] section, which nothingLost then
    // checks.
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音"), REG_SZ, QStringLiteral("1")));
    nothingLost();
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral("1"));

    // Damage met by a write while the program runs: the write keeps what could be read too.
    damageFile();
    // No repair runs first this time: WriteRegValue meets the damage itself and must still keep
    // both sections.
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音"), REG_SZ, QStringLiteral("0")));
    nothingLost();
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral("0"));
    // The device settings are loaded before the file is damaged again, so the save below writes
    // over damage it never read.
    DeviceSettings device = LoadDeviceSettings();
    damageFile();
    device.silence = 9;
    QVERIFY(SaveDeviceSettings(device));
    nothingLost();
    QCOMPARE(LoadDeviceSettings().silence, 9);
}

QTEST_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
