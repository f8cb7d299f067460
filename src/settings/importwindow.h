#pragma once

#include "core/db/legacyimport.h"
#include "core/system/legacyfiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// 导入旧数据: brings an old desk's folder (LhData.mdb, its Record folder and a registry export
// beside it) into this desk. Choosing the folder shows what was found; 导入 asks once, and a
// second time naming the rows that will go when the database holds data; a bar per table follows
// the import and 取消 leaves the database as it was; the summary ends in the window and the log.
class ImportWindow : public QWidget {
    Q_OBJECT
public:
    ImportWindow();

    // Looks into `folder` and shows what it holds (also what choosing a folder does).
    void lookInto(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdBrowse_Click();
    void cmdImport_Click();
    void cmdCancel_Click();
    void setRunning(bool running);
    void summarise(const QStringList& lines, bool ok);

    QLineEdit* txtFolder;
    QPushButton* cmdBrowse;
    QLabel* lblProblem;
    QList<QLabel*> lblRows;         // one per table, then recordings, then settings
    QList<QProgressBar*> barTables; // one per table, then recordings
    QLabel* lblSettings;
    QPlainTextEdit* txtSummary;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;
    QPushButton* cmdClose;

    QString m_mdb;
    QString m_recordings;
    qint64 m_rows = 0;
    int m_recordingCount = 0;
    QList<LegacyFiles::RegistryValue> m_settings;
    bool m_running = false;
    bool m_cancelled = false;
};
