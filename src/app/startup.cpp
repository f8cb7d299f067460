#include "app/startup.h"

#include "app/commandline.h"

#include "app/mainwindow.h"
#include "app/shutdown.h"
#include "core/callerid/device.h"
#include "core/db/copydatabase.h"
#include "core/db/database.h"
#include "core/db/legacyimport.h"
#include "core/db/schema.h"
#include "core/rules/housekeeping.h"
#include "core/state.h"
#include "core/stores/democontent.h"
#include "core/system/legacyfiles.h"
#include "core/system/log.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "core/system/singleinstance.h"
#include "core/system/translations.h"
#include "operators/login.h"
#include "widgets/accessibility.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSettings>
#include <QTextStream>

#include <memory>

namespace {
QString g_databaseOption;
} // namespace

void SetDatabaseOption(const QString& url) {
    g_databaseOption = url;
}

std::optional<DatabaseUrl> ProgramDatabaseUrl(QString* problem) {
    QString text = g_databaseOption.trimmed();
    QString setting = QStringLiteral("--database");
    if (text.isEmpty()) {
        text = QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat)
                   .value(QStringLiteral("database/url"))
                   .toString()
                   .trimmed();
        setting = QStringLiteral("%1 [database] url=").arg(QDir::toNativeSeparators(ProgramFolder::settingsPath()));
    }
    if (text.isEmpty()) return DatabaseUrl::sqliteFile(ProgramFolder::databasePath());
    QString why;
    std::optional<DatabaseUrl> url = DatabaseUrl::parse(text, &why);
    if (!url) {
        // The setting is named, the address is not quoted back: one with a password in it must
        // not be shown.
        if (problem) *problem = QStringLiteral("数据库地址不正确（%1）：").arg(setting) + why;
        return std::nullopt;
    }
    if (!url->isServer() && QFileInfo(url->path).isRelative())
        url->path = QDir(ProgramFolder::path()).filePath(url->path);
    return url;
}

namespace {
// A database on a server: reached, then its tables checked or (when there are none) made.
bool openServerDatabase(const DatabaseUrl& url, bool demo, QString* problem) {
    auto fail = [problem](const QString& why) {
        Db::close();
        if (problem) *problem = why;
        return false;
    };
    QString error;
    if (!Db::open(url, &error))
        return fail(
            QStringLiteral("无法连接数据库服务器 %1，数据库 %2：\n%3").arg(url.hostText(), url.database, error));
    if (!Db::connection().tables().contains(QStringLiteral("dinnerlist"), Qt::CaseInsensitive)) {
        bool created = false;
        if (!Schema::createAll(&created)) return fail(QStringLiteral("无法在服务器上建立数据表"));
        if (created && demo) DemoContent::add();
        return true;
    }
    QString why;
    if (!Schema::upgrade(&why) || !Schema::check(&why)) return fail(why);
    return true;
}
} // namespace

bool OpenProgramDatabase(bool demo, QString* problem) {
    QString wrongAddress;
    const std::optional<DatabaseUrl> url = ProgramDatabaseUrl(&wrongAddress);
    if (!url) {
        Db::close();
        if (problem) *problem = wrongAddress;
        return false;
    }
    if (url->isServer()) return openServerDatabase(*url, demo, problem);
    const QString path = url->path;
    const QFileInfo file(path);
    auto fail = [problem](const QString& why) {
        Db::close();
        if (problem) *problem = why;
        return false;
    };
    if (file.isDir()) return fail(QStringLiteral("这是一个文件夹，不是数据库文件"));
    const bool existed = file.exists();
    if (existed && !file.isReadable()) return fail(QStringLiteral("文件不能读取：没有读取权限"));
    if (existed && !file.isWritable()) return fail(QStringLiteral("文件不能写入：没有写入权限"));
    QString error;
    if (!Db::open(*url, &error)) return fail(QStringLiteral("不是可用的数据库文件（%1）").arg(error));
    // An empty file is a database yet to be set up; anything else must already be ours.
    if (existed && file.size() > 0) {
        // A database of an earlier version is brought up to date first; one of a newer is refused.
        QString why;
        if (!Schema::upgrade(&why) || !Schema::check(&why)) return fail(why);
        return true;
    }
    if (!Schema::createAll()) return fail(QStringLiteral("无法建立新的数据库"));
    if (demo) DemoContent::add();
    return true;
}

