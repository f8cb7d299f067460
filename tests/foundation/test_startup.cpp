// Start-up before the login window: a program folder or database that cannot be used is told in one
// message box naming the path, the run ends, and the database file is left exactly as it was.

#include "app/commandline.h"
#include "app/startup.h"
#include "core/callerid/wavfile.h"
#include "core/db/database.h"
#include "core/rules/housekeeping.h"
#include "core/system/clock.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "core/system/singleinstance.h"
#include "support/testsupport.h"
#include "widgets/messagebox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

namespace {

// One value per way start-up is prepared in unusableFolderOrDatabase; Fresh prepares nothing and
// must start.
enum class Setup { NotADatabase, Folder, TablesMissing, FolderIsAFile, ReadOnlyFolder, AlreadyRunning, Fresh };

// On failure, QVERIFY returns only from this helper; the test is still marked failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An absent or unreadable file reads as empty bytes, so a database never made compares equal
// before and after.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of someone else's: an SQLite file holding only an operator table.
void writeForeignDatabase(const QString& path) {
    {
        // A named connection keeps this apart from the program's own; the inner block ends every
        // handle before removeDatabase, so the connection is no longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // Only sysUser is made, so the program finds its own tables, Client among them, missing.
        QVERIFY(
            QSqlQuery(db).exec(QStringLiteral("create table sysUser (用户名 TEXT, 密码 TEXT, 权限 TEXT, 描述 TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

} // namespace

// Lets Setup serve as a column type in the data table.
Q_DECLARE_METATYPE(Setup)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }
    // Closes any database a test left open, so the next init starts with none.
    void cleanup() { Db::close(); }

    void unusableFolderOrDatabase_data();
    void unusableFolderOrDatabase();
    void missingOrEmptyDatabaseWithABackup_data();
    void missingOrEmptyDatabaseWithABackup();
    void restoreFromTheCommandLine_data();
    void restoreFromTheCommandLine();
    void filesArePrivateWhateverTheUmask();
};

// An empty message means start-up must succeed; the running-copy box names no path, so its reason
// is not checked.
void TestStartup::unusableFolderOrDatabase_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message"); // the start of the one box shown, before the path
    QTest::addColumn<QString>("reason");  // a part of the line after the path

    QTest::newRow("not a database") << Setup::NotADatabase << "无法打开数据库文件："
                                    << "不是可用的数据库文件";
    QTest::newRow("unreadable: a folder in its place") << Setup::Folder << "无法打开数据库文件："
                                                       << "文件夹";
    QTest::newRow("tables missing") << Setup::TablesMissing << "无法打开数据库文件："
                                    << "Client";
    QTest::newRow("folder cannot be made") << Setup::FolderIsAFile << "无法建立程序文件夹："
                                           << "不是文件夹";
    QTest::newRow("read-only folder") << Setup::ReadOnlyFolder << "程序文件夹不能写入："
                                      << "没有写入权限";
    QTest::newRow("another copy running") << Setup::AlreadyRunning << "程序已经被运行了！"
                                          << "";
    QTest::newRow("new folder starts") << Setup::Fresh << ""
                                       << "";
}

void TestStartup::unusableFolderOrDatabase() {
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // The program folder is a subfolder, so it can be replaced by a file or made read-only without
    // touching the temporary folder itself.
    QString home = dir.filePath(QStringLiteral("home"));
    const QString database = home + QStringLiteral("/LhData.db");
    QDir().mkpath(home);
    std::unique_ptr<SingleInstance> other;
    std::optional<PlainUser> plainUser;
    QByteArray before;
    switch (setup) {
    case Setup::NotADatabase:
        writeFile(database, "lines of text, no database\n");
        break;
    case Setup::Folder:
        QDir().mkpath(database);
        break;
    case Setup::TablesMissing:
        writeForeignDatabase(database);
        break;
    case Setup::FolderIsAFile:
        // The folder's own path becomes a file, so the program folder asked for below it cannot be
        // made; home moves to that child path, which the message must name.
        QDir(home).removeRecursively();
        writeFile(home, "a file where the folder should be");
        home += QStringLiteral("/lhdesk");
        break;
    case Setup::ReadOnlyFolder:
        // A folder in use before (database included) that has since become read-only.
        {
            std::unique_ptr<SingleInstance> unused;
            QVERIFY(PrepareRun(ProgramFolder::choose(home, QString()), false, unused));
        }
        Db::close();
        SetMode(dir.path(), 0755);
        SetMode(home, 0555);
        // The database is read here, before plainUser is emplaced; the other setups read it after
        // the switch instead.
        before = readFile(database);
        // plainUser is held only across the PrepareRun below and reset right after it.
        plainUser.emplace();
        break;
    case Setup::AlreadyRunning:
        // An already acquired instance for the same home makes the second start fail with the
        // running message.
        other = std::make_unique<SingleInstance>(home);
        QVERIFY(other->acquired());
        break;
    case Setup::Fresh:
        break;
    }
    if (setup != Setup::ReadOnlyFolder) before = readFile(database); // the database is private to its owner

    std::unique_ptr<SingleInstance> instance;
    const bool started = PrepareRun(ProgramFolder::choose(home, QString()), false, instance);
    plainUser.reset();
    // Write permission comes back so QTemporaryDir can delete the folder when the test ends.
    if (setup == Setup::ReadOnlyFolder) SetMode(home, 0755);

    // A successful start leaves the database open and the DataBak folder made.
    if (message.isEmpty()) {
        QVERIFY(started);
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(Db::isOpen());
        QVERIFY(QDir(home + QStringLiteral("/DataBak")).exists());
        return;
    }
    // On any failure no instance is kept and the database stays closed.
    QVERIFY(!started);
    QVERIFY(!instance);
    QVERIFY(!Db::isOpen());
    QCOMPARE(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown().first().text;
    QVERIFY2(text.startsWith(message), qPrintable(text));
    if (setup != Setup::AlreadyRunning) {
        // Folder problems name home, database problems the database file; the first line is
        // exactly the message followed by that path.
        const QString where = setup == Setup::FolderIsAFile || setup == Setup::ReadOnlyFolder ? home : database;
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), message + where);
        QVERIFY2(text.section(QLatin1Char('\n'), 1).contains(reason), qPrintable(text));
    }
    // The database bytes must be unchanged in every failing case; where no file existed, both
    // reads are empty.
    QCOMPARE(readFile(database), before);
}

namespace {

// A program folder whose database holds a client, backed up as the generation of 2026-12-12.
QString folderWithABackup(const QTemporaryDir& dir) {
    const QString home = dir.filePath(QStringLiteral("home"));
    std::unique_ptr<SingleInstance> instance;
    // An empty return tells the caller that preparation failed; each caller checks for it.
    if (!PrepareRun(ProgramFolder::choose(home, QString()), false, instance)) return QString();
    Exec(QStringLiteral("insert into Client (姓名, 电话1) values ('张伟', '13800138000')"));
    // This clock gives the backup the generation name LhData-2026-12-12.db that the tests below
    // look for.
    Clock::set(QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
    const BackupResult backup = BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder());
    // Closed so that the next PrepareRun opens the database afresh.
    Db::close();
    return backup == BackupResult::Done ? home : QString();
}

// Counts Client rows through a connection of its own, apart from the program's; -1 means the file
// did not open or the query failed.
int clients(const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
    db.setDatabaseName(database);
    int n = -1;
    if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from Client")) && q.next()) n = q.value(0).toInt();
    }
    db.close();
    // The handle is dropped before removeDatabase, so the connection is no longer in use when it
    // is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return n;
}

} // namespace

