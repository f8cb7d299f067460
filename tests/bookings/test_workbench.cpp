// The booking workbench and the modify window, driven through their widgets.

#include "app/mainwindow.h"
#include "bookings/bookinggrid.h"
#include "bookings/modifybooking.h"
#include "bookings/workbench.h"
#include "core/frontdesk/frontdesk.h"
#include "core/rules/bookingstate.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "support/workbenchboxes.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Drives the booking workbench (Form3) and its modify window (Form10) through real widget events,
// then checks the boxes, the grids and the database tables. Mouse clicks go on grid cells, key
// events into the client boxes, and buttons are clicked. Qt Test runs init before each test slot
// and cleanup after it. init fixes the clock at kNow (10:00 on 2024-03-05), seeds client types,
// four rooms and four clients, and opens a fresh workbench; cleanup unloads every form. The
// helpers in the anonymous namespace address grid cells by grid row, where row 0 is the header.
// Tests that need the main window first unload the workbench init opened and build Form1
// themselves.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0, 0));
// The background roomMarks expects on column 1 of a room with a pending booking; it is compared as
// an exact colour, never derived.
const QColor kMark(0xFD, 0xE1, 0xD7);

// Takes a grid row where 1 is the first data row and asks the model for row - 1, so model row 0 is
// the first data row under the header. The cell is scrolled into view before its rectangle is
// read, so the click lands on it even in a long list. With twice, the plain click is followed by a
// double-click event at the same point and an explicit release.
void clickCell(Grid* g, int row, int col, bool twice = false) {
    const QModelIndex it = g->model()->index(row - 1, col);
    // A failure here returns from this helper only; the test is already marked failed, but its
    // caller goes on.
    QVERIFY2(it.isValid(), "no such cell");
    g->scrollTo(it);
    const QPoint at = g->visualRect(it).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
    }
}

// Types text character by character, Chinese included (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget* w, const QString& text) {
    // Each character goes out as a press and a release with key code 0 and the character as the
    // event text, so the widget sees text input only; sendEvent delivers both synchronously,
    // before the next character.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Reads rows 1 up to Rows() - 1, skipping the header row, so a grid with only its header gives an
// empty list; this is why the tests read Rows() == 1 as "no data rows".
QStringList column(Grid* g, int col) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, col);
    return out;
}

// Stores one booking row through SampleBooking and AddBooking, by default in state 预订, taken at
// 09:00 on the test day, for two persons and with no remark. The workbench lists it only after a
// reload, such as Command4, the tab click or openFromMenu.
void book(const QString& phone, const QString& room, const QString& time, const QString& state = QStringLiteral("预订"),
          const QString& taken = QStringLiteral("2024-03-05 09:00"), const QString& persons = QStringLiteral("2"),
          const QString& remark = QString()) {
    Booking b = SampleBooking(phone, room, time, state, taken);
    b.persons = persons;
    b.remark = remark;
    AddBooking(b);
}

} // namespace

// Each private slot is one test; the slots ending in _data supply rows, and Qt Test runs the
// matching slot once per row, with init and cleanup around every run.
class TestWorkbench : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void phoneLookUp_data();
    void phoneLookUp();
    void typingDigitByDigitAndClearing();
    void nextClientLeavesNothingBehind();
    void numberNobodyHasEmptiesWhatTheLookUpFilled();
    void nameSearch_data();
    void nameSearch();
    void candidateChosen();
    void movingRooms();
    void saveThreeRooms();
    void newClientOnlyForUnknownPhone_data();
    void newClientOnlyForUnknownPhone();
    void emptyRoomsNotice();
    void failedSaveStoresNothing();
    void failedClientCheckStoresNothing();
    void roomMarks_data();
    void roomMarks();
    void todaysList();
    void deleteOneRoom();
    void lockedListActions_data();
    void lockedListActions();
    void modifyBooking();
    void modifyNeedsASelectionAndCloseWritesNothing();
    void personsWarning();
    void reopenKeepsTheEntry();
    void recordingLinkAndWaitingCallers();
    void firstOpeningShowsTheStatesOfTheReminderPass();
    void menuKeepsTheWorkbench();

private:
    // Grid row of a room in the room list msgTitle, found by its name in column 1, or -1 when no
    // row has it.
    int roomRow(const QString& name) const;
    void addRoom(const QString& name);
    // Client box i of the workbench. In these tests box 0 takes the name, 1 the phone, 2 the
    // address, 3 a second phone, 4 the client remark, 5 the booking remark and 6 the organisation,
    // as saveThreeRooms checks against the stored rows.
    QLineEdit* box(int i) const { return ClientBox(bench, i); }
    QString txt(int i) const { return box(i)->text(); }

    // Created fresh in init; cleanup unloads the forms before it releases this.
    std::unique_ptr<TestHome> home;
    // Non-owning pointer to the workbench from the form registry, set in init and nulled in
    // cleanup after unloadAll.
    Form3* bench = nullptr;
};

// The order matters: the test home and the clock come first, then the seeded rows, and the
// workbench is fetched last, after every row it shows exists.
void TestWorkbench::init() {
    home = std::make_unique<TestHome>();
    ResetForTest(kNow);
    CurrentOperator.UserName = QStringLiteral("前台");
    // Three client types, so that loaded clients find their type among the combo's entries.
    for (const char* t : {"经理", "会员", "散客"})
        Exec(QStringLiteral("insert into ClientType (职务) values (?)"), {QString::fromUtf8(t)});
    // Four rooms of the same type and size; A'1 carries a single quote, which every path that
    // writes or looks up a room name has to survive.
    for (const char* r : {"101", "102", "103", "A'1"})
        Exec(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, '标准间', '2', '')"),
             {QString::fromUtf8(r)});
    // Columns in insert order: name, phone 1, address, type, organisation, phone 2, remark. The
    // third client's phone 1 equals the fourth client's phone 2, so 0571888 matches two clients.
    // The fourth client has an empty phone 1, which makes an empty phone count as known. The
    // second client is also found through phone 2, 13911112222.
    const char* clients[][7] = {
        {"张伟", "13800138000", "北京", "经理", "华信", "", ""},
        {"李四", "13700001111", "上海", "会员", "", "13911112222", "常客"},
        {"张敏", "0571888", "杭州", "散客", "", "", ""},
        {"王五", "", "南京", "", "", "0571888", ""},
    };
    for (const auto& c : clients)
        Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                            "values (?, ?, ?, ?, ?, ?, ?, '2024-01-01 08:00')"),
             {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]), QString::fromUtf8(c[3]),
              QString::fromUtf8(c[4]), QString::fromUtf8(c[5]), QString::fromUtf8(c[6])});
    // The window must be exposed before any test clicks, or the mouse events from QTest would not
    // reach a mapped viewport.
    bench = forms().get<Form3>();
    bench->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench));
}

