/*
 * Tests frmRecordset: how it displays the stored quota and days to keep, how each save button
 * writes one setting to the registry store and the loaded globals, how it reports a settings file
 * it cannot write, how it empties the recording folder, and how its driver button asks the main
 * window for device setup. init resets state, makes a fresh TestHome and reloads the recording
 * settings so the globals start from that empty store; the window reads them, plus the recording
 * folder's size, when it loads.
 */
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "settings/recordingsettings.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The recording settings window: what it shows, what it stores, deleting every recording and
// starting the driver installer.
class TestRecordingSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_home.reset(); }

    void showsTheSettings_data();
    void showsTheSettings();
    void savingStoresTheTexts();
    void readOnlySettingsFileIsSaid();
    void deleteAllLeavesAnEmptyFolder_data();
    void deleteAllLeavesAnEmptyFolder();
    void driverButtonOpensDeviceSetup();

private:
    static void writeFile(const QString& path, const QByteArray& data);
    static QByteArray fileBytes(const QString& path);
    std::unique_ptr<TestHome> m_home;
};

void TestRecordingSettings::init() {
    ResetForTest();
    m_home = std::make_unique<TestHome>();
    // Reloading after the new home is in place keeps the globals from carrying values over from
    // the previous test.
    LoadRecordingSettings();
}

QByteArray TestRecordingSettings::fileBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array, which can still be compared.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestRecordingSettings::writeFile(const QString& path, const QByteArray& data) {
    // Parent folders are created first, so paths into subfolders of the recording folder work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void TestRecordingSettings::showsTheSettings_data() {
    // An empty stored value means the key is never written, which is how the defaults of 3.00 and
    // 7… are reached.
    QTest::addColumn<QString>("quota"); // stored; empty: nothing stored
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("shownQuota");
    QTest::addColumn<QString>("shownDays");
    // With nothing stored the window shows its defaults, a quota of 3.00 and 30 days.
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "3.00"
                                    << "30";
    // A numeric quota is shown with two decimals, so 5 becomes 5.00 and 2.5 becomes 2.50, while
    // the days are shown as stored.
    QTest::newRow("stored values") << "5"
                                   << "7"
                                   << "5.00"
                                   << "7";
    QTest::newRow("fraction") << "2.5"
                              << "365"
                              << "2.50"
                              << "365";
    QTest::newRow("not a number shows as stored") << "abc"
                                                  << "x"
                                                  << "abc"
                                                  << "x";
}

void TestRecordingSettings::showsTheSettings() {
    QFETCH(QString, quota);
    QFETCH(QString, days);
    QFETCH(QString, shownQuota);
    QFETCH(QString, shownDays);
    if (!quota.isEmpty())
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), REG_SZ, quota);
    if (!days.isEmpty())
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), REG_SZ, days);
    // The settings are reloaded after writing, since the window reads the globals rather than the
    // registry.
    LoadRecordingSettings();
    // 512 bytes are written before the window loads; 512 / 1024 is shown as 0.50 KB with a
    // trailing space.
    writeFile(ProgramFolder::recordFolder() + QStringLiteral("/2024-03-05 090730.wav"), QByteArray(512, 'x'));
    frmRecordset* w = forms().get<frmRecordset>();
    QCOMPARE(Find<QLineEdit>(w, QStringLiteral("txt"))->text(), shownQuota);
    QCOMPARE(Find<QLineEdit>(w, QStringLiteral("txt2"))->text(), shownDays);
    QCOMPARE(Find<QLabel>(w, QStringLiteral("Label2"))->text(), QStringLiteral("0.50 KB "));
}

