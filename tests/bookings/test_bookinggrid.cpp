// The bookings grid: state colours, the header sort, and the rule of the workbench's room marks.

#include "bookings/bookinggrid.h"
#include "core/rules/bookingstate.h"
#include "support/testsupport.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"

#include <QLabel>
#include <QTest>

namespace {

// Takes a 1-based grid row, since grid row 0 is the header, and turns it into a model row by
// subtracting 1. It then clicks the centre of that cell on the viewport.
void clickCell(Grid* g, int row, int col) {
    const QModelIndex it = g->model()->index(row - 1, col);
    QVERIFY(it.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(it).center());
}

// Column 0 of every data row, joined: where each original row went.
QString order(Grid* g) {
    QStringList out;
    // Rows start at 1, past the header, and column 0 still holds each row's first position. So
    // "2,1,3,4" means the row that started second now comes first.
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, 0);
    return out.join(u',');
}

} // namespace

class TestBookingGrid : public QObject {
    Q_OBJECT
private slots:
    // Resets shared program state before each test function.
    void init() { ResetForTest(); }

    void stateColours_data();
    void stateColours();
    void emptyGridColoursAndSortsNothing();
    void legend();
    void headerSort_data();
    void headerSort();
    void layoutRemovesTheMark();
    void numbersTimesAndTypesAreNeverCut();
    void roomMarkRule_data();
    void roomMarkRule();
    void rowsUnderTheirHeaders_data();
    void rowsUnderTheirHeaders();
};

// Colours depend on the state text with its blanks trimmed. Empty text and text naming no known
// state both fall back to white.
void TestBookingGrid::stateColours_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("booked") << "预订" << QColor(255, 255, 255);
    QTest::newRow("reminded") << "提示" << QColor(0xFB, 0xFC, 0xC5);
    QTest::newRow("reminded with blanks") << "  提示 " << QColor(0xFB, 0xFC, 0xC5);
    QTest::newRow("overdue") << "超时" << QColor(0xFD, 0xE1, 0xD7);
    QTest::newRow("checked in") << "入住" << QColor(0xDF, 0xF8, 0xDC);
    QTest::newRow("cancelled") << "退订" << QColor(0xE0, 0xE0, 0xE0);
    QTest::newRow("empty") << "" << QColor(255, 255, 255);
    QTest::newRow("unknown text") << "取消" << QColor(255, 255, 255);
}

void TestBookingGrid::stateColours() {
    QFETCH(QString, state);
    QFETCH(QColor, colour);
    QCOMPARE(BookingState::colour(state), colour);

    // In a list: a row in another state first, so a colour left over from before would show.
    BookingView g(BookingLayout::Workbench);
    ShowTitleList(&g, BookingLayout::Workbench);
    Booking b;
    b.state = QStringLiteral("超时");
    FillBookingGrid(&g, {b});
    SetGridColor(&g);
    b.state = state;
    g.bookings()->replace(0, b);
    // Data columns 1 to 13 carry the state colour, and the model exposes it through
    // StateColourRole.
    for (int c = 1; c < 14; ++c)
        QCOMPARE(g.cellBackColor(1, c), colour);
    QCOMPARE(g.rowModel()->index(0, 5).data(GridRows::StateColourRole).value<QColor>(), colour);
    // Column 0 keeps the fixed grey, the same as the grid's fixed colour.
    QCOMPARE(g.cellBackColor(1, 0), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(g.fixedColor(), QColor(0xC0, 0xC0, 0xC0));
}

void TestBookingGrid::emptyGridColoursAndSortsNothing() {
    BookingView g(BookingLayout::Workbench);
    ShowTitleList(&g, BookingLayout::Workbench);
    FillBookingGrid(&g, QList<Booking>());
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    SetGridColor(&g);
    // Wired the way the screens wire it: every grid click goes to HeaderSort, which acts only on
    // the header.
    connect(&g, &Grid::gridClicked, &g, [&g] { HeaderSort(&g); });
    ClickHeader(&g, BookingColumn::Room);
    // With no bookings, only the header row exists. The click still marks the Room header
    // ascending and sorts nothing.
    QCOMPARE(g.Rows(), 1);
    QCOMPARE(g.TextMatrix(0, BookingColumn::Room), QStringLiteral("房间▲"));
}

void TestBookingGrid::legend() {
    QWidget w;
    // Four labels named Label3_1 to Label3_4. The caption keeps its three leading blanks, and the
    // colour still matches because BookingState::colour trims them.
    const QList<QLabel*> labels = MakeStateLegend(&w, 1);
    const QStringList captions = {QStringLiteral("   提示"), QStringLiteral("   超时"), QStringLiteral("   入住"),
                                  QStringLiteral("   退订")};
    QCOMPARE(labels.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(labels.at(i)->objectName(), QStringLiteral("Label3_%1").arg(i + 1));
        QCOMPARE(labels.at(i)->text(), captions.at(i));
        QCOMPARE(labels.at(i)->palette().color(QPalette::Window), BookingState::colour(captions.at(i)));
    }
    // With the last argument true, captions carry two leading blanks instead of three.
    QCOMPARE(MakeStateLegend(&w, 1, true).at(2)->text(), QStringLiteral("  入住"));
}

// Rows: 1 room "10" at 12:00, 2 room "9" at 18:00, 3 room "A10" at 08:00, 4 room "A9" at 09:00.
// Clicks: "h<col>" on a header, "d<col>" on a cell of data row 2.
void TestBookingGrid::headerSort_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("roomHeader");
    QTest::addColumn<QString>("timeHeader");
    // Rooms that are numbers sort by value, so "9" (row 2) comes before "10" (row 1). Text rooms
    // follow and compare as text: "A10" comes before "A9" because '1' < '9', which gives 2,1,3,4.
    QTest::newRow("numbers by value, then text as text") << "h7"
                                                         << "2,1,3,4"
                                                         << "房间▲"
                                                         << "时间";
    QTest::newRow("second click reverses") << "h7,h7"
                                           << "4,3,1,2"
                                           << "房间▼"
                                           << "时间";
    QTest::newRow("third click ascends again") << "h7,h7,h7"
                                               << "2,1,3,4"
                                               << "房间▲"
                                               << "时间";
    // Sorting by time ascending gives 08:00, 09:00, 12:00, 18:00, that is rows 3,4,1,2. The Room
    // header loses its mark.
    QTest::newRow("another column takes the mark") << "h7,h7,h8"
                                                   << "3,4,1,2"
                                                   << "房间"
                                                   << "时间▲";
    QTest::newRow("a data cell does not sort") << "d7"
                                               << "1,2,3,4"
                                               << "房间"
                                               << "时间";
}

