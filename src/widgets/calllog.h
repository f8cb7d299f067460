#pragma once

#include <QString>

// Appends one call record to hisTel, its five columns by position: the call time
// "yyyy-MM-dd hh:mm:ss", the number, the name, the address and the client type, each as given.
// A record that cannot be stored is said on the main window's status line (and in the log) instead
// of being lost without a word. True when the row was stored.
bool AppendCallRecord(const QString& callTime, const QString& number, const QString& name, const QString& address,
                      const QString& type);

// The status text of a call record that could not be stored.
QString CallRecordFailedText(const QString& callTime, const QString& number);
