#include "bookings/today.h"
#include "core/db/changefeed.h"
#include "core/system/log.h"
#include "widgets/keeprow.h"

#include "bookings/bookinggrid.h"
#include "core/frontdesk/reminderpass.h"
#include "core/rules/bookingstate.h"
#include "core/state.h"
#include "core/stores/bookings.h"
#include "core/stores/thresholds.h"
#include "core/system/clock.h"
#include "widgets/controls.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kNotNumeric = QStringLiteral(" 包含非数值字符，请检查后重新输入！");

QLineEdit* makeThresholdBox(QWidget* parent, const QString& name, const QRect& g) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(g);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

} // namespace

Form4::Form4() {
    setObjectName(QStringLiteral("Form4"));
    // Bookings another desk made, checked in or cancelled show here without a click.
    connect(&ChangeFeed::program(), &ChangeFeed::tablesChanged, this, [this](const QStringList& tables) {
        if (tables.contains(QStringLiteral("DinnerList"))) ReloadKeepingRow(msgList, [this] { ReloadList(); });
    });
    // Controls at the designed size of the main window's body; the docking scales them from here.
    resize(1024, 612);

    Label35 = MakeTitle(this, QStringLiteral("今日预订房间一览表"), QStringLiteral("Label35"), QRect(0, 6, 1024, 28),
                        18, Qt::AlignCenter);
    msgList = MakeBookingView(this, QStringLiteral("msgList"), QRect(10, 40, 1004, 474), BookingLayout::Today);

    Label1[0] = MakeLabel(this, QStringLiteral("距房间保留时间小于"), QStringLiteral("Label1_0"), {14, 528, 132, 22});
    txtTime1 = makeThresholdBox(this, QStringLiteral("txtTime1"), {148, 528, 48, 22});
    Label2[0] = MakeLabel(this, QStringLiteral("分钟自动提示。"), QStringLiteral("Label2_0"), {202, 528, 110, 22});
    Label1[1] = MakeLabel(this, QStringLiteral("距房间保留时间大于"), QStringLiteral("Label1_1"), {14, 564, 132, 22});
    txtTime2 = makeThresholdBox(this, QStringLiteral("txtTime2"), {148, 564, 48, 22});
    Label2[1] = MakeLabel(this, QStringLiteral("分钟自动超时。"), QStringLiteral("Label2_1"), {202, 564, 110, 22});

    // The legend in two lines of two: 提示 超时 / 入住 退订.
    const QList<QLabel*> legend = MakeStateLegend(this, 0);
    for (int i = 0; i < legend.size(); ++i)
        legend.at(i)->move(330 + (i % 2) * 84, 529 + (i / 2) * 36);

    Command4 = MakeButton(this, QStringLiteral("刷 新"), QStringLiteral("Command4"), {600, 538, 90, 34});
    Command1 = MakeButton(this, QStringLiteral("入 住"), QStringLiteral("Command1"), {704, 538, 90, 34});
    Command2 = MakeButton(this, QStringLiteral("退 订"), QStringLiteral("Command2"), {808, 538, 90, 34});
    Command3 = MakeButton(this, QStringLiteral("恢 复"), QStringLiteral("Command3"), {912, 538, 90, 34});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000); // off until the thresholds have been read

    connect(Timer1, &QTimer::timeout, this, &Form4::Timer1_Timer);
    connect(txtTime1, &QLineEdit::textChanged, this, &Form4::txtTime1_Change);
    connect(txtTime2, &QLineEdit::textChanged, this, &Form4::txtTime2_Change);
    connect(msgList, &Grid::gridClicked, this, &Form4::msgList_Click);
    connect(Command4, &QPushButton::clicked, this, &Form4::Command4_Click);
    connect(Command1, &QPushButton::clicked, this,
            [this] { setRowState(BookingState::CheckedIn, QStringLiteral("客人已经来到,登记完毕  ！"), true); });
    connect(Command2, &QPushButton::clicked, this,
            [this] { setRowState(BookingState::Cancelled, QStringLiteral("退定完毕  ！"), false); });
    connect(Command3, &QPushButton::clicked, this,
            [this] { setRowState(BookingState::Booked, QStringLiteral("该记录恢复到预订状态,登记完毕  ！"), false); });

    // While the main window is on its way to or from the tray nothing is loaded.
    if (!finishLoad()) return;
    ShowTitleList();
    ShowTitleData();
    SetGridColor(msgList);
    loadThresholds();
}

void Form4::ShowTitleList() {
    ::ShowTitleList(msgList, BookingLayout::Today);
}

namespace {
Loaded<QList<Booking>> todaysBookings() {
    // Strictly after today's 00:00 and up to 23:59, compared as text.
    return Bookings::ofDay(Clock::today());
}
} // namespace

void Form4::ShowTitleData() {
    FillBookingGrid(msgList, todaysBookings());
}

bool Form4::ReloadList() {
    const Loaded<QList<Booking>> bookings = todaysBookings();
    if (!bookings.ok) return false;
    ShowTitleList();
    FillBookingGrid(msgList, bookings.value);
    SetGridColor(msgList);
    return true;
}

