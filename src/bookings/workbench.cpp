#include "bookings/workbench.h"
#include "core/db/changefeed.h"
#include "core/db/database.h"
#include "core/frontdesk/frontdesk.h"
#include "core/system/log.h"
#include "widgets/keeprow.h"

#include "bookings/bookinggrid.h"
#include "bookings/calltab.h"
#include "bookings/modifybooking.h"
#include "bookings/roomlist.h"
#include "core/rules/bookingstate.h"
#include "core/state.h"
#include "core/stores/bookings.h"
#include "core/stores/clients.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "widgets/accessibility.h"
#include "widgets/clientmodel.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"
#include "widgets/layout.h"
#include "widgets/ports.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace {

const QString kMinuteFormat = QStringLiteral("yyyy-MM-dd HH:mm");

} // namespace

Form3::Form3() {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("预订业务"));
    resize(1024, 612);
    buildControls();
    // Another desk's bookings and rooms: today's list and the room marks follow without a click.
    connect(&ChangeFeed::program(), &ChangeFeed::tablesChanged, this, [this](const QStringList& tables) {
        if (!tables.contains(QStringLiteral("DinnerList")) && !tables.contains(QStringLiteral("Desk"))) return;
        // The room list is laid out again so that a mark whose booking went (cancelled or deleted
        // at the other desk) goes too; the highlighted room stays highlighted.
        const int roomRow = msgTitle->Row();
        ShowTitle();
        ShowData();
        if (roomRow > 0 && roomRow < msgTitle->Rows()) msgTitle->setRow(roomRow);
        ReloadKeepingRow(msgList, [this] { refreshTodayList(); });
        Timer1_Timer();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &Form3::Timer1_Timer);
    Timer1->start();

    if (!finishLoad()) return; // loaded while the screens hold their layout: the menu completes the load later
    loadContent();
}

Form3::~Form3() {
    // The phone box loses the focus while the window goes; by then this is no workbench any more.
    disconnect(txtClient[1], &QLineEdit::editingFinished, this, &Form3::finishTypedCall);
    FrontDesk::program().phoneBoxCleared();
}

