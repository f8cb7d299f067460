// The workbench's call-record tab: today's calls and the range of days, the recording switch,
// choosing a call and playing its recording.

#include "support/testsupport.h"

#include "bookings/calltab.h"
#include "bookings/workbench.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/playback.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
// The fixed clock is 15:00 on 2024-03-05, so the seeded call times fall one second either side of
// both midnights of that day.
const QDateTime kNow(QDate(2024, 3, 5), QTime(15, 0, 0));
}

// Each slot gets a fresh TestHome, a clock and seeded calls from init, and a shown Form3; cleanup
// releases all three.
class TestCallTab : public QObject {
    Q_OBJECT
private slots:
    // Order matters: the home and clock come first, the six calls are written to hisTel, and only
    // then is the workbench fetched, shown and searched for its CallRecordTab.
    void init();
    void cleanup();

    void listsToday();
    void range_data();
    void range();
    void recordingSwitch();
    void choosingACallEnablesPlaybackOnlyWithItsFile();
    void playbackReplacesTheRunningOne();
    void aCallsRecordingsPlayOneAfterAnother();
    void failedReadSaysSo();

private:
    // Returns one column of every data row; the loop starts at 1 because grid row 0 holds the
    // headers (see the header check in listsToday).
    QStringList listed(int column = 1) const;
    // Takes a 1-based grid row that counts the header as row 0, so the model row is one less:
    // clickCall(3) clicks the centre of model row 2, column 1.
    void clickCall(int row);
    Grid* calls() const { return Find<Grid>(tab, QStringLiteral("msgTel")); }
    QTabWidget* tabs() const { return Find<QTabWidget>(bench, QStringLiteral("sstData")); }

    // Owned here and released in cleanup after the forms are unloaded, the reverse of the order
    // init sets them up.
    std::unique_ptr<TestHome> home;
    Form3* bench = nullptr;
    // Found among bench's children in init and used only between init and cleanup.
    CallRecordTab* tab = nullptr;
};

void TestCallTab::init() {
    home = std::make_unique<TestHome>();
    ResetForTest(kNow);
    for (const char* t : {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-05 00:00:01", "2024-03-05 10:00:00",
                          "2024-03-05 23:59:59", "2024-03-06 00:00:00"})
        Exec(QStringLiteral("insert into hisTel values (?, '13800138000', '张伟', '北京', '经理')"),
             {QString::fromLatin1(t)});
    bench = forms().get<Form3>();
    bench->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench));
    tab = bench->findChild<CallRecordTab*>();
    QVERIFY(tab);
}

void TestCallTab::cleanup() {
    // Forms go before the home is released.
    forms().unloadAll();
    home.reset();
}

QStringList TestCallTab::listed(int column) const {
    QStringList out;
    for (int r = 1; r < calls()->Rows(); ++r)
        out << calls()->TextMatrix(r, column);
    return out;
}

void TestCallTab::clickCall(int row) {
    Grid* g = calls();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row - 1, 1)).center());
}

void TestCallTab::listsToday() {
    // Index 1 is the call tab; choosing it fills the list with today's calls.
    tabs()->setCurrentIndex(1);
    // Today is after midnight: the call at exactly 00:00:00 is left out; newest first, numbered.
    QCOMPARE(listed(), (QStringList{"2024-03-05 23:59:59", "2024-03-05 10:00:00", "2024-03-05 00:00:01"}));
    // Column 0 numbers the rows from 1 in list order.
    QCOMPARE(listed(0), (QStringList{"1", "2", "3"}));
    QCOMPARE(calls()->TextMatrix(0, 2), QStringLiteral("电话号码"));
    QCOMPARE(calls()->TextMatrix(1, 5), QStringLiteral("经理"));
    // Both date pickers open on the fixed clock's date.
    QCOMPARE(Find<QDateTimeEdit>(tab, QStringLiteral("dtpStart"))->date(), kNow.date());
    QCOMPARE(Find<QDateTimeEdit>(tab, QStringLiteral("dtpEnd"))->date(), kNow.date());

    // A call logged while the tab is open shows once the tab is chosen again.
    Exec(QStringLiteral("insert into hisTel values ('2024-03-05 14:00:00', '1', '', '', '')"));
    // The list is not refreshed on its own: still the three calls from init.
    QCOMPARE(listed().size(), 3);
    // Clicking the tab bar again reloads, and the 14:00 call, after today's midnight, makes four.
    QTest::mouseClick(tabs()->tabBar(), Qt::LeftButton, {}, tabs()->tabBar()->tabRect(1).center());
    QCOMPARE(listed().size(), 4);
}