bool OfferRestoreOfMissingDatabase() {
    const std::optional<DatabaseUrl> url = ProgramDatabaseUrl();
    if (!url || url->isServer()) return true;
    const QString path = url->path;
    const QFileInfo file(path);
    if (file.exists() && (!file.isFile() || file.size() > 0)) return true;
    const QList<BackupFile> backups = ListBackups(ProgramFolder::backupFolder(), file.fileName());
    if (backups.isEmpty()) return true; // neither: a new database
    const BackupFile& newest = backups.constFirst();
    const QString text =
        QStringLiteral("数据库文件 %1 %2。\n备份文件夹中最新的备份是 %3（%4）。\n\n"
                       "恢复：用这个备份恢复数据库%5；\n退出：不做任何改变，退出程序。")
            .arg(QDir::toNativeSeparators(path),
                 file.exists() ? QStringLiteral("是空的（0 字节）") : QStringLiteral("不存在"),
                 QDir::toNativeSeparators(newest.path), newest.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 file.exists() ? QStringLiteral("，原文件保留为 ") + file.fileName() + QStringLiteral(".damaged-时间")
                               : QString());
    qCWarning(lcData).noquote() << "the database file" << path << (file.exists() ? "is empty" : "is missing") << "while"
                                << newest.path << "holds a backup";
    if (MessageBox::ask(text, QStringLiteral("恢复"), QStringLiteral("退出")) != MessageBox::Answer::Yes) return false;
    QString keptAs;
    QString why;
    if (!RestoreDatabase(newest.path, path, QStringLiteral("damaged"), &keptAs, &why)) {
        MessageBox::show(QStringLiteral("无法恢复数据库：") + why);
        return false;
    }
    return true;
}

