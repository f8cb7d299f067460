#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// Restoring the database from one of its backups, from data maintenance (the basic-settings
// right): the generations in DataBak are listed newest first; "恢  复" asks once, then puts the
// chosen one in the place of the database file (the file it replaces is kept beside it as
// LhData.db.before-restore-<time>) and every list reloads.
class frmRestoreBackup : public QWidget {
    Q_OBJECT
public:
    frmRestoreBackup();

    // Restores the running program's database from `backup` after the question; true when done.
    bool restore(const QString& backup);

private:
    void fill();
    void cmdRestore_Click();

    QLabel* Label1;
    QListWidget* lstBackups;
    QPushButton* cmdRestore;
    QPushButton* cmdCancel;
};
