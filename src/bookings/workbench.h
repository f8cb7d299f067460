#pragma once

#include "core/stores/clients.h"
#include "widgets/dockedscreen.h"
#include "widgets/ports.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

struct CallParty;
struct Client;
class BookingView;
class ClientView;
class Grid;
class RoomView;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// The booking workbench: the screen on which the desk takes a booking, usually while the guest is
// still on the line. The upper frame holds the client boxes with the phone and name look-ups, the
// room chooser, persons, time and remark; the tab box below lists today's bookings (tab 0) and the
// call records (tab 1, filled by the telephony side). It stays loaded for the whole run: an incoming
// caller's number lands in its phone box even while the main window sits in the tray, and an
// unsaved entry survives switching screens.
class Form3 : public DockedScreen, public WorkbenchPort {
    Q_OBJECT
public:
    Form3();
    ~Form3() override;

    // 1 after a click in the room list, 2 after one in the chosen list: which move button may act.
    qint16 LastRoomGrid = 0;

    // Room lists and candidates.
    void ShowTitle();  // room list laid out, no data row
    void ShowData();   // room list filled from Desk
    void ShowTitle1(); // chosen list laid out (and so emptied)
    void ShowTitleTicketClient_OnAccept();
    void PickUpData(); // look-up by the phone box
    void SetGridColor1(RoomView* rooms, const QSet<QString>& marked);
    void Timer1_Timer(); // room marks

    // Today's list.
    void ShowTitleList();
    void ShowTitleData();
    void SetGridColor(Grid* grid);

    // True while the main window is hidden to the tray.
    bool isMinimisedToTray() const;

    // A number the operator types for a call whose number did not come with it is logged once,
    // whole, when the entry is finished (Enter or leaving the box, the save, a waiting caller
    // taken over, the shutdown); keystroke by keystroke it would log "1", "13", …
    void finishTypedCall() override;

    // What other windows hand over or ask (WorkbenchPort).
    void takeClient(const OfferedClient& client) override;
    void showWaitingButton(bool shown) override;
    void setRecordingSpaceLine(const QString& text) override;
    bool hasCaller() const override;
    void offerCaller(const QString& number) override;
    void showScreen() override;

    // Lays today's list out again, fills and colours it (the modify window after a change).
    void reloadTodayList();

    // The menu opens the workbench: docked again and its lists reloaded; the client boxes, the
    // chosen rooms and the picked time keep what they hold.
    void openFromMenu();

    // Handlers, public so the screens that drive the workbench can use them.
    void Command2_Click(); // add the selected room
    void Command3_Click(); // remove the selected chosen room
    void cmdOK_Click();    // save the booking
    void Command1_Click(); // modify the current booking of today's list
    void Command6_Click(); // delete it
    void Command4_Click(); // reload today's list

signals:
    void labRecordClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // --- upper frame
    QFrame* Frame13;
    QLabel* Label21;
    // 0 name, 1 phone, 2 address, 3 second phone, 4 client remark, 5 booking remark, 6 organisation
    std::array<QLineEdit*, 7> txtClient{};
    QComboBox* cboClientType;
    QComboBox* cboNum;
    QDateTimeEdit* dtpStartTime;
    RoomView* msgTitle;            // all rooms
    RoomView* msgTitle1;           // the rooms of this booking
    ClientView* msgClientOfAccept; // candidates of a name search, shown only while there are several
    QPushButton* Command2;         // >> 添加 >>
    QPushButton* Command3;         // << 删除 <<
    QPushButton* cmdWait;          // 待处理来电, hidden until a caller waits
    QPushButton* cmdOK;            // 预 订

    // --- tab box
    QTabWidget* sstData;  // tab 0 today's bookings, tab 1 call records
    QWidget* callTabPage; // the page of tab 1
    QFrame* Frame22;
    QLabel* Label35;
    BookingView* msgList;  // today's bookings, workbench layout
    QPushButton* Command4; // 刷 新
    QPushButton* Command1; // 修 改
    QPushButton* Command6; // 删 除
    QList<QLabel*> Label3; // legend, Label3_1..4: 提示 超时 入住 退订
    QLabel* LabRecord;     // link to the recording settings; shows the recording space line

    QTimer* Timer1; // 10 s: room marks

    void buildControls();
    void loadContent();
    void reloadLists();
    void fillClientTypes();
    void clearClientBoxes();
    void fillFromClientRecord(Client client);
    void txtClient1_Change();
    void txtClient0_Change();
    void nameSearch();
    void msgClientOfAccept_Click();
    void msgList_Click();
    bool refreshTodayList(); // false when the list could not be read (it keeps its rows)

    CallParty callParty() const; // the boxes a call record takes

    bool m_saving = false;
    bool m_phoneTyped = false; // the current change of the phone box comes from the keyboard
    // The client the last look-up put into the boxes, while the boxes may still show it.
    std::optional<Client> m_filledFrom;
    void forgetFilledClient();
};
