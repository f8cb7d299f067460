/*
 * Builds a plain-text report of this run (version, folders, database address, caller-ID device and
 * the log's tail) and puts it on the clipboard behind the about box. ShowSupportReport calls
 * SupportReport with its default line count, so the "200 行" in the message matches only while that
 * default is 200.
 */
#include "app/supportreport.h"

#include "app/startup.h"
#include "core/callerid/device.h"
#include "core/system/log.h"
#include "core/system/programfolder.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSysInfo>
#include <QTextStream>

QString SupportReport(int lines) {
    QString text;
    QTextStream out(&text);
    // An address that does not parse still gives its report line, marked as incorrect, rather than
    // stopping the report.
    const std::optional<DatabaseUrl> url = ProgramDatabaseUrl();
    const QString log = Log::filePath();
    out << "lhdesk " LHDESK_VERSION " (Qt " << qVersion() << ", " << QSysInfo::prettyProductName() << ")\n"
        << "程序文件夹: " << QDir::toNativeSeparators(ProgramFolder::path()) << "\n"
        << "设置文件: " << QDir::toNativeSeparators(ProgramFolder::settingsPath()) << "\n"
        << "数据库: " << (url ? url->toString() : QStringLiteral("(地址不正确)")) << "\n"
        << "来电设备: " << ChosenDeviceKind() << "\n"
        << "日志: " << (log.isEmpty() ? QStringLiteral("(没有日志文件)") : QDir::toNativeSeparators(log)) << "\n";
    const QStringList tail = Log::lastLines(lines);
    // With no log lines, the heading of the tail section is left out too.
    if (!tail.isEmpty()) {
        out << "--- 日志的最后 " << tail.size() << " 行 ---\n";
        for (const QString& line : tail)
            out << line << "\n";
    }
    // Flushed so that all buffered output reaches `text` before it is returned.
    out.flush();
    return text;
}

void ShowSupportReport(QWidget* parent) {
    const QString log = Log::filePath();
    QApplication::clipboard()->setText(SupportReport());
    // The log path is read again here for the message; the report itself reads it separately.
    const QString where = log.isEmpty() ? QStringLiteral("本次运行没有日志文件。")
                                        : QStringLiteral("日志文件：%1").arg(QDir::toNativeSeparators(log));
    MessageBox::show(QStringLiteral("%1 版本 %2\n\n%3\n\n版本、文件夹和最后 200 行日志已复制到剪贴板，"
                                    "可以粘贴给负责电脑的同事。")
                         .arg(MessageBox::appTitle(), QStringLiteral(LHDESK_VERSION), where),
                     QStringLiteral("关于"), MessageBox::Buttons::Ok, parent);
}