bool PrepareRun(const ProgramFolder::Choice& folders, bool demo, std::unique_ptr<SingleInstance>& instance) {
    auto refuse = [](const QString& what, const QString& path, const QString& why) {
        qCWarning(lcUi).noquote() << "cannot start:" << what << path << why;
        MessageBox::show(what + QDir::toNativeSeparators(path) + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        return false;
    };
    // Guests' names and telephones, password hashes, recordings: for this user's eyes only.
    ProgramFolder::makeNewFilesPrivate();
    QString why;
    if (!ProgramFolder::use(folders.data, &why, folders.config))
        return refuse(QStringLiteral("无法建立程序文件夹："), folders.data, why);
    // A settings file with unreadable lines is read as far as it can be, the original kept aside.
    const SettingsRepair repair = RepairSettingsFile();
    if (repair.repaired && !repair.keptAs.isEmpty()) MessageBox::show(SettingsRepairText(repair));
    // Before the lock: a folder that takes no file is not "already running".
    if (!ProgramFolder::checkWritable(&why))
        return refuse(QStringLiteral("程序文件夹不能写入："), ProgramFolder::path(), why);
    instance = std::make_unique<SingleInstance>(ProgramFolder::path());
    if (!instance->acquired()) {
        const bool another = instance->heldByAnother();
        const QString lock = instance->lockPath();
        instance.reset();
        if (another) {
            // The running copy comes forward as well as being told about.
            InstanceDoor::knock(ProgramFolder::path());
            MessageBox::show(QStringLiteral("程序已经被运行了！"));
            return false;
        }
        return refuse(QStringLiteral("无法建立锁文件："), lock, QString());
    }
    if (!OfferRestoreOfMissingDatabase()) {
        instance.reset();
        return false;
    }
    if (!OpenProgramDatabase(demo, &why)) {
        instance.reset();
        const std::optional<DatabaseUrl> url = ProgramDatabaseUrl();
        if (!url || url->isServer()) {
            qCWarning(lcUi).noquote() << "cannot start: the database"
                                      << (url ? url->toString() : QStringLiteral("of the settings file")) << why;
            MessageBox::show(QStringLiteral("无法打开数据库：") + why);
            return false;
        }
        return refuse(QStringLiteral("无法打开数据库文件："), url ? url->path : ProgramFolder::databasePath(), why);
    }
    return true;
}

void SecureProgramFolder() {
    QStringList failed;
    const QStringList changed = ProgramFolder::tightenPermissions(&failed);
    for (const QString& c : changed)
        qCInfo(lcData).noquote() << "made private (no rights for group and others):" << c;
    for (const QString& f : failed)
        qCWarning(lcData).noquote() << "could not make private:" << f;
}

namespace {
void useChineseFont() {
    const QStringList families = QFontDatabase::families();
    for (const QString& f :
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei")}) {
        if (families.contains(f)) {
            // The desktop's own size (the platform's default font); only the family is chosen.
            QFont font = QApplication::font();
            font.setFamilies({f});
            QApplication::setFont(font);
            return;
        }
    }
}
} // namespace

namespace {
// lhdesk --copy-database mdb:LhData.mdb TO [--replace] [--recordings FOLDER] [--registry FILE.reg]:
// an old desk's database, then its recordings and settings into the program folder.
int importOldDesk(const CommandLine& line, const DatabaseUrl& to) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString mdb = line.copyFrom.mid(4);
    if (QFileInfo(mdb).isRelative() && !line.home.isEmpty()) mdb = QDir(line.home).filePath(mdb);
    out << "lhdesk: importing " << QDir::toNativeSeparators(mdb) << " -> " << to.toString() << Qt::endl;
    QString error;
    QList<LegacyFiles::RegistryValue> settings;
    // The settings file is read before anything is written, so a bad one leaves everything as it was.
    if (!line.registry.isEmpty() && !LegacyFiles::readRegFile(line.registry, &settings, &error)) {
        err << "lhdesk: the import was refused: " << error << Qt::endl;
        return 1;
    }
    if (!LegacyImport::importFile(
            mdb, to, line.replace, [&out](const QString& l) { out << "  " << l << Qt::endl; }, &error)) {
        err << "lhdesk: the import failed, the target is unchanged: " << error << Qt::endl;
        return 1;
    }
    if (line.recordings.isEmpty() && line.registry.isEmpty()) {
        out << "lhdesk: import complete, row counts checked" << Qt::endl;
        return 0;
    }
    const ProgramFolder::Choice folder = ProgramFolder::choose(line.home, QCoreApplication::applicationDirPath());
    if (!ProgramFolder::use(folder.data, &error, folder.config)) {
        err << "lhdesk: the program folder cannot be used: " << error << Qt::endl;
        return 1;
    }
    bool ok = true;
    if (!line.recordings.isEmpty()) {
        if (!QFileInfo(line.recordings).isDir()) {
            err << "lhdesk: " << QDir::toNativeSeparators(line.recordings) << "：录音文件夹不存在" << Qt::endl;
            ok = false;
        } else {
            const auto r = LegacyFiles::copyRecordings(line.recordings, ProgramFolder::recordFolder());
            out << "  录音：复制 " << r.copied << " 个文件，跳过 " << r.skipped.size() << " 个" << Qt::endl;
            for (const QString& s : r.skipped)
                out << "    " << s << Qt::endl;
        }
    }
    if (!line.registry.isEmpty()) {
        const auto r = LegacyFiles::carrySettings(settings, true);
        for (const QString& s : r.carried)
            out << "  设置：" << s << Qt::endl;
        for (const QString& s : r.unknown)
            out << "  未导入的设置：" << s << Qt::endl;
        if (!r.written) {
            err << "lhdesk: " << SettingsSaveFailedText() << Qt::endl;
            ok = false;
        }
    }
    out << "lhdesk: import complete, row counts checked" << Qt::endl;
    return ok ? 0 : 1;
}

// lhdesk --copy-database FROM TO [--replace]: no display, one line per table, the exit code tells.
int copyDatabase(const CommandLine& line) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto resolve = [&line](const QString& text) {
        DatabaseUrl url = *DatabaseUrl::parse(text);
        if (!url.isServer() && QFileInfo(url.path).isRelative() && !line.home.isEmpty())
            url.path = QDir(line.home).filePath(url.path);
        return url;
    };
    if (line.copyFrom.startsWith(QStringLiteral("mdb:"))) return importOldDesk(line, resolve(line.copyTo));
    const DatabaseUrl from = resolve(line.copyFrom);
    const DatabaseUrl to = resolve(line.copyTo);
    out << "lhdesk: copying " << from.toString() << " -> " << to.toString() << Qt::endl;
    QString error;
    const bool ok = CopyDatabase(
        from, to, line.replace, [&out](const QString& l) { out << "  " << l << Qt::endl; }, &error);
    if (!ok) {
        err << "lhdesk: the copy failed, the target is unchanged: " << error << Qt::endl;
        return 1;
    }
    out << "lhdesk: copy complete, row counts checked" << Qt::endl;
    return 0;
}
} // namespace

// lhdesk --restore FILE: no display; the folder's lock keeps a running lhdesk safe.
int RestoreFromCommandLine(const CommandLine& line) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    ProgramFolder::makeNewFilesPrivate();
    const ProgramFolder::Choice folders = ProgramFolder::choose(line.home, QCoreApplication::applicationDirPath());
    QString why;
    if (!ProgramFolder::use(folders.data, &why, folders.config)) {
        err << "lhdesk: cannot use the program folder " << folders.data << ": " << why << Qt::endl;
        return 1;
    }
    SetDatabaseOption(line.database);
    const std::optional<DatabaseUrl> url = ProgramDatabaseUrl(&why);
    if (!url) {
        err << "lhdesk: " << why << Qt::endl;
        return 1;
    }
    if (url->isServer()) {
        err << "lhdesk: --restore puts a backup file in the place of the database file; the database of this "
               "folder is on a server (restore its dump with pg_restore)"
            << Qt::endl;
        return 1;
    }
    SingleInstance instance(ProgramFolder::path());
    if (!instance.acquired()) {
        err << "lhdesk: lhdesk is running in " << ProgramFolder::path() << "; close it first" << Qt::endl;
        return 1;
    }
    const QString backup = QFileInfo(line.restoreFrom).absoluteFilePath();
    if (backup == QFileInfo(url->path).absoluteFilePath()) {
        err << "lhdesk: " << backup << " is the database file itself" << Qt::endl;
        return 1;
    }
    QString keptAs;
    if (!RestoreDatabase(backup, url->path, QStringLiteral("before-restore"), &keptAs, &why)) {
        err << "lhdesk: the database was not restored, it is unchanged: " << why << Qt::endl;
        return 1;
    }
    out << "lhdesk: " << url->path << " restored from " << backup << Qt::endl;
    if (!keptAs.isEmpty()) out << "lhdesk: the file it replaced is kept as " << keptAs << Qt::endl;
    return 0;
}