void Form3::buildControls() {
    // ---- upper frame: the booking entry
    Frame13 = MakeFrame(this, QStringLiteral("Frame13"), QRect(6, 4, 1012, 270));
    Label21 = MakeTitle(Frame13, QStringLiteral("预 订 管 理"), QStringLiteral("Label21"), QRect(12, 4, 200, 22));

    for (int i = 0; i < 7; ++i) {
        txtClient[size_t(i)] = new QLineEdit(Frame13);
        txtClient[size_t(i)]->setObjectName(QStringLiteral("txtClient_%1").arg(i));
    }
    for (int i : {1, 2, 4, 5, 6})
        txtClient[size_t(i)]->setMaxLength(100);

    cboClientType = MakeValueCombo(Frame13, QStringLiteral("cboClientType"));
    cboNum = MakeValueCombo(Frame13, QStringLiteral("cboNum"));
    for (int n = 1; n <= 15; ++n)
        cboNum->addItem(QString::number(n));
    cboNum->setCurrentIndex(-1);
    cboNum->setEditText(QString());

    const int y1 = 32, y2 = 64, h = 24;
    dtpStartTime = MakePicker(Frame13, QStringLiteral("dtpStartTime"), QRect(682, y2, 144, h), kMinuteFormat);

    // Row 1: name, client type, organisation, phone, second phone.
    MakeLabel(Frame13, QStringLiteral("姓 名"), QStringLiteral("Label1"), QRect(4, y1, 46, h), kCaptionAlignment);
    txtClient[0]->setGeometry(54, y1, 112, h);
    MakeLabel(Frame13, QStringLiteral("职 务"), QStringLiteral("Label2"), QRect(170, y1, 46, h), kCaptionAlignment);
    cboClientType->setGeometry(220, y1, 112, h);
    MakeLabel(Frame13, QStringLiteral("单 位"), QStringLiteral("Label4"), QRect(336, y1, 46, h), kCaptionAlignment);
    txtClient[6]->setGeometry(386, y1, 212, h);
    MakeLabel(Frame13, QStringLiteral("电  话"), QStringLiteral("Label5"), QRect(602, y1, 50, h), kCaptionAlignment);
    txtClient[1]->setGeometry(656, y1, 150, h);
    MakeLabel(Frame13, QStringLiteral("电 话 2"), QStringLiteral("Label6"), QRect(810, y1, 56, h), kCaptionAlignment);
    txtClient[3]->setGeometry(870, y1, 132, h);

    // Row 2: address, client remark, persons, time (the picker above), booking remark.
    MakeLabel(Frame13, QStringLiteral("地 址"), QStringLiteral("Label7"), QRect(4, y2, 46, h), kCaptionAlignment);
    txtClient[2]->setGeometry(54, y2, 228, h);
    MakeLabel(Frame13, QStringLiteral("备 注"), QStringLiteral("Label8"), QRect(286, y2, 46, h), kCaptionAlignment);
    txtClient[4]->setGeometry(336, y2, 150, h);
    MakeLabel(Frame13, QStringLiteral("预计人数"), QStringLiteral("Label9"), QRect(490, y2, 60, h), kCaptionAlignment);
    cboNum->setGeometry(554, y2, 60, h);
    MakeLabel(Frame13, QStringLiteral("预定时间"), QStringLiteral("Label10"), QRect(618, y2, 60, h), kCaptionAlignment);
    MakeLabel(Frame13, QStringLiteral("预定备注"), QStringLiteral("Label11"), QRect(830, y2, 60, h), kCaptionAlignment);
    txtClient[5]->setGeometry(894, y2, 108, h);

    // Row 3: the room chooser.
    const int y3 = 98, listH = 164;
    MakeLabel(Frame13, QStringLiteral("选  择 "), QStringLiteral("Label12"), QRect(4, y3, 46, h), kCaptionAlignment);
    msgTitle = MakeRoomView(Frame13, QStringLiteral("msgTitle"), QRect(54, y3, 356, listH), true);
    Command2 =
        MakeButton(Frame13, QStringLiteral(">> 添加 >>"), QStringLiteral("Command2"), QRect(416, y3 + 40, 92, 30));
    Command3 =
        MakeButton(Frame13, QStringLiteral("<< 删除 <<"), QStringLiteral("Command3"), QRect(416, y3 + 90, 92, 30));
    MakeLabel(Frame13, QStringLiteral("预 订"), QStringLiteral("Label13"), QRect(510, y3, 42, h), kCaptionAlignment);
    msgTitle1 = MakeRoomView(Frame13, QStringLiteral("msgTitle1"), QRect(556, y3, 356, listH), false);
    cmdWait = MakeButton(Frame13, QStringLiteral("待处理来电"), QStringLiteral("cmdWait"), QRect(918, y3 + 40, 86, 30));
    cmdWait->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold;"));
    cmdWait->hide();
    cmdOK = MakeButton(Frame13, QStringLiteral("  预 订  "), QStringLiteral("cmdOK"), QRect(918, y3 + 90, 86, 40));
    cmdOK->setToolTip(QStringLiteral("新客户自动保存至客户管理列表"));
    cmdOK->setStyleSheet(QStringLiteral("font-weight: bold;"));

    // The candidates of a name search lie over the second row and below while they are shown.
    msgClientOfAccept =
        MakeClientView(Frame13, QStringLiteral("msgClientOfAccept"), QRect(54, y2, 948, 198), ClientLayout::Candidates);
    msgClientOfAccept->hide();

    // Tab order: phone first, then as the operator fills a booking: the rooms are chosen last, just
    // before 预 订.
    QWidget* order[] = {txtClient[1], txtClient[0], txtClient[2], cboClientType, txtClient[3],
                        txtClient[4], cboNum,       dtpStartTime, txtClient[5],  txtClient[6],
                        msgTitle,     Command2,     Command3,     msgTitle1,     cmdOK};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // ---- tab box: today's bookings and the call records
    sstData = new QTabWidget(this);
    sstData->setObjectName(QStringLiteral("sstData"));
    sstData->setGeometry(6, 280, 1012, 326);
    auto* todayPage = new QWidget;
    sstData->addTab(todayPage, QStringLiteral(" 今日预订表  "));
    callTabPage = new QWidget;
    sstData->addTab(callTabPage, QStringLiteral("  来电记录  "));
    new CallRecordTab(callTabPage, sstData); // fills callTabPage

    Frame22 = new QFrame(todayPage);
    Frame22->setObjectName(QStringLiteral("Frame22"));
    Frame22->setGeometry(0, 0, 1006, 296);
    Label35 = MakeTitle(Frame22, QStringLiteral("今日预订房间一览表"), QStringLiteral("Label35"), QRect(8, 2, 300, 22));
    msgList = MakeBookingView(Frame22, QStringLiteral("msgList"), QRect(8, 26, 990, 226), BookingLayout::Workbench);

    // Legend in one line below the list: 入住, 退订, 提示, 超时.
    Label3 = MakeStateLegend(Frame22, 1);
    const int legendOrder[] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i)
        Label3.at(legendOrder[i])->setGeometry(8 + i * 78, 262, 72, 22);

    LabRecord = new QLabel(QStringLiteral("录音盒驱动安装"), Frame22);
    LabRecord->setObjectName(QStringLiteral("LabRecord"));
    LabRecord->setGeometry(330, 262, 380, 22);
    LabRecord->setStyleSheet(QStringLiteral("color: #005FA2; text-decoration: underline;"));
    LabRecord->setCursor(Qt::PointingHandCursor);
    LabRecord->installEventFilter(this);
    MakeKeyboardClickable(LabRecord, LabRecord->text());

    Command4 = MakeButton(Frame22, QStringLiteral("刷 新"), QStringLiteral("Command4"), QRect(742, 258, 80, 30));
    Command1 = MakeButton(Frame22, QStringLiteral("修 改"), QStringLiteral("Command1"), QRect(830, 258, 80, 30));
    Command6 = MakeButton(Frame22, QStringLiteral("删 除"), QStringLiteral("Command6"), QRect(918, 258, 80, 30));
    for (QPushButton* b : {Command2, Command3, cmdWait, cmdOK, Command4, Command1, Command6})
        b->setAutoDefault(false); // none of them becomes the default button

    // ---- events
    // textEdited comes before textChanged, and only for the operator's own input.
    connect(txtClient[1], &QLineEdit::textEdited, this, [this] { m_phoneTyped = true; });
    connect(txtClient[1], &QLineEdit::textChanged, this, &Form3::txtClient1_Change);
    connect(txtClient[1], &QLineEdit::editingFinished, this, &Form3::finishTypedCall);
    connect(txtClient[0], &QLineEdit::textChanged, this, &Form3::txtClient0_Change);
    txtClient[0]->installEventFilter(this);
    connect(dtpStartTime, &QDateTimeEdit::dateTimeChanged, this,
            [](const QDateTime& v) { LastBookingTime = v.toString(kMinuteFormat); });

    // The move buttons act on the highlighted row of their own list; a click in a list also tells
    // which of the two buttons may act.
    connect(msgTitle, &Grid::gridClicked, this, [this] { LastRoomGrid = 1; });
    connect(msgTitle, &Grid::rowChanged, this, [this](int row) {
        if (row >= 1) LastRoomGrid = 1;
    });
    connect(msgTitle, &Grid::gridDoubleClicked, this, [this] {
        LastRoomGrid = 1;
        Command2_Click();
    });
    connect(msgTitle1, &Grid::gridClicked, this, [this] { LastRoomGrid = 2; });
    connect(msgTitle1, &Grid::rowChanged, this, [this](int row) {
        if (row >= 1) LastRoomGrid = 2;
    });
    connect(msgTitle1, &Grid::gridDoubleClicked, this, [this] {
        LastRoomGrid = 2;
        Command3_Click();
    });
    // From the keyboard: Enter or Space in the room list adds the highlighted room, Delete in the
    // chosen rooms takes the highlighted one out.
    msgTitle->installEventFilter(this);
    msgTitle1->installEventFilter(this);
    connect(msgClientOfAccept, &Grid::gridClicked, this, &Form3::msgClientOfAccept_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form3::Command3_Click);
    connect(cmdOK, &QPushButton::clicked, this, &Form3::cmdOK_Click);
    connect(cmdWait, &QPushButton::clicked, this, [] {
        if (NavigationPort* main = Ports::navigation()) main->open(DeskWindow::WaitingCallers);
    });

    connect(msgList, &Grid::gridClicked, this, &Form3::msgList_Click);
    connect(msgList, &Grid::gridDoubleClicked, this, &Form3::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &Form3::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command6, &QPushButton::clicked, this, &Form3::Command6_Click);
    connect(sstData, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index == 0) refreshTodayList();
    });
}