void TestStartup::missingOrEmptyDatabaseWithABackup_data() {
    QTest::addColumn<bool>("empty");   // a zero-byte file, else no file
    QTest::addColumn<bool>("backup");  // DataBak holds a backup
    QTest::addColumn<bool>("restore"); // the answer: 恢复, else 退出
    QTest::newRow("missing, restored") << false << true << true;
    QTest::newRow("empty, restored, the empty file kept") << true << true << true;
    QTest::newRow("empty, quit: nothing changes") << true << true << false;
    QTest::newRow("missing without a backup: a new database") << false << false << false;
}

void TestStartup::missingOrEmptyDatabaseWithABackup() {
    QFETCH(bool, empty);
    QFETCH(bool, backup);
    QFETCH(bool, restore);
    QTemporaryDir dir;
    const QString home = folderWithABackup(dir);
    QVERIFY(!home.isEmpty());
    const QString database = home + QStringLiteral("/LhData.db");
    // Without DataBak there is no backup to offer, so start-up makes a new database and shows no
    // message.
    if (!backup) QVERIFY(QDir(home + QStringLiteral("/DataBak")).removeRecursively());
    QVERIFY(QFile::remove(database));
    if (empty) writeFile(database, QByteArray());
    // A day later: a damaged file kept now gets the stamp 20261213-083005 from 08:30:05.
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(8, 30, 5)));
    MessageBox::clearShown();
    // Only the restore rows set Yes; the other rows leave the answer as it is, which the data
    // treats as quitting.
    if (restore) MessageBox::setNextAnswer(MessageBox::Answer::Yes);

    std::unique_ptr<SingleInstance> instance;
    const bool started = PrepareRun(ProgramFolder::choose(home, QString()), false, instance);
    if (!backup) {
        QVERIFY(started);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 0);
        return;
    }
    // One message names the file and the newest backup.
    QCOMPARE(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown().first().text;
    QVERIFY2(text.contains(database) && text.contains(QStringLiteral("LhData-2026-12-12.db")), qPrintable(text));
    // Start-up goes on only when the restore was chosen.
    QCOMPARE(started, restore);
    if (!restore) {
        QVERIFY(!Db::isOpen());
        // On quit the empty file stays at zero bytes and no other LhData.db file appears beside
        // it.
        QCOMPARE(QFileInfo(database).size(), 0);
        QCOMPARE(QDir(home).entryList({QStringLiteral("LhData.db*")}), QStringList{QStringLiteral("LhData.db")});
        return;
    }
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 1);
    // A restored empty file is kept as LhData.db.damaged- plus the clock stamp; a missing one
    // leaves nothing to keep.
    const QStringList kept = QDir(home).entryList({QStringLiteral("LhData.db.damaged-*")});
    QCOMPARE(kept, empty ? QStringList{QStringLiteral("LhData.db.damaged-20261213-083005")} : QStringList());
}

