/*
 * Exercises the program's shutdown housekeeping. It checks how call records older than a 180-day
 * limit are pruned, how dated generations of the SQLite database are backed up and thinned, and
 * how a restore keeps the file it replaces. It also checks the ShutdownSequence, which shows one
 * notice per step while the recording device closes, old recordings and calls are pruned and the
 * backup is taken. Every test starts from a fresh TestHome, with the clock reset to kNow by init,
 * and cleanup deletes the main window before the home goes. The last tests run the real event loop
 * through runProgram to check that each orderly way of ending runs the housekeeping exactly once.
 */
#include "app/mainwindow.h"
#include "app/shutdown.h"
#include "core/callerid/device.h"
#include "core/db/database.h"
#include "core/rules/eventrecord.h"
#include "core/rules/housekeeping.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

// The fixed "now" that init hands to ResetForTest. Expected names follow from it: today's backup
// is LhData-2024-06-30.db, and a file set aside on restore gets the suffix -20240630-183000.
const QDateTime kNow(QDate(2024, 6, 30), QTime(18, 30, 0));

QByteArray readAll(const QString& path) {
    // An unreadable or missing file yields an empty array, so comparing against a file that failed
    // to appear sees empty bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QVERIFY returns only from this helper on failure; it records the failure, but the calling
    // test runs on past it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every row of every table, as text, read through its own connection.
QStringList dump(const QString& databasePath) {
    QStringList out;
    // A fixed connection name of its own, separate from the program's connection. removeDatabase
    // below may only run once the QSqlDatabase copy in the inner block has gone out of scope,
    // which is why that block exists.
    const QString name = QStringLiteral("dump");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // Read-only, so a dump never changes the file or creates one. A path with no database
        // fails to open and gives an empty list.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // Tables are sorted by name and rows by rowid, so two dumps of equal content compare
            // equal as lists.
            QSqlQuery tables(QStringLiteral("select name from sqlite_master where type='table' order by name"), db);
            QStringList names;
            while (tables.next())
                names << tables.value(0).toString();
            for (const QString& t : names) {
                QSqlQuery rows(QStringLiteral("select * from %1 order by rowid").arg(t), db);
                while (rows.next()) {
                    QStringList cells;
                    for (int c = 0; c < rows.record().count(); ++c)
                        cells << rows.value(c).toString();
                    // Each row becomes "table|cell|cell…", and null cells turn into empty text.
                    // That is why the expected hisTel lines end in "||".
                    out << t + QLatin1Char('|') + cells.join(QLatin1Char('|'));
                }
            }
        }
        db.close();
    }
    // Dropped after every dump so that the next call can add the same name again.
    QSqlDatabase::removeDatabase(name);
    return out;
}

void addCall(const QString& time, const QString& phone) {
    // Values are bound, not spliced into the SQL. The name holds an apostrophe and non-Latin text,
    // and the dumps show it arrives in the backup unchanged.
    Exec(QStringLiteral("insert into hisTel (来电时间, 电话号码, 姓名) values (?, ?, ?)"),
         {time, phone, QStringLiteral("O'Brien 王")});
}

