// The row a list's buttons act on is the highlighted row, however it was highlighted, and nothing
// when no row is highlighted; a booking is changed by its own key, never by phone, room and
// registration time.

#include "bookings/modifybooking.h"
#include "bookings/today.h"
#include "bookings/workbench.h"
#include "clients/clientlist.h"
#include "core/rules/bookingstate.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "settings/clienttypes.h"
#include "settings/rooms.h"
#include "settings/roomtypes.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Fixed clock time each test starts from, set by ResetForTest in init; it falls on the same day as
// the bookings' 18:00 arrival times, so the lists that show the current day include them.
const QDateTime kNow(QDate(2024, 5, 1), QTime(9, 0));

// Name, persons and the operator are the same for every booking, so the rows a test adds differ
// only in phone, room, arrival time, registration time and state; state defaults to
// BookingState::Booked.
void addBooking(const QString& phone, const QString& room, const QString& time, const QString& taken,
                const QString& state = BookingState::Booked) {
    AddBooking({.name = QStringLiteral("王芳"),
                .phone = phone,
                .persons = QStringLiteral("2"),
                .room = room,
                .time = time,
                .registered = taken,
                .registeredBy = QStringLiteral("管理员"),
                .state = state});
}

// One kind of list: how to fill and open it, its grid and button, the column that names a row,
// and what the button did to the row so named.
struct ListKind {
    // Adds exactly the rows the kind's list shows; actedOn and untouched count on the table
    // holding nothing else, which init ensures.
    std::function<void()> fill;
    // Opens the kind's window and returns it already shown, so findChild and qWaitForWindowExposed
    // can be used on it.
    std::function<QWidget*()> open;
    // Object name of the list's Grid, looked up with findChild on the opened window.
    QString grid;
    // Object name of the button under test; it is clicked once, after the highlight has been set.
    QString button;
    // Grid column whose text tells the rows apart; actedOn receives that text from the acted-on
    // row.
    int nameColumn;
    // Checks, after the click, that the row whose name is given, and only it, was acted on.
    std::function<bool(const QString& name)> actedOn;
    // Checks, after a click with no row highlighted, that the data is as fill left it.
    std::function<bool()> untouched;
};

// Takes the window from the form registry, then shows and activates it so key clicks reach it; the
// QWidget* return lets every instantiation serve as ListKind::open.
template <class W> QWidget* openWindow() {
    W* w = forms().get<W>();
    w->show();
    w->activateWindow();
    return w;
}

// Lets queries without parameters be written as plain char literals.
int count(const char* sql) {
    return Count(QString::fromUtf8(sql));
}

