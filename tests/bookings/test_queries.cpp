// Booking queries: each of the four modes against a small set of bookings, on a fixed clock.

#include "bookings/bookinggrid.h"
#include "bookings/queries.h"
#include "core/db/database.h"
#include "core/rules/bookingstate.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The clock's seconds (18:00:40) are dropped by the period pickers, whose default end is 18:00.
const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0, 40));

// One sample booking as text: time is the arrival, taken is when it was recorded, state is the
// booking state.
struct Sample {
    const char* name;
    const char* phone;
    const char* address;
    const char* room;
    const char* time;
    const char* taken;
    const char* state;
};

// Arrival times and taking times chosen around the bounds of 2024-05-01.
const Sample kBookings[] = {
    {"张三", "13800138000", "北京市朝阳区", "101", "2024-05-01 12:00", "2024-04-30 23:59", "预订"},
    {"李四", "02168881234", "上海浦东", "1011", "2024-05-01 18:00", "2024-05-01 00:00", "提示"},
    {"王五", "13912345678", "杭州西湖", "202", "2024-05-01 18:01", "2024-05-01 23:59", "超时"},
    {"O'Brien", "13600001111", "50% 折扣路", "301", "2024-05-02 09:00", "2024-05-01 12:00", "入住"},
    {"赵六", "13700002222", "南京", "102", "2024-04-30 20:00", "2024-04-29 10:00", "退订"},
};

// Column 1 of each data row; row 0, the header, is skipped.
QStringList names(Grid* g) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, 1);
    return out;
}

// Both bounds are parsed at minute precision; an unparsable string gives an invalid QDateTime.
void setPeriod(QDateTimeEdit* start, QDateTimeEdit* end, const QString& from, const QString& to) {
    start->setDateTime(QDateTime::fromString(from, QStringLiteral("yyyy-MM-dd HH:mm")));
    end->setDateTime(QDateTime::fromString(to, QStringLiteral("yyyy-MM-dd HH:mm")));
}

// The result list of a window.
Grid* listOf(const QWidget* window) {
    return Find<Grid>(window, QStringLiteral("msgList"));
}

} // namespace

// The five sample bookings are written once in initTestCase and shared by every slot; init resets
// the clock and shows Form6 before each one.
class TestQueries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_home = std::make_unique<TestHome>();
        // One room is stored with blanks around it to test trimming and order in the room box.
        Exec(QStringLiteral("delete from Desk"));
        for (const char* room : {"101", " 202 ", "1011"})
            Exec(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, '', '', '')"),
                 {QString::fromUtf8(room)});
        Exec(QStringLiteral("delete from DinnerList"));
        // DinnerList is emptied first, so only the samples exist, plus the rows
        // largeResultArrivesInParts adds and removes.
        for (const Sample& b : kBookings)
            AddBooking({.name = QString::fromUtf8(b.name),
                        .phone = QString::fromUtf8(b.phone),
                        .address = QString::fromUtf8(b.address),
                        .type = QStringLiteral("经理"),
                        .organisation = QStringLiteral("东方"),
                        .persons = QStringLiteral("2"),
                        .room = QString::fromUtf8(b.room),
                        .time = QString::fromUtf8(b.time),
                        .registered = QString::fromUtf8(b.taken),
                        .registeredBy = QStringLiteral("管理员"),
                        .state = QString::fromUtf8(b.state)});
    }
    void cleanupTestCase() { m_home.reset(); }
    void init() {
        ResetForTest(kNow);
        m_form = forms().get<Form6>();
        m_form->show();
    }

    void load();
    void takenOnDays();
    void arrivalPeriod();
    void clientField_data();
    void clientField();
    void room_data();
    void room();
    void switchingModesResets();
    void failedSearchIsNoEmptyResult();
    void largeResultArrivesInParts();

private:
    std::unique_ptr<TestHome> m_home;
    Form6* m_form = nullptr;
};