// Unloading every form also drops a Form10 or Form1 a test left open, so each test starts without
// them.
void TestWorkbench::cleanup() {
    forms().unloadAll();
    bench = nullptr;
    home.reset();
}

// Find is called again on every pass; a grid with only its header returns -1 at once.
int TestWorkbench::roomRow(const QString& name) const {
    for (int r = 1; r < Find<Grid>(bench, QStringLiteral("msgTitle"))->Rows(); ++r)
        if (Find<Grid>(bench, QStringLiteral("msgTitle"))->TextMatrix(r, 1) == name) return r;
    return -1;
}

// Selects the room by a click in column 1 of the room list, then presses Command2 (Add). For an
// unknown name the QVERIFY fails and nothing is clicked.
void TestWorkbench::addRoom(const QString& name) {
    const int r = roomRow(name);
    QVERIFY(r > 0);
    clickCell(Find<Grid>(bench, QStringLiteral("msgTitle")), r, 1);
    Find<QPushButton>(bench, QStringLiteral("Command2"))->click();
}

// ---------------------------------------------------------------- look-ups

void TestWorkbench::phoneLookUp_data() {
    // For each number put in the phone box: the name, the phone box text, the second phone and the
    // client remark expected afterwards.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phoneShown");
    QTest::addColumn<QString>("phone2");
    QTest::addColumn<QString>("remark");
    QTest::newRow("first phone") << "13800138000"
                                 << "张伟"
                                 << "13800138000"
                                 << ""
                                 << "";
    // The number is the second client's phone 2, yet the phone box ends up with that client's
    // phone 1.
    QTest::newRow("second phone shows the first") << "13911112222"
                                                  << "李四"
                                                  << "13700001111"
                                                  << "13911112222"
                                                  << "常客";
    // The surrounding blanks are dropped: the box shows the bare number and the client is found.
    QTest::newRow("blanks around a known number") << " 13800138000 "
                                                  << "张伟"
                                                  << "13800138000"
                                                  << ""
                                                  << "";
    // Two clients share the number, so no one is chosen and the name stays empty.
    QTest::newRow("two clients share it") << "0571888"
                                          << ""
                                          << "0571888"
                                          << ""
                                          << "";
    QTest::newRow("unknown") << "999"
                             << ""
                             << "999"
                             << ""
                             << "";
}

// Each row simulates a ringing call and then a number entering the phone box, and checks both the
// boxes and the call record.
void TestWorkbench::phoneLookUp() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, phoneShown);
    QFETCH(QString, phone2);
    QFETCH(QString, remark);

    // An incoming call writes the number into the empty phone box.
    Clock::set(QDateTime(QDate(2024, 3, 5), QTime(21, 7, 30)));
    // The ringing event carries no number; the number arrives through the box afterwards, while
    // the call is still current.
    FrontDesk::program().handleEvent({0, CallEventType::Ringing, 0, QString()});
    box(1)->setText(number);

    QCOMPARE(txt(0), name);
    QCOMPARE(txt(1), phoneShown);
    QCOMPARE(txt(3), phone2);
    QCOMPARE(txt(4), remark);
    // The call date and time come from the clock set just before, 21:07:30, not from kNow.
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    QCOMPARE(FrontDesk::program().currentCallDate(), QStringLiteral("2024-03-05"));
    QCOMPARE(FrontDesk::program().currentCallTime(), QStringLiteral("21:07:30"));
    // One call record, carrying the boxes as the look-up left them.
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 1);
    // hisTel stores the call time as date and time joined by one blank, so the comparison below is
    // against "2024-03-05 21:07:30".
    QSqlQuery q(QStringLiteral("select 来电时间, 电话号码, 姓名 from hisTel"), Db::connection());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2024-03-05 21:07:30"));
    QCOMPARE(q.value(1).toString(), phoneShown);
    QCOMPARE(q.value(2).toString(), name);
}

// Overwriting a known phone with an unknown one must empty what the look-up filled, yet keep what
// the clerk typed himself.
void TestWorkbench::numberNobodyHasEmptiesWhatTheLookUpFilled() {
    box(1)->setText(QStringLiteral("13800138000"));
    QCOMPARE(txt(0), QStringLiteral("张伟"));
    // The address box 2 and the organisation box 6 come from the first client.
    QVERIFY(!txt(2).isEmpty() && !txt(6).isEmpty());
    // The clerk adds a remark of his own, then types over the phone a number nobody has.
    box(4)->setText(QStringLiteral("晚到"));
    // With the text selected, keyClicks replaces the whole number key by key, so the look-up runs
    // on every edit and ends on a number nobody has.
    box(1)->setFocus();
    box(1)->selectAll();
    QTest::keyClicks(box(1), QStringLiteral("13512345678"));
    QCOMPARE(txt(1), QStringLiteral("13512345678"));
    // Name, address, second phone and organisation are cleared; the type combo must be empty too.
    for (int i : {0, 2, 3, 6})
        QVERIFY2(txt(i).isEmpty(), qPrintable(QStringLiteral("box %1 still shows %2").arg(i).arg(txt(i))));
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QString());
    // The remark typed over the looked-up client survives the change of number.
    QCOMPARE(txt(4), QStringLiteral("晚到"));
}

// Switching between clients with different filled fields must not carry one client's values over
// into the other's boxes.
void TestWorkbench::nextClientLeavesNothingBehind() {
    // 张伟 has an organisation and no second phone or remark; 李四 the other way round.
    box(1)->setText(QStringLiteral("13800138000"));
    QCOMPARE(txt(6), QStringLiteral("华信"));
    // The second client has no organisation, so box 6 must become empty instead of keeping the
    // first client's value.
    box(1)->setText(QStringLiteral("13700001111"));
    QCOMPARE(txt(0), QStringLiteral("李四"));
    QCOMPARE(txt(6), QString());
    QCOMPARE(txt(3), QStringLiteral("13911112222"));
    // Going back clears the second phone and the remark the second client brought in.
    box(1)->setText(QStringLiteral("13800138000"));
    QCOMPARE(txt(3), QString());
    QCOMPARE(txt(4), QString());
    QCOMPARE(txt(1), QStringLiteral("13800138000"));

    // A type typed as the start of a listed one is saved as typed, never completed.
    Exec(QStringLiteral("insert into ClientType (职务) values ('协议客户')"));
    // Command4 reloads the workbench after the insert, before the prefix is typed.
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    box(1)->setText(QStringLiteral("13600000000"));
    // The edit text is emptied and focus put into the line edit, so the typed characters are the
    // combo's whole text.
    Find<QComboBox>(bench, QStringLiteral("cboClientType"))->setEditText(QString());
    Find<QComboBox>(bench, QStringLiteral("cboClientType"))->lineEdit()->setFocus();
    typeText(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->lineEdit(), QStringLiteral("协议"));
    // The combo must keep exactly the two typed characters; the saved client row below carries
    // them as well.
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QStringLiteral("协议"));
    addRoom(QStringLiteral("101"));
    Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();
    QCOMPARE(Scalar(QStringLiteral("select 职务 from Client where 电话1='13600000000'")), QStringLiteral("协议"));
}