// Built anew on each call, so no test shares lambdas or state with another. Every fill adds four
// rows; where the button deletes, actedOn wants the named row gone and exactly three left, so
// deleting a second row, or none, fails.
QHash<QString, ListKind> kinds() {
    QHash<QString, ListKind> k;
    const QStringList rooms = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"),
                               QStringLiteral("104")};
    // All four bookings share phone and times and differ only by room, so the room in column 7 is
    // the only thing that names the deleted row.
    k[QStringLiteral("workbench today's list")] = {
        [rooms] {
            for (const QString& r : rooms)
                addBooking(QStringLiteral("13800138000"), r, QStringLiteral("2024-05-01 18:00"),
                           QStringLiteral("2024-05-01 08:00"));
        },
        openWindow<Form3>,
        QStringLiteral("msgList"),
        QStringLiteral("Command6"),
        7,
        [](const QString& room) {
            return Count(QStringLiteral("select count(*) from DinnerList where 房间=?"), {room}) == 0 &&
                   count("select count(*) from DinnerList") == 3;
        },
        [] { return count("select count(*) from DinnerList") == 4; }};
    // Same rows as the workbench; here the button changes state instead of deleting, so actedOn
    // wants exactly one row in state 入住, the named room.
    k[QStringLiteral("today's bookings")] = {
        k[QStringLiteral("workbench today's list")].fill,
        openWindow<Form4>,
        QStringLiteral("msgList"),
        QStringLiteral("Command1"),
        7,
        [](const QString& room) {
            return Column(QStringLiteral("select 房间 from DinnerList where 状态='入住'")).join(u',') == room;
        },
        [] { return count("select count(*) from DinnerList where 状态='入住'") == 0; }};
    // Four clients with distinct names, phones and registration times; the name in column 2 names
    // the row.
    k[QStringLiteral("client list")] = {
        [] {
            for (int i = 1; i <= 4; ++i)
                Exec(QStringLiteral("insert into Client (姓名, 电话1, 登记时间) values (?, ?, ?)"),
                     {QStringLiteral("客%1").arg(i), QStringLiteral("1380000000%1").arg(i),
                      QStringLiteral("2024-04-0%1 10:00:00").arg(i)});
        },
        openWindow<Form5>,
        QStringLiteral("msgClient"),
        QStringLiteral("cmdClientDel"),
        2,
        [](const QString& name) {
            return Count(QStringLiteral("select count(*) from Client where 姓名=?"), {name}) == 0 &&
                   count("select count(*) from Client") == 3;
        },
        [] { return count("select count(*) from Client") == 4; }};
    // Four rooms of one type, told apart only by the name in column 1.
    k[QStringLiteral("rooms")] = {[rooms] {
                                      for (const QString& r : rooms)
                                          Exec(QStringLiteral("insert into Desk values (?, '标准间', '2', '')"), {r});
                                  },
                                  openWindow<Form9>,
                                  QStringLiteral("msgTitle"),
                                  QStringLiteral("Command1"),
                                  1,
                                  [](const QString& room) {
                                      return Count(QStringLiteral("select count(*) from Desk where 名称=?"), {room}) ==
                                                 0 &&
                                             count("select count(*) from Desk") == 3;
                                  },
                                  [] { return count("select count(*) from Desk") == 4; }};
    k[QStringLiteral("room types")] = {
        [] {
            for (const char* t : {"标准间", "大床房", "三人间", "豪华套房"})
                Exec(QStringLiteral("insert into Room values (?)"), {QString::fromUtf8(t)});
        },
        openWindow<Form11>,
        QStringLiteral("msgRemark"),
        QStringLiteral("mcdClientType_1"),
        1,
        [](const QString& type) {
            return Count(QStringLiteral("select count(*) from Room where 房间类型=?"), {type}) == 0 &&
                   count("select count(*) from Room") == 3;
        },
        [] { return count("select count(*) from Room") == 4; }};
    k[QStringLiteral("client types")] = {
        [] {
            for (const char* t : {"经理", "散客", "协议客户", "会员"})
                Exec(QStringLiteral("insert into ClientType values (?)"), {QString::fromUtf8(t)});
        },
        openWindow<Form8>,
        QStringLiteral("msgClientType"),
        QStringLiteral("mcdClientType_1"),
        1,
        [](const QString& type) {
            return Count(QStringLiteral("select count(*) from ClientType where 职务=?"), {type}) == 0 &&
                   count("select count(*) from ClientType") == 3;
        },
        [] { return count("select count(*) from ClientType") == 4; }};
    // Only three users are added; init keeps the 管理员 user. The button opens the operator editor
    // rather than changing the table, so actedOn checks the editor is loaded and editing the named
    // user, and untouched that no editor was opened.
    k[QStringLiteral("operators")] = {
        [] {
            for (const char* n : {"甲", "乙", "丙"})
                Exec(QStringLiteral("insert into sysUser values (?, '', '10000', '')"), {QString::fromUtf8(n)});
        },
        openWindow<frmCenterMa>,
        QStringLiteral("msgUser"),
        QStringLiteral("cmdUser_1"),
        1,
        [](const QString& name) { return forms().isLoaded<frmUser>() && forms().peek<frmUser>()->changing() == name; },
        [] { return !forms().isLoaded<frmUser>(); }};
    return k;
}

// Keys come as a comma-separated list; SkipEmptyParts makes an empty string press nothing, which
// the no-highlight case needs.
void press(QWidget* target, const QString& keys) {
    for (const QString& key : keys.split(u',', Qt::SkipEmptyParts)) {
        static const QHash<QString, Qt::Key> names = {
            {QStringLiteral("Down"), Qt::Key_Down},         {QStringLiteral("Up"), Qt::Key_Up},
            {QStringLiteral("Home"), Qt::Key_Home},         {QStringLiteral("End"), Qt::Key_End},
            {QStringLiteral("PageDown"), Qt::Key_PageDown}, {QStringLiteral("PageUp"), Qt::Key_PageUp}};
        QTest::keyClick(target, names.value(key));
    }
}

// Grid rows count from 1 with row 0 as the header, model rows from 0, hence row - 1: grid row 3 is
// model row 2.
QPoint cellCentre(Grid* g, int row, int col) {
    return g->visualRect(g->model()->index(row - 1, col)).center();
}

} // namespace