void TestQueries::load() {
    Form6* f = m_form;
    // Mode 1 is the default, and only its frame shows.
    QVERIFY(Find<QRadioButton>(f, QStringLiteral("Option1"))->isChecked());
    QVERIFY(Find<QFrame>(f, QStringLiteral("Frame1"))->isVisible());
    QVERIFY(!Find<QFrame>(f, QStringLiteral("Frame2"))->isVisible() &&
            !Find<QFrame>(f, QStringLiteral("Frame3"))->isVisible() &&
            !Find<QFrame>(f, QStringLiteral("Frame4"))->isVisible());
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart1"))->date(), kNow.date());
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd1"))->date(), kNow.date());
    // Header plus one blank row.
    QCOMPARE(listOf(f)->Rows(), 2); // laid out, nothing listed yet
    QCOMPARE(listOf(f)->TextMatrix(0, 2), QStringLiteral("电话1"));
    QStringList rooms;
    for (int i = 0; i < Find<QComboBox>(f, QStringLiteral("cboDesk"))->count(); ++i)
        rooms << Find<QComboBox>(f, QStringLiteral("cboDesk"))->itemText(i);
    // The rooms are sorted by the stored text: " 202 " starts with a blank, which sorts before the
    // digits, and the blanks are trimmed only for display.
    QCOMPARE(rooms, (QStringList{"202", "101", "1011"})); // by name as stored, blanks trimmed
    QCOMPARE(Find<QComboBox>(f, QStringLiteral("cboDesk"))->currentText(), QString());
}

// A failed search shows one message; once the lock is gone, the same button gives the normal
// result again.
void TestQueries::failedSearchIsNoEmptyResult() {
    Form6* f = m_form;
    MessageBox::clearShown();
    {
        DatabaseLock otherDesk;
        QVERIFY(otherDesk.held());
        Find<QPushButton>(f, QStringLiteral("cmdAll"))->click();
    }
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据库操作失败 ！"));
    Find<QPushButton>(f, QStringLiteral("cmdAll"))->click();
    QCOMPARE(names(listOf(f)), (QStringList{"李四", "O'Brien", "王五"}));
}

// Mode 1 matches on taking time and lists in taking-time order, not arrival: 00:00, 12:00 and
// 23:59 on 2024-05-01.
void TestQueries::takenOnDays() {
    Form6* f = m_form;
    Find<QPushButton>(f, QStringLiteral("cmdAll"))->click();
    // Taken on 2024-05-01 from 00:00 to 23:59 inclusive, by taking time; the day before is out.
    QCOMPARE(names(listOf(f)), (QStringList{"李四", "O'Brien", "王五"}));
    // The query layout follows the table: the phone in column 2, the address in column 3.
    QCOMPARE(listOf(f)->TextMatrix(1, 2), QStringLiteral("02168881234"));
    QCOMPARE(listOf(f)->TextMatrix(1, 3), QStringLiteral("上海浦东"));
    // Row 3 is the booking taken at 23:59; column 0 numbers the rows.
    QCOMPARE(listOf(f)->TextMatrix(3, 0), QStringLiteral("3"));
    // Column 4's background follows each row's state through BookingState::colour.
    for (int r = 1; r < listOf(f)->Rows(); ++r)
        QCOMPARE(listOf(f)->cellBackColor(r, 4), BookingState::colour(listOf(f)->TextMatrix(r, BookingColumn::State)));
    QCOMPARE(listOf(f)->cellBackColor(3, 4), BookingState::colour(QStringLiteral("超时")));

    // Over 04-29 to 04-30 the bookings taken at 04-29 10:00 and 04-30 23:59 are found, in that
    // order.
    Find<QDateTimeEdit>(f, QStringLiteral("dtpStart1"))->setDate(QDate(2024, 4, 29));
    Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd1"))->setDate(QDate(2024, 4, 30));
    Find<QPushButton>(f, QStringLiteral("cmdAll"))->click();
    QCOMPARE(names(listOf(f)), (QStringList{"赵六", "张三"}));
}

