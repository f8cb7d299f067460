// Today's bookings: the day's list, the thresholds line, the state buttons, refresh, and the main
// window's minute refresh that keeps the reminders going behind other screens.

#include "app/mainwindow.h"
#include "bookings/bookinggrid.h"
#include "bookings/queries.h"
#include "bookings/today.h"
#include "core/rules/bookingstate.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The fixed time every case starts from; init sets it through ResetForTest.
const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0));
// The refusal message for a threshold box that is not a number, compared exactly, leading blank
// included.
const QString kNotNumeric = QStringLiteral(" 包含非数值字符，请检查后重新输入！");

// 登记时间 defaults to the morning of the test day and 状态备注 to empty; tests pass a remark only when
// they check what a button does to it.
void addBooking(const QString& phone, const QString& room, const QString& time, const QString& state,
                const QString& taken = QStringLiteral("2024-05-01 09:00"), const QString& remark = QString()) {
    AddBooking({.name = QStringLiteral("王芳"),
                .phone = phone,
                .address = QStringLiteral("上海"),
                .type = QStringLiteral("经理"),
                .organisation = QStringLiteral("东方"),
                .persons = QStringLiteral("2"),
                .room = room,
                .time = time,
                .registered = taken,
                .registeredBy = QStringLiteral("管理员"),
                .state = state,
                .stateRemark = remark});
}

// Both look up a booking by room and time; the tests keep that pair unique wherever they use them.
QString stateOf(const QString& room, const QString& time) {
    return Scalar(QStringLiteral("select 状态 from DinnerList where 房间=? and 时间=?"), {room, time});
}
QString remarkOf(const QString& room, const QString& time) {
    return Scalar(QStringLiteral("select 状态备注 from DinnerList where 房间=? and 时间=?"), {room, time});
}

// Grid row 0 is the header, so the data rows run from 1 to Rows() - 1.
QStringList column(Grid* g, int col) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, col);
    return out;
}

// Returns the first grid row showing the room, or -1 when none does.
int rowOfRoom(Grid* g, const QString& room) {
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, BookingColumn::Room) == room) return r;
    return -1;
}

void clickRow(Grid* g, int row) {
    // Grid row r is model row r - 1, because the header row is not in the model.
    const QModelIndex it = g->model()->index(row - 1, 1);
    // A failing QVERIFY here returns from the helper only; the failure is still recorded for the
    // case.
    QVERIFY(it.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(it).center());
}

// Today's list of a window.
Grid* listOf(const QWidget* window) {
    return Find<Grid>(window, QStringLiteral("msgList"));
}

} // namespace

class TestToday : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_home = std::make_unique<TestHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    // Before each case: the clock is reset, the flashed texts are dropped, DinnerList is emptied,
    // and both thresholds are stored as the text '30'.
    void init() {
        ResetForTest(kNow);
        ClearFlashedTexts();
        Exec(QStringLiteral("delete from DinnerList"));
        Exec(QStringLiteral("update SetTime set 提醒='30', 超时='30'"));
    }
    void cleanup() { delete forms().mainWindow(); }

    void listsTodayOnly();
    void loadMarksAndColours();
    void thresholdKeystrokes();
    void timeoutBox();
    void unusableStoredThresholds();
    void stateButtons_data();
    void stateButtons();
    void stateButtonsNeedADataRow_data();
    void stateButtonsNeedADataRow();
    void refresh();
    void mainWindowKeepsRemindersGoing();

private:
    // Showing the screen loads today's list and runs a reminder pass at once, as
    // loadMarksAndColours checks.
    Form4* openToday() {
        Form4* f = forms().get<Form4>();
        f->show();
        return f;
    }
    std::unique_ptr<TestHome> m_home;
};