// ---------------------------------------------------------------- load and re-open

void Form3::loadContent() {
    fillClientTypes();
    {
        // Setting the start value is not a pick: LastBookingTime only follows the operator.
        QSignalBlocker block(dtpStartTime);
        QDateTime start = QDateTime::fromString(LastBookingTime, kMinuteFormat);
        if (LastBookingTime.isEmpty() || !start.isValid()) {
            const QDateTime now = Clock::now();
            start = QDateTime(now.date(), QTime(now.time().hour(), 0));
        }
        dtpStartTime->setDateTime(start);
    }
    ShowTitle();
    ShowData();
    ShowTitle1();
    refreshTodayList();
}

void Form3::reloadLists() {
    fillClientTypes();
    ShowTitle();
    ShowData();
    refreshTodayList();
}

void Form3::openFromMenu() {
    if (!loadedLive()) {
        // Loaded earlier while the screens held their layout (an incoming call in the tray).
        if (finishLoad()) loadContent();
    } else {
        RestoreLayoutBase(this);
        DockToMain(this);
        reloadLists();
    }
    show();
    raise();
}

bool Form3::isMinimisedToTray() const {
    const NavigationPort* main = Ports::navigation();
    return main && main->isHiddenToTray();
}

void Form3::takeClient(const OfferedClient& client) {
    txtClient[0]->setText(client.name);
    txtClient[1]->setText(client.phone);
    txtClient[2]->setText(client.address);
    cboClientType->setEditText(client.type);
    txtClient[6]->setText(client.organisation);
}