// With an explicit range the call at exactly 00:00:00 is listed, unlike the opening list in
// listsToday; lists are newest first.
void TestCallTab::range_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("calls");
    const QDate today = kNow.date();
    QTest::newRow("today, both bounds inclusive")
        << today << today
        << QStringList{"2024-03-05 23:59:59", "2024-03-05 10:00:00", "2024-03-05 00:00:01", "2024-03-05 00:00:00"};
    QTest::newRow("yesterday to tomorrow")
        << today.addDays(-1) << today.addDays(1)
        << QStringList{"2024-03-06 00:00:00", "2024-03-05 23:59:59", "2024-03-05 10:00:00",
                       "2024-03-05 00:00:01", "2024-03-05 00:00:00", "2024-03-04 23:59:59"};
    // A start after the end is no error: the list is simply empty.
    QTest::newRow("start after end") << today << today.addDays(-1) << QStringList();
}

void TestCallTab::range() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, calls);
    // The tab is chosen first so its default list exists; the search button then replaces it for
    // the new range.
    tabs()->setCurrentIndex(1);
    Find<QDateTimeEdit>(tab, QStringLiteral("dtpStart"))->setDate(from);
    Find<QDateTimeEdit>(tab, QStringLiteral("dtpEnd"))->setDate(to);
    QTest::mouseClick(Find<QPushButton>(tab, QStringLiteral("cmdAll")), Qt::LeftButton);
    QCOMPARE(listed(), calls);
}

void TestCallTab::failedReadSaysSo() {
    tabs()->setCurrentIndex(1);
    const QStringList before = listed();
    QVERIFY(!before.isEmpty());
    // Earlier messages are cleared so lastText can only come from this click.
    MessageBox::clearShown();
    {
        // The lock is held only inside this scope, so the click runs while another connection
        // holds the database.
        DatabaseLock otherDesk;
        QVERIFY(otherDesk.held());
        QTest::mouseClick(Find<QPushButton>(tab, QStringLiteral("cmdAll")), Qt::LeftButton);
    }
    // Compared exactly, including the blank before the full-width exclamation mark.
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据库操作失败 ！"));
    // The list was laid out again before the read, and a failed read adds no call to it.
    QVERIFY(listed().isEmpty());
}

// The checkbox mirrors RecordingOn as "1"/"0"; each click writes the new value both to RecordingOn
// and to the settings store.
void TestCallTab::recordingSwitch() {
    // Set before the tab is chosen, so the box opens checked.
    RecordingOn = QStringLiteral("1");
    tabs()->setCurrentIndex(1);
    QVERIFY(Find<QCheckBox>(tab, QStringLiteral("chkRecord"))->isChecked());
    Find<QCheckBox>(tab, QStringLiteral("chkRecord"))->click();
    QCOMPARE(RecordingOn, QStringLiteral("0"));
    // Persisted under RegKeyDeliver in the LocalMachine root, read back through ReadRegValue.
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral("0"));
    Find<QCheckBox>(tab, QStringLiteral("chkRecord"))->click();
    QCOMPARE(RecordingOn, QStringLiteral("1"));
    QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral("1"));
}

