#pragma once

#include "core/stores/clients.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

// "查询客户资料": finds clients whose chosen field contains the text (or whose registration falls
// on the chosen date) and shows them in the client list's grid, by client number; closes after
// each search.
class frmClientSearch : public QWidget {
    Q_OBJECT
public:
    frmClientSearch();

private:
    void cmdOk_Click(); // "确 定"

    void aboutPhone(); // either phone
    void aboutName();
    void aboutAdd();  // address
    void aboutType(); // client type
    void aboutArea(); // work unit
    void aboutTime(); // registration date

    void optionChosen(QRadioButton* option);
    // Fills the list's grid with the clients found, then closes this window.
    void showResult(Clients::SearchField field, const QString& text);

    QRadioButton* Option2; // 姓名
    QRadioButton* Option3; // 地址
    QRadioButton* Option4; // 单位
    QRadioButton* Option5; // 职务
    QRadioButton* Option6; // 电话
    QRadioButton* Option7; // 登记时间
    QLineEdit* txtText;
    QDateTimeEdit* dtpTime;
    QPushButton* cmdOk;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
};