// A recording last written at noon UTC of `date`.
QString addRecording(const QString& name, const QDate& date) {
    const QString path = ProgramFolder::recordFolder() + QLatin1Char('/') + name;
    QFile f(path);
    // Returns an empty path if the recording folder cannot take the file.
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write("RIFF");
    f.flush(); // a later flush would stamp the file with the time of writing
    // Sets the modification time that recording pruning compares against the number of days kept.
    // A later write would overwrite it, which is why flush comes first.
    f.setFileTime(QDateTime(date, QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime);
    return path;
}

// Today's generation of the backup in DataBak.
QString todaysBackup() {
    // Follows Clock::today(), so it tracks Clock::set. At kNow it is DataBak/LhData-2024-06-30.db.
    return ProgramFolder::backupFolder() + QLatin1Char('/') +
           BackupGenerationName(QStringLiteral("LhData.db"), Clock::today());
}

QStringList entriesOf(const QString& folder) {
    // Hidden entries are included, so leftover ".part" files would show in the comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function: a new temporary home, and a clock fixed at
    // kNow.
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest(kNow);
    }
    void cleanup() {
        // Deleting a null pointer does nothing when no main window was registered.
        delete forms().mainWindow();
        m_home.reset();
    }

    void callRecordLimit_data();
    void callRecordLimit();
    void pruneKeepsTheLastHundredAndEightyDays();
    void backupIsAConsistentCopy();
    void failedBackupKeepsThePreviousCopy();
    void missingBackupFolderIsMade();
    void backupsKeptInGenerations();
    void restoreKeepsTheFileItReplaces();
    void sequenceShowsEachStepInOrder();
    void sequenceSaysWhenTheBackupFailed();
    void sequenceSaysWhenThePruningFailed();
    void secondCloseDuringTheSequenceIsIgnored();
    void closingDuringACallBacksUpTheCall();
    void closingInsideAHandlersWaitWaitsForIt();
    void everyOrderlyEndRunsTheHousekeepingOnce_data();
    void everyOrderlyEndRunsTheHousekeepingOnce();

private:
    std::unique_ptr<TestHome> m_home;
};

// The limit is midnight of the date 180 days before now, whatever the time of day. From 2024-06-30
// (day 182 of the leap year), 180 days back is day 2, which is 2024-01-02.
void TestShutdown::callRecordLimit_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("limit");
    QTest::newRow("mid-year") << kNow << "2024-01-02 00:00:00";
    QTest::newRow("new year's day, back over the year")
        << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)) << "2024-07-05 00:00:00";
    // Day 241 of 2024 minus 180 is day 61. Because 2024-02-29 is counted, day 61 is 2024-03-01.
    QTest::newRow("across a leap day") << QDateTime(QDate(2024, 8, 28), QTime(23, 59, 59)) << "2024-03-01 00:00:00";
}

void TestShutdown::callRecordLimit() {
    QFETCH(QDateTime, now);
    QFETCH(QString, limit);
    // The limit comes back as text in the same "yyyy-MM-dd hh:mm:ss" form as 来电时间, so it can be
    // compared with that column directly.
    QCOMPARE(CallRecordLimit(now), limit);
}

void TestShutdown::pruneKeepsTheLastHundredAndEightyDays() {
    // Calls 1 and 2 fall before the limit 2024-01-02 00:00:00 and go. Call 3 sits exactly on the
    // limit and stays, so the kept range includes its bound.
    addCall(QStringLiteral("2023-12-31 09:00:00"), QStringLiteral("1"));
    addCall(QStringLiteral("2024-01-01 23:59:59"), QStringLiteral("2"));
    addCall(QStringLiteral("2024-01-02 00:00:00"), QStringLiteral("3"));
    addCall(QStringLiteral("2024-06-30 18:00:00"), QStringLiteral("4"));
    // Pruning also empties DeliverGroupPnt completely, whatever its rows hold.
    Exec(QStringLiteral("insert into DeliverGroupPnt (名称, 备注) values (?, ?)"), {QStringLiteral("a"), QString()});

    PruneCallRecords(kNow);

    QCOMPARE(Count(QStringLiteral("select count(*) from DeliverGroupPnt")), 0);
    QCOMPARE(
        Scalar(QStringLiteral("select group_concat(电话号码) from (select 电话号码 from hisTel order by 来电时间)")),
        QStringLiteral("3,4"));
}

// The backup must match the live database even while a result set is still open on it, and it must
// clear away parts left by an interrupted copy.
void TestShutdown::backupIsAConsistentCopy() {
    addCall(QStringLiteral("2024-06-01 08:00:00"), QStringLiteral("13800138000"));
    addCall(QStringLiteral("2024-06-02 08:00:00"), QStringLiteral("13900139000"));
    const QString folder = ProgramFolder::backupFolder();
    writeFile(folder + QStringLiteral("/LhData.db"), "the copy of an earlier day");
    // A copy left behind by a backup that was cut off, and a result set still being read.
    writeFile(folder + QStringLiteral("/.LhData.db-1-abc.part"), "half");
    writeFile(folder + QStringLiteral("/.LhData.db-1-abc.part-journal"), "its journal");
    SqlMessage msg;
    RecordsetPtr open = RunSql(QStringLiteral("select * from hisTel"), msg);
    // Confirms the query really holds a row, so the database is being read while the backup runs.
    QVERIFY(!open->isEOF());

    QString error;
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder, &error), BackupResult::Done);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QStringList copy = dump(todaysBackup());
    QVERIFY(copy.contains(QStringLiteral("hisTel|2024-06-02 08:00:00|13900139000|O'Brien 王||")));
    QCOMPARE(copy, dump(ProgramFolder::databasePath()));
    // The single copy of earlier versions stays beside the generations.
    QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("LhData-2024-06-30.db"), QStringLiteral("LhData.db")}));
}

