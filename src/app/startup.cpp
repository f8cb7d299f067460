#include "app/startup.h"

#include "app/commandline.h"

#include "app/mainwindow.h"
#include "app/shutdown.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/state.h"
#include "core/stores/democontent.h"
#include "core/system/log.h"
#include "core/system/programfolder.h"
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
#include <QTextStream>

#include <memory>

bool OpenProgramDatabase(bool demo, QString* problem) {
    const QString path = ProgramFolder::databasePath();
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
    if (!Db::open(path, &error)) return fail(QStringLiteral("不是可用的数据库文件（%1）").arg(error));
    // An empty file is a database yet to be set up; anything else must already be ours.
    if (existed && file.size() > 0) {
        // A database of an earlier version is brought up to date first (bookings get their key).
        QString missing;
        if (!Schema::upgrade()) return fail(QStringLiteral("无法升级数据库"));
        if (!Schema::check(&missing)) return fail(missing);
        return true;
    }
    if (!Schema::createAll()) return fail(QStringLiteral("无法建立新的数据库"));
    if (demo) DemoContent::add();
    return true;
}

bool PrepareRun(const ProgramFolder::Choice& folders, bool demo, std::unique_ptr<SingleInstance>& instance) {
    auto refuse = [](const QString& what, const QString& path, const QString& why) {
        MessageBox::show(what + QDir::toNativeSeparators(path) + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        return false;
    };
    QString why;
    if (!ProgramFolder::use(folders.data, &why, folders.config))
        return refuse(QStringLiteral("无法建立程序文件夹："), folders.data, why);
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
    if (!OpenProgramDatabase(demo, &why)) {
        instance.reset();
        return refuse(QStringLiteral("无法打开数据库文件："), ProgramFolder::databasePath(), why);
    }
    return true;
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

int RunLhdesk(int argc, char** argv) {
    // The command line first: --help and --version need no display and no application object.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    if (line.outcome != CommandLine::Outcome::Run) {
        const bool error = line.outcome == CommandLine::Outcome::Error;
        QTextStream(error ? stderr : stdout) << line.text;
        return error ? 2 : 0;
    }
    // Without a display a widget program cannot start; say so plainly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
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
    std::unique_ptr<SingleInstance> instance;
    if (!PrepareRun(ProgramFolder::choose(line.home, QApplication::applicationDirPath()), line.demo, instance))
        return 1;
    // --device names the caller-ID backend for this run; without it the settings file decides.
    CallerIdBackend = line.device;
    if (!Log::installFile(ProgramFolder::path()))
        qCWarning(lcUi).noquote() << "no log file in" << ProgramFolder::path();
    qCInfo(lcUi).noquote() << "lhdesk" << QStringLiteral(LHDESK_VERSION) << "started; data in" << ProgramFolder::path()
                           << "settings" << ProgramFolder::settingsPath();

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