class TestCurrentRow : public QObject {
    Q_OBJECT
private slots:
    // One TestHome lives for the whole run and is released after the last test.
    void initTestCase() { m_home = std::make_unique<TestHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    // Runs before each test: the clock goes back to kNow, and every table a ListKind fills is
    // emptied so the counts in actedOn and untouched start from what fill adds.
    void init() {
        ResetForTest(kNow);
        ClearFlashedTexts();
        for (const char* t : {"DinnerList", "Client", "Desk", "Room", "ClientType"})
            Exec(QStringLiteral("delete from %1").arg(QString::fromUtf8(t)));
        // The 管理员 user is kept and every other user removed, so the operators list starts from
        // that user alone.
        Exec(QStringLiteral("delete from sysUser where 用户名 <> '管理员'"));
    }

    void buttonsActOnTheHighlightedRow_data();
    void buttonsActOnTheHighlightedRow();
    void bookingsSharingPhoneRoomAndRegistrationStayApart();
    void stateButtonFailureLeavesTheRow();

private:
    std::unique_ptr<TestHome> m_home;
};

// Each kind gets the same six ways to reach a row. A row of -1 stands for the last data row and is
// resolved in the test once the grid's size is known. Worked example for "arrows": from no
// highlight the first Down reaches row 1, three Downs reach row 3, Up returns to row 2.
void TestCurrentRow::buttonsActOnTheHighlightedRow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how"); // keys pressed in the list, "drag", or "" for no highlight
    QTest::addColumn<int>("row");     // the row that must be acted on, 0 for none
    for (const QString& kind : kinds().keys()) {
        const QByteArray k = kind.toUtf8();
        QTest::newRow(k + ": arrows") << kind << QStringLiteral("Down,Down,Down,Up") << 2;
        QTest::newRow(k + ": end") << kind << QStringLiteral("End") << -1;
        QTest::newRow(k + ": home") << kind << QStringLiteral("End,Home") << 1;
        // The lists hold few rows, so one Page Down from row 1 reaches the last row.
        QTest::newRow(k + ": page down") << kind << QStringLiteral("Down,PageDown") << -1;
        QTest::newRow(k + ": drag") << kind << QStringLiteral("drag") << 3;
        QTest::newRow(k + ": nothing after a reload") << kind << QString() << 0;
    }
}

void TestCurrentRow::buttonsActOnTheHighlightedRow() {
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(int, row);
    // A fresh table per run, so lambdas never carry anything between data rows.
    const ListKind k = kinds().value(kind);
    k.fill();
    QWidget* w = k.open();
    auto* grid = w->findChild<Grid*>(k.grid);
    auto* button = w->findChild<QPushButton*>(k.button);
    QVERIFY(grid && button);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Rows() counts the header row too, so this asks for at least three data rows.
    QVERIFY(grid->Rows() >= 4);
    QCOMPARE(grid->Row(), 0); // a fresh list has nothing highlighted
    // Resolves -1 to the last data row; the header is row 0, so that is Rows() - 1.
    if (row < 0) row = grid->Rows() - 1;

    // QTest cannot move the mouse with a button held, so the move is sent as a QMouseEvent
    // carrying the left button; without it the view would see a click on row 1 and a release on
    // row 3 with no drag between.
    if (how == QLatin1String("drag")) {
        // Pressed on row 1 and let go on row 3: the highlight, and so the current row, is row 3.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, k.nameColumn));
        QMouseEvent move(QEvent::MouseMove, cellCentre(grid, 3, k.nameColumn),
                         grid->viewport()->mapToGlobal(cellCentre(grid, 3, k.nameColumn)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 3, k.nameColumn));
    } else {
        // Focus first, so the key clicks go through the grid's own key handling.
        grid->setFocus();
        press(grid, how);
    }
    QCOMPARE(grid->Row(), row);
    // The name is read before the click, because the click deletes or changes that row; with no
    // highlight there is no name.
    const QString name = row >= 1 ? grid->TextMatrix(row, k.nameColumn) : QString();
    // Answers the confirmation the button may ask for, so the test does not wait on a dialog.
    MessageBox::setNextAnswer(MessageBox::Answer::Yes);
    QTest::mouseClick(button, Qt::LeftButton);
    if (row >= 1)
        QVERIFY2(k.actedOn(name), qPrintable(name));
    else
        QVERIFY(k.untouched());
}

