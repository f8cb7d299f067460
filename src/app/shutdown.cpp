#include "app/shutdown.h"
#include "core/db/changefeed.h"

#include "core/db/database.h"
#include "core/system/log.h"

#include "app/callhandling.h"
#include "app/mainwindow.h"
#include "bookings/workbench.h"
#include "core/rules/housekeeping.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/programfolder.h"
#include "widgets/formregistry.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

ShutdownSequence::ShutdownSequence(Form1* main) : QObject(main), m_main(main) {
    setObjectName(QStringLiteral("shutdown"));
}

ShutdownSequence* ShutdownSequence::of(const Form1* main) {
    return main ? main->findChild<ShutdownSequence*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ShutdownSequence::say(const QString& text) {
    if (m_notice) m_notice->setText(text);
    emit noticeShown(text);
}

bool ShutdownSequence::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true; // the sequence cannot be cancelled, and nothing is entered meanwhile
    default:
        return QObject::eventFilter(watched, e);
    }
}

void ShutdownSequence::freezeData() {
    // Only the sequence itself changes the data from here on, so the backup holds the last word:
    // a number the operator typed is logged now, no more input reaches the windows, and the
    // windows' own timers (reminder passes, room marks, refreshes) stop.
    if (Form3* bench = forms().peek<Form3>()) bench->finishTypedCall();
    qApp->installEventFilter(this);
    ChangeFeed::program().stop();
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QTimer* t : w->findChildren<QTimer*>())
            if (t->objectName().startsWith(QLatin1String("Timer")) || t->objectName() == QLatin1String("TimForm"))
                t->stop();
}

void ShutdownSequence::run(const std::function<void()>& endProgram) {
    if (m_started) return;
    m_started = true;

    qCInfo(lcShutdown) << "shutdown: closing the caller-ID box, pruning, backing up";
    freezeData();
    QCoreApplication::processEvents();
    m_notice = new frmExit;
    RoundWindow(m_notice);
    say(QStringLiteral("正在关闭录音设备..."));
    m_notice->show();

    Delay(1);
    // Closes the box, then removes its event route, with window events processed either side.
    if (CallHandler* calls = CallHandler::of(forms().mainWindow())) calls->close();

    say(RecordingKeepNotice(RecordingKeepDays));
    Delay(1);
    const QStringList pruned = PruneRecordings(ProgramFolder::recordFolder(), RecordingKeepDays, Clock::today());
    qCInfo(lcShutdown, "%lld old recordings deleted", qlonglong(pruned.size()));

    say(QStringLiteral("正在保留180天来电记录..."));
    Delay(1);

    // From here on each step runs whatever became of the one before.
    if (!PruneCallRecords(Clock::now())) {
        // A full disk, say: shown for a while, not only logged.
        say(PruneFailedText());
        Delay(3);
    }

    say(QStringLiteral("备份数据") + QDir::toNativeSeparators(ProgramFolder::backupFolder()));
    Delay(1);
    QCoreApplication::processEvents();

    // The embedded database is copied; a server's database is dumped with pg_dump when it is there.
    const BackupResult backup = Db::isServer()
                                    ? BackupServerDatabase(Db::url(), ProgramFolder::backupFolder())
                                    : BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder());
    // A missing backup folder is made; a copy that could not be made is said so.
    if (backup == BackupResult::Failed)
        qCWarning(lcShutdown).noquote() << "backup into" << ProgramFolder::backupFolder() << "failed";
    else if (backup == BackupResult::NotAvailable)
        qCInfo(lcShutdown).noquote() << "no backup: the database is on a server and pg_dump is not installed";
    else
        qCInfo(lcShutdown).noquote() << "backup into" << ProgramFolder::backupFolder() << "done";
    say(BackupResultText(backup));
    Delay(3);
    QCoreApplication::processEvents();

    if (m_notice) {
        m_notice->hide();
        delete m_notice.data();
    }
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    if (endProgram) endProgram();
}

void RunShutdown(Form1* main, const std::function<void()>& endProgram) {
    if (!main || ShutdownSequence::of(main)) return;
    (new ShutdownSequence(main))->run(endProgram);
}

// ---------------------------------------------------------------- exit signals

namespace {
int g_signalPipe[2] = {-1, -1};

void onExitSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

void WatchExitSignals() {
    if (g_signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        qCWarning(lcShutdown, "no socket pair for the exit signals; SIGTERM ends the program without housekeeping");
        return;
    }
    ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_signalPipe[0], F_SETFL, ::fcntl(g_signalPipe[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[64];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (auto* main = qobject_cast<Form1*>(forms().mainWindow()))
            main->closeProgram();
        else
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}