void Form3::showWaitingButton(bool shown) {
    cmdWait->setVisible(shown);
}

void Form3::setRecordingSpaceLine(const QString& text) {
    LabRecord->setText(text);
}

bool Form3::hasCaller() const {
    return !txtClient[1]->text().isEmpty();
}

void Form3::offerCaller(const QString& number) {
    txtClient[1]->setText(number);
}

void Form3::showScreen() {
    showNormal();
    show();
}

void Form3::resizeEvent(QResizeEvent* e) {
    // Other screens record their own layout meanwhile; this one lays out from its own recording.
    if (loadedLive()) RestoreLayoutBase(this);
    DockedScreen::resizeEvent(e);
}

void Form3::fillClientTypes() {
    const QString typed = cboClientType->currentText();
    QSignalBlocker block(cboClientType);
    cboClientType->clear();
    // The types read before a failure are offered all the same.
    for (const QString& type : ClientTypes::list().value)
        cboClientType->addItem(type.trimmed());
    cboClientType->setCurrentIndex(-1);
    cboClientType->setEditText(typed);
}

// ---------------------------------------------------------------- client boxes and look-ups

void Form3::clearClientBoxes() {
    m_filledFrom.reset();
    for (int i : {0, 1, 2, 3, 4})
        txtClient[size_t(i)]->setText(QString());
    cboClientType->setEditText(QString());
    txtClient[6]->setText(QString());
}