// Two bookings differ only by arrival time; each action on tonight's row must leave tomorrow's row
// exactly as added.
void TestCurrentRow::bookingsSharingPhoneRoomAndRegistrationStayApart() {
    // One call booked room 101 for tonight and tomorrow night: phone, room and 登记时间 are shared.
    const QString phone = QStringLiteral("13800138000");
    const QString taken = QStringLiteral("2024-05-01 08:00");
    addBooking(phone, QStringLiteral("101"), QStringLiteral("2024-05-01 18:00"), taken);
    addBooking(phone, QStringLiteral("101"), QStringLiteral("2024-05-02 18:00"), taken);
    // Joins time, state and persons into one string, so one comparison shows whether any of the
    // three changed.
    auto tomorrow = [] {
        return Scalar(QStringLiteral("select 时间 || '/' || 状态 || '/' || 人数 from DinnerList where 时间 like "
                                     "'2024-05-02%'"));
    };
    const QString untouched = QStringLiteral("2024-05-02 18:00/预订/2");

    // Today's bookings: check-in, then the reminder pass an hour before arrival, then cancel.
    auto* today = qobject_cast<Form4*>(openWindow<Form4>());
    auto* list = today->findChild<Grid*>(QStringLiteral("msgList"));
    // Header plus one row: only tonight's booking is listed, tomorrow's is not.
    QCOMPARE(list->Rows(), 2);
    list->setRow(1);
    QTest::mouseClick(today->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(Scalar(QStringLiteral("select 状态 from DinnerList where 时间='2024-05-01 18:00'")),
             QStringLiteral("入住"));
    QCOMPARE(tomorrow(), untouched);
    // Check-in is undone first, so the timer pass below meets a booked row again.
    QTest::mouseClick(today->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton); // 恢 复
    // The clock moves to an hour after the 18:00 arrival, the point at which the timer pass marks
    // tonight's booking 超时.
    Clock::set(QDateTime(QDate(2024, 5, 1), QTime(19, 0)));
    today->Timer1_Timer();
    QCOMPARE(Scalar(QStringLiteral("select 状态 from DinnerList where 时间='2024-05-01 18:00'")),
             QStringLiteral("超时"));
    QCOMPARE(tomorrow(), untouched);
    // Today's window is unloaded before the workbench opens.
    forms().unload<Form4>();

    // The workbench: modify tonight's persons, then delete tonight's row.
    auto* bench = qobject_cast<Form3*>(openWindow<Form3>());
    auto* benchList = bench->findChild<Grid*>(QStringLiteral("msgList"));
    // The workbench, too, lists only tonight's booking.
    QCOMPARE(benchList->Rows(), 2);
    benchList->setRow(1);
    QTest::mouseClick(bench->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    // Command1 opens the modify form; it must be loaded for its fields to be filled.
    QWidget* modify = forms().peek<Form10>();
    QVERIFY(modify);
    // txt_0 holds the persons value, which is checked as 人数 below.
    modify->findChild<QLineEdit*>(QStringLiteral("txt_0"))->setText(QStringLiteral("3"));
    QTest::mouseClick(modify->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QCOMPARE(Scalar(QStringLiteral("select 人数 from DinnerList where 时间='2024-05-01 18:00'")), QStringLiteral("3"));
    QCOMPARE(tomorrow(), untouched);

    // Tonight's row is highlighted again before the delete.
    benchList->setRow(1);
    QTest::mouseClick(bench->findChild<QPushButton*>(QStringLiteral("Command6")), Qt::LeftButton);
    // One row left: the delete removed tonight's row only.
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 1);
    QCOMPARE(tomorrow(), untouched);
}

// Renaming the table makes the state update fail while the list still shows the row.
void TestCurrentRow::stateButtonFailureLeavesTheRow() {
    addBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 18:00"),
               QStringLiteral("2024-05-01 08:00"));
    auto* today = qobject_cast<Form4*>(openWindow<Form4>());
    auto* list = today->findChild<Grid*>(QStringLiteral("msgList"));
    list->setRow(1);
    // The table is out of reach when the button is pressed: the engine refuses the update.
    Exec(QStringLiteral("alter table DinnerList rename to DinnerList_away"));
    QTest::mouseClick(today->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    // The table is renamed back before the checks, so the queries below can read it.
    Exec(QStringLiteral("alter table DinnerList_away rename to DinnerList"));
    // The failure is reported once, with exactly this text.
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("数据库操作失败 ！")});
    // The row keeps its booked state in column 12, and its colour stays white.
    QCOMPARE(list->TextMatrix(1, 12), QStringLiteral("预订"));
    QCOMPARE(list->cellBackColor(1, 3), QColor(Qt::white));
    // Nothing was written to the database.
    QCOMPARE(Scalar(QStringLiteral("select 状态 from DinnerList")), QStringLiteral("预订"));
}

QTEST_MAIN(TestCurrentRow)
#include "test_current_row.moc"
