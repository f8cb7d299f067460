/*
 * Makes recording file names from call stamps whose shape is checked character by character, finds
 * free and numbered names in the Record folder, measures and formats a folder's size, removes or
 * prunes recordings, and keeps the recording settings as process-wide text.
 * RecordingFileForCallTime splits a stored stamp and hands it to RecordingFileName, whose result
 * feeds FreeRecordingName, RecordingPath and RecordingFilesOfCall. PruneRecordings deletes what
 * RecordingsToPrune lists, and that list depends on the keep days as RecordingKeepDaysValue reads
 * them.
 */
#include "core/rules/recordings.h"

#include "core/state.h"
#include "core/system/settingsstore.h"

#include "core/rules/textrules.h"
#include "core/system/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// An empty view counts as all digits; the callers pass only fixed-width slices after checking the
// length.
bool allDigits(QStringView s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// "nnnn-nn-nn" and "nn:nn:nn", digits only.
bool isDateText(const QString& d) {
    // Only the shape is checked: "2024-13-99" passes, as no calendar check is made.
    return d.size() == 10 && d.at(4) == QLatin1Char('-') && d.at(7) == QLatin1Char('-') &&
           allDigits(QStringView(d).mid(0, 4)) && allDigits(QStringView(d).mid(5, 2)) &&
           allDigits(QStringView(d).mid(8, 2));
}

bool isTimeText(const QString& t) {
    // Likewise "25:61:99" passes.
    return t.size() == 8 && t.at(2) == QLatin1Char(':') && t.at(5) == QLatin1Char(':') &&
           allDigits(QStringView(t).mid(0, 2)) && allDigits(QStringView(t).mid(3, 2)) &&
           allDigits(QStringView(t).mid(6, 2));
}

} // namespace

QString RecordingFileName(const QString& callDate, const QString& callTime) {
    if (!isDateText(callDate) || !isTimeText(callTime)) return QString();
    // "2024-03-05" and "09:07:30" give "2024-03-05 090730.wav"; the colons are dropped.
    return callDate + QLatin1Char(' ') + callTime.mid(0, 2) + callTime.mid(3, 2) + callTime.mid(6, 2) +
           QStringLiteral(".wav");
}

QString RecordingFileForCallTime(const QString& callTime) {
    // "2024-03-05 09:07:30" splits into its first 10 characters and the 8 after the blank.
    if (callTime.size() != 19 || callTime.at(10) != QLatin1Char(' ')) return QString();
    return RecordingFileName(callTime.left(10), callTime.mid(11));
}

QString RecordingPath(const QString& fileName) {
    // An empty name yields an empty path rather than the folder itself.
    if (fileName.isEmpty()) return QString();
    return ProgramFolder::recordFolder() + QLatin1Char('/') + fileName;
}

QString FreeRecordingName(const QString& fileName) {
    if (fileName.isEmpty()) return QString();
    const QDir folder(ProgramFolder::recordFolder());
    // QFileInfo::exists follows links, so a dangling link reads as missing; the isSymLink test
    // still counts it as taken.
    if (!QFileInfo::exists(folder.filePath(fileName)) && !QFileInfo(folder.filePath(fileName)).isSymLink())
        return fileName;
    // Names made by RecordingFileName always end in ".wav", which is what the four chopped
    // characters assume.
    const QString stem = fileName.chopped(4); // ".wav"
    // The loop stops at the first free number: with "x.wav" and "x_1.wav" present it returns
    // "x_2.wav".
    for (int n = 1;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".wav");
        const QFileInfo fi(folder.filePath(candidate));
        if (!fi.exists() && !fi.isSymLink()) return candidate;
    }
}

QStringList RecordingFilesOfCall(const QString& callTime) {
    const QString own = RecordingFileForCallTime(callTime);
    if (own.isEmpty()) return {};
    const QString stem = own.chopped(4);
    // N must be 1 to 9 digits without a leading zero, so "_0" and "_01" are not counted and toInt
    // always fits in an int.
    const QRegularExpression further(QRegularExpression::anchoredPattern(QRegularExpression::escape(stem) +
                                                                         QStringLiteral("_([1-9][0-9]{0,8})\\.wav")));
    QList<std::pair<int, QString>> numbered;
    QStringList files;
    const QDir folder(ProgramFolder::recordFolder());
    // The wildcard also matches other names beginning with the stem; only the own file and names
    // the pattern accepts are kept.
    for (const QFileInfo& fi : folder.entryInfoList({stem + QStringLiteral("*.wav")}, QDir::Files)) {
        if (fi.fileName() == own) {
            // The own file is added as soon as it is met, and the numbered files only after the
            // loop, so it always comes first.
            files << own;
            continue;
        }
        const QRegularExpressionMatch m = further.match(fi.fileName());
        if (m.hasMatch()) numbered.append({m.captured(1).toInt(), fi.fileName()});
    }
    // Pairs sort by number first, so "_2" comes before "_10", which a sort by name would reverse.
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [n, name] : numbered)
        files << name;
    return files;
}

std::optional<qint64> FolderSize(const QString& folder) {
    const QFileInfo top(folder);
    // A folder that cannot be listed or entered gives no total rather than a partial one.
    if (!top.isDir() || !top.isReadable() || !top.isExecutable()) return std::nullopt;
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Links are neither followed nor counted, so a link cannot add a file twice or lead the
        // walk into a loop.
        if (fi.isSymLink()) continue;
        if (fi.isDir()) {
            // A subfolder we cannot look into would make the total wrong; better to show nothing.
            if (!fi.isReadable() || !fi.isExecutable()) return std::nullopt;
            continue;
        }
        total += fi.size();
    }
    return total;
}