// Only a real generation restores with code 0; junk, a foreign database and a running copy all
// give 1.
void TestStartup::restoreFromTheCommandLine_data() {
    QTest::addColumn<QString>("what"); // the file given
    QTest::addColumn<int>("code");
    QTest::newRow("a generation") << "generation" << 0;
    QTest::newRow("a file that is no database") << "junk" << 1;
    QTest::newRow("a database of someone else's") << "foreign" << 1;
    QTest::newRow("while lhdesk runs in the folder") << "running" << 1;
}

void TestStartup::restoreFromTheCommandLine() {
    QFETCH(QString, what);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString home = folderWithABackup(dir);
    QVERIFY(!home.isEmpty());
    const QString database = home + QStringLiteral("/LhData.db");
    // Since the backup: the client went and another came.
    {
        std::unique_ptr<SingleInstance> instance;
        // The database now differs from the backup, so a restore can be seen in the client table.
        QVERIFY(PrepareRun(ProgramFolder::choose(home, QString()), false, instance));
        Exec(QStringLiteral("delete from Client"));
        Exec(QStringLiteral("insert into Client (姓名, 电话1) values ('李四', '13911112222')"));
        Db::close();
    }
    QString file = home + QStringLiteral("/DataBak/LhData-2026-12-12.db");
    std::unique_ptr<SingleInstance> running;
    if (what == QLatin1String("junk")) {
        file = dir.filePath(QStringLiteral("junk.db"));
        // 4096 bytes of one letter: a file that is no SQLite database.
        writeFile(file, QByteArray(4096, 'x'));
    } else if (what == QLatin1String("foreign")) {
        file = dir.filePath(QStringLiteral("foreign.db"));
        writeForeignDatabase(file);
    } else if (what == QLatin1String("running")) {
        // Holding the instance for home makes the restore refuse, as it would while a copy runs.
        running = std::make_unique<SingleInstance>(home);
        QVERIFY(running->acquired());
    }
    // Taken after the edits, so it holds the client added above, not the backup's.
    const QByteArray before = readFile(database);
    // The stamp 20261213-090000 in the saved copy's name comes from this clock.
    Clock::set(QDateTime(QDate(2026, 12, 13), QTime(9, 0, 0)));

    const CommandLine line =
        ParseCommandLine({QStringLiteral("lhdesk"), QStringLiteral("--home"), home, QStringLiteral("--restore"), file});
    QCOMPARE(line.outcome, CommandLine::Outcome::Restore);
    QCOMPARE(RestoreFromCommandLine(line), code);
    if (code != 0) {
        // A refused restore leaves the database byte for byte and adds no file beside it.
        QCOMPARE(readFile(database), before);
        QCOMPARE(QDir(home).entryList({QStringLiteral("LhData.db*")}), QStringList{QStringLiteral("LhData.db")});
        return;
    }
    // After a restore: one client, the previous database saved with the clock stamp, and a normal
    // start sees the backup's client.
    QCOMPARE(clients(database), 1);
    QCOMPARE(readFile(home + QStringLiteral("/LhData.db.before-restore-20261213-090000")), before);
    std::unique_ptr<SingleInstance> instance;
    QVERIFY(PrepareRun(ProgramFolder::choose(home, QString()), false, instance));
    QCOMPARE(Scalar(QStringLiteral("select 姓名 from Client")), QStringLiteral("张伟"));
}