// The look-up runs on each edit: ten digits of the first client's eleven-digit number match
// nobody, and the last digit completes the match.
void TestWorkbench::typingDigitByDigitAndClearing() {
    QLineEdit* phone = box(1);
    QTest::keyClicks(phone, QStringLiteral("1380013800"));
    QCOMPARE(txt(0), QString());
    QTest::keyClick(phone, Qt::Key_0);
    QCOMPARE(txt(0), QStringLiteral("张伟"));
    // The type combo and the organisation box are filled from the client together with the name.
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QStringLiteral("经理"));
    QCOMPARE(txt(6), QStringLiteral("华信"));
    QCOMPARE(Count(QStringLiteral("select count(*) from hisTel")), 0); // typed, not a call

    // Deleting the number clears the client, not the booking.
    box(5)->setText(QStringLiteral("靠窗"));
    // Persons, time and a chosen room are set, to show below that clearing the phone leaves the
    // booking part alone.
    Find<QComboBox>(bench, QStringLiteral("cboNum"))->setEditText(QStringLiteral("3"));
    const QDateTime picked = Find<QDateTimeEdit>(bench, QStringLiteral("dtpStartTime"))->dateTime();
    addRoom(QStringLiteral("102"));
    // Select-all followed by Backspace empties the phone in one edit.
    phone->selectAll();
    QTest::keyClick(phone, Qt::Key_Backspace);
    // Every client box is cleared, the client remark box 4 included, while box 5, the persons, the
    // time and the chosen room list msgTitle1 stay as they were.
    for (int i : {0, 1, 2, 3, 4, 6})
        QCOMPARE(txt(i), QString());
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QString());
    QCOMPARE(txt(5), QStringLiteral("靠窗"));
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboNum"))->currentText(), QStringLiteral("3"));
    QCOMPARE(Find<QDateTimeEdit>(bench, QStringLiteral("dtpStartTime"))->dateTime(), picked);
    QCOMPARE(column(Find<Grid>(bench, QStringLiteral("msgTitle1")), 1), QStringList{QStringLiteral("102")});
}

// One match fills the phone at once and shows no list; several matches list the candidates in
// column 2 in the order given; no match leaves the list hidden.
void TestWorkbench::nameSearch_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("candidates");
    QTest::newRow("one") << "李"
                         << "13700001111" << QStringList{};
    QTest::newRow("several") << "张"
                             << "" << QStringList{QStringLiteral("张伟"), QStringLiteral("张敏")};
    QTest::newRow("none") << "赵"
                          << "" << QStringList{};
}

void TestWorkbench::nameSearch() {
    QFETCH(QString, typed);
    QFETCH(QString, phone);
    QFETCH(QStringList, candidates);
    QLineEdit* name = box(0);
    // Typing alone must not search; only Return does.
    typeText(name, typed);
    QCOMPARE(txt(1), QString()); // typing alone searches nothing
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(txt(1), phone);
    // The candidate grid msgClientOfAccept is visible exactly when the row expects candidates.
    QCOMPARE(Find<Grid>(bench, QStringLiteral("msgClientOfAccept"))->isVisible(), !candidates.isEmpty());
    if (!candidates.isEmpty()) QCOMPARE(column(Find<Grid>(bench, QStringLiteral("msgClientOfAccept")), 2), candidates);
    // Without a single match the name box keeps the typed text.
    if (phone.isEmpty()) QCOMPARE(txt(0), typed);
}

// Picking from the candidate list fills the client boxes and hides the list.
void TestWorkbench::candidateChosen() {
    typeText(box(0), QStringLiteral("张"));
    QTest::keyClick(box(0), Qt::Key_Return);
    QVERIFY(Find<Grid>(bench, QStringLiteral("msgClientOfAccept"))->isVisible());
    // Grid row 2, column 2 is the second candidate, the third seeded client, whose phone, address
    // and type then fill the boxes.
    clickCell(Find<Grid>(bench, QStringLiteral("msgClientOfAccept")), 2, 2);
    QVERIFY(!Find<Grid>(bench, QStringLiteral("msgClientOfAccept"))->isVisible());
    QCOMPARE(txt(0), QStringLiteral("张敏"));
    QCOMPARE(txt(1), QStringLiteral("0571888"));
    QCOMPARE(txt(2), QStringLiteral("杭州"));
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QStringLiteral("散客"));

    // Emptying the name hides the list and clears the client.
    typeText(box(0), QStringLiteral("张"));
    QTest::keyClick(box(0), Qt::Key_Return);
    // clear() is an edit of the name box: the list hides and the phone filled by the earlier pick
    // is emptied.
    box(0)->clear();
    QVERIFY(!Find<Grid>(bench, QStringLiteral("msgClientOfAccept"))->isVisible());
    QCOMPARE(txt(1), QString());
}

// ---------------------------------------------------------------- rooms