void TestShutdown::failedBackupKeepsThePreviousCopy() {
    const QString folder = ProgramFolder::backupFolder();
    // First a good copy, so the test can show that failed attempts leave it alone.
    QVERIFY(BackupDatabase(ProgramFolder::databasePath(), folder) == BackupResult::Done);
    const QByteArray good = readAll(todaysBackup());
    QVERIFY(!good.isEmpty());

    // A database file that SQLite cannot read: the copy fails part way.
    const QString broken = m_home->file(QStringLiteral("broken/LhData.db"));
    QVERIFY(QDir().mkpath(QFileInfo(broken).path()));
    // 8192 bytes of 'x' carry no SQLite header, so the copy fails part way through.
    writeFile(broken, QByteArray(8192, 'x'));
    QString error;
    QCOMPARE(BackupDatabase(broken, folder, &error), BackupResult::Failed);
    QVERIFY(!error.isEmpty());
    // A database that is not there is not backed up as an empty one either.
    QCOMPARE(BackupDatabase(m_home->file(QStringLiteral("gone/LhData.db")), folder), BackupResult::Failed);
    // The missing source was not created as an empty database while the backup tried it.
    QVERIFY(!QFileInfo::exists(m_home->file(QStringLiteral("gone/LhData.db"))));

    // Today's generation is byte-for-byte the good copy, and no parts of the failed attempts are
    // left in the folder.
    QCOMPARE(readAll(todaysBackup()), good);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("LhData-2024-06-30.db")});
}

void TestShutdown::missingBackupFolderIsMade() {
    const QString folder = ProgramFolder::backupFolder();
    // The backup makes the folder again when it is missing.
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder), BackupResult::Done);
    QCOMPARE(dump(todaysBackup()), dump(ProgramFolder::databasePath()));

    // A file in the folder's place: no copy, and the caller is told.
    QVERIFY(QDir(folder).removeRecursively());
    // A plain file sits where the folder should be. The backup fails, and its error message names
    // the path.
    writeFile(folder, "not a folder");
    QString error;
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder, &error), BackupResult::Failed);
    QVERIFY(error.contains(folder));
}

