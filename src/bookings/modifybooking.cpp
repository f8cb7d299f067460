/*
 * Runs the change-a-booking window: the constructor lays out the client panel, the editable fields
 * and the room list, and openWithBooking rereads the chosen booking by key before showing it. The
 * copy read then, m_read, is what cmdOK_Click hands to Bookings::modify along with the edited
 * persons, remark, time and room. A row that was changed or deleted elsewhere therefore comes back
 * as a Changed or Gone outcome rather than being overwritten. After each save attempt the
 * workbench's today list is reloaded when that window exists. The window then closes, except when
 * the row had changed, where it shows the new row for another try.
 */
#include "bookings/modifybooking.h"

#include "bookings/bookinggrid.h"
#include "bookings/roomlist.h"
#include "bookings/workbench.h"
#include "core/rules/textrules.h"
#include "core/state.h"
#include "core/stores/bookings.h"
#include "core/system/log.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Used to display the picker and also to write and parse the booked time, so what showBooking
// reads back is the text cmdOK_Click stored.
const QString kMinuteFormat = QStringLiteral("yyyy-MM-dd HH:mm");
const QString kBookingChanged = QStringLiteral("该预订已被其他前台修改，请刷新后再改 ！");
const QString kBookingGone = QStringLiteral("该预订已不存在 ！");

// A read-only field: a sunken panel on a light background, named lab_<index> after its slot in
// lab.
QLabel* valueLabel(QWidget* parent, int index, const QRect& g) {
    QLabel* l = MakeLabel(parent, QString(), QStringLiteral("lab_%1").arg(index), g);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setStyleSheet(QStringLiteral("background: #F7F9FB; padding-left: 3px;"));
    return l;
}

} // namespace