void TestRecordingSettings::savingStoresTheTexts() {
    frmRecordset* w = forms().get<frmRecordset>();
    // The registry gets the text exactly as typed, blanks included, while the loaded global holds
    // it trimmed.
    Find<QLineEdit>(w, QStringLiteral("txt"))->setText(QStringLiteral(" 5 "));
    // Command2 saves only the quota and Command3 only the days, each with its own flashed note.
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QStringLiteral(" 5 "));
    QCOMPARE(RecordingQuota, QStringLiteral("5"));
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("录音空间已经保存！"));

    Find<QLineEdit>(w, QStringLiteral("txt2"))->setText(QStringLiteral("7"));
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("Command3")), Qt::LeftButton);
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数")), QStringLiteral("7"));
    QCOMPARE(RecordingKeepDays, QStringLiteral("7"));
    // The second note sits at index 1 because the first save's note is still in the list.
    QCOMPARE(FlashedTexts().value(1), QStringLiteral("自动保留录音天数 ！"));
    QCOMPARE(RecordingQuota, QStringLiteral("5")); // one save leaves the other setting alone
}

void TestRecordingSettings::readOnlySettingsFileIsSaid() {
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), REG_SZ, QStringLiteral("3")));
    // The home stays writable but the settings file is made read-only before the window saves.
    SetMode(m_home->path(), 0755);
    SetMode(ProgramFolder::settingsPath(), 0444);
    const QByteArray before = fileBytes(ProgramFolder::settingsPath());
    frmRecordset* w = forms().get<frmRecordset>();
    {
        PlainUser plain;
        Find<QLineEdit>(w, QStringLiteral("txt"))->setText(QStringLiteral("5"));
        QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("Command2")), Qt::LeftButton);
        Find<QLineEdit>(w, QStringLiteral("txt2"))->setText(QStringLiteral("7"));
        QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("Command3")), Qt::LeftButton);
    }
    SetMode(ProgramFolder::settingsPath(), 0644);
    const QString failed = QStringLiteral("无法保存设置文件：") + ProgramFolder::settingsPath();
    // Each of the two saves reports the same failure naming the settings file, flashes no success
    // note and leaves the file's bytes unchanged.
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().at(0).text, failed);
    QCOMPARE(MessageBox::shown().at(1).text, failed);
    QVERIFY(FlashedTexts().isEmpty());
    QCOMPARE(fileBytes(ProgramFolder::settingsPath()), before);
}

void TestRecordingSettings::deleteAllLeavesAnEmptyFolder_data() {
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("recordings in the folder") << true;
    QTest::newRow("folder missing") << false;
}

void TestRecordingSettings::deleteAllLeavesAnEmptyFolder() {
    QFETCH(bool, folderThere);
    const QString folder = ProgramFolder::recordFolder();
    if (folderThere) {
        writeFile(folder + QStringLiteral("/2024-03-05 090730.wav"), QByteArray(4096, 'x'));
        // The nested file counts toward the size: 4096 + 100 = 4196 bytes, and 4196 / 1024 ≈ 4.10
        // KB.
        writeFile(folder + QStringLiteral("/old/2023-01-01 000000.wav"), QByteArray(100, 'x'));
    } else {
        // With the folder removed, the size label is empty when the window opens.
        QVERIFY(QDir(folder).removeRecursively());
    }
    frmRecordset* w = forms().get<frmRecordset>();
    QCOMPARE(Find<QLabel>(w, QStringLiteral("Label2"))->text(), folderThere ? QStringLiteral("4.10 KB ") : QString());
    // Command1 removes every file and subfolder but leaves the recording folder in place, creating
    // it when it was missing, and the label then reads 0.00 KB.
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QCOMPARE(Find<QLabel>(w, QStringLiteral("Label2"))->text(), QStringLiteral("0.00 KB "));
}

void TestRecordingSettings::driverButtonOpensDeviceSetup() {
    FakeMainWindow main;
    frmRecordset* w = forms().get<frmRecordset>();
    // Command4 only asks the main window to open device setup, which the fake main window records
    // as a single request.
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("Command4")), Qt::LeftButton);
    QCOMPARE(main.opened, QList<DeskWindow>{DeskWindow::DeviceSetup});
}

QTEST_MAIN(TestRecordingSettings)
#include "test_settings_recording.moc"
