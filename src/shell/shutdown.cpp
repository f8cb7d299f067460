#include "shell/shutdown.h"

#include "shell/clock.h"
#include "shell/delay.h"
#include "shell/housekeeping.h"
#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/state.h"
#include "shell/windowutils.h"
#include "telephony/callevents.h"

#include <QCoreApplication>
#include <QDir>

ShutdownSequence::ShutdownSequence(Form1* main) : QObject(main), m_main(main) {
    setObjectName(QStringLiteral("shutdown"));
}

ShutdownSequence* ShutdownSequence::of(const Form1* main) {
    return main ? main->findChild<ShutdownSequence*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ShutdownSequence::say(const QString& text) {
    if (m_notice) m_notice->Label1->setText(text);
    emit noticeShown(text);
}

void ShutdownSequence::run(const std::function<void()>& endProgram) {
    if (m_started) return;
    m_started = true;

    QCoreApplication::processEvents();
    m_notice = new frmExit;
    RoundWindow(m_notice);
    say(QStringLiteral("正在关闭录音设备..."));
    m_notice->show();

    Delay(1);
    // Closes the box, then removes its event route, with window events processed either side.
    CloseCallerIdDevice();

    say(RecordingKeepNotice(RecordingKeepDays));
    Delay(1);
    if (m_main) m_main->SearchFiles(ProgramFolder::recordFolder() + QLatin1Char('/'), QStringLiteral("*.*"));

    say(QStringLiteral("正在保留180天来电记录..."));
    Delay(1);

    // From here on each step runs whatever became of the one before.
    PruneCallRecords(Clock::now());

    say(QStringLiteral("备份数据") + QDir::toNativeSeparators(ProgramFolder::backupFolder()));
    Delay(1);
    QCoreApplication::processEvents();

    const BackupResult backup = BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder());
    // A missing backup folder is made; a copy that could not be made is said so.
    say(backup == BackupResult::Failed ? QStringLiteral("数据备份失败 ！") : QStringLiteral("数据备份完成 ！"));
    Delay(3);
    QCoreApplication::processEvents();

    if (m_notice) {
        m_notice->hide();
        delete m_notice.data();
    }
    QCoreApplication::processEvents();
    if (endProgram) endProgram();
}

void RunShutdown(Form1* main, const std::function<void()>& endProgram) {
    if (!main || ShutdownSequence::of(main)) return;
    (new ShutdownSequence(main))->run(endProgram);
}
