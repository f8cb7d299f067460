#pragma once

#include "widgets/listwindow.h"

class QLabel;

// The client types (table ClientType, one column 职务): listed in order, added through an input
// box, the current row deleted. The booking and client windows read the table themselves.
class Form8 : public ListWindow {
    Q_OBJECT
public:
    Form8();

private:
    RecordModel<QString>* m_types;
    void ShowTitleClientType();
    void ShowDataClientType();
    void buttonClicked(int index) override; // 0 新建, 1 删除
    void addType();
    void deleteType();

    QLabel* Label42;
};
