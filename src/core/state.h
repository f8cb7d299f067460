#pragma once

// The process-wide state of the program: the few named values that several windows share.
// There are no other globals.

#include "core/db/database.h"

#include <QString>
#include <array>

// The signed-in operator, filled by the login and never cleared during a run.
struct OperatorRecord {
    QString UserName;
    QString Purview;
    std::array<QString, 5> PurviewFlag; // PurviewFlag[k - 1] is the character for menu entry k, or ""
};

// Data access: what most callers assemble and receive.

inline QString PlaybackFile; // recording file name of the call last clicked on the call list
// The caller-ID backend named by --device ("none" or "sim"); empty: the settings file decides.
inline QString CallerIdBackend;

// Recording settings in memory (texts as read; "3", "30", "0" by default).
inline QString RecordingOn = QStringLiteral("0");
inline QString RecordingQuota = QStringLiteral("3");
inline QString RecordingKeepDays = QStringLiteral("30");

// Skin settings in memory (texts as stored; empty means the default).
inline QString SkinPicturePath;
inline QString SkinTile;
inline QString SkinPictureAlpha = QStringLiteral("200");
inline QString SkinWindowAlpha = QStringLiteral("255");

// Windows and layout.
inline QString LayoutHold = QStringLiteral("0"); // "1": docked screens neither dock nor lay out
inline qint16 SelectedRow = 0;                   // row last clicked in any list
inline int BaseScaleWidth = 0;                   // size of the window whose layout was recorded last
inline int BaseScaleHeight = 0;
inline QString LastBookingTime; // last time picked on the workbench, "yyyy-MM-dd HH:mm"

// Operators.
inline OperatorRecord CurrentOperator;
inline qint16 EditorMode = 1;  // 1 = the operator editor adds, 0 = it changes the chosen operator
inline QString EditorUserName; // the operator the list hands to the editor in change mode

// Puts every value back to its start-up value (tests start each case from here).
void ResetProcessState();