void TestShutdown::backupsKeptInGenerations() {
    const QString folder = ProgramFolder::backupFolder();
    auto generations = [&folder] {
        // Sorted by name; since the dates are yyyy-MM-dd, that is oldest first.
        QStringList days = QDir(folder).entryList({QStringLiteral("LhData-*.db")}, QDir::Files, QDir::Name);
        // Copies set aside under "-kept-" are left out of the count of generations.
        days.removeIf([](const QString& name) { return name.contains(QLatin1String("-kept-")); });
        return days;
    };
    // Two months of working days, a backup at the end of each.
    for (QDate day(2024, 5, 1); day <= QDate(2024, 6, 30); day = day.addDays(1)) {
        Clock::set(QDateTime(day, QTime(22, 0)));
        addCall(day.toString(QStringLiteral("yyyy-MM-dd 09:00:00")), QStringLiteral("13800138000"));
        QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder), BackupResult::Done);
    }
    // The last seven days, and the newest of each of the four weeks before (weeks from Monday).
    const QStringList kept = {"LhData-2024-06-02.db", "LhData-2024-06-09.db", "LhData-2024-06-16.db",
                              "LhData-2024-06-23.db", "LhData-2024-06-24.db", "LhData-2024-06-25.db",
                              "LhData-2024-06-26.db", "LhData-2024-06-27.db", "LhData-2024-06-28.db",
                              "LhData-2024-06-29.db", "LhData-2024-06-30.db"};
    // 2024-06-30 is a Sunday. The last seven days are 06-24 to 06-30. The four Monday weeks before
    // end on 06-23, 06-16, 06-09 and 06-02, and the newest day of each is kept.
    QCOMPARE(generations(), kept);
    QCOMPARE(DatabaseRowCount(folder + QStringLiteral("/LhData-2024-06-30.db")), 61);

    // The database turns up empty (a failed copy): today's backup with rows is kept aside, and
    // weeks of empty backups wear none of the backups with rows away.
    Clock::set(QDateTime(QDate(2024, 6, 30), QTime(23, 15, 0)));
    Exec(QStringLiteral("delete from hisTel"));
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder), BackupResult::Done);
    QCOMPARE(DatabaseRowCount(folder + QStringLiteral("/LhData-2024-06-30-kept-231500.db")), 61);
    QCOMPARE(DatabaseRowCount(folder + QStringLiteral("/LhData-2024-06-30.db")), 0);
    // 41 days of backups from an empty database.
    for (QDate day(2024, 7, 1); day <= QDate(2024, 8, 10); day = day.addDays(1)) {
        Clock::set(QDateTime(day, QTime(22, 0)));
        QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder), BackupResult::Done);
    }
    // The ten earlier generations with rows, everything except 06-30, which now holds the empty
    // copy, all survive.
    for (const QString& name : kept.mid(0, 10))
        QVERIFY2(generations().contains(name), qPrintable(name));
    // ListBackups puts the newest generation first.
    QCOMPARE(ListBackups(folder, QStringLiteral("LhData.db")).constFirst().path,
             folder + QStringLiteral("/LhData-2024-08-10.db"));

    // Work again: the old generations go as their time says.
    addCall(QStringLiteral("2024-08-11 09:00:00"), QStringLiteral("13800138000"));
    Clock::set(QDateTime(QDate(2024, 8, 11), QTime(22, 0)));
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder), BackupResult::Done);
    // With rows in the database again, retention goes by date alone. For Sunday 2024-08-11, the
    // seven days from 08-05 plus the newest of the four Monday weeks before reach back to 07-14,
    // so the June copies go. The kept-aside copy stays.
    QCOMPARE(generations().first(), QStringLiteral("LhData-2024-07-14.db"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/LhData-2024-06-30-kept-231500.db")));
}

void TestShutdown::restoreKeepsTheFileItReplaces() {
    addCall(QStringLiteral("2024-06-01 08:00:00"), QStringLiteral("13800138000"));
    const QString folder = ProgramFolder::backupFolder();
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), folder), BackupResult::Done);
    addCall(QStringLiteral("2024-06-02 08:00:00"), QStringLiteral("13900139000"));
    const QStringList current = dump(ProgramFolder::databasePath());
    const QStringList backedUp = dump(todaysBackup());
    // Closed so the file can be read whole and then replaced.
    Db::close();
    const QByteArray currentFile = readAll(ProgramFolder::databasePath());
    // A journal left beside the database must not be rolled into the restored file.
    writeFile(ProgramFolder::databasePath() + QStringLiteral("-journal"), "a journal of the file replaced");

    // What is no database of the program is refused, and nothing changes.
    const QString junk = m_home->file(QStringLiteral("junk.db"));
    // 4096 bytes that are no database at all.
    writeFile(junk, QByteArray(4096, 'x'));
    QString keptAs;
    QString error;
    // A refused restore returns false, sets an error, and leaves the database file byte-for-byte
    // as it was.
    QVERIFY(!RestoreDatabase(junk, ProgramFolder::databasePath(), QStringLiteral("damaged"), &keptAs, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(ProgramFolder::databasePath()), currentFile);

    QVERIFY(RestoreDatabase(todaysBackup(), ProgramFolder::databasePath(), QStringLiteral("damaged"), &keptAs, &error));
    // The replaced file is kept beside the database as ".damaged-" followed by the clock's
    // yyyyMMdd-hhmmss, here 20240630-183000.
    QCOMPARE(keptAs, ProgramFolder::databasePath() + QStringLiteral(".damaged-20240630-183000"));
    QCOMPARE(dump(keptAs), current);
    // The stale journal is moved aside with the same suffix, so SQLite cannot roll it into the
    // restored file.
    QVERIFY(QFileInfo::exists(ProgramFolder::databasePath() + QStringLiteral("-journal.damaged-20240630-183000")));
    QVERIFY(!QFileInfo::exists(ProgramFolder::databasePath() + QStringLiteral("-journal")));
    QCOMPARE(dump(ProgramFolder::databasePath()), backedUp);
    // Reopened so the rest of the test run has a working database.
    QVERIFY(Db::open(ProgramFolder::databasePath()));
}

