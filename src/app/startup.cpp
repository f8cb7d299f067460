#include "app/startup.h"

#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/stores/democontent.h"
#include "operators/login.h"
#include "widgets/formregistry.h"
#include "app/mainwindow.h"
#include "widgets/messagebox.h"
#include "core/system/programfolder.h"
#include "app/shutdown.h"
#include "core/system/singleinstance.h"
#include "core/state.h"
#include "core/system/translations.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTextStream>

#include <memory>

StartupOptions ParseStartupOptions(const QStringList& arguments, const QString& executableDir) {
    StartupOptions o;
    o.home = ProgramFolder::resolve(arguments, executableDir);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--demo")) {
            o.demo = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--home") || a == QLatin1String("--device")) {
            if (i + 1 >= arguments.size()) {
                o.error = QStringLiteral("%1 needs a value").arg(a);
                break;
            }
            if (a == QLatin1String("--device"))
                o.device = arguments.at(i + 1);
            ++i;
        } else if (a.startsWith(QLatin1String("--home="))) {
        } else if (a.startsWith(QLatin1String("--device="))) {
            o.device = a.mid(9);
        } else if (a.startsWith(QLatin1Char('-'))) {
            // Qt's own options (-platform, -style …) are taken by QApplication before we look.
            o.error = QStringLiteral("unknown option %1").arg(a);
            break;
        }
    }
    if (o.error.isEmpty() && !o.device.isEmpty() && o.device != QLatin1String("none") &&
        o.device != QLatin1String("sim"))
        o.error = QStringLiteral("--device takes none or sim, not %1").arg(o.device);
    return o;
}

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

bool PrepareRun(const StartupOptions& options, std::unique_ptr<SingleInstance>& instance) {
    auto refuse = [](const QString& what, const QString& path, const QString& why) {
        MessageBox::show(what + QDir::toNativeSeparators(path) + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        return false;
    };
    QString why;
    if (!ProgramFolder::use(options.home, &why))
        return refuse(QStringLiteral("无法建立程序文件夹："), options.home, why);
    // Before the lock: a folder that takes no file is not "already running".
    if (!ProgramFolder::checkWritable(&why))
        return refuse(QStringLiteral("程序文件夹不能写入："), ProgramFolder::path(), why);
    instance = std::make_unique<SingleInstance>(ProgramFolder::path());
    if (!instance->acquired()) {
        const bool another = instance->heldByAnother();
        const QString lock = instance->lockPath();
        instance.reset();
        if (another) {
            MessageBox::show(QStringLiteral("程序已经被运行了！"));
            return false;
        }
        return refuse(QStringLiteral("无法建立锁文件："), lock, QString());
    }
    if (!OpenProgramDatabase(options.demo, &why)) {
        instance.reset();
        return refuse(QStringLiteral("无法打开数据库文件："), ProgramFolder::databasePath(), why);
    }
    return true;
}

namespace {
const char* kUsage =
    "usage: lhdesk [--home DIR] [--demo] [--device none|sim]\n"
    "  --home DIR      program folder (database, recordings, backups, settings);\n"
    "                  default: $LHDESK_HOME, else the executable's folder when writable,\n"
    "                  else ~/.local/share/lhdesk\n"
    "  --demo          fill a newly created database with sample rooms, clients and bookings\n"
    "  --device KIND   caller-ID box: none (no box) or sim (the simulated box driven by lhdesk-phone)\n";

void useChineseFont() {
    const QStringList families = QFontDatabase::families();
    for (const QString& f : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                             QStringLiteral("WenQuanYi Micro Hei")}) {
        if (families.contains(f)) {
            QFont font(f);
            font.setPixelSize(12);
            QApplication::setFont(font);
            return;
        }
    }
}
} // namespace

int RunLhdesk(int argc, char** argv) {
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
    WatchExitSignals();
    const StartupOptions options = ParseStartupOptions(QApplication::arguments(), QApplication::applicationDirPath());
    if (options.help || !options.error.isEmpty()) {
        if (!options.error.isEmpty())
            QTextStream(stderr) << "lhdesk: " << options.error << "\n";
        QTextStream(options.help ? stdout : stderr) << kUsage;
        return options.help ? 0 : 2;
    }
    useChineseFont();
    InstallChineseQtTexts();
    std::unique_ptr<SingleInstance> instance;
    if (!PrepareRun(options, instance)) return 1;
    // --device names the caller-ID backend for this run; without it the settings file decides.
    CallerIdBackend = options.device;

    auto* login = new frmLogin;
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(login, &frmLogin::signedIn, [] {
        // From here on the program ends only through its own shutdown: the main window may sit in
        // the tray while a small window closes, and that must not end the program unnoticed.
        QApplication::setQuitOnLastWindowClosed(false);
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
    return code;
}
