#pragma once

#include "core/rules/reminders.h"
#include "widgets/dockedscreen.h"

#include <QString>

#include <array>

class BookingView;
class Grid;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Today's bookings: every booking whose time lies on the current day, the state buttons that check
// a guest in, cancel or restore a booking, the two thresholds, and the reminder pass that marks
// bookings 提示 and 超时 as their time approaches and passes. Docked over the main window's body;
// the main window's minute timer also keeps it running while another screen is in front.
class Form4 : public DockedScreen {
    Q_OBJECT
public:
    Form4();

    void ShowTitleList();
    void ShowTitleData();
    void SetGridColor(Grid* grid);
    // Reads today's bookings and only then lays the list out again, fills and colours it; when the
    // read fails the list keeps the rows it shows and the result is false.
    bool ReloadList();
    static qint64 GetDoTime(const QString& from, const QString& to) { return ::GetDoTime(from, to); }
    void Timer1_Timer(); // one reminder pass over today's bookings, its states shown in the list

    // The thresholds in use: the reminder threshold as last accepted (text) and the timeout.
    QString RemindMinutes() const { return m_remindText; }
    qint16 TimeoutMinutes() const { return m_thresholds.timeoutMinutes; }

private:
    QLabel* Label35;
    BookingView* msgList;
    std::array<QLabel*, 2> Label1{};
    std::array<QLabel*, 2> Label2{};
    QLineEdit* txtTime1;
    QLineEdit* txtTime2;
    QPushButton* Command4; // 刷 新
    QPushButton* Command1; // 入 住
    QPushButton* Command2; // 退 订
    QPushButton* Command3; // 恢 复
    QTimer* Timer1;

    bool loadThresholds(); // false when SetTime could not be read (the thresholds in use stay)
    void txtTime1_Change();
    void txtTime2_Change();
    void setRowState(const QString& state, const QString& flash, bool stampCheckIn);
    void Command4_Click();
    void msgList_Click();

    ReminderThresholds m_thresholds;
    QString m_remindText = QStringLiteral("30");
};