// The bookings straddle both ends of the day; the list is expected to hold the 00:01 and 23:59
// bookings and the 12:00 cancelled one, but not the 00:00 booking of today or of tomorrow, nor the
// one of yesterday.
void TestToday::listsTodayOnly() {
    // Rooms are named so the list's order by room is easy to read.
    addBooking(QStringLiteral("1"), QStringLiteral("A midnight"), QStringLiteral("2024-05-01 00:00"),
               QStringLiteral("入住"));
    addBooking(QStringLiteral("2"), QStringLiteral("B first minute"), QStringLiteral("2024-05-01 00:01"),
               QStringLiteral("入住"));
    addBooking(QStringLiteral("3"), QStringLiteral("C last minute"), QStringLiteral("2024-05-01 23:59"),
               QStringLiteral("预订"));
    addBooking(QStringLiteral("4"), QStringLiteral("D yesterday"), QStringLiteral("2024-04-30 23:59"),
               QStringLiteral("预订"));
    addBooking(QStringLiteral("5"), QStringLiteral("E tomorrow"), QStringLiteral("2024-05-02 00:00"),
               QStringLiteral("预订"));
    addBooking(QStringLiteral("6"), QStringLiteral("0 cancelled"), QStringLiteral("2024-05-01 12:00"),
               QStringLiteral("退订"));

    Form4* f = openToday();
    // The list is ordered by room, and cancelled bookings are listed too.
    QCOMPARE(column(listOf(f), BookingColumn::Room), (QStringList{"0 cancelled", "B first minute", "C last minute"}));
    // Column 0 holds a running number 1, 2, 3, not the phone.
    QCOMPARE(column(listOf(f), 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(listOf(f)->TextMatrix(0, 7), QStringLiteral("预订房间"));
    // The phone's column depends on the Today layout; the first row is the cancelled booking,
    // whose phone is "6".
    QCOMPARE(listOf(f)->TextMatrix(1, BookingColumn::phone(BookingLayout::Today)), QStringLiteral("6"));
    QCOMPARE(listOf(f)->TextMatrix(1, 1), QStringLiteral("王芳"));
}

// At 18:00, 101 is 20 minutes ahead, 102 is 120 ahead and 103 is 60 late.
void TestToday::loadMarksAndColours() {
    addBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 18:20"), QStringLiteral("预订"));
    addBooking(QStringLiteral("2"), QStringLiteral("102"), QStringLiteral("2024-05-01 20:00"), QStringLiteral("预订"));
    addBooking(QStringLiteral("3"), QStringLiteral("103"), QStringLiteral("2024-05-01 17:00"), QStringLiteral("预订"));

    Form4* f = openToday();
    // Opening starts Timer1 at one minute and fills both boxes from SetTime.
    QVERIFY(Find<QTimer>(f, QStringLiteral("Timer1"))->isActive());
    QCOMPARE(Find<QTimer>(f, QStringLiteral("Timer1"))->interval(), 60000);
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txtTime1"))->text(), QStringLiteral("30"));
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txtTime2"))->text(), QStringLiteral("30"));
    // The pass on opening: 101 is within 30 and gets 提示; 102 stays 预订; 103 takes both steps and
    // ends 超时.
    QCOMPARE(column(listOf(f), BookingColumn::State), (QStringList{"提示", "预订", "超时"}));
    QCOMPARE(listOf(f)->cellBackColor(1, 5), BookingState::colour(QStringLiteral("提示")));
    // A booking left unchanged keeps a white background.
    QCOMPARE(listOf(f)->cellBackColor(2, 5), QColor(Qt::white));
    QCOMPARE(listOf(f)->cellBackColor(3, 13), BookingState::colour(QStringLiteral("超时")));
    QCOMPARE(stateOf(QStringLiteral("101"), QStringLiteral("2024-05-01 18:20")), QStringLiteral("提示"));
    QCOMPARE(stateOf(QStringLiteral("103"), QStringLiteral("2024-05-01 17:00")), QStringLiteral("超时"));
    QCOMPARE(remarkOf(QStringLiteral("103"), QStringLiteral("2024-05-01 17:00")), QStringLiteral("2024-05-01 18:00"));

    // Time moves on: the next tick reminds the second booking.
    Clock::set(QDateTime(QDate(2024, 5, 1), QTime(19, 30)));
    Find<QTimer>(f, QStringLiteral("Timer1"))->start(1); // the next tick, without waiting a minute
    // QTRY_COMPARE spins the event loop until the tick has run or the wait times out.
    QTRY_COMPARE(listOf(f)->TextMatrix(2, BookingColumn::State), QStringLiteral("提示"));
    QCOMPARE(listOf(f)->cellBackColor(2, 5), BookingState::colour(QStringLiteral("提示")));
}

void TestToday::thresholdKeystrokes() {
    // 40 minutes ahead is above the stored 30, so opening leaves it booked.
    addBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 18:40"), QStringLiteral("预订"));
    Form4* f = openToday();
    QCOMPARE(listOf(f)->TextMatrix(1, BookingColumn::State), QStringLiteral("预订"));

    Find<QLineEdit>(f, QStringLiteral("txtTime1"))->selectAll();
    // An empty box keeps the threshold in use and stores nothing.
    QTest::keyClick(Find<QLineEdit>(f, QStringLiteral("txtTime1")), Qt::Key_Delete); // clearing: nothing happens
    QCOMPARE(f->RemindMinutes(), QStringLiteral("30"));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("30"));

    // Each keystroke that leaves a number is stored at once.
    QTest::keyClicks(Find<QLineEdit>(f, QStringLiteral("txtTime1")), QStringLiteral("4"));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("4"));
    // The box now reads "4x": a single message is shown under the application's title, and both
    // the threshold and the stored value stay "4".
    QTest::keyClicks(Find<QLineEdit>(f, QStringLiteral("txtTime1")), QStringLiteral("x"));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastText(), kNotNumeric);
    QCOMPARE(MessageBox::shown().at(0).title, MessageBox::appTitle());
    QCOMPARE(f->RemindMinutes(), QStringLiteral("4"));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("4"));

    // Backspace removes the refused "x" that is still in the box, so typing "5" gives "45", which
    // is stored without another message.
    QTest::keyClick(Find<QLineEdit>(f, QStringLiteral("txtTime1")), Qt::Key_Backspace);
    QTest::keyClicks(Find<QLineEdit>(f, QStringLiteral("txtTime1")), QStringLiteral("5"));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("45"));
    QCOMPARE(MessageBox::shown().size(), 1);

    // The new threshold is the one the pass uses: 40 minutes ahead is now near enough.
    f->Timer1_Timer();
    QCOMPARE(listOf(f)->TextMatrix(1, BookingColumn::State), QStringLiteral("提示"));
}

