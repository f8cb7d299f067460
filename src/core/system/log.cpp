/*
 * Sends Qt's log messages through one process-wide handler. The handler appends each formatted
 * line to lhdesk.log in a chosen folder and rotates the file by size into numbered older files. It
 * then passes every message on to the handler that was installed before, or to stderr. The shared
 * state sits behind one mutex, so lines from different threads are written one at a time.
 * installFile sets up the file and handler, uninstallFile restores the earlier handler, and
 * lastLines reads back the newest lines.
 */
#include "core/system/log.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>

Q_LOGGING_CATEGORY(lcData, "lhdesk.data")
Q_LOGGING_CATEGORY(lcDevice, "lhdesk.device")
Q_LOGGING_CATEGORY(lcCalls, "lhdesk.calls")
Q_LOGGING_CATEGORY(lcShutdown, "lhdesk.shutdown")
Q_LOGGING_CATEGORY(lcUi, "lhdesk.ui")

namespace {

struct LogFile {
    QMutex mutex;
    QFile file;
    qint64 maxBytes = 0;
    int keep = 0;
    // The handler in place before installFile; it still receives every message after the line is
    // written.
    QtMessageHandler previous = nullptr;
    // Prevents a second install, which would make previous point at this same handler and loop.
    bool installed = false;
};

LogFile& state() {
    // As a function-local static, it is built on first use, whatever the order of static
    // initialisation.
    static LogFile s;
    return s;
}

// lhdesk.log → lhdesk.log.1 → … → lhdesk.log.<keep>; the oldest goes.
void rotate(LogFile& s) {
    const QString base = s.file.fileName();
    s.file.close();
    // With keep 3: .3 is removed, .2 becomes .3, .1 becomes .2 and the current file becomes .1.
    // With keep 0 the current file is simply deleted.
    QFile::remove(base + QStringLiteral(".%1").arg(s.keep));
    for (int i = s.keep - 1; i >= 1; --i)
        QFile::rename(base + QStringLiteral(".%1").arg(i), base + QStringLiteral(".%1").arg(i + 1));
    if (s.keep > 0)
        QFile::rename(base, base + QStringLiteral(".1"));
    else
        QFile::remove(base);
    // A fresh file is opened under the base name. If this fails the file stays closed, and later
    // lines skip the file.
    s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogFile& s = state();
    // The line is formatted before taking the lock, to keep the locked part short.
    const QString line = Log::formatLine(type, context.category, message);
    {
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen()) {
            const QByteArray bytes = line.toUtf8() + '\n';
            // Rotation comes before a line that would pass maxBytes, so a file stays within
            // maxBytes unless one line alone is larger.
            if (s.file.size() + bytes.size() > s.maxBytes) rotate(s);
            s.file.write(bytes);
            // Each line is flushed at once, so lastLines and other readers see it.
            s.file.flush();
        }
    }
    // This runs outside the lock, so a previous handler that logs again does not block on the
    // mutex.
    if (s.previous)
        s.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

namespace Log {

QString formatLine(QtMsgType type, const char* category, const QString& message) {
    // Text that looks like an argon2 hash, up to the next whitespace, is written to the file as
    // [hash]. The previous handler still gets the message as it was.
    static const QRegularExpression hash(QStringLiteral("\\$argon2[a-z]*\\$\\S*"));
    char level = 'I';
    switch (type) {
    case QtDebugMsg:
        level = 'D';
        break;
    case QtInfoMsg:
        level = 'I';
        break;
    case QtWarningMsg:
        level = 'W';
        break;
    case QtCriticalMsg:
        level = 'C';
        break;
    case QtFatalMsg:
        level = 'F';
        break;
    }
    QString text = message;
    text.replace(hash, QStringLiteral("[hash]"));
    // Newlines become " | " so each message stays on one line, which lastLines relies on when
    // splitting.
    text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return QStringLiteral("%1 %2 %3: %4")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), QChar::fromLatin1(level),
             QString::fromLatin1(category && *category ? category : "default"), text);
}

bool installFile(const QString& folder, qint64 maxBytes, int keep) {
    LogFile& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.file.isOpen()) s.file.close();
    s.file.setFileName(folder + QStringLiteral("/lhdesk.log"));
    // The file limit is at least 1024 bytes, and keep is never negative.
    s.maxBytes = qMax<qint64>(maxBytes, 1024);
    s.keep = qMax(keep, 0);
    // The handler is installed even when the open fails; messages then still reach the previous
    // handler.
    const bool opened = s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    if (!s.installed) {
        s.previous = qInstallMessageHandler(handler);
        s.installed = true;
    }
    return opened;
}

void uninstallFile() {
    LogFile& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.installed) qInstallMessageHandler(s.previous);
    s.installed = false;
    s.previous = nullptr;
    s.file.close();
}

QString filePath() {
    LogFile& s = state();
    QMutexLocker lock(&s.mutex);
    return s.file.isOpen() ? s.file.fileName() : QString();
}

QStringList lastLines(int count) {
    QString base;
    {
        LogFile& s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.file.isOpen()) return {};
        s.file.flush();
        base = s.file.fileName();
    }
    // The current file, and the one before it when the current one holds fewer lines.
    QStringList lines;
    // Only the current file and .1 are read, so fewer than count lines may come back.
    for (const QString& name : {base, base + QStringLiteral(".1")}) {
        QFile f(name);
        // A file that cannot be opened ends the search.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) break;
        QStringList these = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The older file's lines go in front of the newer ones.
        lines = these + lines;
        if (lines.size() >= count) break;
    }
    return lines.mid(qMax<qsizetype>(0, lines.size() - count));
}

} // namespace Log
