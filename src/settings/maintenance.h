#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// Data maintenance: clears the working data or initialises the whole system, chosen in the combo
// box and run by "确  定" at once, without a question.
class Form25 : public QWidget {
    Q_OBJECT
public:
    Form25();

private:
    void cmdSenderOk_Click();
    void cmdImport_Click();

    QLabel* Label33;
    QLabel* Label1;
    QComboBox* cboType;
    QPushButton* cmdSenderOk;
    QLabel* Label3;         // busy notice, shown only while an action runs
    QPushButton* cmdImport; // 导入旧数据: an old desk's folder (settings/importwindow)
    QPushButton* cmdRestoreBackup;
};