void TestShutdown::sequenceShowsEachStepInOrder() {
    // Sets the days of recordings to keep to 7. The second notice shows this number.
    WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), REG_SZ, QStringLiteral("7"));
    addCall(QStringLiteral("2024-01-01 23:59:59"), QStringLiteral("old"));
    addCall(QStringLiteral("2024-06-30 09:00:00"), QStringLiteral("new"));
    Exec(QStringLiteral("insert into DeliverGroupPnt (名称) values (?)"), {QStringLiteral("a")});
    // Seven days kept: eight days old goes, seven days old stays.
    const QString eightDays = addRecording(QStringLiteral("2024-06-22 101010.wav"), QDate(2024, 6, 22));
    const QString sevenDays = addRecording(QStringLiteral("2024-06-23 101010.wav"), QDate(2024, 6, 23));
    auto* main = new Form1;
    main->show();

    // The sequence is a child of the main window, so deleting the window also deletes it.
    auto* sequence = new ShutdownSequence(main);
    QStringList notices;
    QStringList backupAtNotice;
    int oldCallsAtBackupNotice = -1;
    bool recordingPrunedBeforeCalls = false;
    // At each notice the lambda records its text, checks that the notice widget shows exactly that
    // text, and samples the state at that moment. That tells which steps had already run when each
    // notice appeared.
    connect(sequence, &ShutdownSequence::noticeShown, this, [&](const QString& text) {
        notices << text;
        QVERIFY(sequence->notice() && sequence->notice()->text() == text);
        if (text == QStringLiteral("正在保留180天来电记录..."))
            recordingPrunedBeforeCalls = !QFileInfo::exists(eightDays);
        if (text.startsWith(QStringLiteral("备份数据")))
            oldCallsAtBackupNotice = Count(QStringLiteral("select count(*) from hisTel where 电话号码='old'"));
        backupAtNotice << (QFileInfo::exists(todaysBackup()) ? QStringLiteral("copy") : QStringLiteral("none"));
    });
    int ended = 0;
    bool noticeGoneAtEnd = false;
    // run returns only after the end callback has run once; the checks right after it rely on
    // this.
    sequence->run([&] {
        ++ended;
        noticeGoneAtEnd = sequence->notice() == nullptr;
    });

    // Fixed order of notices: close the recording device, prune recordings, prune calls, back up
    // into the native-separator DataBak path, then report that the backup is done.
    QCOMPARE(notices, (QStringList{QStringLiteral("正在关闭录音设备..."), QStringLiteral("正在保留7天录音记录..."),
                                   QStringLiteral("正在保留180天来电记录..."),
                                   QStringLiteral("备份数据") + QDir::toNativeSeparators(m_home->file("DataBak")),
                                   QStringLiteral("数据备份完成 ！")}));
    // Recordings are pruned before call pruning starts.
    QVERIFY(recordingPrunedBeforeCalls);
    QVERIFY(QFileInfo::exists(sevenDays));
    // Old calls are already gone when the backup notice shows, so the copy holds the pruned data.
    QCOMPARE(oldCallsAtBackupNotice, 0);
    QCOMPARE(backupAtNotice.last(), QStringLiteral("copy"));
    // The backup notice (index 3) appears before the copy exists, so it is shown before the copy
    // starts.
    QCOMPARE(backupAtNotice.at(3), QStringLiteral("none"));
    QCOMPARE(ended, 1);
    // The notice widget has been removed by the time the end callback runs.
    QVERIFY(noticeGoneAtEnd);
    QCOMPARE(Count(QStringLiteral("select count(*) from DeliverGroupPnt")), 0);
    QCOMPARE(dump(todaysBackup()), dump(ProgramFolder::databasePath()));
    // The main window stays until the program ends.
    QVERIFY(main->isVisible());
}