void TestStartup::filesArePrivateWhateverTheUmask() {
    // A folder of an earlier version, made under the usual umask: everything readable by all.
    const mode_t old = ::umask(022);
    auto restoreUmask = qScopeGuard([old] { ::umask(old); });
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    std::unique_ptr<SingleInstance> instance;
    QVERIFY(PrepareRun(ProgramFolder::choose(home, QString()), false, instance));
    Db::close();
    instance.reset();
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Record/old")));
    // A folder left by an older run: every directory and the lhdesk-phone program get 0755, every
    // other file 0644.
    for (const char* file : {"/lhdesk.log", "/lhdesk.ini", "/Record/a.wav", "/Record/old/b.wav", "/DataBak/LhData.db"})
        writeFile(home + QLatin1String(file), "x");
    writeFile(home + QStringLiteral("/lhdesk-phone"), "a program beside the data");
    QDirIterator earlier(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (earlier.hasNext()) {
        const QString e = earlier.next();
        SetMode(e, QFileInfo(e).isDir() || e.endsWith(QLatin1String("lhdesk-phone")) ? 0755 : 0644);
    }
    SetMode(home, 0755);

    ::umask(022);
    QVERIFY(PrepareRun(ProgramFolder::choose(home, QString()), false, instance));
    // SecureProgramFolder must tighten what was already there, and the writes below make new files
    // under the same umask.
    SecureProgramFolder();
    // What the run writes from here on: a backup, a recording, the settings.
    Exec(QStringLiteral("insert into Client (姓名, 电话1) values ('张伟', '13800138000')"));
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder()), BackupResult::Done);
    {
        WavWriter wav;
        QVERIFY(wav.open(home + QStringLiteral("/Record/2026-12-13 090000.wav")));
    }
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音"), REG_SZ, QStringLiteral("1")));

    QStringList wrong;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Home itself is checked along with everything under it.
    QStringList entries{home};
    while (it.hasNext())
        entries << it.next();
    for (const QString& e : entries) {
        const QFileInfo info(e);
        // The program is checked on its own below, since it must stay executable.
        if (info.fileName() == QLatin1String("lhdesk-phone")) continue;
        const mode_t mode = QFileInfo(e).isDir() ? 0700 : 0600;
        struct stat st {};
        ::stat(QFile::encodeName(e).constData(), &st);
        if ((st.st_mode & 0777) != mode) wrong << QStringLiteral("%1 %2").arg(e).arg(st.st_mode & 0777, 0, 8);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    struct stat program {};
    ::stat(QFile::encodeName(home + QStringLiteral("/lhdesk-phone")).constData(), &program);
    QCOMPARE(program.st_mode & 0777, mode_t(0755)); // a program stays usable
    // Only the backup made in this test matches LhData-; the earlier file is written as
    // DataBak/LhData.db and does not match.
    QCOMPARE(entries.filter(QStringLiteral("LhData-")).size(), 1);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