void Form3::fillFromClientRecord(const Client v) {
    // A copy of its own: setting the phone box runs the look-up again.
    // Every box shows the client found, an empty column as an empty box: nothing of the previous
    // client may stay behind and be saved with this one. Emptying the name or the phone box by
    // hand clears the entry and starts a look-up; filling them here must do neither.
    auto put = [this](QLineEdit* box, const QString& value) {
        if (value.isEmpty()) {
            QSignalBlocker quiet(box);
            box->clear();
            if (box == txtClient[1]) FrontDesk::program().phoneBoxCleared();
        } else {
            box->setText(value);
        }
    };
    put(txtClient[0], v.name);
    put(txtClient[1], v.phone);
    put(txtClient[2], v.address);
    cboClientType->setEditText(v.type);
    put(txtClient[6], v.organisation);
    put(txtClient[3], v.phone2);
    put(txtClient[4], v.remark);
    m_filledFrom = v;
}

void Form3::forgetFilledClient() {
    // The phone no longer belongs to the client the boxes were filled from: what the look-up put
    // there goes, so it is not saved under the new number; what the clerk typed over it stays.
    if (!m_filledFrom) return;
    const Client v = *std::exchange(m_filledFrom, std::nullopt);
    auto empty = [](QLineEdit* box, const QString& filled) {
        if (filled.isEmpty() || box->text() != filled) return;
        QSignalBlocker quiet(box);
        box->clear();
    };
    empty(txtClient[0], v.name);
    empty(txtClient[2], v.address);
    if (!v.type.isEmpty() && cboClientType->currentText() == v.type) cboClientType->setEditText(QString());
    empty(txtClient[6], v.organisation);
    empty(txtClient[3], v.phone2);
    empty(txtClient[4], v.remark);
}

void Form3::PickUpData() {
    const QString phone = txtClient[1]->text().trimmed();
    const Loaded<QList<Client>> found = Clients::findByPhone(phone);
    if (found.ok && found->size() == 1) {
        fillFromClientRecord(found->first());
        return;
    }
    if (m_filledFrom && phone != m_filledFrom->phone.trimmed() && phone != m_filledFrom->phone2.trimmed())
        forgetFilledClient();
}

CallParty Form3::callParty() const {
    return {txtClient[1]->text(), txtClient[0]->text(), txtClient[2]->text(), cboClientType->currentText()};
}

void Form3::txtClient1_Change() {
    const bool typed = std::exchange(m_phoneTyped, false);
    // The desk decides whether this number is a call to log; the record takes the boxes as the
    // look-up left them.
    if (txtClient[1]->text().isEmpty()) {
        clearClientBoxes();
        FrontDesk::program().phoneBoxChanged(CallParty{}, typed);
        return;
    }
    PickUpData();
    if (FrontDesk::program().phoneBoxChanged(callParty(), typed)) msgClientOfAccept->hide();
}

void Form3::finishTypedCall() {
    if (FrontDesk::program().finishTypedCall(callParty())) msgClientOfAccept->hide();
}

void Form3::txtClient0_Change() {
    if (!txtClient[0]->text().isEmpty()) return;
    clearClientBoxes();
    msgClientOfAccept->hide();
}

void Form3::ShowTitleTicketClient_OnAccept() {
    msgClientOfAccept->layOut(false);
}

void Form3::nameSearch() {
    if (txtClient[0]->text().isEmpty()) {
        clearClientBoxes();
        return;
    }
    const QString n = txtClient[0]->text().trimmed();
    const Loaded<QList<Client>> found = Clients::findByName(Db::containingPattern(n));
    if (!found.ok) return;
    if (found->size() == 1) {
        fillFromClientRecord(found->first());
        msgClientOfAccept->hide();
        return;
    }
    if (found->size() < 2) return;
    msgClientOfAccept->show();
    msgClientOfAccept->raise();
    ShowTitleTicketClient_OnAccept();
    msgClientOfAccept->clients()->setItems(found.value);
}

