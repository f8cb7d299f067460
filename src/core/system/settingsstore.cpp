#include "core/system/settingsstore.h"
#include "core/system/log.h"

#include "core/system/programfolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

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

// Whether `line` reads as one line of a settings file and leaves the line after it alone: it is
// read in a small file of its own (a new name each time: QSettings keeps files it has read),
// followed by a key that must come through unchanged.
bool lineReads(const QByteArray& line, const QString& scratch) {
    QFile f(scratch);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true; // cannot judge: kept
    f.write(line + "\n[lhdeskcheck]\nsentinel=1\n");
    f.close();
    QSettings s(scratch, QSettings::IniFormat);
    return s.status() == QSettings::NoError && s.value(QStringLiteral("lhdeskcheck/sentinel")).toString() == "1" &&
           s.childGroups().contains(QStringLiteral("lhdeskcheck"));
}

// A line worth asking QSettings about: text, no control characters but tabs.
bool plainText(const QByteArray& line) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(line);
    if (utf8.hasError()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return false;
    return true;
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
    QSettings s = SettingsFile();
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

QSettings SettingsFile() {
    // Checked line by line before every write (a stray quote does not always make QSettings report
    // an error, yet hides the lines after it, and a write would then drop them).
    RepairSettingsFile();
    return store();
}

SettingsRepair RepairSettingsFile() {
    SettingsRepair result;
    const QString path = ProgramFolder::settingsPath();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return result;
    const QByteArray original = file.readAll();
    file.close();

    QTemporaryDir scratchDir;
    if (!scratchDir.isValid()) return result;
    QList<QByteArray> kept;
    int lineNo = 0;
    for (QByteArray line : original.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        const QString scratch = scratchDir.filePath(QStringLiteral("line-%1.ini").arg(++lineNo));
        if (line.trimmed().isEmpty() || (plainText(line) && lineReads(line, scratch)))
            kept << line;
        else
            ++result.skippedLines;
    }
    if (result.skippedLines == 0) return result;

    result.repaired = true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString keptAs = path + QStringLiteral(".bad-") + stamp;
    for (int n = 1; QFileInfo::exists(keptAs); ++n)
        keptAs = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, keptAs)) {
        // Without the original kept aside the file is not touched: it is read as it is.
        qCWarning(lcData).noquote() << "the settings file" << path << "has unreadable lines and cannot be kept as"
                                    << keptAs;
        result.written = false;
        return result;
    }
    QFile::setPermissions(keptAs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    result.keptAs = keptAs;
    QSaveFile out(path);
    QByteArray text = kept.join('\n');
    if (!text.endsWith('\n')) text += '\n';
    result.written = out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
    qCWarning(lcData).noquote() << "the settings file" << path << "had" << result.skippedLines
                                << "unreadable line(s); the original is kept as" << keptAs
                                << (result.written ? "and the file was rewritten without them"
                                                   : "but the file could not be rewritten");
    return result;
}

QString SettingsRepairText(const SettingsRepair& repair) {
    return QStringLiteral("设置文件 %1 有无法读取的内容，已跳过 %2 行；原文件已保存为 %3")
        .arg(QDir::toNativeSeparators(ProgramFolder::settingsPath()))
        .arg(repair.skippedLines)
        .arg(QDir::toNativeSeparators(repair.keptAs));
}