void TestShutdown::sequenceSaysWhenTheBackupFailed() {
    // The previous copy is in the way and cannot be replaced.
    const QString target = todaysBackup();
    // A directory stands at the name of today's copy, so the copy cannot replace it.
    QVERIFY(QDir().mkpath(target));
    writeFile(target + QStringLiteral("/keep"), "x");
    auto* main = new Form1;
    auto* sequence = new ShutdownSequence(main);
    QStringList notices;
    connect(sequence, &ShutdownSequence::noticeShown, this, [&](const QString& t) { notices << t; });
    int ended = 0;
    sequence->run([&] { ++ended; });
    QCOMPARE(notices.last(), QStringLiteral("数据备份失败 ！"));
    // The end callback still runs once when the backup fails, and the directory's content is left
    // untouched.
    QCOMPARE(ended, 1);
    QCOMPARE(readAll(target + QStringLiteral("/keep")), QByteArray("x"));
    delete main;

    // Without the folder the folder is made and the copy taken: "完成" is true again.
    QVERIFY(QDir(ProgramFolder::backupFolder()).removeRecursively());
    // With the folder gone, a fresh sequence makes it and reports success.
    auto* again = new ShutdownSequence(new Form1);
    QStringList second;
    connect(again, &ShutdownSequence::noticeShown, this, [&](const QString& t) { second << t; });
    again->run([&] { ++ended; });
    // The Form1 is the sequence's parent, so deleting it also deletes the sequence.
    delete again->parent();
    QCOMPARE(second.last(), QStringLiteral("数据备份完成 ！"));
    QCOMPARE(ended, 2);
    QCOMPARE(dump(target), dump(ProgramFolder::databasePath()));
}

void TestShutdown::sequenceSaysWhenThePruningFailed() {
    // With hisTel renamed, the call pruning step fails.
    Exec(QStringLiteral("alter table hisTel rename to hisTelGone"));
    auto* main = new Form1;
    auto* sequence = new ShutdownSequence(main);
    QStringList notices;
    connect(sequence, &ShutdownSequence::noticeShown, this, [&](const QString& t) { notices << t; });
    sequence->run([] {});
    const qsizetype pruning = notices.indexOf(QStringLiteral("正在保留180天来电记录..."));
    // The failure text comes right after the pruning notice. On failure, the joined notices are
    // printed.
    QVERIFY2(pruning >= 0 && notices.value(pruning + 1) == PruneFailedText(), qPrintable(notices.join(u'|')));
    // The backup still runs after it.
    QVERIFY(notices.last().startsWith(QStringLiteral("数据备份")));
    delete main;
}

void TestShutdown::secondCloseDuringTheSequenceIsIgnored() {
    auto* main = new Form1;
    int ended = 0;
    // "关闭" clicked again while the notice waits.
    QTimer::singleShot(0, main, [main] { main->closeProgram(); });
    RunShutdown(main, [&] { ++ended; });
    // The sequence can still be found from the window after the run.
    ShutdownSequence* sequence = ShutdownSequence::of(main);
    QVERIFY(sequence);
    QCOMPARE(ended, 1);
    // The second close opened no frmExit window, and no second sequence was made.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmExit*>(w));
    QCOMPARE(main->findChildren<ShutdownSequence*>().size(), 1);
}

namespace {

// Runs the program's event loop as the program does, from `start` until the program ends itself
// (a minute at most, then the test fails).
int runProgram(const std::function<void()>& start) {
    // Queued so that start runs inside exec, as the program's own code would.
    QTimer::singleShot(0, qApp, start);
    QTimer guard;
    guard.setSingleShot(true);
    // After 60 s the loop ends with 99. A hang then fails the code comparison instead of blocking
    // the test run.
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    // Returns the loop's exit code. The tests expect 0 from an orderly end.
    return QCoreApplication::exec();
}

QString backupCopy() {
    return todaysBackup();
}

} // namespace

