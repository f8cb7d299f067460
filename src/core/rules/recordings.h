#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// Recordings are WAV files in the program folder's Record folder, named after the call's stamp: a
// call logged at 2024-03-05 09:07:30 is recorded into "2024-03-05 090730.wav". Further recordings
// under the same stamp (the guest called back, a second line) never replace it: they are
// "2024-03-05 090730_1.wav", "…_2.wav" and so on, and belong to the same call.
// A name is only ever made from a stamp of exactly that form, so nothing else (a stored call time
// holding "../", an empty stamp before the first call) can name a path.

// "2024-03-05 090730.wav" from "2024-03-05" and "09:07:30"; empty text unless the date reads
// "yyyy-MM-dd" and the time "hh:mm:ss", all digits.
QString RecordingFileName(const QString& callDate, const QString& callTime);

// The same from a stored call time "yyyy-MM-dd hh:mm:ss"; empty text for any other text.
QString RecordingFileForCallTime(const QString& callTime);

// The full path of a recording file name in the Record folder (empty name: empty path).
QString RecordingPath(const QString& fileName);

// `fileName` when the Record folder holds no such file, else the first free "stem_N.wav", N = 1, 2, …
// (empty name: empty text).
QString FreeRecordingName(const QString& fileName);

// The recordings of the call stored at `callTime` ("yyyy-MM-dd hh:mm:ss") that the Record folder
// holds: the stamp's own file first, then "_1", "_2", … in number order.
QStringList RecordingFilesOfCall(const QString& callTime);

// Total size in bytes of every file below `folder`, subfolders included; nullopt when the folder
// (or one of its subfolders) is missing or cannot be read.
std::optional<qint64> FolderSize(const QString& folder);

// "0.50 KB ", "1024.00 KB ", "1.00 MB ", "2.50 GB ": up to 1048576 bytes in KB, up to 1073741824
// in MB, above in GB, two decimals rounded half away from zero.
QString UsedSpaceText(qint64 bytes);

// "录音空间：3 G,已经使用：0.00 KB "
QString RecordingSpaceLine(const QString& quota, qint64 bytes);

// Removes the Record folder with everything in it (permanently). True when it is gone afterwards,
// also when it was not there.
bool DeleteAllRecordings();

// The days a recording is kept: the whole part of the setting's number. A text that is not a number
// keeps the default 30 days (a typing slip in the setting must not empty the folder at the next
// shutdown), and a negative number counts as 0, so today's recordings always stay.
int RecordingKeepDaysValue(const QString& keepDaysText);

// The files of `folder` (its own plain files, hidden ones left out, in the order the folder lists
// them) that match `pattern` ("*.*" is every file) and were last written more than K days before
// `today`, K = RecordingKeepDaysValue(keepDaysText). The age is counted from the calendar date of
// the last-write time in UTC to `today`. A file whose write time cannot be read is not listed.
QStringList RecordingsToPrune(const QString& folder, const QString& keepDaysText, const QDate& today,
                              const QString& pattern = QStringLiteral("*.*"));

// The shutdown's recording pruning: deletes the files RecordingsToPrune lists, one after another,
// after the event loop ran once for each file judged. A file that cannot be deleted stays and the others
// still go. Returns the files deleted.
QStringList PruneRecordings(const QString& folder, const QString& keepDaysText, const QDate& today,
                            const QString& pattern = QStringLiteral("*.*"));

// Loads RecordingQuota ("录音空间", "3"), RecordingKeepDays ("保留录音天数", "30") and RecordingOn
// ("是否录音", "0") into the process-wide copies.
void LoadRecordingSettings();

// Writes one recording setting and replaces its in-memory copy with the text trimmed (for this run
// even when the file could not be written; the result tells).
bool SaveRecordingSetting(const QString& valueName, const QString& text);

// Whether calls are to be recorded: RecordingOn read as a number equals 1.
bool RecordingSwitchOn();
