#pragma once

#include <QString>

class QWidget;

// What the hotel's IT person needs when the desk calls for help: the version, the folders, the
// database and caller-ID source of this run, where the log is, and the log's last `lines` lines.
QString SupportReport(int lines = 200);

// 关于 (F1 and the tray menu): says where the log is and copies SupportReport() to the clipboard.
void ShowSupportReport(QWidget* parent);