void TestQueries::arrivalPeriod() {
    Form6* f = m_form;
    Find<QRadioButton>(f, QStringLiteral("Option2"))->click();
    QVERIFY(Find<QFrame>(f, QStringLiteral("Frame2"))->isVisible() &&
            !Find<QFrame>(f, QStringLiteral("Frame1"))->isVisible());
    // From the start of today to the current minute, both ends included.
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2"))->dateTime(), QDateTime(kNow.date(), QTime(0, 0)));
    // The end is the current minute, 18:00, with the seconds dropped.
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2"))->dateTime(), QDateTime(kNow.date(), QTime(18, 0)));
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2"))->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm"));
    Find<QPushButton>(f, QStringLiteral("Command1"))->click();
    // The arrivals at 12:00 and 18:00 fall within 00:00 to 18:00 with both ends included; the one
    // at 18:01 falls after.
    QCOMPARE(names(listOf(f)), (QStringList{"张三", "李四"}));

    setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2")), Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2")),
              QStringLiteral("2024-04-30 20:00"), QStringLiteral("2024-05-02 09:00"));
    Find<QPushButton>(f, QStringLiteral("Command1"))->click();
    // Both ends are included, a cancelled booking is listed, and the order follows arrival time.
    QCOMPARE(names(listOf(f)), (QStringList{"赵六", "张三", "李四", "王五", "O'Brien"}));

    setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2")), Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2")),
              QStringLiteral("2024-05-03 00:00"), QStringLiteral("2024-05-04 00:00"));
    Find<QPushButton>(f, QStringLiteral("Command1"))->click();
    QCOMPARE(listOf(f)->Rows(), 1); // nothing found: the header alone
}

// Each row holds a client field, the text typed and the expected names. The rows show that a quote
// is matched as typed, "_" stands for one character and "%" for any text.
void TestQueries::clientField_data() {
    QTest::addColumn<QString>("field"); // Option4 phone, Option5 name, Option6 address
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholePeriod"); // false: the default period, today up to now
    QTest::addColumn<QStringList>("found");
    QTest::newRow("phone digits in the middle") << "Option4"
                                                << "3800" << true << QStringList{"张三"};
    QTest::newRow("phone digits anywhere") << "Option4"
                                           << "1234" << true << QStringList{"李四", "王五"};
    QTest::newRow("phone, blanks trimmed") << "Option4"
                                           << "  1234 " << true << QStringList{"李四", "王五"};
    // Empty text finds every booking arriving in the default period, the same two as in
    // arrivalPeriod.
    QTest::newRow("empty name: the whole period") << "Option5"
                                                  << "" << false << QStringList{"张三", "李四"};
    QTest::newRow("name with a quote") << "Option5"
                                       << "O'Br" << true << QStringList{"O'Brien"};
    // "张_" matches a two-character name beginning with 张.
    QTest::newRow("underscore is one character") << "Option5"
                                                 << "张_" << true << QStringList{"张三"};
    QTest::newRow("address with percent") << "Option6"
                                          << "50%" << true << QStringList{"O'Brien"};
    QTest::newRow("percent is any text") << "Option6"
                                         << "北京%区" << true << QStringList{"张三"};
    QTest::newRow("address nowhere") << "Option6"
                                     << "广州" << true << QStringList{};
}

// Choose mode 3, then the field radio within it, type the text, optionally widen the period, then
// search.
void TestQueries::clientField() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, wholePeriod);
    QFETCH(QStringList, found);
    Form6* f = m_form;
    Find<QRadioButton>(f, QStringLiteral("Option3"))->click();
    QVERIFY(Find<QFrame>(f, QStringLiteral("Frame3"))->isVisible());
    f->findChild<QRadioButton*>(field)->click();
    Find<QLineEdit>(f, QStringLiteral("txtText"))->setText(text);
    // 04-30 00:00 to 05-02 23:59 covers every sample arrival.
    if (wholePeriod)
        setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart3")),
                  Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd3")), QStringLiteral("2024-04-30 00:00"),
                  QStringLiteral("2024-05-02 23:59"));
    Find<QPushButton>(f, QStringLiteral("Command2"))->click();
    QCOMPARE(names(listOf(f)), found);
}