void TestToday::timeoutBox() {
    Form4* f = openToday();
    Find<QLineEdit>(f, QStringLiteral("txtTime2"))->clear(); // clearing keeps the timeout and stores nothing
    QCOMPARE(f->TimeoutMinutes(), qint16(30));
    QCOMPARE(Scalar(QStringLiteral("select 超时 from SetTime")), QStringLiteral("30"));

    // The text is stored as typed, leading blank and all, while the minutes in use round 4.5 to 4.
    Find<QLineEdit>(f, QStringLiteral("txtTime2"))->setText(QStringLiteral(" 4.5"));
    QCOMPARE(f->TimeoutMinutes(), qint16(4)); // halves to the even number
    QCOMPARE(Scalar(QStringLiteral("select 超时 from SetTime")), QStringLiteral(" 4.5"));

    // Any number is taken, as typed; beyond the 16-bit range it counts as the range's end, never
    // wrapped round. Only text that is no number is refused.
    struct Case {
        const char* text;
        qint16 minutes;
    };
    // 1e9 counts as a number; each case clears the shown messages first, so any refusal would
    // belong to its own text.
    for (const Case& c : {Case{"40000", 32767}, Case{"-40000", -32768}, Case{"1e9", 32767}, Case{"-32768", -32768}}) {
        MessageBox::clearShown();
        Find<QLineEdit>(f, QStringLiteral("txtTime2"))->setText(QString::fromLatin1(c.text));
        QVERIFY2(MessageBox::shown().isEmpty(), c.text);
        QCOMPARE(f->TimeoutMinutes(), c.minutes);
        QCOMPARE(Scalar(QStringLiteral("select 超时 from SetTime")), QString::fromLatin1(c.text));
    }
    // The reminder box also takes a number far beyond any evening and stores it as typed.
    Find<QLineEdit>(f, QStringLiteral("txtTime1"))->setText(QStringLiteral("99999"));
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("99999"));
    // Text with letters is refused and the stored value stays the last number taken.
    for (const QString& text : {QStringLiteral("12a"), QStringLiteral("四十")}) {
        Find<QLineEdit>(f, QStringLiteral("txtTime1"))->setText(text);
        QCOMPARE(MessageBox::lastText(), kNotNumeric);
        QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("99999"));
    }
    Find<QLineEdit>(f, QStringLiteral("txtTime2"))->setText(QStringLiteral(" 4.5"));

    // The stored " 4.5" reads back as 4, and showing it stores the 4.
    Exec(QStringLiteral("update SetTime set 超时=' 4.5'"));
    forms().unload<Form4>();
    f = openToday();
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txtTime2"))->text(), QStringLiteral("4"));
    QCOMPARE(Scalar(QStringLiteral("select 超时 from SetTime")), QStringLiteral("4"));
}

