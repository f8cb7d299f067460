#pragma once

// The program's log: messages by category, and a size-capped log file in the program folder that a
// desk can send when something went wrong. A password or a password hash never goes into it.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcData)     // lhdesk.data: the database, backups, settings files
Q_DECLARE_LOGGING_CATEGORY(lcDevice)   // lhdesk.device: caller-ID sources and recordings
Q_DECLARE_LOGGING_CATEGORY(lcCalls)    // lhdesk.calls: call events and their records
Q_DECLARE_LOGGING_CATEGORY(lcShutdown) // lhdesk.shutdown: exits and the housekeeping
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // lhdesk.ui: start-up, sign-in, windows, playback

namespace Log {

// From here on every message also goes, with its time stamp, level and category, to
// `folder`/lhdesk.log. When the file reaches `maxBytes` it becomes lhdesk.log.1 (the older ones
// move up, at most `keep` of them are kept) and a new one starts. False when the file cannot be
// opened; messages then still reach the standard error.
bool installFile(const QString& folder, qint64 maxBytes = 1024 * 1024, int keep = 3);
// Back to Qt's own handler; the file is closed.
void uninstallFile();
QString filePath(); // empty while no file is installed
// The last `count` lines of the log (from the previous file too when the current one is short),
// oldest first; empty while no file is installed.
QStringList lastLines(int count);

// One line as the log file holds it, a password hash masked ("$argon2id$…" → "[hash]").
QString formatLine(QtMsgType type, const char* category, const QString& message);

} // namespace Log