// A room matches when its name contains the typed text: "101" and "10" both find rooms 101 and
// 1011; a trailing blank is kept, so "101 " finds nothing.
void TestQueries::room_data() {
    QTest::addColumn<QString>("room");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("part of another name") << "101" << QStringList{"张三", "李四"};
    // Empty finds every booking arriving on 05-01: three.
    QTest::newRow("empty: every room") << "" << QStringList{"张三", "李四", "王五"};
    QTest::newRow("blank kept, not trimmed") << "101 " << QStringList{};
    QTest::newRow("start of a listed name") << "10" << QStringList{"张三", "李四"};
}

void TestQueries::room() {
    QFETCH(QString, room);
    QFETCH(QStringList, found);
    Form6* f = m_form;
    Find<QRadioButton>(f, QStringLiteral("Option7"))->click();
    QVERIFY(Find<QFrame>(f, QStringLiteral("Frame4"))->isVisible() &&
            !Find<QFrame>(f, QStringLiteral("Frame3"))->isVisible());
    setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart4")), Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd4")),
              QStringLiteral("2024-05-01 00:00"), QStringLiteral("2024-05-01 23:59"));
    // Typed as an operator types it: the box completes nothing on its own.
    Find<QComboBox>(f, QStringLiteral("cboDesk"))->setEditText(QString());
    // The form must be the active window so the typed keys reach the combo's line edit.
    QApplication::setActiveWindow(f);
    QVERIFY(QTest::qWaitForWindowActive(f));
    Find<QComboBox>(f, QStringLiteral("cboDesk"))->setFocus();
    QTest::keyClicks(Find<QComboBox>(f, QStringLiteral("cboDesk"))->lineEdit(), room);
    // The text is exactly what was typed, so no completion took place.
    QCOMPARE(Find<QComboBox>(f, QStringLiteral("cboDesk"))->currentText(), room);
    Find<QPushButton>(f, QStringLiteral("Command3"))->click();
    QCOMPARE(names(listOf(f)), found);
}

void TestQueries::switchingModesResets() {
    Form6* f = m_form;
    Find<QRadioButton>(f, QStringLiteral("Option2"))->click();
    setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2")), Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2")),
              QStringLiteral("2024-04-01 00:00"), QStringLiteral("2024-06-01 00:00"));
    Find<QPushButton>(f, QStringLiteral("Command1"))->click();
    // All five samples fall inside April to June: five rows plus the header.
    QCOMPARE(listOf(f)->Rows(), 6);
    QVERIFY(listOf(f)->cellBackColor(1, 3) != QColor(Qt::white)); // the first row has a state colour

    Find<QRadioButton>(f, QStringLiteral("Option7"))->click();
    QVERIFY(Find<QFrame>(f, QStringLiteral("Frame4"))->isVisible() &&
            !Find<QFrame>(f, QStringLiteral("Frame2"))->isVisible());
    // Coming back to mode 2 restores the default period and leaves only the header and a blank
    // row.
    Find<QRadioButton>(f, QStringLiteral("Option2"))->click();
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2"))->dateTime(), QDateTime(kNow.date(), QTime(0, 0)));
    QCOMPARE(Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2"))->dateTime(), QDateTime(kNow.date(), QTime(18, 0)));
    QCOMPARE(listOf(f)->Rows(), 2);
    QCOMPARE(listOf(f)->TextMatrix(1, 1), QString());
    QCOMPARE(listOf(f)->TextMatrix(0, 1), QStringLiteral("姓名"));
    // The blank row shows nothing of the row that stood there: no state colour.
    for (int c = 1; c < 14; ++c)
        QCOMPARE(listOf(f)->cellBackColor(1, c), QColor(Qt::white));
}