void TestBookingGrid::headerSort() {
    QFETCH(QString, clicks);
    QFETCH(QString, rows);
    QFETCH(QString, roomHeader);
    QFETCH(QString, timeHeader);

    BookingView g(BookingLayout::Workbench);
    g.resize(1400, 300);
    ShowTitleList(&g, BookingLayout::Workbench);
    const char* data[][2] = {{"10", "12:00"}, {"9", "18:00"}, {"A10", "08:00"}, {"A9", "09:00"}};
    QList<Booking> bookings;
    for (int i = 0; i < 4; ++i) {
        Booking b;
        // Keys 101 to 104 and names 客1 to 客4 follow the starting row number, so after any sort
        // each row's key is 100 plus its column 0 number.
        b.key = 100 + i + 1;
        b.name = QStringLiteral("客%1").arg(i + 1);
        b.room = QString::fromUtf8(data[i][0]);
        b.time = QStringLiteral("2024-03-05 ") + QString::fromUtf8(data[i][1]);
        bookings << b;
    }
    FillBookingGrid(&g, bookings);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // The screens run the header sort from their click handler.
    connect(&g, &Grid::gridClicked, &g, [&g] { HeaderSort(&g); });

    int lastCol = -1;
    for (const QString& click : clicks.split(u',')) {
        // The column number is everything after the leading 'h' or 'd'.
        lastCol = click.mid(1).toInt();
        if (click.startsWith(u'h')) {
            ClickHeader(&g, lastCol);
        } else {
            g.setRow(1);
            clickCell(&g, 1, lastCol); // the handler runs HeaderSort: a click below the header sorts nothing
        }
    }
    QCOMPARE(order(&g), rows);
    QCOMPARE(g.TextMatrix(0, BookingColumn::Room), roomHeader);
    QCOMPARE(g.TextMatrix(0, BookingColumn::Time), timeHeader);
    // The grid's current column is the last column clicked, whether a header or a data cell.
    QCOMPARE(g.Col(), lastCol);
    // Whole rows move: the name and the booking behind the row stay with its number.
    for (int r = 1; r < g.Rows(); ++r) {
        QCOMPARE(g.TextMatrix(r, 1), QStringLiteral("客") + g.TextMatrix(r, 0));
        g.setRow(r);
        QCOMPARE(g.currentBooking()->key, 100 + g.TextMatrix(r, 0).toInt());
    }
}

void TestBookingGrid::numbersTimesAndTypesAreNeverCut() {
    // In every layout, the phone, time and type columns are wider than a full sample of their text
    // in the grid's font. The type column sits at 4 in the query layout and at 2 in the others.
    for (BookingLayout layout : {BookingLayout::Workbench, BookingLayout::Today, BookingLayout::Query}) {
        BookingView g(layout);
        ShowTitleList(&g, layout);
        const QFontMetrics fm = g.fontMetrics();
        QVERIFY(g.columnWidth(BookingColumn::phone(layout)) > fm.horizontalAdvance(QStringLiteral("13800138000")));
        QVERIFY(g.columnWidth(BookingColumn::Time) > fm.horizontalAdvance(QStringLiteral("2024-03-05 18:00")));
        QVERIFY(g.columnWidth(layout == BookingLayout::Query ? 4 : 2) >
                fm.horizontalAdvance(QStringLiteral("协议客户")));
        // A column without such content keeps the width it is given.
        QCOMPARE(g.colWidthTwips(1), 1200);
    }
}