// The chosen call's time names its file: "2024-03-05 10:00:00" gives "2024-03-05 100000.wav". The
// play button is enabled only when that file exists.
void TestCallTab::choosingACallEnablesPlaybackOnlyWithItsFile() {
    // This time sorts between 23:59:59 and 10:00:00, so it becomes grid row 2 and 10:00:00 moves
    // to row 3.
    Exec(QStringLiteral("insert into hisTel values ('2024-03-05 12:00:00/../../x', '1', '', '', '')"));
    // An empty file is enough to enable playback.
    QFile rec(RecordingPath(QStringLiteral("2024-03-05 100000.wav")));
    QVERIFY(rec.open(QIODevice::WriteOnly));
    rec.close();
    tabs()->setCurrentIndex(1);
    QCOMPARE(listed().at(2), QStringLiteral("2024-03-05 10:00:00"));
    clickCall(3);
    QCOMPARE(PlaybackFile, QStringLiteral("2024-03-05 100000.wav"));
    QVERIFY(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile"))->isEnabled());
    clickCall(1); // 23:59:59, nothing recorded
    // The name is derived even when no file exists; only the button reflects its absence.
    QCOMPARE(PlaybackFile, QStringLiteral("2024-03-05 235959.wav"));
    QVERIFY(!Find<QPushButton>(tab, QStringLiteral("cmdPlayFile"))->isEnabled());
    // Going back to the recorded call enables the button again.
    clickCall(3);
    QVERIFY(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile"))->isEnabled());
    // A stored call time that is not a plain stamp names no file at all.
    QCOMPARE(listed().at(1), QStringLiteral("2024-03-05 12:00:00/../../x"));
    clickCall(2);
    // PlaybackFile is empty, and the button stays disabled.
    QCOMPARE(PlaybackFile, QString());
    QVERIFY(!Find<QPushButton>(tab, QStringLiteral("cmdPlayFile"))->isEnabled());
}

void TestCallTab::playbackReplacesTheRunningOne() {
    tabs()->setCurrentIndex(1);
    // Before any call is chosen the button plays nothing.
    QTest::mouseClick(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile")), Qt::LeftButton);
    // No player exists until something has been played.
    QVERIFY(!tab->player()->player());

    for (const char* name : {"2024-03-05 100000.wav", "2024-03-05 235959.wav"}) {
        QFile f(RecordingPath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file gets 44 zero bytes.
        f.write(QByteArray(44, '\0'));
    }
    // Without the extra call of the previous test, the rows are 23:59:59, 10:00:00 and 00:00:01,
    // so row 2 is the 10:00 call.
    clickCall(2);
    QTest::mouseClick(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile")), Qt::LeftButton);
    // The player is created by the first play.
    QMediaPlayer* player = tab->player()->player();
    QVERIFY(player);
    QCOMPARE(player->source(), QUrl::fromLocalFile(RecordingPath(QStringLiteral("2024-03-05 100000.wav"))));
    clickCall(1);
    QTest::mouseClick(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile")), Qt::LeftButton);
    QCOMPARE(tab->player()->player(), player); // the one player, now on the other file
    QCOMPARE(player->source(), QUrl::fromLocalFile(RecordingPath(QStringLiteral("2024-03-05 235959.wav"))));
    // After the second play the button still shows its play caption.
    QCOMPARE(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile"))->text(), QStringLiteral("播放录音"));
}

// A call's recordings are its base file and then "_N" files in numeric order; names with a
// non-numeric suffix ("_x") or with no underscore ("1000001") are not the call's.
void TestCallTab::aCallsRecordingsPlayOneAfterAnother() {
    tabs()->setCurrentIndex(1);
    auto make = [](const QString& name) {
        QFile f(RecordingPath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(44, '\0'));
    };
    // Only a further recording of the 10:00:00 call is left: it still plays.
    make(QStringLiteral("2024-03-05 100000_2.wav"));
    clickCall(2);
    QVERIFY(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile"))->isEnabled());
    // These files are made after the call was chosen, so the set that plays is read when play is
    // pressed.
    for (const char* name : {"2024-03-05 100000.wav", "2024-03-05 100000_10.wav", "2024-03-05 100000_1.wav",
                             "2024-03-05 100000_x.wav", "2024-03-05 1000001.wav"})
        make(QString::fromLatin1(name));
    QTest::mouseClick(Find<QPushButton>(tab, QStringLiteral("cmdPlayFile")), Qt::LeftButton);
    // The base file plays first. The queue is in numeric order 1, 2, 10; text order would have put
    // "_10" before "_2".
    QCOMPARE(tab->player()->player()->source(),
             QUrl::fromLocalFile(RecordingPath(QStringLiteral("2024-03-05 100000.wav"))));
    QCOMPARE(tab->player()->queued(), (QStringList{RecordingPath(QStringLiteral("2024-03-05 100000_1.wav")),
                                                   RecordingPath(QStringLiteral("2024-03-05 100000_2.wav")),
                                                   RecordingPath(QStringLiteral("2024-03-05 100000_10.wav"))}));
}

QTEST_MAIN(TestCallTab)
#include "test_calltab.moc"