void Form3::msgClientOfAccept_Click() {
    const std::optional<Client> c = msgClientOfAccept->currentClient();
    if (!c) return;
    txtClient[0]->setText(c->name.trimmed());
    txtClient[1]->setText(c->phone.trimmed());
    txtClient[2]->setText(c->address.trimmed());
    cboClientType->setEditText(c->type.trimmed());
    txtClient[6]->setText(c->organisation.trimmed());
    txtClient[3]->setText(c->phone2.trimmed());
    txtClient[4]->setText(c->remark.trimmed());
    msgClientOfAccept->hide();
}

bool Form3::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtClient[0] && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            nameSearch();
            return true;
        }
    } else if ((watched == msgTitle || watched == msgTitle1) && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & ~(Qt::KeypadModifier)) return DockedScreen::eventFilter(watched, e);
        const int key = k->key();
        if (watched == msgTitle && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            LastRoomGrid = 1;
            Command2_Click();
            return true;
        }
        if (watched == msgTitle1 && key == Qt::Key_Delete) {
            LastRoomGrid = 2;
            Command3_Click();
            return true;
        }
    } else if (watched == LabRecord && e->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
               LabRecord->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
        emit labRecordClicked();
        // On Linux there is no driver to install: the link opens the caller-ID device setup, a basic
        // setting whose right the main window checks.
        if (NavigationPort* main = Ports::navigation()) main->open(DeskWindow::DeviceSetup);
        return true;
    }
    return DockedScreen::eventFilter(watched, e);
}

// ---------------------------------------------------------------- rooms

void Form3::ShowTitle() {
    ShowRoomTitle(msgTitle);
}

void Form3::ShowData() {
    FillRoomList(msgTitle);
}

void Form3::ShowTitle1() {
    ShowRoomTitle(msgTitle1);
}

void Form3::Command2_Click() {
    const std::optional<Room> room = msgTitle->currentRoom();
    if (!room || LastRoomGrid == 2) return;
    msgTitle1->rooms()->insertAt(0, *room);
    // The selection is used up before the pause, so a second press meanwhile adds nothing.
    msgTitle->clearSelection();
    Delay(0.3);
}

void Form3::Command3_Click() {
    const int r = msgTitle1->Row();
    if (r < 1 || LastRoomGrid == 1) return;
    msgTitle1->rooms()->removeAt(r - 1);
    msgTitle1->setRow(0); // used up: the next press needs a new pick
}

void Form3::SetGridColor1(RoomView* rooms, const QSet<QString>& marked) {
    rooms->setBackColorBkg(Qt::white);
    rooms->setFixedColor(BookingState::FixedCellColour);
    rooms->rooms()->mark(marked);
}

void Form3::Timer1_Timer() {
    const QString now = Clock::now().toString(kMinuteFormat);
    // The rooms that today's list marks, read once; then each room of the room list is looked up
    // (every room against every booking of the day, read cell by cell, cost a blocked window).
    QSet<QString> marked;
    for (const Booking& b : msgList->bookings()->items())
        if (BookingState::MarksRoom(b.time, b.state, now)) marked.insert(b.room.trimmed());
    if (marked.isEmpty()) return;
    SetGridColor1(msgTitle, marked);
}

// ---------------------------------------------------------------- save

