#pragma once

#include "core/stores/bookings.h"

#include <QStringList>
#include <QVariant>

#include <QWidget>

#include <array>

class RoomView;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Changes one booking of today's list: persons, room, booked time and a remark. The client details
// are shown for reference. The change is made against the booking as the window read it: a booking
// another desk changed or deleted meanwhile is not overwritten, and only the room shown changes.
// An ordinary window beside the workbench, not docked and not blocking.
class Form10 : public QWidget {
    Q_OBJECT
public:
    Form10();

    // Opens the window on a booking of the workbench's list of today's bookings. The window shows
    // the booking as the database holds it now, and its change is made against that: a row another
    // desk changed or deleted meanwhile is not overwritten.
    void openWithBooking(const Booking& booking);

    void ShowTitle();
    void ShowData();
    void cmdOK_Click();
    void cmdClose_Click();
    void Command1_Click();

private:
    QFrame* Frame1;
    QLabel* Label21;
    // 0 姓名, 1 职务, 2 单位, 3 地址, 4 电话1, 5 current room, 6 登记时间
    std::array<QLabel*, 7> lab{};
    // 0 persons, 1 room to change to, 2 remark (stored in 状态备注)
    std::array<QLineEdit*, 3> txt{};
    QDateTimeEdit* dtpStartTime;
    QPushButton* Command1; // <<===
    RoomView* msgTitle;    // all rooms
    QPushButton* cmdOK;    // 修  改
    QPushButton* cmdClose; // 关  闭

    void txt0_Edited();
    void msgTitle_Click();
    void showBooking(const Booking& b);

    Booking m_read;        // the booking as the window read it (its key names the row being changed)
    bool m_saving = false; // the change is being stored; the window goes once it is done
};
