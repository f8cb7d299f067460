/*
 * Adds a call record through the Calls store. When the store refuses it, it is reported twice: as
 * a log warning carrying the store's error text, and as a main window status notice if Ports
 * supplies a main window.
 */
#include "widgets/calllog.h"

#include "core/stores/calls.h"
#include "widgets/ports.h"

// The prefix is followed by the call time, one space and the number.
QString CallRecordFailedText(const QString& callTime, const QString& number) {
    return QStringLiteral("来电记录保存失败: ") + callTime + QLatin1Char(' ') + number;
}

bool AppendCallRecord(const QString& callTime, const QString& number, const QString& name, const QString& address,
                      const QString& type) {
    QString error;
    const bool stored = Calls::add({callTime, number, name, address, type}, &error);
    if (!stored) {
        qWarning("lhdesk: the call record of %s could not be stored: %s", qPrintable(callTime), qPrintable(error));
        // Held longer than an event's text: the operator has to see it.
        if (MainWindowPort* main = Ports::mainWindow()) main->showStatus(CallRecordFailedText(callTime, number), 5);
    }
    return stored;
}
