#pragma once

// The process-wide state of the program: the few named values that several windows share, below.
//
// Besides them, these services keep state for the whole process in their own file, each behind its
// own functions (nothing else is file-scope state):
//   Clock (core/system/clock.cpp)          the time a test fixed
//   Delay, WaitFactor, AfterWaits          the wait factor, how deep the waits nest, the calls put off
//     (core/system/delay.cpp)              until they end
//   ProgramFolder (programfolder.cpp)      the program folder and the settings folder of the run
//   the log (core/system/log.cpp)          the log file
//   Db (core/db/database.cpp)              the database address and busy timeout of the run; per
//                                          thread the open transaction and the prepared writes; the
//                                          results read straight from SQLite still open
//   ChangeFeed::program() (core/db)        what other desks changed
//   FrontDesk::program() (core/frontdesk)  the call state of the desk
//   Ports (widgets/ports.cpp)              the main window's and the workbench's interfaces
//   forms() (widgets/formregistry.cpp)     the loaded windows and the main window
//   MessageBox (widgets/messagebox.cpp)    the test mode, the answers queued and the texts shown
//   FlashMessage (widgets/windowutils.cpp) the texts flashed (for tests)
//   the exit signals (app/shutdown.cpp)    the socket pair the signal handler writes to
//   SetDatabaseOption (app/startup.cpp)    the --database address of the run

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
inline int BaseScaleWidth = 0;                   // size of the window whose layout was recorded last
inline int BaseScaleHeight = 0;
inline QString LastBookingTime; // last time picked on the workbench, "yyyy-MM-dd HH:mm"

// Operators.
inline OperatorRecord CurrentOperator;

// Puts every value back to its start-up value (tests start each case from here).
void ResetProcessState();
