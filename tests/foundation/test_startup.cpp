// Start-up before the login window: a program folder or database that cannot be used is told in one
// message box naming the path, the run ends, and the database file is left exactly as it was.

#include "app/startup.h"
#include "core/db/database.h"
#include "core/system/programfolder.h"
#include "core/system/singleinstance.h"
#include "support/testsupport.h"
#include "widgets/messagebox.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

enum class Setup { NotADatabase, Folder, TablesMissing, FolderIsAFile, ReadOnlyFolder, AlreadyRunning, Fresh };

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of someone else's: an SQLite file holding only an operator table.
void writeForeignDatabase(const QString& path) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(
            QSqlQuery(db).exec(QStringLiteral("create table sysUser (用户名 TEXT, 密码 TEXT, 权限 TEXT, 描述 TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }
    void cleanup() { Db::close(); }

    void unusableFolderOrDatabase_data();
    void unusableFolderOrDatabase();
};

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
    QString home = dir.filePath(QStringLiteral("home"));
    const QString database = home + QStringLiteral("/LhData.db");
    QDir().mkpath(home);
    std::unique_ptr<SingleInstance> other;
    std::optional<PlainUser> plainUser;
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
        plainUser.emplace();
        break;
    case Setup::AlreadyRunning:
        other = std::make_unique<SingleInstance>(home);
        QVERIFY(other->acquired());
        break;
    case Setup::Fresh:
        break;
    }
    const QByteArray before = readFile(database);

    std::unique_ptr<SingleInstance> instance;
    const bool started = PrepareRun(ProgramFolder::choose(home, QString()), false, instance);
    plainUser.reset();
    if (setup == Setup::ReadOnlyFolder) SetMode(home, 0755);

    if (message.isEmpty()) {
        QVERIFY(started);
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(Db::isOpen());
        QVERIFY(QDir(home + QStringLiteral("/DataBak")).exists());
        return;
    }
    QVERIFY(!started);
    QVERIFY(!instance);
    QVERIFY(!Db::isOpen());
    QCOMPARE(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown().first().text;
    QVERIFY2(text.startsWith(message), qPrintable(text));
    if (setup != Setup::AlreadyRunning) {
        const QString where = setup == Setup::FolderIsAFile || setup == Setup::ReadOnlyFolder ? home : database;
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), message + where);
        QVERIFY2(text.section(QLatin1Char('\n'), 1).contains(reason), qPrintable(text));
    }
    QCOMPARE(readFile(database), before);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
