#include "widgets/calllog.h"

#include "core/db/database.h"
#include "widgets/ports.h"

QString CallRecordFailedText(const QString& callTime, const QString& number) {
    return QStringLiteral("来电记录保存失败: ") + callTime + QLatin1Char(' ') + number;
}

bool AppendCallRecord(const QString& callTime, const QString& number, const QString& name, const QString& address,
                      const QString& type) {
    SqlMessage msg;
    bool stored = false;
    if (RecordsetPtr rs = RunSql(QStringLiteral("select * from hisTel"), msg)) {
        rs->AddNew();
        rs->setField(0, callTime);
        rs->setField(1, number);
        rs->setField(2, name);
        rs->setField(3, address);
        rs->setField(4, type);
        stored = rs->Update();
        rs->Close();
    }
    if (!stored) {
        qWarning("lhdesk: the call record of %s could not be stored: %s", qPrintable(callTime), qPrintable(msg.text()));
        // Held longer than an event's text: the operator has to see it.
        if (MainWindowPort* main = Ports::mainWindow())
            main->showStatus(CallRecordFailedText(callTime, number), 5);
    }
    return stored;
}
