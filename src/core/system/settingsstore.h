#pragma once

#include <QSettings>
#include <QString>

// Per-machine settings as text values under key paths, kept in the program folder's lhdesk.ini.
// Key paths and value names are those the desk has always used (the registry's), e.g.
// ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, "录音空间").

enum class RegRoot { LocalMachine };

inline constexpr int REG_SZ = 1;
inline constexpr int REG_EXPAND_SZ = 2;

inline const QString RegKeyDeliver = QStringLiteral("software\\岚衡软件\\deliver"); // recording settings
inline const QString RegKeyBrelvo = QStringLiteral("software\\岚衡软件\\brelvo");   // skin settings

// Stores `data` as the value when `type` is REG_SZ (1); any other type stores nothing. False when
// the settings file could not be written (no rights, read-only, full disk): the value will not be
// there at the next start, and the caller says so (SettingsSaveFailedText) instead of its notice.
bool WriteRegValue(RegRoot root, const QString& keyPath, const QString& valueName, int type, const QString& data);

// "无法保存设置文件：" and the settings file's path.
QString SettingsSaveFailedText();

// The value's text, or empty text when the key or value is missing, unreadable, or 1024 bytes or
// more in code page 936 (terminator included). Text after an embedded NUL is dropped.
QString ReadRegValue(RegRoot root, const QString& keyPath, const QString& valueName);

// A value whose text, trimmed, is empty counts as empty and gives `fallback`; otherwise the text as
// read (untrimmed).
QString ReadRegValueOr(RegRoot root, const QString& keyPath, const QString& valueName, const QString& fallback);

// The settings file lhdesk.ini, checked first: a file with lines that cannot be read (junk, a line
// cut off, a stray quote that would swallow the lines after it) is repaired by RepairSettingsFile
// before it is used, so that a write keeps every section and key that could be read.
QSettings SettingsFile();

struct SettingsRepair {
    bool repaired = false; // lines were skipped and the file rewritten without them
    int skippedLines = 0;
    QString keptAs;      // the original, kept as lhdesk.ini.bad-<time>
    bool written = true; // false when the repaired file could not be written
};

// Reads the settings file line by line and keeps every line that reads on its own (a section, a
// key and its value, a comment, a blank); when any line could not be read, the original is kept
// beside it as lhdesk.ini.bad-<yyyyMMdd-hhmmss> and the file is rewritten with the lines that could,
// in their order. Nothing happens to a file that reads whole or does not exist.
SettingsRepair RepairSettingsFile();

// "设置文件 … 有无法读取的内容，已跳过 N 行；原文件保存为 …": what the operator is told once.
QString SettingsRepairText(const SettingsRepair& repair);
