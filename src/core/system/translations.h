#pragma once

// Qt's own texts (the buttons of message boxes, the file dialog, the calendar's day and month
// names, a line edit's context menu) in Simplified Chinese beside the program's own texts, whatever
// the system's locale is. Returns false when Qt's catalogue is not installed: the texts then stay
// in English and nothing else changes.
bool InstallChineseQtTexts();
