#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The files an old desk leaves beside its database: the recordings of its Record folder and a
// registry export (regedit's text form) of its two settings keys.
namespace LegacyFiles {

// --- Recordings ---------------------------------------------------------------------------------

// The folder's own files (not its subfolders) whose names end in .wav, in name order.
QStringList recordingFiles(const QString& folder, qint64* bytes = nullptr);

struct RecordingsResult {
    int copied = 0;
    QStringList skipped; // "name：why", one per file left where it was
};

// Copies the WAV files of `from` into `to` under the names they had (the name is the call's time,
// by which the call tab finds a recording), keeping their last-write time (the age the shutdown's
// pruning counts from). A file whose name is taken in `to` is never overwritten, and a file that
// is not a WAV recording (no RIFF/WAVE header with a format chunk) is not copied: both are listed
// in `skipped`. `progress` hears the files done and returns false to stop.
RecordingsResult copyRecordings(const QString& from, const QString& to,
                                const std::function<bool(int done, int total)>& progress = {});

// --- Settings -----------------------------------------------------------------------------------

struct RegistryValue {
    QString key;  // as written in the export, without the brackets
    QString name; // "" for a key's default value
    QString data; // text values as they are; other types in the export's own notation
    bool text = true;
};

// Reads a registry export: "Windows Registry Editor Version 5.00" in UTF-16 with its byte order
// mark (or UTF-8), or the older "REGEDIT4" in code page 936. False, with the reason, otherwise.
bool readRegFile(const QString& path, QList<RegistryValue>* values, QString* error);

struct SettingsResult {
    QStringList carried; // "是否录音 = 1" …
    QStringList unknown; // values not carried, each with its key and why
    bool written = true; // false when the settings file could not be written
};

// Carries the old desk's recording switch, quota and kept days and its skin choice (a built-in
// skin by its number; the tile choice and both alphas as they are) into lhdesk.ini. Values the
// program does not know, of another type than text, or a picture of the old computer's own are
// listed, not guessed. With `write` false nothing is written (the preview before an import).
SettingsResult carrySettings(const QList<RegistryValue>& values, bool write);

} // namespace LegacyFiles