void TestToday::unusableStoredThresholds() {
    // A table damaged by hand: the thresholds in use stay, and showing them writes them back.
    Exec(QStringLiteral("update SetTime set 提醒='', 超时='7O'"));
    Form4* f = openToday();
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txtTime1"))->text(), QStringLiteral("30"));
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txtTime2"))->text(), QStringLiteral("30"));
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("30"));
    QCOMPARE(Scalar(QStringLiteral("select 超时 from SetTime")), QStringLiteral("30"));
    // The minute timer is started all the same.
    QVERIFY(Find<QTimer>(f, QStringLiteral("Timer1"))->isActive());
}

void TestToday::stateButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("remark");
    // The text expected to be flashed after the button's work.
    QTest::addColumn<QString>("flash");
    // Check-in sets 入住 and writes the clock's time to the remark, whatever the state was before.
    QTest::newRow("check in") << "Command1"
                              << "提示"
                              << "入住"
                              << "2024-05-01 18:00"
                              << "客人已经来到,登记完毕  ！";
    QTest::newRow("check in when cancelled") << "Command1"
                                             << "退订"
                                             << "入住"
                                             << "2024-05-01 18:00"
                                             << "客人已经来到,登记完毕  ！";
    // Cancelling and restoring both clear the 17:00 remark the booking started with.
    QTest::newRow("cancel") << "Command2"
                            << "超时"
                            << "退订"
                            << ""
                            << "退定完毕  ！";
    QTest::newRow("restore checked in") << "Command3"
                                        << "入住"
                                        << "预订"
                                        << ""
                                        << "该记录恢复到预订状态,登记完毕  ！";
}

void TestToday::stateButtons() {
    QFETCH(QString, button);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, remark);
    QFETCH(QString, flash);
    const QString phone = QStringLiteral("13912345678");
    const QString time = QStringLiteral("2024-05-01 21:00");
    // Room 100 sorts first, so the booking under test is on grid row 2.
    addBooking(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("2024-05-01 22:00"), QStringLiteral("预订"));
    // Seeded with a remark, so each case shows whether the button replaces the remark or clears
    // it.
    addBooking(phone, QStringLiteral("201"), time, from, QStringLiteral("2024-05-01 09:00"),
               QStringLiteral("2024-05-01 17:00"));
    // Same guest and room another evening, and another room of the same booking: both untouched.
    addBooking(phone, QStringLiteral("201"), QStringLiteral("2024-05-01 23:00"), from);
    addBooking(phone, QStringLiteral("202"), time, from);

    // The pass on opening changes none of these: none of them is booked within 30 minutes, and the
    // other states are left alone.
    Form4* f = openToday();
    const int row = rowOfRoom(listOf(f), QStringLiteral("201"));
    QCOMPARE(row, 2);
    clickRow(listOf(f), row);

    f->findChild<QPushButton*>(button)->click();
    QCOMPARE(listOf(f)->TextMatrix(row, BookingColumn::State), to);
    QCOMPARE(listOf(f)->TextMatrix(row, BookingColumn::StateRemark), remark);
    // The row takes the new state's colour, checked here in column 1.
    QCOMPARE(listOf(f)->cellBackColor(row, 1), BookingState::colour(to));
    QCOMPARE(stateOf(QStringLiteral("201"), time), to);
    QCOMPARE(remarkOf(QStringLiteral("201"), time), remark);
    // The bookings sharing phone, room or time keep their state, so the button changes only the
    // selected booking.
    QCOMPARE(stateOf(QStringLiteral("201"), QStringLiteral("2024-05-01 23:00")), from);
    QCOMPARE(stateOf(QStringLiteral("202"), time), from);
    QCOMPARE(stateOf(QStringLiteral("100"), QStringLiteral("2024-05-01 22:00")), QStringLiteral("预订"));
    // Exactly one text is flashed per click.
    QCOMPARE(FlashedTexts(), QStringList{flash});
}

void TestToday::stateButtonsNeedADataRow_data() {
    QTest::addColumn<int>("selected");
    QTest::newRow("header row") << 0;
    // The list has one data row, so Rows() is 2 and row 2 lies past its end.
    QTest::newRow("past the last row") << 2;
    QTest::newRow("far past") << 300;
    QTest::newRow("negative") << -1;
}