int RunLhdesk(int argc, char** argv) {
    // The command line first: --help and --version need no display and no application object.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    if (line.outcome == CommandLine::Outcome::CopyDatabase) {
        QCoreApplication app(argc, argv);
        return copyDatabase(line);
    }
    if (line.outcome == CommandLine::Outcome::Restore) {
        QCoreApplication app(argc, argv);
        return RestoreFromCommandLine(line);
    }
    const bool noDisplay = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
                           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (line.outcome != CommandLine::Outcome::Run) {
        const bool error = line.outcome == CommandLine::Outcome::Error;
        QTextStream(error ? stderr : stdout) << line.text;
        // A desk started from the menu has no terminal: a refused database address is shown too.
        if (error && !line.databaseProblem.isEmpty() && !noDisplay) {
            QApplication app(argc, argv);
            MessageBox::show(QStringLiteral("数据库地址不正确（--database）：") + line.databaseProblem);
        }
        return error ? 2 : 0;
    }
    // Without a display a widget program cannot start; say so plainly.
    if (noDisplay) {
        QTextStream(stderr) << "lhdesk needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set.\n"
                               "Run it on the desk's desktop, or under Xvfb (xvfb-run lhdesk).\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lhdesk"));
    QApplication::setApplicationVersion(QStringLiteral(LHDESK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.lhdesk.lhdesk"));
    QApplication::setWindowIcon(ApplicationIcon());
    WatchExitSignals();
    useChineseFont();
    InstallControlNaming();
    InstallChineseQtTexts();
    SetDatabaseOption(line.database);
    std::unique_ptr<SingleInstance> instance;
    if (!PrepareRun(ProgramFolder::choose(line.home, QApplication::applicationDirPath()), line.demo, instance))
        return 1;
    // --device names the caller-ID backend for this run; without it the settings file decides.
    CallerIdBackend = line.device;
    if (!Log::installFile(ProgramFolder::path()))
        qCWarning(lcUi).noquote() << "no log file in" << ProgramFolder::path();
    SecureProgramFolder();
    qCInfo(lcUi).noquote() << "lhdesk" << QStringLiteral(LHDESK_VERSION) << "started; data in" << ProgramFolder::path()
                           << "settings" << ProgramFolder::settingsPath();
    // What this run chose, for whoever reads the log after a call for help (an address never
    // holds a password).
    const std::optional<DatabaseUrl> url = ProgramDatabaseUrl();
    qCInfo(lcUi).noquote() << "database" << (url ? url->toString() : QStringLiteral("(none)"))
                           << (line.database.isEmpty() ? "(settings file or default)" : "(--database)")
                           << "caller-ID source" << ChosenDeviceKind()
                           << (line.device.isEmpty() ? "(settings file)" : "(--device)") << (line.demo ? "demo" : "");

    auto* login = new frmLogin;
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    // A second start in the same folder brings this one forward: the main window once signed in
    // (out of the tray when it is there), the login before.
    InstanceDoor door(ProgramFolder::path());
    QObject::connect(&door, &InstanceDoor::knocked, [login] {
        if (auto* main = qobject_cast<Form1*>(forms().mainWindow())) {
            main->restoreFromTray();
            return;
        }
        login->showNormal();
        login->raise();
        login->activateWindow();
    });
    QObject::connect(login, &frmLogin::signedIn, [] {
        // From here on the program ends only through its own shutdown: the main window may sit in
        // the tray while a small window closes, and that must not end the program unnoticed.
        QApplication::setQuitOnLastWindowClosed(false);
        qCInfo(lcUi).noquote() << "signed in:" << CurrentOperator.UserName;
        auto* main = new Form1;
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->show();
    });
    login->show();
    const int code = app.exec();
    forms().unloadAll();
    delete forms().mainWindow();
    delete login;
    Db::close();
    qCInfo(lcUi) << "ended with code" << code;
    Log::uninstallFile();
    return code;
}
