/*
 * Decides where a run keeps its data and settings, remembers the two folders for the whole process
 * and builds every path from them. choose picks the folders; use records and creates them, and
 * only after it do file, databasePath, settingsPath, recordFolder, backupFolder and asset give
 * usable paths. checkWritable, makeNewFilesPrivate and tightenPermissions act on the folders that
 * use set, and reasonText turns the errno values of these calls into the operator's words.
 */
#include "core/system/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Set only by use; it stays empty until then, and tightenPermissions and asset check for that.
QString g_folder;
QString g_config; // the folder of lhdesk.ini

} // namespace

namespace ProgramFolder {

Choice choose(const QString& home, const QString& executableDir) {
    auto one = [](Choice::Kind kind, const QString& dir) {
        const QString absolute = QDir(dir).absolutePath();
        return Choice{kind, absolute, absolute};
    };
    // The order of the checks is the precedence: --home, then $LHDESK_HOME, then a portable marker
    // beside the executable, then the standard places.
    if (!home.isEmpty()) return one(Choice::Kind::Home, home);
    const QString env = qEnvironmentVariable("LHDESK_HOME");
    if (!env.isEmpty()) return one(Choice::Kind::Home, env);
    if (!executableDir.isEmpty() && (QFileInfo::exists(executableDir + QStringLiteral("/portable")) ||
                                     QFileInfo::exists(executableDir + QStringLiteral("/LhData.db"))))
        return one(Choice::Kind::Portable, executableDir);
    const QString suffix = QStringLiteral("/lhdesk");
    // Unlike the other layouts, these paths are not made absolute here; they are QStandardPaths'
    // locations with /lhdesk appended.
    return {Choice::Kind::Installed, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + suffix,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + suffix};
}

bool use(const QString& folder, QString* problem, const QString& configFolder) {
    g_folder = QDir(folder).absolutePath();
    g_config = configFolder.isEmpty() ? g_folder : QDir(configFolder).absolutePath();
    QStringList needed{g_folder, g_config};
    // Record/ and DataBak/ are created only when there is no database yet; beside an existing
    // database they are left as they are.
    if (!QFileInfo::exists(databasePath())) needed << recordFolder() << backupFolder();
    for (const QString& dir : needed) {
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, and a folder that already
        // exists is no error.
        std::filesystem::create_directories(QFile::encodeName(dir).toStdString(), ec);
        if (ec) {
            if (problem) *problem = reasonText(ec.value());
            return false;
        }
    }
    return true;
}

bool checkWritable(QString* problem) {
    // mkstemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the name.
    const QByteArray pattern = QFile::encodeName(file(QStringLiteral(".lhdesk-write-test-XXXXXX")));
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // A block of data, forced to the disk: an empty file still fits on a full disk.
        const std::vector<char> block(4096, 'x');
        // A short write counts as a full disk: 1024 of 4096 bytes written gives ENOSPC. The test
        // file is closed and removed whatever the outcome.
        const ssize_t written = ::write(fd, block.data(), block.size());
        if (written < 0)
            error = errno;
        else if (written != ssize_t(block.size()))
            error = ENOSPC;
        else if (::fsync(fd) != 0)
            error = errno;
        ::close(fd);
        ::unlink(name.data());
    }
    if (error && problem) *problem = reasonText(error);
    return error == 0;
}

// Replaces the process's umask for good; the earlier value is not kept.
void makeNewFilesPrivate() {
    ::umask(077);
}

namespace {

// Clears group and other bits of one entry and records the change, e.g. 0644 becomes 0600 and a
// folder's 0755 becomes 0700. Symbolic links (lstat sees the link itself), executable regular
// files, entries that are neither file nor folder, entries already private and entries that cannot
// be stat'ed are skipped.
void tighten(const QString& path, QStringList& changed, QStringList* failed) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0) return;
    if (S_ISLNK(st.st_mode)) return;
    // 07777 keeps setuid, setgid and sticky bits along with the permissions, so the chmod
    // preserves them.
    const mode_t mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode) && (mode & 0111)) return; // a program stays usable
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
    if ((mode & 077) == 0) return;
    const mode_t tight = mode & ~mode_t(077);
    if (::chmod(name.constData(), tight) != 0) {
        if (failed) *failed << QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    changed
        << QStringLiteral("%1 %2 -> %3").arg(path).arg(mode, 4, 8, QLatin1Char('0')).arg(tight, 4, 8, QLatin1Char('0'));
}

void tightenTree(const QString& folder, QStringList& changed, QStringList* failed) {
    // Recurses through subfolders without ever following a symbolic link, neither the folder given
    // nor any entry in it.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return;
    tighten(folder, changed, failed);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink()) continue;
        if (e.isDir())
            tightenTree(e.absoluteFilePath(), changed, failed);
        else
            tighten(e.absoluteFilePath(), changed, failed);
    }
}

// Only the folder's top level and only names the program writes, so other files kept there are
// left alone.
void tightenOwnFiles(const QString& folder, QStringList& changed, QStringList* failed) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("LhData.db*"), QStringLiteral("lhdesk.ini*"), QStringLiteral("lhdesk.log*"),
         QStringLiteral("*.dump"), QStringLiteral(".lhdesk*")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries)
        tighten(e.absoluteFilePath(), changed, failed);
}

} // namespace

QStringList tightenPermissions(QStringList* failed) {
    QStringList changed;
    // Before use has set a folder there is nothing to tighten and the list is empty.
    if (g_folder.isEmpty()) return changed;
    tighten(g_folder, changed, failed);
    tightenOwnFiles(g_folder, changed, failed);
    // The settings folder is handled on its own only when it differs from the data folder.
    if (g_config != g_folder) {
        tighten(g_config, changed, failed);
        tightenOwnFiles(g_config, changed, failed);
    }
    tightenTree(recordFolder(), changed, failed);
    tightenTree(backupFolder(), changed, failed);
    return changed;
}

QString reasonText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("所在的文件系统是只读的");
    case ENOSPC:
        return QStringLiteral("磁盘空间已满");
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case ENOENT:
        return QStringLiteral("路径不存在");
    default:
        // Any other errno gets the C library's text, decoded from the local 8-bit encoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString path() {
    return g_folder;
}

QString file(const QString& relative) {
    // Needs use to have run; before that the result is "/" followed by `relative`.
    return g_folder + QLatin1Char('/') + relative;
}

QString databasePath() {
    return file(QStringLiteral("LhData.db"));
}

QString settingsPath() {
    // The one path here built on g_config, so it may lie outside the data folder.
    return g_config + QStringLiteral("/lhdesk.ini");
}

QString recordFolder() {
    return file(QStringLiteral("Record"));
}

QString backupFolder() {
    return file(QStringLiteral("DataBak"));
}

QString asset(const QString& relative) {
    // Before use, or when the folder has no copy, the compiled-in resource path is returned
    // without checking that it exists.
    if (!g_folder.isEmpty()) {
        const QString local = file(relative);
        if (QFileInfo::exists(local)) return local;
    }
    return QStringLiteral(":/assets/") + relative;
}

} // namespace ProgramFolder
