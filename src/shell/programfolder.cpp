/*
 * Picks the folder that holds the program's data, remembers it and builds each data path from it.
 * resolve tries a --home argument, then LHDESK_HOME, then the executable's folder if a file can be
 * made there, then a folder under the home directory. use stores the choice and creates the
 * folder; asset prefers a file in that folder and otherwise names the built-in resource.
 */
#include "shell/programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
QString g_folder;

bool writable(const QString& dir) {
    QFileInfo fi(dir);
    if (!fi.isDir())
        return false;
    // The probe file is removed again when it goes out of scope.
    QTemporaryFile probe(dir + QStringLiteral("/.lhdesk-write-test-XXXXXX"));
    return probe.open();
}
} // namespace

namespace ProgramFolder {

QString resolve(const QStringList& arguments, const QString& executableDir) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return QDir(arguments.at(i + 1)).absolutePath();
        // 7 is the length of "--home=".
        if (a.startsWith(QLatin1String("--home=")))
            return QDir(a.mid(7)).absolutePath();
    }
    const QString env = qEnvironmentVariable("LHDESK_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    if (!executableDir.isEmpty() && writable(executableDir))
        return QDir(executableDir).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/lhdesk");
}

bool use(const QString& folder) {
    g_folder = QDir(folder).absolutePath();
    QDir d;
    bool ok = d.mkpath(g_folder);
    const bool fresh = !QFileInfo::exists(databasePath());
    if (fresh) {
        // mkpath stands before the && so each folder is attempted even after an earlier failure.
        // The two subfolders are made only when no database exists yet.
        ok = d.mkpath(recordFolder()) && ok;
        ok = d.mkpath(backupFolder()) && ok;
    }
    return ok;
}

QString path() { return g_folder; }

QString file(const QString& relative) { return g_folder + QLatin1Char('/') + relative; }

QString databasePath() { return file(QStringLiteral("LhData.db")); }

QString settingsPath() { return file(QStringLiteral("lhdesk.ini")); }

QString recordFolder() { return file(QStringLiteral("Record")); }

QString backupFolder() { return file(QStringLiteral("DataBak")); }

QString asset(const QString& relative) {
    if (!g_folder.isEmpty()) {
        const QString local = file(relative);
        if (QFileInfo::exists(local))
            return local;
    }
    return QStringLiteral(":/assets/") + relative;
}

} // namespace ProgramFolder