void TestWorkbench::movingRooms() {
    // msgTitle1 is the list of rooms chosen for the booking; msgTitle lists every room.
    Grid* chosen = Find<Grid>(bench, QStringLiteral("msgTitle1"));
    // The room list is in descending text order: 'A' sorts after the digits, so A'1 comes first
    // and 101 last.
    QCOMPARE(column(Find<Grid>(bench, QStringLiteral("msgTitle")), 1),
             (QStringList{QStringLiteral("A'1"), QStringLiteral("103"), QStringLiteral("102"), QStringLiteral("101")}));

    // Pressed twice after one click: added once.
    clickCell(Find<Grid>(bench, QStringLiteral("msgTitle")), roomRow(QStringLiteral("103")), 2);
    Find<QPushButton>(bench, QStringLiteral("Command2"))->click();
    Find<QPushButton>(bench, QStringLiteral("Command2"))->click();
    QCOMPARE(column(chosen, 1), QStringList{QStringLiteral("103")});

    // The room added last is on top; the rows are numbered again; a double-click adds too.
    clickCell(Find<Grid>(bench, QStringLiteral("msgTitle")), roomRow(QStringLiteral("101")), 1, true);
    addRoom(QStringLiteral("A'1"));
    // The newest room goes on top: after 103, then 101, then A'1 the list reads A'1, 101, 103, and
    // column 0 is renumbered 1 to 3.
    QCOMPARE(column(chosen, 1), (QStringList{QStringLiteral("A'1"), QStringLiteral("101"), QStringLiteral("103")}));
    QCOMPARE(column(chosen, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Column 2 of a chosen room carries its type from the Desk table.
    QCOMPARE(chosen->TextMatrix(1, 2), QStringLiteral("标准间"));

    // Remove acts on the chosen list only.
    clickCell(Find<Grid>(bench, QStringLiteral("msgTitle")), 1, 1);
    Find<QPushButton>(bench, QStringLiteral("Command3"))->click();
    QCOMPARE(chosen->Rows(), 4);
    // Removing grid row 2 takes out 101 and renumbers the rest 1 and 2.
    clickCell(chosen, 2, 1);
    Find<QPushButton>(bench, QStringLiteral("Command3"))->click();
    QCOMPARE(column(chosen, 1), (QStringList{QStringLiteral("A'1"), QStringLiteral("103")}));
    QCOMPARE(column(chosen, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    Find<QPushButton>(bench, QStringLiteral("Command3"))->click(); // the selection was used up
    QCOMPARE(chosen->Rows(), 3);
    // A click in the chosen list blocks Add.
    clickCell(chosen, 1, 1);
    Find<QPushButton>(bench, QStringLiteral("Command2"))->click();
    QCOMPARE(chosen->Rows(), 3);
    // A double-click in the chosen list removes its row: 103 goes, then a click on A'1 and Remove
    // leave only the header.
    clickCell(chosen, 2, 1, true);
    clickCell(chosen, 1, 1);
    Find<QPushButton>(bench, QStringLiteral("Command3"))->click();
    QCOMPARE(chosen->Rows(), 1);
}

// ---------------------------------------------------------------- save

void TestWorkbench::saveThreeRooms() {
    // The text fields get surrounding blanks and a persons value that is not a number, to show
    // what is trimmed and what is stored as typed.
    box(1)->setText(QStringLiteral("555"));
    box(0)->setText(QStringLiteral(" O'Brien "));
    box(2)->setText(QStringLiteral(" 长江路 1号 "));
    Find<QComboBox>(bench, QStringLiteral("cboClientType"))->setEditText(QStringLiteral("经理"));
    box(6)->setText(QStringLiteral(" 华信 "));
    box(3)->setText(QStringLiteral("666"));
    box(4)->setText(QStringLiteral("老客"));
    Find<QComboBox>(bench, QStringLiteral("cboNum"))->setEditText(QStringLiteral("4a"));
    box(5)->setText(QStringLiteral("靠窗 "));
    const QDateTime at(QDate(2024, 3, 5), QTime(18, 30));
    Find<QDateTimeEdit>(bench, QStringLiteral("dtpStartTime"))->setDateTime(at);
    // Setting the time updates LastBookingTime at once, in "yyyy-MM-dd HH:mm" form.
    QCOMPARE(LastBookingTime, QStringLiteral("2024-03-05 18:30"));
    addRoom(QStringLiteral("A'1"));
    addRoom(QStringLiteral("102"));
    addRoom(QStringLiteral("101"));
    // The window is activated so that the final focus check can see focus return to the phone box.
    bench->activateWindow();

    Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();

    // A successful save flashes one message and nothing else.
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("添加成功！")});
    // The booking ids follow the chosen list from top to bottom: rooms added as A'1, 102, 101 sit
    // as 101, 102, A'1 and come out of the table in that order.
    QSqlQuery q(QStringLiteral("select * from DinnerList order by 预订编号"), Db::connection());
    const QStringList rooms = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("A'1")};
    for (const QString& room : rooms) {
        QVERIFY(q.next());
        // Name, address and booking remark are stored trimmed, the organisation untrimmed, and the
        // persons "4a" as typed. Then come the booking time, kNow as the taken time, the operator,
        // state 预订 and an empty last column.
        const QStringList expected = {QStringLiteral("O'Brien"),
                                      QStringLiteral("555"),
                                      QStringLiteral("长江路 1号"),
                                      QStringLiteral("经理"),
                                      QStringLiteral(" 华信 "),
                                      QStringLiteral("4a"),
                                      room,
                                      QStringLiteral("2024-03-05 18:30"),
                                      QStringLiteral("靠窗"),
                                      QStringLiteral("2024-03-05 10:00"),
                                      QStringLiteral("前台"),
                                      QStringLiteral("预订"),
                                      QString()};
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(q.value(c).toString(), expected.at(c));
    }
    QVERIFY(!q.next());
    // The single quote is doubled inside the SQL literal; the new client keeps the untrimmed
    // organisation and kNow as its registration time.
    QCOMPARE(Count(QStringLiteral("select count(*) from Client where 电话1='555' and 姓名='O''Brien' and 电话2='666' "
                                  "and 备注='老客' and 单位=' 华信 ' and 登记时间='2024-03-05 10:00'")),
             1);

    // Cleared for the next caller, except the time; the booking shows in today's list.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(txt(i), QString());
    // Both combos are emptied for the next caller, while the picked time stays.
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QString());
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboNum"))->currentText(), QString());
    QCOMPARE(Find<QDateTimeEdit>(bench, QStringLiteral("dtpStartTime"))->dateTime(), at);
    QCOMPARE(Find<Grid>(bench, QStringLiteral("msgTitle1"))->Rows(), 1);
    // Today's list, reloaded by the save, shows the three rooms in column 7 in the same order as
    // the table.
    QCOMPARE(column(Find<Grid>(bench, QStringLiteral("msgList")), 7), rooms);
    QCOMPARE(bench->focusWidget(), box(1));
}

