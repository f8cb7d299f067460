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
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest();
    }
    void cleanup() { m_home.reset(); }

    void defaultsOnANewMachine();
    void readRules_data();
    void readRules();
    void onlyTextValuesAreWritten();
    void savingUpdatesTheCopyTrimmed();
    void valuesSurviveARestart();
    void savedPastAnUnreadableLine();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestSettingsStore::defaultsOnANewMachine() {
    RecordingQuota = RecordingKeepDays = RecordingOn = QStringLiteral("x");
    LoadRecordingSettings();
    QCOMPARE(RecordingQuota, QStringLiteral("3"));
    QCOMPARE(RecordingKeepDays, QStringLiteral("30"));
    QCOMPARE(RecordingOn, QStringLiteral("0"));
}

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
    WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), REG_SZ, stored);
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数")), read);
    QCOMPARE(ReadRegValueOr(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), QStringLiteral("30")),
             withDefault);
}

void TestSettingsStore::onlyTextValuesAreWritten() {
    WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), 4, QStringLiteral("9"));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QString());
    // Values of the two keys do not mix.
    WriteRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("录音空间"), REG_SZ, QStringLiteral("9"));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QString());
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("录音空间")), QStringLiteral("9"));
}

void TestSettingsStore::savingUpdatesTheCopyTrimmed() {
    SaveRecordingSetting(QStringLiteral("是否录音"), QStringLiteral(" 1 "));
    QCOMPARE(RecordingOn, QStringLiteral("1"));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral(" 1 "));
}

void TestSettingsStore::valuesSurviveARestart() {
    SaveRecordingSetting(QStringLiteral("录音空间"), QStringLiteral("5"));
    SaveRecordingSetting(QStringLiteral("是否录音"), QStringLiteral("1"));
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
    ini.write("0x1F\n[device]\nchannels=4\n");
    ini.close();
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), REG_SZ, QStringLiteral("7")));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QStringLiteral("7"));
    QCOMPARE(SimulatedChannelCount(), 4);

    QVERIFY(ini.open(QIODevice::Append));
    ini.write("0x1F\n");
    ini.close();
    DeviceSettings s = LoadDeviceSettings();
    s.backend = QStringLiteral("sim");
    QVERIFY(SaveDeviceSettings(s));
    QCOMPARE(LoadDeviceSettings().backend, QStringLiteral("sim"));
}

QTEST_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