// In the Today layout the Room header reads "预订房间", and sorting appends the mark. Laying the list
// out again removes it.
void TestBookingGrid::layoutRemovesTheMark() {
    BookingView g(BookingLayout::Today);
    ShowTitleList(&g, BookingLayout::Today);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    connect(&g, &Grid::gridClicked, &g, [&g] { HeaderSort(&g); });
    ClickHeader(&g, BookingColumn::Room);
    QCOMPARE(g.TextMatrix(0, BookingColumn::Room), QStringLiteral("预订房间▲"));
    ShowTitleList(&g, BookingLayout::Today);
    QCOMPARE(g.TextMatrix(0, BookingColumn::Room), QStringLiteral("预订房间"));
}

// A room is marked only for the two states shown as true, with blanks ignored, and only when the
// time is strictly later than now. A time equal to now already gives false.
void TestBookingGrid::roomMarkRule_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("marks");
    // now is 2024-03-05 10:00
    QTest::newRow("booked, later today") << "2024-03-05 10:01"
                                         << "预订" << true;
    QTest::newRow("reminded, later today") << "2024-03-05 18:00"
                                           << " 提示 " << true;
    QTest::newRow("time is now") << "2024-03-05 10:00"
                                 << "预订" << false;
    QTest::newRow("time has passed") << "2024-03-05 09:59"
                                     << "预订" << false;
    QTest::newRow("checked in") << "2024-03-05 18:00"
                                << "入住" << false;
    QTest::newRow("overdue") << "2024-03-05 18:00"
                             << "超时" << false;
    QTest::newRow("cancelled") << "2024-03-05 18:00"
                               << "退订" << false;
    QTest::newRow("blanks around the time") << " 2024-03-05 18:00 "
                                            << "预订" << true;
}

void TestBookingGrid::roomMarkRule() {
    QFETCH(QString, time);
    QFETCH(QString, state);
    QFETCH(bool, marks);
    QCOMPARE(BookingState::MarksRoom(time, state, QStringLiteral("2024-03-05 10:00")), marks);
}

void TestBookingGrid::rowsUnderTheirHeaders_data() {
    QTest::addColumn<int>("layout");
    QTest::newRow("workbench") << int(BookingLayout::Workbench);
    QTest::newRow("today") << int(BookingLayout::Today);
    QTest::newRow("query") << int(BookingLayout::Query);
}

// Every value lands in the grid column whose header names it, with its booking's key on the row.
void TestBookingGrid::rowsUnderTheirHeaders() {
    QFETCH(int, layout);
    const auto l = BookingLayout(layout);
    // Each field holds its own column name.
    const Booking b{42,
                    QStringLiteral("姓名"),
                    QStringLiteral("电话1"),
                    QStringLiteral("地址"),
                    QStringLiteral("职务"),
                    QStringLiteral("单位"),
                    QStringLiteral("人数"),
                    QStringLiteral("房间"),
                    QStringLiteral("时间"),
                    QStringLiteral("预订备注"),
                    QStringLiteral("登记时间"),
                    QStringLiteral("登记人"),
                    QStringLiteral("状态"),
                    QStringLiteral("状态备注")};
    BookingView grid(l);
    ShowTitleList(&grid, l);
    // Laid out, the list shows one blank row that stands for no booking.
    QCOMPARE(grid.Rows(), 2);
    QCOMPARE(grid.TextMatrix(1, 0), QString());
    grid.setRow(1);
    QVERIFY(!grid.currentBooking());

    // A successful load still has two rows: the blank row is replaced, not followed by the
    // booking.
    QVERIFY(FillBookingGrid(&grid, Loaded<QList<Booking>>{true, {b}, {}}));
    QCOMPARE(grid.Rows(), 2);
    QStringList headers = BookingHeaders(l);
    // The Today layout's Room header differs from the value "房间" in that column, so the expected
    // text is adjusted there.
    if (l == BookingLayout::Today) headers[BookingColumn::Room] = QStringLiteral("房间");
    QCOMPARE(grid.TextMatrix(1, 0), QStringLiteral("1"));
    for (int c = 1; c < 14; ++c)
        QCOMPARE(grid.TextMatrix(1, c), headers.at(c));
    QCOMPARE(grid.rowKey(1).toLongLong(), 42);
    // Filling selects no row; the booking appears only once a row is made current.
    QVERIFY(!grid.currentBooking()); // nothing highlighted
    grid.setRow(1);
    QCOMPARE(grid.currentBooking()->key, 42);
    QCOMPARE(grid.currentBooking()->stateRemark, QStringLiteral("状态备注"));

    // A failed read leaves the list as it was.
    Loaded<QList<Booking>> failed;
    failed.value = {b, b};
    QVERIFY(!FillBookingGrid(&grid, failed));
    QCOMPARE(grid.Rows(), 2);
}

QTEST_MAIN(TestBookingGrid)
#include "test_bookinggrid.moc"