// Saving creates a client only when the phone matches no phone 1 or phone 2 of a stored client.
void TestWorkbench::newClientOnlyForUnknownPhone_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("newClients");
    QTest::newRow("known first phone") << "13800138000" << 0;
    QTest::newRow("known second phone") << "13911112222" << 0;
    QTest::newRow("shared by two clients") << "0571888" << 0;
    QTest::newRow("unknown") << "12345" << 1;
    // The fourth seeded client has an empty phone 1, so an empty phone counts as known and adds
    // nobody.
    QTest::newRow("empty matches a client without a phone") << "" << 0;
}

void TestWorkbench::newClientOnlyForUnknownPhone() {
    QFETCH(QString, phone);
    QFETCH(int, newClients);
    box(1)->setText(phone);
    addRoom(QStringLiteral("101"));
    addRoom(QStringLiteral("102"));
    Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();
    // Four seeded clients, plus the new one when the phone was unknown.
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 4 + newClients);
    // Two chosen rooms always give two booking rows, whether or not the client was new.
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 2);
}

// Saving without a chosen room shows a notice, stores neither booking nor client, and keeps the
// phone.
void TestWorkbench::emptyRoomsNotice() {
    box(1)->setText(QStringLiteral("12345"));
    Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("预订房间不能为空 ！")});
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 0);
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 4);
    QCOMPARE(txt(1), QStringLiteral("12345"));
}

void TestWorkbench::failedSaveStoresNothing() {
    // The engine refuses the second room: neither the client nor the first room may stay.
    RefuseWrites(QStringLiteral("insert"), QStringLiteral("DinnerList"), QStringLiteral("new.房间 = '102'"));
    box(1)->setText(QStringLiteral("12345"));
    addRoom(QStringLiteral("102"));
    addRoom(QStringLiteral("101"));
    Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("数据库操作失败 ！")});
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 0);
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 4);
    // The entry is still there for another try.
    QCOMPARE(txt(1), QStringLiteral("12345"));
    // Header plus both rooms: the chosen list is kept for a retry.
    QCOMPARE(Find<Grid>(bench, QStringLiteral("msgTitle1"))->Rows(), 3);
}

void TestWorkbench::failedClientCheckStoresNothing() {
    // Whether the phone is a known client cannot be read; the other desk is done right after, so a
    // save that went on would store the known client a second time.
    box(1)->setText(QStringLiteral("13800138000"));
    addRoom(QStringLiteral("101"));
    // Flashes left from earlier steps are cleared so the check below sees only what the save
    // produced.
    ClearFlashedTexts();
    {
        // The other desk's lock is held only inside this block and released when it ends; the save
        // is clicked while it is held.
        DatabaseLock otherDesk(DatabaseLock::Until::FirstFailure, 500);
        QVERIFY(otherDesk.held());
        Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();
    }
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("数据库操作失败 ！")});
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 4);
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 0);
    // Header plus the one chosen room, kept after the failure.
    QCOMPARE(Find<Grid>(bench, QStringLiteral("msgTitle1"))->Rows(), 2); // the entry stays for another try
}

// ---------------------------------------------------------------- room marks

void TestWorkbench::roomMarks_data() {
    // Times are measured against kNow, 10:00. One minute ahead marks the room, exactly 10:00 or
    // earlier does not, and states 入住 and 退订 are not marked even when still ahead.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("marked");
    QTest::newRow("booked, still to come") << "2024-03-05 10:01"
                                           << "预订" << true;
    QTest::newRow("reminded, still to come") << "2024-03-05 18:00"
                                             << "提示" << true;
    QTest::newRow("time is this minute") << "2024-03-05 10:00"
                                         << "预订" << false;
    QTest::newRow("time has come") << "2024-03-05 09:30"
                                   << "预订" << false;
    QTest::newRow("checked in") << "2024-03-05 18:00"
                                << "入住" << false;
    QTest::newRow("cancelled") << "2024-03-05 18:00"
                               << "退订" << false;
}

