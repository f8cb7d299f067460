/*
 * Stores one call as a new row of the hisTel table: the five values fill fields 0 to 4 in order
 * through a recordset opened with RunSql, and the row counts as stored only when Update()
 * succeeds. On any failure, including no recordset at all, it logs a warning with the SQL message
 * and shows a failure line on the main window.
 */
#include "telephony/calllog.h"

#include "data/database.h"
#include "shell/formregistry.h"
#include "shell/mainwindow.h"

QString CallRecordFailedText(const QString& callTime, const QString& number) {
    return QStringLiteral("来电记录保存失败: ") + callTime + QLatin1Char(' ') + number;
}

bool AppendCallRecord(const QString& callTime, const QString& number, const QString& name, const QString& address,
                      const QString& type) {
    SqlMessage msg;
    // Stays false when RunSql gives no recordset, so that case also takes the failure path below.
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
        if (auto* main = qobject_cast<Form1*>(forms().mainWindow()))
            main->ShowMsg(CallRecordFailedText(callTime, number), 5);
    }
    return stored;
}