void TestShutdown::closingDuringACallBacksUpTheCall() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    CallerIdBackend = QStringLiteral("sim");
    auto* main = new Form1;
    main->show();
    // "关闭" is clicked while the caller's number holds the status line.
    connect(main, &Form1::statusShown, this, [main](const QString& text) {
        if (text.contains(QStringLiteral("接收到来电号码")))
            QTimer::singleShot(
                0, main, [main] { QTest::mouseClick(Find<QLabel>(main, QStringLiteral("Label4")), Qt::LeftButton); });
    });
    const int code = runProgram([main] {
        // Two device events reach the window through its event queue; the second carries the
        // caller's number.
        for (const CallEvent& e : {CallEvent{0, 3, 0, QString()}, CallEvent{0, 4, 0, QStringLiteral("13800138000")}})
            QCoreApplication::postEvent(main, new DeviceEvent(EncodeEventRecord(e)));
    });
    QCOMPARE(code, 0);
    QVERIFY(main->programEnded());
    // The call is in the backup, and nothing was written after it.
    QVERIFY(dump(backupCopy()).contains(QStringLiteral("hisTel|2024-06-30 18:30:00|13800138000|||")));
    QCOMPARE(dump(backupCopy()), dump(ProgramFolder::databasePath()));
}

void TestShutdown::closingInsideAHandlersWaitWaitsForIt() {
    auto* main = new Form1;
    main->show();
    // Starts true, so the check below proves the callback really set it.
    bool startedInsideTheWait = true;
    const int code = runProgram([&] {
        // A handler that waits (as a save waits for its notice) and writes afterwards; "关闭" is
        // clicked during its wait.
        QTimer::singleShot(0, main,
                           [main] { QTest::mouseClick(Find<QLabel>(main, QStringLiteral("Label4")), Qt::LeftButton); });
        Delay(0.5);
        // Still no sequence after the wait, so the close is deferred until the handler finishes.
        startedInsideTheWait = ShutdownSequence::of(main) != nullptr;
        addCall(QStringLiteral("2024-06-30 18:30:00"), QStringLiteral("after the wait"));
    });
    QCOMPARE(code, 0);
    QVERIFY(!startedInsideTheWait);
    QVERIFY(main->programEnded());
    // The write made after the wait is both in the database and in the backup, so the backup came
    // after it.
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    QCOMPARE(dump(backupCopy()), dump(ProgramFolder::databasePath()));
}

void TestShutdown::everyOrderlyEndRunsTheHousekeepingOnce_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("window manager closes the window") << "close";
    QTest::newRow("quit (the desktop session ends)") << "quit";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

void TestShutdown::everyOrderlyEndRunsTheHousekeepingOnce() {
    QFETCH(QString, end);
    // Installs the program's signal handling, so SIGTERM gives an orderly end with code 0.
    WatchExitSignals();
    addCall(QStringLiteral("2023-12-31 09:00:00"), QStringLiteral("old"));
    addCall(QStringLiteral("2024-06-30 09:00:00"), QStringLiteral("new"));
    // No main window is left registered when the new Form1 is made.
    forms().setMainWindow(nullptr);
    auto* main = new Form1;
    main->show();
    int shutdowns = 0;
    connect(main, &Form1::shutdownRequested, this, [&] { ++shutdowns; });
    const int code = runProgram([main, end] {
        if (end == QLatin1String("close"))
            main->close();
        else if (end == QLatin1String("quit"))
            QCoreApplication::quit();
        else
            ::kill(::getpid(), SIGTERM);
    });
    QCOMPARE(code, 0);
    // shutdownRequested fires once, even on paths where quitting and closing the window could both
    // trigger it.
    QCOMPARE(shutdowns, 1);
    QVERIFY(main->programEnded());
    // Pruned, then backed up.
    QCOMPARE(Scalar(QStringLiteral("select group_concat(电话号码) from hisTel")), QStringLiteral("new"));
    QCOMPARE(dump(backupCopy()), dump(ProgramFolder::databasePath()));
}

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