// A result larger than the first screenfuls shows its first part at once and the rest without a
// click: numbered on, coloured by state, in time order; a header click sorts every row, and a new
// search drops what the last one had still to come.
void TestQueries::largeResultArrivesInParts() {
    Form6* f = m_form;
    Grid* g = listOf(f);
    // Arrivals run at one-minute steps from 06-01 00:00 and names count down from 客3000 to 客0001,
    // so name order is the reverse of time order.
    const int total = 3000;
    const QStringList states = {"预订", "提示", "超时", "入住", "退订"};
    {
        // All 3000 rows are written in one transaction, whose commit is checked.
        Db::Transaction tx;
        QVERIFY(tx.active());
        for (int i = 0; i < total; ++i)
            AddBooking({.name = QStringLiteral("客%1").arg(total - i, 4, 10, QLatin1Char('0')),
                        .phone = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                        .room = QStringLiteral("101"),
                        .time = QDateTime(QDate(2024, 6, 1), QTime(0, 0))
                                    .addSecs(60 * i)
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                        .registered = QStringLiteral("2024-05-20 10:00"),
                        .state = states.at(i % states.size())});
        QVERIFY(tx.commit());
    }
    Find<QRadioButton>(f, QStringLiteral("Option2"))->click();
    setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2")), Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2")),
              QStringLiteral("2024-06-01 00:00"), QStringLiteral("2024-06-30 23:59"));
    auto* search = Find<QPushButton>(f, QStringLiteral("Command1"));
    search->click();
    // Straight after the click only a first part is listed and the rest is still loading.
    QVERIFY(f->loading());
    QVERIFY(g->Rows() - 1 < total);
    QVERIFY(g->Rows() - 1 >= 40); // more than a screenful at once
    // QTRY_VERIFY runs the event loop until loading ends.
    QTRY_VERIFY(!f->loading());
    QCOMPARE(g->Rows() - 1, total);
    // The number column shows the last number with the cell's margins, not "3…".
    QVERIFY(g->columnWidth(0) >= g->fontMetrics().horizontalAdvance(QString::number(total)) + 8);
    for (int r = 1; r < g->Rows(); ++r) {
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
        // The rows are in arrival order; comparing as text works because "yyyy-MM-dd HH:mm" sorts
        // like the times it holds.
        if (r > 1) QVERIFY(g->TextMatrix(r - 1, BookingColumn::Time) <= g->TextMatrix(r, BookingColumn::Time));
        // States cycle every five rows, since row r holds booking i = r - 1 and its state is i %
        // 5.
        QCOMPARE(g->TextMatrix(r, BookingColumn::State), states.at((r - 1) % states.size()));
        QCOMPARE(g->cellBackColor(r, 1), BookingState::colour(states.at((r - 1) % states.size())));
    }
    // The last row is i = 2999, named 客(3000 - 2999) = 客0001.
    QCOMPARE(g->TextMatrix(total, 1), QStringLiteral("客0001"));

    // Sorting by name while the rest is still to come orders all of them.
    search->click();
    QVERIFY(f->loading());
    // A header click during loading ends the load and sorts all 3000 rows, not only the part
    // listed so far.
    ClickHeader(g, 1);
    QVERIFY(!f->loading());
    QCOMPARE(g->Rows() - 1, total);
    const QString first = g->TextMatrix(1, 1);
    const QString last = g->TextMatrix(total, 1);
    // The sort direction is not fixed here, but the first and last rows must be the two ends of
    // the name order.
    QVERIFY(first == QStringLiteral("客0001") || first == QStringLiteral("客3000"));
    QCOMPARE(last, first == QStringLiteral("客0001") ? QStringLiteral("客3000") : QStringLiteral("客0001"));

    // A new search while the last one is loading: only its own rows.
    search->click();
    QVERIFY(f->loading());
    // 00:00 to 00:09 with both ends included is ten bookings.
    setPeriod(Find<QDateTimeEdit>(f, QStringLiteral("dtpStart2")), Find<QDateTimeEdit>(f, QStringLiteral("dtpEnd2")),
              QStringLiteral("2024-06-01 00:00"), QStringLiteral("2024-06-01 00:09"));
    search->click();
    // The new search ends the running load at once.
    QVERIFY(!f->loading());
    // The short wait lets any leftover part of the old search arrive; the count must still be ten.
    QTest::qWait(50);
    QCOMPARE(g->Rows() - 1, 10);

    // The 3000 rows are removed, because the bookings are shared by every slot.
    Exec(QStringLiteral("delete from DinnerList where 时间 >= '2024-06-01'"));
}

QTEST_MAIN(TestQueries)
#include "test_queries.moc"