QString UsedSpaceText(qint64 bytes) {
    // A negative count is shown as 0.
    const qint64 s = qMax<qint64>(0, bytes);
    qint64 unit;
    QString name;
    // The limits are inclusive: exactly 1048576 bytes shows as "1024.00 KB ".
    if (s <= 1048576) {
        unit = 1024;
        name = QStringLiteral(" KB ");
    } else if (s <= 1073741824) {
        unit = 1048576;
        name = QStringLiteral(" MB ");
    } else {
        unit = 1073741824;
        name = QStringLiteral(" GB ");
    }
    // Hundredths rounded half away from zero, in whole numbers so no binary fraction tips a tie.
    const qint64 hundredths = (s / unit) * 100 + ((s % unit) * 200 + unit) / (2 * unit);
    // The hundredths are padded to two digits: 105 gives "1.05".
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0')) + name;
}

QString RecordingSpaceLine(const QString& quota, qint64 bytes) {
    return QStringLiteral("录音空间：") + quota + QStringLiteral(" G,已经使用：") + UsedSpaceText(bytes);
}

bool DeleteAllRecordings() {
    const QString folder = ProgramFolder::recordFolder();
    QFileInfo fi(folder);
    if (!fi.exists() && !fi.isSymLink()) return true;
    // A link or plain file in the folder's place is itself removed, not what a link points to.
    if (fi.isSymLink() || !fi.isDir()) return QFile::remove(folder);
    // Read-only entries must not keep the deletion from finishing.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The folder itself gets owner read, write and enter rights so that its entries can be listed
    // and removed.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    while (it.hasNext()) {
        it.next();
        const QFileInfo e = it.fileInfo();
        // Links are skipped so that the rights of their targets are not changed.
        if (e.isSymLink()) continue;
        QFile::Permissions p = e.permissions() | QFile::ReadOwner | QFile::WriteOwner;
        if (e.isDir()) p |= QFile::ExeOwner;
        QFile::setPermissions(e.filePath(), p);
    }
    QDir(folder).removeRecursively();
    // Success is judged by whether the folder still exists, not by what removeRecursively
    // returned.
    return !QFileInfo::exists(folder);
}

int RecordingKeepDaysValue(const QString& keepDaysText) {
    if (!IsNumeric(keepDaysText)) return 30;
    const double v = keepDaysText.trimmed().toDouble();
    // An infinite, NaN or negative reading gives 0.
    if (!std::isfinite(v) || v < 0) return 0;
    // The cap keeps the floor within an int: "2.9" gives 2, and 5e9 gives 1000000000.
    return v >= 1e9 ? 1000000000 : int(std::floor(v));
}

QStringList RecordingsToPrune(const QString& folder, const QString& keepDaysText, const QDate& today,
                              const QString& pattern) {
    QStringList doomed;
    QDir dir(folder);
    if (!dir.exists()) return doomed;
    const int keep = RecordingKeepDaysValue(keepDaysText);
    // "*.*" means every file, with or without an extension.
    const QString filter = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
    // Without QDir::Hidden, hidden files are left out, and subfolders are never entered.
    const QFileInfoList files = dir.entryInfoList({filter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& fi : files) {
        const QDateTime written = fi.lastModified();
        if (!written.isValid()) continue;
        // The date is taken in UTC, so a file written just after local midnight east of UTC counts
        // as written the day before.
        const QDate writtenUtc = written.toUTC().date();
        // With keep 30 and today 2024-03-31, a file from 2024-03-01 (30 days) stays and one from
        // 2024-02-29 (31 days) goes; with keep 0 only files written before today go.
        if (writtenUtc.daysTo(today) > keep) doomed << dir.filePath(fi.fileName());
    }
    return doomed;
}

QStringList PruneRecordings(const QString& folder, const QString& keepDaysText, const QDate& today,
                            const QString& pattern) {
    const QStringList doomed = RecordingsToPrune(folder, keepDaysText, today, pattern);
    // Queued events are handled once per listed file, all before the first deletion.
    for (qsizetype i = 0; i < doomed.size(); ++i)
        QCoreApplication::processEvents();
    QStringList deleted;
    for (const QString& path : doomed)
        if (QFile::remove(path)) deleted << path;
    return deleted;
}

void LoadRecordingSettings() {
    // The values are held as text; RecordingKeepDaysValue and RecordingSwitchOn read them as
    // numbers when they are used.
    RecordingQuota =
        ReadRegValueOr(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), QStringLiteral("3"));
    RecordingKeepDays =
        ReadRegValueOr(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), QStringLiteral("30"));
    RecordingOn = ReadRegValueOr(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音"), QStringLiteral("0"));
}

bool SaveRecordingSetting(const QString& valueName, const QString& text) {
    // The registry receives the text untrimmed as a string value, while the in-memory copy is
    // trimmed.
    const bool saved = WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, valueName, REG_SZ, text);
    const QString trimmed = text.trimmed();
    // A value name other than these three is still written, but no in-memory copy changes.
    if (valueName == QStringLiteral("录音空间"))
        RecordingQuota = trimmed;
    else if (valueName == QStringLiteral("保留录音天数"))
        RecordingKeepDays = trimmed;
    else if (valueName == QStringLiteral("是否录音"))
        RecordingOn = trimmed;
    return saved;
}

bool RecordingSwitchOn() {
    bool ok = false;
    const double v = RecordingOn.trimmed().toDouble(&ok);
    // "1", " 1 " and "1.0" switch recording on; "2", "yes" and an empty text leave it off.
    return ok && v == 1.0;
}