void TestToday::stateButtonsNeedADataRow() {
    QFETCH(int, selected);
    addBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 22:00"), QStringLiteral("预订"));
    Form4* f = openToday();
    // The selection is set directly, with no click, to reach rows a click cannot.
    listOf(f)->setRow(selected);
    for (QPushButton* b :
         {Find<QPushButton>(f, QStringLiteral("Command1")), Find<QPushButton>(f, QStringLiteral("Command2")),
          Find<QPushButton>(f, QStringLiteral("Command3"))})
        b->click();
    QCOMPARE(stateOf(QStringLiteral("101"), QStringLiteral("2024-05-01 22:00")), QStringLiteral("预订"));
    QCOMPARE(listOf(f)->Rows(), 2);
    QCOMPARE(listOf(f)->TextMatrix(0, BookingColumn::State), QStringLiteral("状态"));
    QCOMPARE(listOf(f)->TextMatrix(1, BookingColumn::State), QStringLiteral("预订"));
    QVERIFY(FlashedTexts().isEmpty());
}

void TestToday::refresh() {
    addBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 22:00"), QStringLiteral("预订"));
    Form4* f = openToday();
    QCOMPARE(listOf(f)->Rows(), 2);
    // Another desk takes a booking and changes the thresholds meanwhile.
    addBooking(QStringLiteral("2"), QStringLiteral("102"), QStringLiteral("2024-05-01 18:50"), QStringLiteral("预订"));
    Exec(QStringLiteral("update SetTime set 提醒='60'"));
    // Refresh reloads the list and the thresholds from SetTime and runs a pass with 60, so 102 is
    // reminded.
    Find<QPushButton>(f, QStringLiteral("Command4"))->click();
    QCOMPARE(column(listOf(f), BookingColumn::Room), (QStringList{"101", "102"}));
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txtTime1"))->text(), QStringLiteral("60"));
    QCOMPARE(listOf(f)->TextMatrix(2, BookingColumn::State), QStringLiteral("提示"));
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("刷新完毕  ！")});
}

void TestToday::mainWindowKeepsRemindersGoing() {
    // 120 minutes ahead at 18:00, so no pass at that time reminds it.
    addBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 20:00"), QStringLiteral("预订"));
    // Set before the main window is built.
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    auto* main = new Form1;
    main->show();
    QVERIFY(!forms().isLoaded<Form4>());

    // The queries in front: the minute's reminder pass runs without loading today's bookings.
    main->Picture4_MouseDown(4);
    QVERIFY(Form1::isScreenLoaded(4));
    QVERIFY(forms().peek<Form6>()->isVisible());
    QVERIFY(Find<QTimer>(main, QStringLiteral("Timer2"))->isActive());
    QVERIFY(!Form1::isScreenLoaded(2));
    QCOMPARE(stateOf(QStringLiteral("101"), QStringLiteral("2024-05-01 20:00")), QStringLiteral("预订"));

    // A later tick, with the booking now near: reminded.
    Clock::set(QDateTime(QDate(2024, 5, 1), QTime(19, 45)));
    // Set to "1" before the tick, which is expected to leave it "0".
    LayoutHold = QStringLiteral("1");
    Find<QTimer>(main, QStringLiteral("Timer2"))->start(1);
    QTRY_COMPARE(stateOf(QStringLiteral("101"), QStringLiteral("2024-05-01 20:00")), QStringLiteral("提示"));
    // Back to one minute, so the timer does not keep firing every millisecond for the rest of the
    // case.
    Find<QTimer>(main, QStringLiteral("Timer2"))->start(60000);
    QCOMPARE(LayoutHold, QStringLiteral("0"));
    // The pass ran without loading today's screen.
    QVERIFY(!Form1::isScreenLoaded(2));

    // Today's bookings in front: the screen runs its own timer and the main window's stops.
    main->Picture4_MouseDown(2);
    QVERIFY(forms().peek<Form4>()->isVisible());
    // Today's list, loaded now, shows the state the main window's pass wrote.
    QCOMPARE(listOf(forms().peek<Form4>())->TextMatrix(1, BookingColumn::State), QStringLiteral("提示"));
    QVERIFY(!Find<QTimer>(main, QStringLiteral("Timer2"))->isActive());

    // Hidden to the tray: both screens go.
    main->hideToTray();
    QVERIFY(!Form1::isScreenLoaded(2));
    QVERIFY(!Form1::isScreenLoaded(4));
}

// Needs a full application, since widgets are shown and clicked.
QTEST_MAIN(TestToday)
#include "test_today.moc"
