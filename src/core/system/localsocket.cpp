#include "core/system/localsocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// sun_path holds 108 bytes on Linux, terminator included; keep a margin.
bool fitsSocketName(const QString& path) {
    return QFile::encodeName(path).size() <= 100;
}

// A folder only this user can enter and write to: another user can neither take a name in it
// first nor replace the socket.
bool isPrivateFolder(const QString& folder) {
    struct stat st {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString LocalSocketPath(const QString& programFolder, const QString& name) {
    const QString inFolder = QDir(programFolder).absoluteFilePath(name + QStringLiteral(".sock"));
    if (fitsSocketName(inFolder)) return inFolder;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!isPrivateFolder(runtime)) return QString();
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QDir(programFolder).absolutePath()), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    const QString path =
        QDir(runtime).absoluteFilePath(QStringLiteral("%1-%2.sock").arg(name, QString::fromLatin1(digest)));
    return fitsSocketName(path) ? path : QString();
}
