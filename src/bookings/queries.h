#pragma once

#include "core/stores/bookings.h"
#include "widgets/dockedscreen.h"

#include <QString>

#include <array>

class BookingView;
class Grid;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// Booking queries: finds bookings by the day they were taken, by their arrival time, by a client's
// phone, name or address within an arrival period, or by room within an arrival period. It only
// reads; the results carry the state colours and sort by a header click.
class Form6 : public DockedScreen {
    Q_OBJECT
public:
    Form6();

    void ShowTitleList();
    void SetGridColor(Grid* grid);

    // The six queries; each replaces the grid's data rows with its result.
    void ShowTitleData1(); // taken on the days of dtpStart1 .. dtpEnd1
    void ShowTitleData2(); // arriving within dtpStart2 .. dtpEnd2
    void aboutPhone();     // phone containing txtText, arriving within dtpStart3 .. dtpEnd3
    void aboutName();
    void aboutAdd();
    void aboutDesk(); // room containing cboDesk's text, arriving within dtpStart4 .. dtpEnd4

    // Choosing a mode (1, 2, 3 or 7, as the option buttons are numbered).
    void chooseMode(int option);

    // A large result arrives in parts: the first screenfuls at once, the rest while the operator
    // looks at them (a header click takes the rest first, so a sort orders every row).
    bool loading() const { return !m_rows.atEnd(); }
    void finishLoading();

private:
    QLabel* Label35;
    QGroupBox* Frame5;
    QRadioButton* Option1; // 按预订时间查询
    QRadioButton* Option2; // 按入住时间查询
    QRadioButton* Option3; // 按客户方式查询
    QRadioButton* Option7; // 按预定房间查询

    QFrame* Frame1;
    QDateTimeEdit* dtpStart1;
    QDateTimeEdit* dtpEnd1;
    QPushButton* cmdAll;

    QFrame* Frame2;
    QDateTimeEdit* dtpStart2;
    QDateTimeEdit* dtpEnd2;
    QPushButton* Command1;

    QFrame* Frame3;
    QRadioButton* Option4; // 电话
    QRadioButton* Option5; // 姓名
    QRadioButton* Option6; // 地址
    QLineEdit* txtText;
    QDateTimeEdit* dtpStart3;
    QDateTimeEdit* dtpEnd3;
    QPushButton* Command2;

    QFrame* Frame4;
    QComboBox* cboDesk;
    QDateTimeEdit* dtpStart4;
    QDateTimeEdit* dtpEnd4;
    QPushButton* Command3;

    BookingView* msgList;

    RowStream<Booking> m_rows; // the rows of the last query still to come
    QTimer* m_more;

    void fill(RowStream<Booking> rows);
    void takeMore(int count);
    void stopLoading();
    void aboutField(Bookings::ClientField field);
    void runQuery(void (Form6::*query)());
    void msgList_Click();
};
