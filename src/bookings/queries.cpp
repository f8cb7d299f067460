#include "bookings/queries.h"
#include "core/db/database.h"

#include "bookings/bookinggrid.h"
#include "core/state.h"
#include "core/stores/bookings.h"
#include "core/stores/rooms.h"
#include "core/system/clock.h"
#include "widgets/controls.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"
#include "widgets/messagebox.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <climits>

namespace {

const QString kMinuteForm = QStringLiteral("yyyy-MM-dd HH:mm");
const QString kDateForm = QStringLiteral("yyyy-MM-dd");

// A result's first part fills more than a screen; the rest comes in parts short enough for the
// window to stay responsive between them.
constexpr int kFirstPart = 256;
constexpr int kPart = 2048;

// Each way of searching has its frame in the same place beside the choice.
constexpr QRect kSearchFrame(176, 14, 818, 88);

// The arrival-time bounds are written as the times are stored, so text order is time order and
// both ends are included.
QString bound(const QDateTimeEdit* picker) {
    return picker->dateTime().toString(kMinuteForm);
}

// A contains search: % and _ in the text keep their wildcard meaning.
QString contains(const QString& text) {
    return Db::containingPattern(text);
}

} // namespace

Form6::Form6() {
    setObjectName(QStringLiteral("Form6"));
    resize(1024, 612);

    Label35 = MakeTitle(this, QStringLiteral("预订房间查询表"), QStringLiteral("Label35"), QRect(0, 6, 1024, 28), 18,
                        Qt::AlignCenter);

    Frame5 = new QGroupBox(this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Frame5->setGeometry(10, 36, 1004, 110);

    auto option = [this](const QString& caption, const QString& name, int y) {
        auto* o = new QRadioButton(caption, Frame5);
        o->setObjectName(name);
        o->setGeometry(14, y, 150, 22);
        return o;
    };
    Option1 = option(QStringLiteral("按预订时间查询"), QStringLiteral("Option1"), 10);
    Option2 = option(QStringLiteral("按入住时间查询"), QStringLiteral("Option2"), 34);
    Option3 = option(QStringLiteral("按客户方式查询"), QStringLiteral("Option3"), 58);
    Option7 = option(QStringLiteral("按预定房间查询"), QStringLiteral("Option7"), 82);
    Option1->setChecked(true);

    // Taken on (dates only).
    Frame1 = MakeFrame(Frame5, QStringLiteral("Frame1"), kSearchFrame);
    MakeLabel(Frame1, QStringLiteral("起始时间"), QStringLiteral("lblStart1"), {16, 32, 60, 24});
    dtpStart1 = MakePicker(Frame1, QStringLiteral("dtpStart1"), {80, 32, 130, 24}, kDateForm);
    MakeLabel(Frame1, QStringLiteral("结束时间"), QStringLiteral("lblEnd1"), {232, 32, 60, 24});
    dtpEnd1 = MakePicker(Frame1, QStringLiteral("dtpEnd1"), {296, 32, 130, 24}, kDateForm);
    cmdAll = MakeButton(Frame1, QStringLiteral("确定"), QStringLiteral("cmdAll"), {460, 29, 84, 30});

    // Arrival time.
    Frame2 = MakeFrame(Frame5, QStringLiteral("Frame2"), kSearchFrame);
    MakeLabel(Frame2, QStringLiteral("起始时间"), QStringLiteral("lblStart2"), {16, 32, 60, 24});
    dtpStart2 = MakePicker(Frame2, QStringLiteral("dtpStart2"), {80, 32, 150, 24}, kDateForm);
    MakeLabel(Frame2, QStringLiteral("结束时间"), QStringLiteral("lblEnd2"), {252, 32, 60, 24});
    dtpEnd2 = MakePicker(Frame2, QStringLiteral("dtpEnd2"), {316, 32, 150, 24}, kDateForm);
    Command1 = MakeButton(Frame2, QStringLiteral("确定"), QStringLiteral("Command1"), {500, 29, 84, 30});

    // A client's phone, name or address within an arrival period.
    Frame3 = MakeFrame(Frame5, QStringLiteral("Frame3"), kSearchFrame);
    Option4 = new QRadioButton(QStringLiteral("电话"), Frame3);
    Option4->setObjectName(QStringLiteral("Option4"));
    Option4->setGeometry(16, 10, 60, 24);
    Option5 = new QRadioButton(QStringLiteral("姓名"), Frame3);
    Option5->setObjectName(QStringLiteral("Option5"));
    Option5->setGeometry(80, 10, 60, 24);
    Option6 = new QRadioButton(QStringLiteral("地址"), Frame3);
    Option6->setObjectName(QStringLiteral("Option6"));
    Option6->setGeometry(144, 10, 60, 24);
    Option4->setChecked(true);
    MakeLabel(Frame3, QStringLiteral("请录入"), QStringLiteral("lblInput"), {226, 10, 50, 24});
    txtText = new QLineEdit(Frame3);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setGeometry(278, 10, 188, 24);
    MakeLabel(Frame3, QStringLiteral("可进行模糊查询"), QStringLiteral("lblFuzzy"), {474, 10, 120, 24});
    MakeLabel(Frame3, QStringLiteral("起始时间"), QStringLiteral("lblStart3"), {16, 50, 60, 24});
    dtpStart3 = MakePicker(Frame3, QStringLiteral("dtpStart3"), {80, 50, 150, 24}, kDateForm);
    MakeLabel(Frame3, QStringLiteral("结束时间"), QStringLiteral("lblEnd3"), {252, 50, 60, 24});
    dtpEnd3 = MakePicker(Frame3, QStringLiteral("dtpEnd3"), {316, 50, 150, 24}, kDateForm);
    Command2 = MakeButton(Frame3, QStringLiteral("确定"), QStringLiteral("Command2"), {500, 47, 84, 30});

    // Room within an arrival period.
    Frame4 = MakeFrame(Frame5, QStringLiteral("Frame4"), kSearchFrame);
    MakeLabel(Frame4, QStringLiteral("位 置"), QStringLiteral("lblDesk"), {16, 32, 40, 24});
    // "10" must stay "10": the search is for a part of the name.
    cboDesk = MakeValueCombo(Frame4, QStringLiteral("cboDesk"), QRect(58, 32, 140, 24));
    MakeLabel(Frame4, QStringLiteral("起始时间"), QStringLiteral("lblStart4"), {218, 32, 60, 24});
    dtpStart4 = MakePicker(Frame4, QStringLiteral("dtpStart4"), {282, 32, 150, 24}, kDateForm);
    MakeLabel(Frame4, QStringLiteral("结束时间"), QStringLiteral("lblEnd4"), {452, 32, 60, 24});
    dtpEnd4 = MakePicker(Frame4, QStringLiteral("dtpEnd4"), {516, 32, 150, 24}, kDateForm);
    Command3 = MakeButton(Frame4, QStringLiteral("确定"), QStringLiteral("Command3"), {700, 29, 84, 30});

    // Every period starts out as today.
    for (QDateTimeEdit* d : {dtpStart1, dtpEnd1, dtpStart2, dtpEnd2, dtpStart3, dtpEnd3, dtpStart4, dtpEnd4})
        d->setDate(Clock::today());

    Frame2->hide();
    Frame3->hide();
    Frame4->hide();

    msgList = MakeBookingView(this, QStringLiteral("msgList"), QRect(10, 154, 1004, 410), BookingLayout::Query);
    msgList->setAccessibleName(QStringLiteral("预订房间查询表"));

    const QList<QLabel*> legend = MakeStateLegend(this, 0, true);
    for (int i = 0; i < legend.size(); ++i)
        legend.at(i)->move(10 + i * 84, 576);

    connect(Option1, &QRadioButton::clicked, this, [this] { chooseMode(1); });
    connect(Option2, &QRadioButton::clicked, this, [this] { chooseMode(2); });
    connect(Option3, &QRadioButton::clicked, this, [this] { chooseMode(3); });
    connect(Option7, &QRadioButton::clicked, this, [this] { chooseMode(7); });
    connect(cmdAll, &QPushButton::clicked, this, [this] { runQuery(&Form6::ShowTitleData1); });
    connect(Command1, &QPushButton::clicked, this, [this] { runQuery(&Form6::ShowTitleData2); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        runQuery(Option5->isChecked()   ? &Form6::aboutName
                 : Option6->isChecked() ? &Form6::aboutAdd
                                        : &Form6::aboutPhone);
    });
    connect(Command3, &QPushButton::clicked, this, [this] { runQuery(&Form6::aboutDesk); });
    connect(msgList, &Grid::gridClicked, this, &Form6::msgList_Click);

    m_more = new QTimer(this);
    m_more->setSingleShot(true);
    m_more->setInterval(0);
    connect(m_more, &QTimer::timeout, this, [this] { takeMore(kPart); });

    if (!finishLoad()) return;
    ShowTitleList();
    dtpStart1->setDate(Clock::today());
    dtpEnd1->setDate(Clock::today());
    cboDesk->clear();
    // The rooms read before a failure are offered all the same.
    for (const Room& room : Rooms::list(Rooms::Order::NameAscending).value)
        cboDesk->addItem(room.name.trimmed());
    // An editable combo shows its first entry; the room box starts empty, so a search at once
    // lists every room.
    cboDesk->setCurrentIndex(-1);
    cboDesk->setEditText(QString());
}

void Form6::ShowTitleList() {
    ::ShowTitleList(msgList, BookingLayout::Query);
    // The empty row stays current but is not shown as picked: nothing has been found yet.
    msgList->clearSelection();
}

void Form6::SetGridColor(Grid* grid) {
    ::SetGridColor(grid);
}

void Form6::chooseMode(int option) {
    Frame1->setVisible(option == 1);
    Frame2->setVisible(option == 2);
    Frame3->setVisible(option == 3);
    Frame4->setVisible(option == 7);
    if (option == 1) {
        dtpStart1->setDate(Clock::today());
        dtpEnd1->setDate(Clock::today());
    } else {
        QDateTimeEdit* start = option == 2 ? dtpStart2 : option == 3 ? dtpStart3 : dtpStart4;
        QDateTimeEdit* end = option == 2 ? dtpEnd2 : option == 3 ? dtpEnd3 : dtpEnd4;
        const QDateTime now = Clock::now();
        start->setDisplayFormat(kMinuteForm);
        end->setDisplayFormat(kMinuteForm);
        start->setDateTime(QDateTime(now.date(), QTime(0, 0)));
        end->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
    }
    stopLoading();
    ShowTitleList();
}

void Form6::runQuery(void (Form6::*query)()) {
    ShowTitleList();
    (this->*query)();
    SetGridColor(msgList);
}

void Form6::fill(RowStream<Booking> rows) {
    stopLoading();
    m_rows = std::move(rows);
    QList<Booking> first;
    // An empty result area would read as "no such booking".
    if (!m_rows.next(kFirstPart, first)) {
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    FillBookingGrid(msgList, std::move(first));
    if (!m_rows.atEnd()) m_more->start();
}

void Form6::takeMore(int count) {
    QList<Booking> part;
    const bool ok = m_rows.next(count, part);
    AppendBookingGrid(msgList, part);
    // The rows read before a failure stay; the list is not passed off as complete.
    if (m_rows.atEnd()) msgList->bookings()->compact();
    if (!ok)
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
    else if (!m_rows.atEnd())
        m_more->start();
}

void Form6::finishLoading() {
    m_more->stop();
    if (!m_rows.atEnd()) takeMore(INT_MAX);
}

void Form6::stopLoading() {
    m_more->stop();
    m_rows = RowStream<Booking>();
}

void Form6::ShowTitleData1() {
    // Whole days, both ends included, on the time the booking was taken.
    fill(Bookings::takenOnDays(dtpStart1->date(), dtpEnd1->date()));
}

void Form6::ShowTitleData2() {
    fill(Bookings::arriving(bound(dtpStart2), bound(dtpEnd2)));
}

void Form6::aboutField(Bookings::ClientField field) {
    fill(Bookings::arrivingFor(field, contains(txtText->text().trimmed()), bound(dtpStart3), bound(dtpEnd3)));
}

void Form6::aboutPhone() {
    aboutField(Bookings::ClientField::Phone);
}

void Form6::aboutName() {
    aboutField(Bookings::ClientField::Name);
}

void Form6::aboutAdd() {
    aboutField(Bookings::ClientField::Address);
}

void Form6::aboutDesk() {
    // The room text as typed or picked, not trimmed.
    fill(Bookings::arrivingInRoom(contains(cboDesk->currentText()), bound(dtpStart4), bound(dtpEnd4)));
}

void Form6::msgList_Click() {
    if (msgList->MouseRow() == 0) finishLoading();
    HeaderSort(msgList);
}
