#pragma once

#include <QString>

class QWidget;

// An incoming call while the desk's window is out of sight: the window asks for the operator's
// attention (the taskbar entry flashes, QApplication::alert) and the desktop shows a notification
// with the caller's number and, when known, name (the freedesktop Notifications service on the
// session bus, or on the D-Bus connection named `connection`; without a bus or a service nothing
// is shown and nothing waits).
void AnnounceCall(QWidget* window, const QString& number, const QString& name, const QString& connection = QString());