void TestWorkbench::roomMarks() {
    QFETCH(QString, time);
    QFETCH(QString, state);
    QFETCH(bool, marked);
    // The timer fires every 10000 ms and is running; the test calls Timer1_Timer directly instead
    // of waiting for it.
    QCOMPARE(Find<QTimer>(bench, QStringLiteral("Timer1"))->interval(), 10000);
    QVERIFY(Find<QTimer>(bench, QStringLiteral("Timer1"))->isActive());

    book(QStringLiteral("13800138000"), QStringLiteral("102"), time, state);
    // The refresh comes before the tick, so the new booking is loaded when the marks are worked
    // out.
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    bench->Timer1_Timer();
    for (int r = 1; r < Find<Grid>(bench, QStringLiteral("msgTitle"))->Rows(); ++r) {
        const bool isRoom = Find<Grid>(bench, QStringLiteral("msgTitle"))->TextMatrix(r, 1) == QLatin1String("102");
        // Only column 1 of room 102 may carry the mark, and column 2 of no row.
        QCOMPARE(Find<Grid>(bench, QStringLiteral("msgTitle"))->cellBackColor(r, 1) == kMark, isRoom && marked);
        QVERIFY(Find<Grid>(bench, QStringLiteral("msgTitle"))->cellBackColor(r, 2) != kMark);
    }
    if (!marked) return;
    // A mark stays once made, until the room list is built again.
    Exec(QStringLiteral("update DinnerList set 状态='入住'"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    bench->Timer1_Timer();
    // After the state changes and another refresh and tick, the mark is still there.
    QCOMPARE(Find<Grid>(bench, QStringLiteral("msgTitle"))->cellBackColor(roomRow(QStringLiteral("102")), 1), kMark);
    // Opening from the menu rebuilds the room list, which brings column 1 back to white.
    bench->openFromMenu();
    QCOMPARE(Find<Grid>(bench, QStringLiteral("msgTitle"))->cellBackColor(roomRow(QStringLiteral("102")), 1),
             QColor(Qt::white));
}

// ---------------------------------------------------------------- today's list

void TestWorkbench::todaysList() {
    const QString phone = QStringLiteral("13800138000");
    // Of these six bookings only 103 (23:59), A'1 (00:01, state with blanks) and 102 (12:00) fall
    // on the test day; 00:00 of the 5th and the neighbouring days stay out.
    book(phone, QStringLiteral("101"), QStringLiteral("2024-03-05 00:00")); // midnight belongs to yesterday
    book(phone, QStringLiteral("103"), QStringLiteral("2024-03-05 23:59"), QStringLiteral("超时"));
    book(phone, QStringLiteral("101"), QStringLiteral("2024-03-04 23:59"));
    book(phone, QStringLiteral("101"), QStringLiteral("2024-03-06 00:01"));
    book(phone, QStringLiteral("A'1"), QStringLiteral("2024-03-05 00:01"), QStringLiteral(" 提示 "));
    book(phone, QStringLiteral("102"), QStringLiteral("2024-03-05 12:00"), QStringLiteral("入住"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    Grid* list = Find<Grid>(bench, QStringLiteral("msgList"));
    // The list is ordered by room in ascending text order, and column 0 is renumbered from 1.
    QCOMPARE(column(list, 7), (QStringList{QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("A'1")}));
    QCOMPARE(column(list, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Column 5 shows phone 1, as its header reads.
    QCOMPARE(list->TextMatrix(0, 5), QStringLiteral("电话1"));
    QCOMPARE(list->TextMatrix(1, 5), phone);
    QCOMPARE(list->TextMatrix(1, 11), QStringLiteral("前台"));
    for (int r = 1; r < list->Rows(); ++r)
        QCOMPARE(list->cellBackColor(r, 3), BookingState::colour(list->TextMatrix(r, 12)));
    // The first row is 102 in state 入住, and the exact colour is pinned here.
    QCOMPARE(list->cellBackColor(1, 3), QColor(0xDF, 0xF8, 0xDC));

    // A header click sorts; the next reload brings back the room order without a mark.
    ClickHeader(list, 8);
    QCOMPARE(column(list, 7), (QStringList{QStringLiteral("A'1"), QStringLiteral("102"), QStringLiteral("103")}));
    QCOMPARE(list->TextMatrix(0, 8), QStringLiteral("时间▲"));
    // The reload drops the sort and its header mark.
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    QCOMPARE(column(list, 7), (QStringList{QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("A'1")}));
    QCOMPARE(list->TextMatrix(0, 8), QStringLiteral("时间"));

    // Choosing the tab reloads as well.
    book(phone, QStringLiteral("101"), QStringLiteral("2024-03-05 20:00"));
    QTabBar* tabs = Find<QTabWidget>(bench, QStringLiteral("sstData"))->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(list->Rows(), 5);
    // The tab texts are compared with their blanks exactly.
    QCOMPARE(Find<QTabWidget>(bench, QStringLiteral("sstData"))->tabText(0), QStringLiteral(" 今日预订表  "));
    QCOMPARE(Find<QTabWidget>(bench, QStringLiteral("sstData"))->tabText(1), QStringLiteral("  来电记录  "));
}

void TestWorkbench::deleteOneRoom() {
    // One booking taken for three rooms at once.
    for (const char* room : {"101", "A'1", "102"})
        book(QStringLiteral("138 0013 8000"), QString::fromUtf8(room), QStringLiteral("2024-03-05 19:00"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    Grid* list = Find<Grid>(bench, QStringLiteral("msgList"));
    clickCell(list, 3, 2);
    QCOMPARE(list->TextMatrix(3, 7), QStringLiteral("A'1"));
    // Delete removes only the selected row, and the other two rooms of the same booking stay.
    Find<QPushButton>(bench, QStringLiteral("Command6"))->click();
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("删除成功！")});
    QCOMPARE(column(list, 7), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));

    // After the reload no row is highlighted: 删 除 and 修 改 do nothing until one is picked.
    ClearFlashedTexts();
    // Neither delete nor modify flashes or opens Form10 without a fresh selection.
    Find<QPushButton>(bench, QStringLiteral("Command6"))->click();
    Find<QPushButton>(bench, QStringLiteral("Command1"))->click();
    QVERIFY(FlashedTexts().isEmpty());
    QVERIFY(!forms().isLoaded<Form10>());
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 2);
}

// Another desk holds the database: refreshing, deleting and changing a booking each say so once
// and change nothing.
void TestWorkbench::lockedListActions_data() {
    // Each row names the action tried while the lock is held.
    QTest::addColumn<QString>("action");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("delete") << "delete";
    QTest::newRow("modify") << "modify";
}

void TestWorkbench::lockedListActions() {
    QFETCH(QString, action);
    book(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00"));
    book(QStringLiteral("13800138000"), QStringLiteral("102"), QStringLiteral("2024-03-05 18:00"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    Grid* list = Find<Grid>(bench, QStringLiteral("msgList"));
    // The first row is selected before the lock, so each action has a booking to work on.
    clickCell(list, 1, 1);
    // For modify, Form10 is opened and persons set to 5 before the lock; only its OK is pressed
    // under it.
    if (action == QLatin1String("modify")) {
        Find<QPushButton>(bench, QStringLiteral("Command1"))->click();
        QVERIFY(forms().isLoaded<Form10>());
        Find<QLineEdit>(forms().peek<Form10>(), QStringLiteral("txt_0"))->setText(QStringLiteral("5"));
    }
    ClearFlashedTexts();
    {
        // The lock is held for this block only; the action runs while it is held.
        DatabaseLock otherDesk;
        QVERIFY(otherDesk.held());
        if (action == QLatin1String("refresh"))
            Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
        else if (action == QLatin1String("delete"))
            Find<QPushButton>(bench, QStringLiteral("Command6"))->click();
        else
            Find<QPushButton>(forms().peek<Form10>(), QStringLiteral("cmdOK"))->click();
    }
    // Exactly one failure message, whatever the action.
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("数据库操作失败 ！")});
    // Both rows still say two persons, so the modify's 5 was never written.
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList where 人数='2'")), 2);
    if (action != QLatin1String("modify")) // the list shows what it showed
        QCOMPARE(column(list, 7), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
}

// ---------------------------------------------------------------- modify

void TestWorkbench::modifyBooking() {
    const QString phone = QStringLiteral("13800138000");
    // Two rooms of one booking, both in state 提示 with a booking remark.
    for (const char* room : {"101", "102"})
        book(phone, QString::fromUtf8(room), QStringLiteral("2024-03-05 18:00"), QStringLiteral("提示"),
             QStringLiteral("2024-03-05 09:00"), QStringLiteral("2"), QStringLiteral("原备注"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    clickCell(Find<Grid>(bench, QStringLiteral("msgList")), 1, 1, true); // a double-click opens the change
    QVERIFY(forms().isLoaded<Form10>());
    Form10* f = forms().peek<Form10>();
    QVERIFY(f->isVisible());
    // The labels show name, phone, room and taken time; txt_0 holds persons, txt_1 the room, txt_2
    // the booking remark, and the picker the booking time.
    QCOMPARE(f->windowTitle(), QStringLiteral("修改预订"));
    QCOMPARE(Find<QLabel>(f, QStringLiteral("lab_0"))->text(), QStringLiteral("张伟"));
    QCOMPARE(Find<QLabel>(f, QStringLiteral("lab_4"))->text(), phone);
    QCOMPARE(Find<QLabel>(f, QStringLiteral("lab_5"))->text(), QStringLiteral("101"));
    QCOMPARE(Find<QLabel>(f, QStringLiteral("lab_6"))->text(), QStringLiteral("2024-03-05 09:00"));
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txt_0"))->text(), QStringLiteral("2"));
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txt_1"))->text(), QStringLiteral("101"));
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txt_2"))->text(), QStringLiteral("原备注"));
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpStartTime"))->dateTime(),
             QDateTime(QDate(2024, 3, 5), QTime(18, 0)));

    // Persons, time, a remark and another room (picked from the list, with a quote in its name).
    Find<QLineEdit>(f, QStringLiteral("txt_0"))->setText(QStringLiteral("3"));
    Find<QLineEdit>(f, QStringLiteral("txt_2"))->setText(QStringLiteral("改到晚上"));
    Find<QDateTimeEdit>(f, QStringLiteral("dtpStartTime"))->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(19, 30)));
    // Scans the modify window's own room list for A'1; it stops at the first match.
    int r = 1;
    while (Find<Grid>(f, QStringLiteral("msgTitle"))->TextMatrix(r, 1) != QLatin1String("A'1"))
        ++r;
    clickCell(Find<Grid>(f, QStringLiteral("msgTitle")), r, 2);
    // Command1 in Form10 copies the room picked in its list into txt_1.
    Find<QPushButton>(f, QStringLiteral("Command1"))->click();
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txt_1"))->text(), QStringLiteral("A'1"));
    Find<QPushButton>(f, QStringLiteral("cmdOK"))->click();

    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("修改成功 ！")});
    QVERIFY(!forms().isLoaded<Form10>());
    // The changed row has room A'1, three persons and 19:30; the text typed into txt_2 lands in
    // 状态备注 while 预订备注 keeps the old remark, and the state stays 提示.
    QSqlQuery q(QStringLiteral("select 房间, 人数, 时间, 预订备注, 状态备注, 状态 from DinnerList order by 预订编号"),
                Db::connection());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("A'1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("3"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("2024-03-05 19:30"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("原备注"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("改到晚上"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("提示"));
    QVERIFY(q.next()); // the other room of the booking is untouched
    QCOMPARE(q.value(0).toString(), QStringLiteral("102"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2"));
    QCOMPARE(q.value(4).toString(), QString());

    // The workbench list was reloaded; opened again, the remark box shows the booking remark.
    Grid* list = Find<Grid>(bench, QStringLiteral("msgList"));
    // The reload orders the rooms 102, A'1, and column 13 of A'1 shows the state remark.
    QCOMPARE(column(list, 7), (QStringList{QStringLiteral("102"), QStringLiteral("A'1")}));
    QCOMPARE(list->TextMatrix(2, 13), QStringLiteral("改到晚上"));
    clickCell(list, 2, 1);
    Find<QPushButton>(bench, QStringLiteral("Command1"))->click();
    // Opened again, txt_2 shows the booking remark, not the text just saved.
    QCOMPARE(Find<QLineEdit>(forms().peek<Form10>(), QStringLiteral("txt_2"))->text(), QStringLiteral("原备注"));
}

void TestWorkbench::modifyNeedsASelectionAndCloseWritesNothing() {
    book(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    addRoom(QStringLiteral("102")); // moving a room uses the selection up
    // Add used the selection up, so modify opens nothing.
    Find<QPushButton>(bench, QStringLiteral("Command1"))->click();
    QVERIFY(!forms().isLoaded<Form10>());

    clickCell(Find<Grid>(bench, QStringLiteral("msgList")), 1, 1);
    Find<QPushButton>(bench, QStringLiteral("Command1"))->click();
    Form10* f = forms().peek<Form10>();
    QVERIFY(f);
    // Command1 with nothing picked in Form10's own room list leaves txt_1 unchanged.
    Find<QPushButton>(f, QStringLiteral("Command1"))->click(); // no room picked in its own list: the room stays
    QCOMPARE(Find<QLineEdit>(f, QStringLiteral("txt_1"))->text(), QStringLiteral("101"));
    Find<QLineEdit>(f, QStringLiteral("txt_0"))->setText(QStringLiteral("9"));
    // Closing unloads Form10 without writing the typed nine persons and without a message.
    Find<QPushButton>(f, QStringLiteral("cmdClose"))->click();
    QVERIFY(!forms().isLoaded<Form10>());
    QCOMPARE(Scalar(QStringLiteral("select 人数 from DinnerList")), QStringLiteral("2"));
    QCOMPARE(FlashedTexts(), QStringList{});
}

void TestWorkbench::personsWarning() {
    // The stored persons value is not a number.
    book(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00"),
         QStringLiteral("预订"), QStringLiteral("2024-03-05 09:00"), QStringLiteral("两位"));
    Find<QPushButton>(bench, QStringLiteral("Command4"))->click();
    clickCell(Find<Grid>(bench, QStringLiteral("msgList")), 1, 1);
    Find<QPushButton>(bench, QStringLiteral("Command1"))->click();
    Form10* f = forms().peek<Form10>();
    QVERIFY(f);
    QCOMPARE(MessageBox::shown().size(), 0); // a stored text is shown without a warning
    // Typing a digit into the emptied box warns nothing.
    Find<QLineEdit>(f, QStringLiteral("txt_0"))->clear();
    QTest::keyClicks(Find<QLineEdit>(f, QStringLiteral("txt_0")), QStringLiteral("3"));
    QCOMPARE(MessageBox::shown().size(), 0);
    // A letter brings up one message box with this exact text.
    QTest::keyClicks(Find<QLineEdit>(f, QStringLiteral("txt_0")), QStringLiteral("a"));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastText(), QStringLiteral(" 包含非数值字符，请检查后重新输入！"));
    // The warning does not block the save: "3a" is stored as typed.
    Find<QPushButton>(f, QStringLiteral("cmdOK"))->click();
    QCOMPARE(Scalar(QStringLiteral("select 人数 from DinnerList")), QStringLiteral("3a"));
}

// ---------------------------------------------------------------- screen life

void TestWorkbench::reopenKeepsTheEntry() {
    // The entry is filled before the workbench is hidden.
    box(1)->setText(QStringLiteral("13800138000"));
    box(5)->setText(QStringLiteral("靠窗"));
    addRoom(QStringLiteral("103"));
    bench->hide(); // another screen in front
    // While it is hidden: a new room, a type with surrounding blanks and a booking for the test
    // day.
    Exec(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values ('105', '', '', '')"));
    Exec(QStringLiteral("insert into ClientType (职务) values ('  贵宾 ')"));
    book(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-03-05 20:00"));

    // Opening from the menu keeps the entry and the chosen room, and reloads the room list, the
    // type list and today's list.
    bench->openFromMenu();
    QVERIFY(bench->isVisible());
    QCOMPARE(txt(0), QStringLiteral("张伟"));
    QCOMPARE(txt(5), QStringLiteral("靠窗"));
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QStringLiteral("经理"));
    // findText matches the whole text exactly, so finding the trimmed type shows types are trimmed
    // when loaded.
    QVERIFY(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->findText(QStringLiteral("贵宾")) >= 0);
    QCOMPARE(column(Find<Grid>(bench, QStringLiteral("msgTitle1")), 1), QStringList{QStringLiteral("103")});
    QVERIFY(roomRow(QStringLiteral("105")) > 0);
    QCOMPARE(column(Find<Grid>(bench, QStringLiteral("msgList")), 7), QStringList{QStringLiteral("101")});
}

void TestWorkbench::recordingLinkAndWaitingCallers() {
    // Counts emissions of labRecordClicked from the recording label.
    QSignalSpy clicked(bench, &Form3::labRecordClicked);
    QCOMPARE(Find<QLabel>(bench, QStringLiteral("LabRecord"))->text(), QStringLiteral("录音盒驱动安装"));
    QTest::mouseClick(Find<QLabel>(bench, QStringLiteral("LabRecord")), Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    // The wait button starts hidden.
    QVERIFY(!Find<QPushButton>(bench, QStringLiteral("cmdWait"))->isVisible());
    QCOMPARE(Find<QPushButton>(bench, QStringLiteral("cmdOK"))->toolTip(),
             QStringLiteral("新客户自动保存至客户管理列表"));

    // With a fake main window in place, the label click opens the device setup and the wait
    // button, shown by hand, the waiting callers, in that order.
    FakeMainWindow main;
    QTest::mouseClick(Find<QLabel>(bench, QStringLiteral("LabRecord")), Qt::LeftButton);
    Find<QPushButton>(bench, QStringLiteral("cmdWait"))->show();
    Find<QPushButton>(bench, QStringLiteral("cmdWait"))->click();
    QCOMPARE(main.opened, (QList<DeskWindow>{DeskWindow::DeviceSetup, DeskWindow::WaitingCallers}));
}

void TestWorkbench::firstOpeningShowsTheStatesOfTheReminderPass() {
    // The workbench init opened is unloaded so that Form1 opens its own.
    forms().unloadAll();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    // Due in ten minutes and overdue by an hour, both still 预订 as stored before the start.
    book(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-03-05 10:10"));
    book(QStringLiteral("13800138001"), QStringLiteral("102"), QStringLiteral("2024-03-05 09:00"));
    auto main = std::make_unique<Form1>();
    main->show();
    // Screen 1 is the workbench.
    main->Picture4_MouseDown(1);
    // The states are read from the view's bookings model, not from the grid text, and sorted so
    // the order of rows does not matter.
    BookingView* list = Find<BookingView>(forms().peek<Form3>(), QStringLiteral("msgList"));
    QStringList states;
    for (const Booking& b : list->bookings()->items())
        states << b.room + QLatin1Char(' ') + b.state;
    states.sort();
    // The booking due in ten minutes is 提示 and the one an hour late 超时, though both were stored as
    // 预订.
    QCOMPARE(states, (QStringList{QStringLiteral("101 提示"), QStringLiteral("102 超时")}));
    forms().unloadAll();
}

void TestWorkbench::menuKeepsTheWorkbench() {
    forms().unloadAll();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    auto main = std::make_unique<Form1>();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    // Opening screen 1 docks the workbench into the main window as its child.
    main->Picture4_MouseDown(1);
    Form3* f = forms().peek<Form3>();
    QVERIFY(f);
    QCOMPARE(f->parentWidget(), main.get());
    QVERIFY(f->isVisible());
    // Docked in the body below the banner, over its whole width; a body narrower than the designed
    // workbench scrolls over it rather than squeezing it.
    QCOMPARE(f->y(), Px(1815));
    // Compared with Px values as they stand, with no further meaning read into them.
    QVERIFY(f->width() >= main->width());
    QVERIFY(f->height() >= main->height() - Px(2330));
    ClientBox(f, 1)->setText(QStringLiteral("13800138000"));
    ClientBox(f, 5)->setText(QStringLiteral("靠窗"));

    main->Picture4_MouseDown(3); // another screen in front: the workbench waits behind it
    // The same workbench object is kept hidden, and screen 1 still counts as loaded.
    QCOMPARE(forms().peek<Form3>(), f);
    QVERIFY(!f->isVisible());
    QVERIFY(Form1::isScreenLoaded(1));

    // Back on screen 1 the entry typed before is still there.
    main->Picture4_MouseDown(1);
    QCOMPARE(forms().peek<Form3>(), f);
    QVERIFY(f->isVisible());
    QCOMPARE(ClientBox(f, 0)->text(), QStringLiteral("张伟"));
    QCOMPARE(ClientBox(f, 5)->text(), QStringLiteral("靠窗"));

    book(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-03-05 18:00"));
    Find<QPushButton>(f, QStringLiteral("Command4"))->click();
    // The row is set directly, without a click, before modify opens Form10.
    Find<Grid>(f, QStringLiteral("msgList"))->setRow(1);
    Find<QPushButton>(f, QStringLiteral("Command1"))->click();
    QVERIFY(forms().isLoaded<Form10>());

    // Hiding to the tray unloads Form10 but keeps the workbench minimised with its entry.
    main->hideToTray();
    QVERIFY(f->isMinimisedToTray());
    QVERIFY(!forms().isLoaded<Form10>()); // only the workbench stays behind
    QCOMPARE(forms().peek<Form3>(), f);
    QCOMPARE(ClientBox(f, 5)->text(), QStringLiteral("靠窗"));
    // Restoring shows the same workbench with the same client.
    main->restoreFromTray();
    QVERIFY(!f->isMinimisedToTray());
    QVERIFY(f->isVisible());
    QCOMPARE(ClientBox(f, 0)->text(), QStringLiteral("张伟"));
    forms().unloadAll();
}

// Creates the application and runs every test slot of TestWorkbench.
QTEST_MAIN(TestWorkbench)
#include "test_workbench.moc"