void Form4::SetGridColor(Grid* grid) {
    ::SetGridColor(grid);
}

void Form4::Timer1_Timer() {
    // The pass runs over today's bookings as the database holds them; the list shows the states it
    // gave (the marking time shows with the next reload).
    const ReminderPassResult pass = RunTodaysReminderPass(Clock::now(), m_thresholds);
    if (pass.changes.isEmpty()) return;
    QHash<qint64, QString> changed;
    for (const ReminderChange& c : pass.changes)
        changed.insert(pass.bookings.at(c.row).key, c.state);
    BookingTableModel* list = msgList->bookings();
    const QList<Booking> shown = list->shown();
    for (int r = 0; r < shown.size(); ++r) {
        if (const auto it = changed.constFind(shown.at(r).key); it != changed.cend()) {
            Booking b = shown.at(r);
            b.state = it.value();
            list->replace(r, b);
        }
    }
}

bool Form4::loadThresholds() {
    const Loaded<std::optional<ThresholdTexts>> stored = Thresholds::read();
    const bool read = stored.ok;
    // A missing row or a value that is no usable number keeps the threshold in use; showing it
    // writes it back, so the table holds a readable pair again.
    if (read && stored.value) {
        qint16 rounded = 0;
        const QString remind = stored.value->remind;
        if (ReadThreshold(remind, &rounded)) {
            m_remindText = remind;
            m_thresholds.remindMinutes = remind.trimmed().toDouble();
        }
        if (ReadThreshold(stored.value->timeout, &rounded)) m_thresholds.timeoutMinutes = rounded;
    }
    {
        // A table that could not be read is not written back: the stored pair may differ from
        // the pair in use here.
        const QSignalBlocker quiet1(read ? nullptr : txtTime1);
        const QSignalBlocker quiet2(read ? nullptr : txtTime2);
        txtTime1->setText(m_remindText);
        txtTime2->setText(QString::number(m_thresholds.timeoutMinutes));
    }
    Timer1->start();
    Timer1_Timer();
    return read;
}

void Form4::txtTime1_Change() {
    const QString text = txtTime1->text();
    if (text.isEmpty()) return;
    qint16 rounded = 0;
    if (!ReadThreshold(text, &rounded)) {
        MessageBox::show(kNotNumeric, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    m_remindText = text;
    m_thresholds.remindMinutes = text.trimmed().toDouble();
    if (const WriteResult stored = Thresholds::setRemind(text); !stored)
        qCWarning(lcData).noquote() << "the reminder threshold was not stored:" << stored.error;
}

void Form4::txtTime2_Change() {
    const QString text = txtTime2->text();
    if (text.isEmpty()) return;
    qint16 rounded = 0;
    if (!ReadThreshold(text, &rounded)) {
        MessageBox::show(kNotNumeric, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    m_thresholds.timeoutMinutes = rounded;
    if (const WriteResult stored = Thresholds::setTimeout(text); !stored)
        qCWarning(lcData).noquote() << "the timeout threshold was not stored:" << stored.error;
}

void Form4::setRowState(const QString& state, const QString& flash, bool stampCheckIn) {
    // The buttons act on the highlighted row of this list, and on nothing when none is highlighted.
    std::optional<Booking> booking = msgList->currentBooking();
    if (!booking) return;
    // The row is followed, should the list change while the database works.
    const QPersistentModelIndex marker = msgList->rowMarker(msgList->Row());
    const QString remark = stampCheckIn ? Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    // The row shows the new state only once the database holds it, and only a row still in the
    // state shown here is changed: another desk's check-in or cancellation is never overwritten.
    const Bookings::Change change =
        Bookings::setState(booking->key, booking->state, booking->stateRemark, state, remark);
    if (change.outcome == Bookings::Change::Outcome::Failed) {
        qCWarning(lcData).noquote() << "the booking" << booking->key << "was not set to" << state << ":"
                                    << change.error;
        FlashMessage(QStringLiteral("数据库操作失败 ！"), 1);
        return;
    }
    if (!change.done()) {
        // The list is read again: it shows the row as it is now, or no longer shows it.
        MessageBox::show(change.outcome == Bookings::Change::Outcome::Gone
                             ? QStringLiteral("该预订已不存在 ！")
                             : QStringLiteral("该预订已被其他前台修改，请刷新后再改 ！"),
                         QString(), MessageBox::Buttons::Ok, this);
        ReloadList();
        return;
    }
    booking->state = state;
    booking->stateRemark = remark;
    if (const int row = msgList->markedRow(marker); row >= 1) msgList->bookings()->replace(row - 1, *booking);
    FlashMessage(flash, 1);
}

void Form4::Command4_Click() {
    // "刷新完毕" only for a list that was read again; a failed read keeps the rows on show.
    const bool done = ReloadList() && loadThresholds();
    FlashMessage(done ? QStringLiteral("刷新完毕  ！") : QStringLiteral("数据库操作失败 ！"), 1);
}

void Form4::msgList_Click() {
    HeaderSort(msgList);
}
