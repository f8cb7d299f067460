#pragma once

#include "core/stores/rooms.h"
#include "widgets/listwindow.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The rooms window: lists the rooms (table Desk), adds a room with its type, capacity and remark,
// deletes the room of the current row. The rooms stored here are the rooms the booking screens
// offer. Its "+" button opens the room types.
class Form9 : public ListWindow {
    Q_OBJECT
public:
    Form9();

    void FillTypeList(); // the type choice, from the room types in their stored order

private:
    RecordModel<Room>* m_rooms;
    void ShowTitle();
    void ShowData();

    void cmdOk_Click();    // 保存
    void Command1_Click(); // 删除
    void cmdUnit_Click();  // "+": the room types

    std::array<QLineEdit*, 3> txt{}; // name, capacity, remark
    QComboBox* cboType;
    QPushButton* cmdUnit;
    QPushButton* Command1;
    QPushButton* cmdOk;
    QLabel* Label1;
    QLabel* Label41;
};
