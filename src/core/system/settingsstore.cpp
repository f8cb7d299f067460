#include "core/system/settingsstore.h"
#include "core/system/log.h"

#include "core/system/programfolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QString groupOf(RegRoot root, const QString& keyPath) {
    Q_UNUSED(root); // only HKEY_LOCAL_MACHINE is ever used
    QString g = keyPath;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("HKEY_LOCAL_MACHINE/") + g;
}

QSettings store() {
    return QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat);
}

// QSettings takes a lock file beside the settings file for every write and writes its owner into it
// at once. A program killed in between leaves the lock file empty, naming no owner, and every later
// write would wait until it is 30 seconds old: an empty lock file older than a second is such a
// leftover and is removed.
void removeAbandonedLock() {
    const QString lock = ProgramFolder::settingsPath() + QStringLiteral(".lock");
    const QFileInfo info(lock);
    if (info.exists() && info.size() == 0 && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000) {
        qCWarning(lcData).noquote() << "removing the abandoned settings lock" << lock;
        QFile::remove(lock);
    }
}

qsizetype ansiLength(const QString& text) {
    QStringEncoder gbk("GBK");
    if (!gbk.isValid()) return text.toUtf8().size();
    return QByteArray(gbk(text)).size();
}

} // namespace

bool WriteRegValue(RegRoot root, const QString& keyPath, const QString& valueName, int type, const QString& data) {
    if (type != REG_SZ) return true;
    QSettings s = store();
    s.beginGroup(groupOf(root, keyPath));
    s.setValue(valueName, data);
    s.endGroup();
    removeAbandonedLock();
    s.sync();
    // A format error is a line of the old file that could not be read; the file is written
    // without it, so only an access error means the value was not saved.
    if (s.status() == QSettings::AccessError) {
        qCWarning(lcData).noquote() << "settings not saved to" << ProgramFolder::settingsPath();
        return false;
    }
    return true;
}

QString SettingsSaveFailedText() {
    return QStringLiteral("无法保存设置文件：") + QDir::toNativeSeparators(ProgramFolder::settingsPath());
}

QString ReadRegValue(RegRoot root, const QString& keyPath, const QString& valueName) {
    QSettings s = store();
    s.beginGroup(groupOf(root, keyPath));
    const QVariant v = s.value(valueName);
    s.endGroup();
    if (!v.isValid()) return QString();
    QString text = v.toString();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    // The stored value had to fit a 1024-byte buffer, terminator included.
    if (ansiLength(v.toString()) + 1 >= 1024) return QString();
    return text;
}

QString ReadRegValueOr(RegRoot root, const QString& keyPath, const QString& valueName, const QString& fallback) {
    const QString v = ReadRegValue(root, keyPath, valueName);
    return v.trimmed().isEmpty() ? fallback : v;
}