void Form3::cmdOK_Click() {
    if (m_saving) return; // a second press while the save waits
    finishTypedCall();
    if (msgTitle1->Rows() < 2) {
        FlashMessage(QStringLiteral("预订房间不能为空 ！"), 2);
        return;
    }
    m_saving = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_saving};

    // What the operator entered, as it stands when 预订 is pressed.
    const QString name = txtClient[0]->text().trimmed();
    const QString phone = txtClient[1]->text().trimmed();
    const QString address = txtClient[2]->text().trimmed();
    const QString type = cboClientType->currentText();
    const QString organisation = txtClient[6]->text();
    const QString phone2 = txtClient[3]->text().trimmed();
    const QString clientRemark = txtClient[4]->text().trimmed();
    const QString persons = cboNum->currentText();
    const QString time = dtpStartTime->dateTime().toString(kMinuteFormat);
    const QString bookingRemark = txtClient[5]->text().trimmed();
    QStringList rooms;
    for (const Room& room : msgTitle1->rooms()->shown())
        rooms << room.name;

    // A failed look-up stores nothing: a known client would otherwise be stored twice, a new one
    // not at all.
    const Loaded<QList<Client>> known = Clients::findByPhone(phone);

    QCoreApplication::processEvents();

    // The new client and every room of the booking are stored together or not at all.
    WriteResult stored = WriteResult::failed(known.error);
    if (known.ok) {
        std::optional<Client> newClient;
        if (known->isEmpty()) {
            Client c;
            c.name = name;
            c.phone = phone;
            c.address = address;
            c.type = type;
            c.organisation = organisation;
            c.phone2 = phone2;
            c.remark = clientRemark;
            c.registered = Clock::now().toString(kMinuteFormat);
            newClient = c;
        }
        QList<Booking> bookings;
        for (const QString& room : rooms) {
            Booking b;
            b.name = name;
            b.phone = phone;
            b.address = address;
            b.type = type;
            b.organisation = organisation;
            b.persons = persons;
            b.room = room;
            b.time = time;
            b.remark = bookingRemark;
            b.registered = Clock::now().toString(kMinuteFormat);
            b.registeredBy = CurrentOperator.UserName;
            b.state = BookingState::Booked;
            bookings << b;
        }
        stored = Bookings::addWithClient(newClient, bookings);
    }
    if (!stored) {
        qCWarning(lcData).noquote() << "the booking was not stored:" << stored.error;
        // Nothing was kept: the entry stays on screen for another try.
        FlashMessage(QStringLiteral("数据库操作失败 ！"), 1.5);
        return;
    }

    Delay(0.5);
    ShowTitleList();
    ShowTitleData();
    FlashMessage(QStringLiteral("添加成功！"), 1.5);
    ShowTitle();
    ShowData();
    ShowTitle1();
    refreshTodayList();
    Timer1_Timer();
    for (int i : {0, 1, 2, 3, 4, 5})
        txtClient[size_t(i)]->setText(QString());
    cboClientType->setEditText(QString());
    txtClient[6]->setText(QString());
    cboNum->setEditText(QString());
    txtClient[1]->setFocus();
}

// ---------------------------------------------------------------- today's list

void Form3::ShowTitleList() {
    ::ShowTitleList(msgList, BookingLayout::Workbench);
}

namespace {
Loaded<QList<Booking>> todaysBookings() {
    return Bookings::ofDay(Clock::now().date());
}
} // namespace

void Form3::ShowTitleData() {
    FillBookingGrid(msgList, todaysBookings());
}

void Form3::SetGridColor(Grid* grid) {
    ::SetGridColor(grid);
}

void Form3::reloadTodayList() {
    ShowTitleList();
    ShowTitleData();
    SetGridColor(msgList);
}

bool Form3::refreshTodayList() {
    // Read before the list is laid out again: a failed read keeps the rows on show.
    const Loaded<QList<Booking>> bookings = todaysBookings();
    if (!bookings.ok) return false;
    ShowTitleList();
    FillBookingGrid(msgList, bookings.value);
    SetGridColor(msgList);
    return true;
}

void Form3::msgList_Click() {
    HeaderSort(msgList);
}

void Form3::Command4_Click() {
    if (!refreshTodayList()) FlashMessage(QStringLiteral("数据库操作失败 ！"), 1);
}

void Form3::Command1_Click() {
    if (const std::optional<Booking> booking = msgList->currentBooking())
        forms().get<Form10>()->openWithBooking(*booking);
}

void Form3::Command6_Click() {
    const std::optional<Booking> booking = msgList->currentBooking();
    if (!booking) return;
    const WriteResult ok = Bookings::remove(booking->key);
    if (!ok) qCWarning(lcData).noquote() << "the booking" << booking->key << "was not removed:" << ok.error;
    FlashMessage(ok ? QStringLiteral("删除成功！") : QStringLiteral("数据库操作失败 ！"), 0.6);
    refreshTodayList();
}