// Parented to the main window but flagged as a top-level window of its own, so it goes with the
// application without blocking it; WA_DeleteOnClose frees it once closed.
Form10::Form10() : QWidget(forms().mainWindow(), Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("修改预订"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(540, 458);

    Frame1 = MakeFrame(this, QStringLiteral("Frame1"), QRect(10, 10, 520, 226));
    Label21 = MakeTitle(Frame1, QStringLiteral("客 户 资 料 "), QStringLiteral("Label21"), QRect(10, 4, 200, 22));

    // Two caption-and-value columns: v1 = 6 + 64 + 4 = 74 and v2 = 262 + 64 + 4 = 330; a
    // full-width field runs from v1 to v2 + w, 330 + 174 − 74 = 430 pixels.
    const int h = 24, capW = 64;
    const int x1 = 6, v1 = x1 + capW + 4, x2 = 262, v2 = x2 + capW + 4, w = 174;
    MakeLabel(Frame1, QStringLiteral("姓名"), QStringLiteral("Label1"), QRect(x1, 32, capW, h), kCaptionAlignment);
    // lab follows the header's numbering, not the layout: phone (4) sits beside 单位, and address
    // (3) takes the next row.
    lab[0] = valueLabel(Frame1, 0, QRect(v1, 32, w, h));
    MakeLabel(Frame1, QStringLiteral("职务 "), QStringLiteral("Label2"), QRect(x2, 32, capW, h), kCaptionAlignment);
    lab[1] = valueLabel(Frame1, 1, QRect(v2, 32, w, h));
    MakeLabel(Frame1, QStringLiteral("单位"), QStringLiteral("Label3"), QRect(x1, 62, capW, h), kCaptionAlignment);
    lab[2] = valueLabel(Frame1, 2, QRect(v1, 62, w, h));
    MakeLabel(Frame1, QStringLiteral("电话"), QStringLiteral("Label5"), QRect(x2, 62, capW, h), kCaptionAlignment);
    lab[4] = valueLabel(Frame1, 4, QRect(v2, 62, w, h));
    MakeLabel(Frame1, QStringLiteral("地址"), QStringLiteral("Label4"), QRect(x1, 92, capW, h), kCaptionAlignment);
    lab[3] = valueLabel(Frame1, 3, QRect(v1, 92, v2 + w - v1, h));

    MakeLabel(Frame1, QStringLiteral("就餐人数"), QStringLiteral("Label6"), QRect(x1, 126, capW, h), kCaptionAlignment);
    txt[0] = new QLineEdit(Frame1);
    txt[0]->setGeometry(v1, 126, w, h);
    MakeLabel(Frame1, QStringLiteral("入住时间"), QStringLiteral("Label8"), QRect(x2, 126, capW, h), kCaptionAlignment);
    dtpStartTime = MakePicker(Frame1, QStringLiteral("dtpStartTime"), QRect(v2, 126, w, h), kMinuteFormat);

    MakeLabel(Frame1, QStringLiteral("预订位置"), QStringLiteral("Label7"), QRect(x1, 158, capW, h), kCaptionAlignment);
    // The room row splits the left column's 174 pixels: the current room at 74 (50 wide), the new
    // room at 128 (70 wide), and the <<=== button at 202, w − 128 = 46 wide, ending at v1 + w =
    // 248.
    lab[5] = valueLabel(Frame1, 5, QRect(v1, 158, 50, h));
    txt[1] = new QLineEdit(Frame1);
    txt[1]->setGeometry(v1 + 54, 158, 70, h);
    Command1 =
        MakeButton(Frame1, QStringLiteral("<<==="), QStringLiteral("Command1"), QRect(v1 + 128, 158, w - 128, h));
    Command1->setAutoDefault(false);
    MakeLabel(Frame1, QStringLiteral("登记时间"), QStringLiteral("Label10"), QRect(x2, 158, capW, h),
              kCaptionAlignment);
    lab[6] = valueLabel(Frame1, 6, QRect(v2, 158, w, h));

    MakeLabel(Frame1, QStringLiteral("就餐备注"), QStringLiteral("Label9"), QRect(x1, 190, capW, h), kCaptionAlignment);
    txt[2] = new QLineEdit(Frame1);
    txt[2]->setGeometry(v1, 190, v2 + w - v1, h);
    for (int i = 0; i < 3; ++i)
        txt[size_t(i)]->setObjectName(QStringLiteral("txt_%1").arg(i));

    MakeLabel(this, QStringLiteral("选择房间"), QStringLiteral("Label11"), QRect(14, 242, 120, 22));
    msgTitle = MakeRoomView(this, QStringLiteral("msgTitle"), QRect(10, 266, 356, 182), true);

    cmdOK = MakeButton(this, QStringLiteral("修  改"), QStringLiteral("cmdOK"), QRect(392, 300, 130, 34));
    cmdOK->setAutoDefault(false);
    cmdClose = MakeButton(this, QStringLiteral("关  闭"), QStringLiteral("cmdClose"), QRect(392, 350, 130, 34));
    cmdClose->setAutoDefault(false);

    // textEdited fires only on typing, so showBooking filling txt[0] does not raise the numeric
    // warning.
    connect(txt[0], &QLineEdit::textEdited, this, &Form10::txt0_Edited);
    connect(msgTitle, &Grid::gridClicked, this, &Form10::msgTitle_Click);
    // A double-click takes the room just as <<=== does.
    connect(msgTitle, &Grid::gridDoubleClicked, this, [this] { Command1_Click(); });
    connect(Command1, &QPushButton::clicked, this, &Form10::Command1_Click);
    connect(cmdOK, &QPushButton::clicked, this, &Form10::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &Form10::cmdClose_Click);

    ShowTitle();
    ShowData();
}

void Form10::ShowTitle() {
    ShowRoomTitle(msgTitle);
}

void Form10::ShowData() {
    // The bool from FillRoomList is not used; if the rooms cannot be read, the list keeps only
    // what it already showed.
    FillRoomList(msgTitle);
}

// The current room goes both to the read-only lab[5] and to txt[1], so a save with no room picked
// keeps the same room.
void Form10::showBooking(const Booking& b) {
    lab[0]->setText(b.name);
    lab[1]->setText(b.type);
    lab[2]->setText(b.organisation);
    lab[3]->setText(b.address);
    lab[4]->setText(b.phone);
    lab[6]->setText(b.registered);
    txt[0]->setText(b.persons);
    lab[5]->setText(b.room);
    txt[1]->setText(b.room);
    txt[2]->setText(b.remark);
    // A time that is not in kMinuteFormat after trimming leaves the picker as it was.
    const QDateTime t = QDateTime::fromString(b.time.trimmed(), kMinuteFormat);
    if (t.isValid()) dtpStartTime->setDateTime(t);
}

void Form10::openWithBooking(const Booking& listed) {
    // The row as it is now, not as the list showed it: another desk may have changed it since.
    const Loaded<std::optional<Booking>> now = Bookings::byKey(listed.key);
    // On a read failure nothing in the window changes and it is not shown; m_read keeps any
    // earlier booking.
    if (!now.ok) {
        qCWarning(lcData).noquote() << "the booking" << listed.key << "could not be read:" << now.error;
        FlashMessage(QStringLiteral("数据库操作失败 ！"), 0.6);
        return;
    }
    // The booking was deleted: if the workbench exists, its list is reloaded so the row disappears
    // there as well.
    if (!now.value) {
        MessageBox::show(kBookingGone, QString(), MessageBox::Buttons::Ok, this);
        if (Form3* bench = forms().peek<Form3>()) bench->reloadTodayList();
        return;
    }
    m_read = *now.value;
    msgTitle->setRow(0); // a room is taken only when picked for this booking
    showBooking(m_read);
    // Only a window not yet on screen is placed, so reopening an open one does not move it; the
    // move puts the window's centre on the main window's centre.
    if (!isVisible()) {
        // Over the middle of the main window, or of the screen when there is none.
        if (QWidget* main = forms().mainWindow())
            move(main->geometry().center() - rect().center());
        else
            CentreWindow(this);
    }
    show();
    raise();
    activateWindow();
}

void Form10::txt0_Edited() {
    const QString t = txt[0]->text();
    // An empty field is accepted; a non-numeric entry only warns, and the text stays as typed.
    if (!t.isEmpty() && !IsNumeric(t))
        MessageBox::show(QStringLiteral(" 包含非数值字符，请检查后重新输入！"), QString(), MessageBox::Buttons::Ok,
                         this);
}

void Form10::msgTitle_Click() {
    HeaderSort(msgTitle);
}

void Form10::Command1_Click() {
    // Only the room highlighted in this list is taken.
    if (const std::optional<Room> room = msgTitle->currentRoom()) txt[1]->setText(room->name);
}

void Form10::cmdOK_Click() {
    if (m_saving) return; // pressed again while the notice shows: the change is already stored
    m_saving = true;
    // The change is checked against m_read, the row as last read; the booked time is written in
    // kMinuteFormat, the form showBooking parses.
    const Bookings::Change change = Bookings::modify(m_read, txt[0]->text(), txt[2]->text(),
                                                     dtpStartTime->dateTime().toString(kMinuteFormat), txt[1]->text());
    if (change.outcome == Bookings::Change::Outcome::Failed)
        qCWarning(lcData).noquote() << "the booking" << m_read.key << "was not changed:" << change.error;
    // Reloaded for every outcome, before any message, so the workbench matches the database
    // whatever happened.
    if (Form3* bench = forms().peek<Form3>()) bench->reloadTodayList();
    switch (change.outcome) {
    case Bookings::Change::Outcome::Changed:
        // Nothing is overwritten: the window shows the row as it is now, to be changed again.
        MessageBox::show(kBookingChanged, QString(), MessageBox::Buttons::Ok, this);
        // change.current is the row as the database now holds it; clearing m_saving lets the
        // operator save again on top of it.
        m_read = *change.current;
        showBooking(m_read);
        m_saving = false;
        return;
    case Bookings::Change::Outcome::Gone:
        MessageBox::show(kBookingGone, QString(), MessageBox::Buttons::Ok, this);
        break;
    case Bookings::Change::Outcome::Done:
    // Done and Failed end the same way: change.done() picks the notice, and the window then
    // closes.
    case Bookings::Change::Outcome::Failed:
        FlashMessage(change.done() ? QStringLiteral("修改成功 ！") : QStringLiteral("数据库操作失败 ！"), 0.6);
        break;
    }
    forms().unload<Form10>();
}

void Form10::cmdClose_Click() {
    // Closes without storing anything typed.
    forms().unload<Form10>();
}
