// The list grid's own model: what each cell gives the view (text, key, colours, alignment), whole
// rows moving when sorted, and a large list handed to the view a page at a time while the grid's
// functions reach every row.

#include "core/rules/textrules.h"
#include "support/testsupport.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Colour the tests set on cells.
const QColor kState(0xFD, 0xE1, 0xD7);
// Colour the tests set on text.
const QColor kText(0x10, 0x20, 0x30);
// Colour the grid reports for the header and column 0 unless setFixedColor changes it.
const QColor kFixed(0xC0, 0xC0, 0xC0);

// A grid of `rows` data rows: column 0 the row number, column 1 "n<number>", column 2 the number
// modulo 3 (for a sort with equal keys), keyed 1000 + number.
void fill(Grid& g, int rows) {
    g.setCols(3);
    g.setHeaders({QString(), QStringLiteral("名称"), QStringLiteral("组")});
    QList<QStringList> cells;
    QVariantList keys;
    for (int r = 1; r <= rows; ++r) {
        cells << QStringList{QString::number(r), QStringLiteral("n%1").arg(r), QString::number(r % 3)};
        // Keys are 1000 plus the row number, so a row's key can be checked from its text: row 2
        // has key 1002.
        keys << 1000 + r;
    }
    g.setRowsData(cells, keys);
}

// Grid row r is model row r - 1; the header row 0 cannot be reached through this helper.
QVariant cell(const Grid& g, int row, int col, int role) {
    return g.model()->data(g.model()->index(row - 1, col), role);
}

// An unset brush gives an invalid QColor, so "no colour" compares equal to QColor() in the cases.
QColor brushColour(const QVariant& v) {
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

// Starts at 1 to skip the header row; returns the data rows in their current order.
QStringList column(const Grid& g, int col) {
    QStringList out;
    for (int r = 1; r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

} // namespace

class TestGridModel : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from a reset application state.
    void init() { ResetForTest(); }

    void cellsAndRoles();
    void textsSurviveEveryEdit_data();
    void textsSurviveEveryEdit();
    void numberedRows();
    void sortMovesWholeRows_data();
    void sortMovesWholeRows();
    void largeListComesInPages();
    void rowsPastTheFetchedPart();
    void viewFetchesAsItScrolls();
    void markerFollowsItsRow();
    void tabLeavesTheList();
};

void TestGridModel::cellsAndRoles() {
    Grid g;
    fill(g, 3);
    g.setColAlignment(1, Qt::AlignLeft | Qt::AlignTop);
    g.setCellAlignment(2, 1, Qt::AlignCenter);
    // Row 0 is the header; this alignment shows up in headerData, not in any cell.
    g.setCellAlignment(0, 1, Qt::AlignRight);
    g.setCellBackColor(2, 1, kState);
    g.setCellForeColor(2, 2, kText);
    g.setCellBackColor(0, 1, kState); // the header keeps the fixed colour
    // Row colours start at column 1: cells 1 and 2 of row 3 take them, column 0 keeps the fixed
    // colour, as the cases show.
    g.setRowColors(3, 1, kState, kText);

    struct Case {
        int row, col, role;
        QVariant expected;
    };
    // The key is the same for every column of a row (1002 at columns 0 and 2). An unset alignment
    // or colour gives an invalid variant, yet cellBackColor still reports white for a cell with no
    // colour set.
    const QList<Case> cases = {
        {1, 1, Qt::DisplayRole, QStringLiteral("n1")},
        {3, 2, Qt::DisplayRole, QStringLiteral("0")},
        {2, 0, Qt::UserRole, 1002},
        {2, 2, Qt::UserRole, 1002},
        {1, 1, Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignTop)},
        {2, 1, Qt::TextAlignmentRole, int(Qt::AlignCenter)},
        {1, 2, Qt::TextAlignmentRole, QVariant()},
        {2, 1, Qt::BackgroundRole, kState},
        {1, 1, Qt::BackgroundRole, QColor()},
        {3, 0, Qt::BackgroundRole, kFixed},
        {2, 2, Qt::ForegroundRole, kText},
        {2, 1, Qt::ForegroundRole, QColor()},
        {3, 2, Qt::BackgroundRole, kState},
        {3, 1, Qt::ForegroundRole, kText},
        {3, 0, Qt::ForegroundRole, QColor()},
    };
    for (const Case& c : cases) {
        const QVariant got = cell(g, c.row, c.col, c.role);
        const QByteArray where =
            QByteArray::number(c.row) + "," + QByteArray::number(c.col) + " role " + QByteArray::number(c.role);
        // The model gives colours as brushes, so they are compared by brush colour.
        if (c.role == Qt::BackgroundRole || c.role == Qt::ForegroundRole)
            QVERIFY2(brushColour(got) == c.expected.value<QColor>(), where);
        else
            QVERIFY2(got == c.expected, where);
    }
    QCOMPARE(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(g.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));
    QCOMPARE(g.cellBackColor(0, 1), kFixed);
    QCOMPARE(g.cellBackColor(2, 1), kState);
    QCOMPARE(g.cellBackColor(1, 1), QColor(Qt::white));

    // Colours set again as they are tell the view nothing.
    QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
    g.setRowColors(3, 1, kState, kText);
    g.setCellBackColor(2, 1, kState);
    g.setCellForeColor(2, 2, kText);
    QCOMPARE(changed.size(), 0);
    // Only the foreground differs from what is already set, and that change gives exactly one
    // dataChanged.
    g.setRowColors(3, 1, kState, kState);
    QCOMPARE(changed.size(), 1);

    // A new fixed colour reaches column 0 and the header, a column alignment every cell of it.
    g.setCellBackColor(1, 0, kState);
    g.setFixedColor(kText);
    QCOMPARE(brushColour(cell(g, 1, 0, Qt::BackgroundRole)), kText);
    QCOMPARE(g.cellBackColor(0, 2), kText);
    g.setColAlignment(1, Qt::AlignRight);
    QCOMPARE(cell(g, 2, 1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));

    // A cleared row keeps its alignment only.
    g.setCellAlignment(2, 2, Qt::AlignHCenter);
    g.clearRow(2);
    QCOMPARE(g.TextMatrix(2, 1), QString());
    QVERIFY(!g.rowKey(2).isValid());
    QVERIFY(!cell(g, 2, 1, Qt::BackgroundRole).isValid());
    QVERIFY(!cell(g, 2, 2, Qt::ForegroundRole).isValid());
    // Row 2's alignment survives the clear; row 3 is untouched.
    QCOMPARE(cell(g, 2, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter));
    QCOMPARE(g.TextMatrix(3, 1), QStringLiteral("n3"));
}

void TestGridModel::textsSurviveEveryEdit_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    // 40000 characters, to check that a very long cell does not disturb its neighbours.
    const QString longText(40000, QChar(u'长'));
    const QStringList five = {QStringLiteral("1"), QStringLiteral("张伟"), QString(), QStringLiteral("x"),
                              QStringLiteral("末")};
    QTest::newRow("first cell") << five << 0 << QStringLiteral("12");
    QTest::newRow("middle cell emptied") << five << 1 << QString();
    QTest::newRow("empty cell filled") << five << 2 << QStringLiteral("北京");
    QTest::newRow("last cell") << five << 4 << QString();
    // The row brings one cell only; column 3 gets the text, and the other missing cells read back
    // empty.
    QTest::newRow("past the cells given") << QStringList{QStringLiteral("1")} << 3 << QStringLiteral("到此");
    QTest::newRow("empty row") << QStringList{} << 4 << QStringLiteral("e");
    QTest::newRow("a very long cell") << five << 2 << longText;
    QTest::newRow("next to a very long cell")
        << QStringList{QString(), longText, QStringLiteral("a")} << 2 << QStringLiteral("b");
    // NUL and other unusual code units must come back exactly as set.
    QTest::newRow("control characters") << five << 3 << QString(QChar(0)) + QChar(0x8001) + QChar(0xFFFF);
}

void TestGridModel::textsSurviveEveryEdit() {
    QFETCH(QStringList, before);
    QFETCH(int, col);
    QFETCH(QString, text);
    Grid g;
    g.setCols(5);
    // Two identical rows, so the edit can be checked against a neighbour that must not change.
    g.setRowsData({before, before});
    g.setTextMatrix(1, col, text);
    for (int c = 0; c < 5; ++c) {
        // before.value(c) gives an empty string past the cells the row was given.
        const QString expected = c == col ? text : before.value(c);
        QCOMPARE(g.TextMatrix(1, c), expected);
        QCOMPARE(g.TextMatrix(2, c), before.value(c)); // the next row is untouched
    }
    // Fewer columns drop the texts past them; more columns come back empty.
    g.setCols(2);
    g.setCols(5);
    for (int c = 0; c < 5; ++c)
        QCOMPARE(g.TextMatrix(1, c), c < 2 ? (c == col ? text : before.value(c)) : QString());
}

void TestGridModel::numberedRows() {
    Grid g;
    g.setCols(3);
    // Twelve rows but only two keys; row 1 brings one cell more than fits.
    QList<QStringList> rows(12, QStringList{QStringLiteral("x"), QStringLiteral("y")});
    rows[0] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("past the last column")};
    rows[1] = {};
    // Column 0 receives the row number and the given cells move one column right; the cell past
    // the last column is dropped, and rows past the keys given have none.
    g.setNumberedRows(rows, {7, 8});
    const QList<QStringList> expected = {{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("2"), QString(), QString()},
                                         {QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("y")}};
    for (int i = 0; i < expected.size(); ++i) {
        const int row = i < 2 ? i + 1 : 12;
        QCOMPARE((QStringList{g.TextMatrix(row, 0), g.TextMatrix(row, 1), g.TextMatrix(row, 2)}), expected.at(i));
    }
    QCOMPARE(g.rowKey(2).toInt(), 8);
    QVERIFY(!g.rowKey(3).isValid());
}

void TestGridModel::sortMovesWholeRows_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order"); // column 1 after the sort
    // Column 2 of rows 1..6 holds 1,2,0,1,2,0; ascending by it gives the 0s (n3, n6), then the 1s
    // (n1, n4), then the 2s (n2, n5), each pair in its earlier order.
    const QStringList byGroup = {QStringLiteral("n3"), QStringLiteral("n6"), QStringLiteral("n1"),
                                 QStringLiteral("n4"), QStringLiteral("n2"), QStringLiteral("n5")};
    QTest::newRow("equal keys keep their order, ascending") << 2 << true << byGroup;
    // Descending reverses the groups but not the order within each group.
    QTest::newRow("equal keys keep their order, descending")
        << 2 << false << QStringList{QStringLiteral("n2"), QStringLiteral("n5"), QStringLiteral("n1"),
                                     QStringLiteral("n4"), QStringLiteral("n3"), QStringLiteral("n6")};
    QTest::newRow("numbers by value, descending")
        << 0 << false << QStringList{QStringLiteral("n6"), QStringLiteral("n5"), QStringLiteral("n4"),
                                     QStringLiteral("n3"), QStringLiteral("n2"), QStringLiteral("n1")};
}

void TestGridModel::sortMovesWholeRows() {
    QFETCH(int, col);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    Grid g;
    fill(g, 6);
    // n4 starts at row 4, coloured and highlighted; both must follow it through the sort.
    g.setCellBackColor(4, 1, kState); // n4
    g.setRow(4);
    QSignalSpy moved(&g, &Grid::rowChanged);
    g.sortRows(col, ascending, GridSortLess);
    QCOMPARE(column(g, 1), order);
    // n4's row after the sort: 4 for both sorts by column 2, 3 for numbers descending.
    const int n4 = int(order.indexOf(QStringLiteral("n4"))) + 1;
    for (int r = 1; r < g.Rows(); ++r) {
        // Each row's key still matches its text, so keys moved with their rows.
        QCOMPARE(g.rowKey(r).toInt(), 1000 + g.TextMatrix(r, 1).mid(1).toInt());
        QCOMPARE(g.cellBackColor(r, 1), r == n4 ? kState : QColor(Qt::white));
    }
    // The highlight went with its row, and the screens heard where it is now, once.
    QCOMPARE(g.Row(), n4);
    QCOMPARE(g.currentIndex().row(), n4 - 1);
    // rowChanged fires only when the highlighted row's number changes: no signal for the column 2
    // sorts, one with 3 for numbers descending.
    QCOMPARE(moved.size(), n4 == 4 ? 0 : 1);
    if (!moved.isEmpty()) QCOMPARE(moved.first().first().toInt(), n4);
}

void TestGridModel::largeListComesInPages() {
    Grid g;
    fill(g, 1000);
    QAbstractItemModel* m = g.model();
    // Rows() counts the header, so 1000 data rows give 1001; the model's rowCount is only the data
    // rows fetched so far.
    QCOMPARE(g.Rows(), 1001);
    QVERIFY(m->rowCount() < 1000);
    QVERIFY(m->rowCount() > 0);
    QVERIFY(m->canFetchMore({}));
    const int first = m->rowCount();
    m->fetchMore({});
    QVERIFY(m->rowCount() > first);
    // Rows are in order, so the last fetched row is n followed by the fetched count.
    QCOMPARE(m->index(m->rowCount() - 1, 1).data().toString(), QStringLiteral("n%1").arg(m->rowCount()));
    while (m->canFetchMore({}))
        m->fetchMore({});
    QCOMPARE(m->rowCount(), 1000);
    QCOMPARE(m->index(999, 1).data().toString(), QStringLiteral("n1000"));
    // Row 1000's key is 1000 + 1000.
    QCOMPARE(m->index(999, 0).data(Qt::UserRole).toInt(), 2000);

    // A new result starts again from one page.
    fill(g, 600);
    QVERIFY(m->rowCount() < 600);
    QCOMPARE(g.Rows(), 601);
}

void TestGridModel::rowsPastTheFetchedPart() {
    Grid g;
    fill(g, 1000);
    QAbstractItemModel* m = g.model();
    const int fetched = m->rowCount();

    // The grid's own functions see every row, and a change to one not fetched tells the view nothing.
    QCOMPARE(g.TextMatrix(900, 1), QStringLiteral("n900"));
    QCOMPARE(g.rowKey(900).toInt(), 1900);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    // Row 900 is past the fetched part, so these changes reach the grid's data without any
    // dataChanged.
    g.setTextMatrix(900, 1, QStringLiteral("九百"));
    g.setCellBackColor(900, 1, kState);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(g.TextMatrix(900, 1), QStringLiteral("九百"));
    g.setCellBackColor(2, 1, kState);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(g.cellBackColor(900, 1), kState);

    // Rows added at the end wait for the view to fetch them, a row put in front is shown at once.
    g.addRow({QStringLiteral("1001"), QStringLiteral("n1001")});
    QCOMPARE(g.Rows(), 1002);
    QCOMPARE(m->rowCount(), fetched);
    g.insertRowAt(1, {QStringLiteral("0"), QStringLiteral("n0")});
    QCOMPARE(m->rowCount(), fetched + 1);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("n0"));
    // After the insert the rows run n0..n1001, with n1001 at row 1002; removing it leaves n1000
    // last.
    g.removeRowAt(1002);
    QCOMPARE(g.TextMatrix(g.Rows() - 1, 1), QStringLiteral("n1000"));

    // Highlighting a row past the fetched part fetches up to it.
    g.setRow(950);
    QVERIFY(m->rowCount() >= 950);
    QCOMPARE(g.Row(), 950);
    QCOMPARE(g.currentIndex().data().toString(), g.TextMatrix(950, g.currentIndex().column()));

    // A sort reaches every row; the highlighted row stays highlighted wherever it lands.
    g.setRow(3);
    g.sortRows(0, false, GridSortLess);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("n1000"));
    QCOMPARE(g.TextMatrix(g.Rows() - 1, 1), QStringLiteral("n0"));
    QCOMPARE(g.TextMatrix(g.Row(), 1), QStringLiteral("n2"));
    QCOMPARE(g.Row(), 999);

    // End goes to the very last row.
    g.setRow(1);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_End);
    QCOMPARE(g.Row(), g.Rows() - 1);
    QTest::keyClick(&g, Qt::Key_Home);
    QCOMPARE(g.Row(), 1);
}

void TestGridModel::viewFetchesAsItScrolls() {
    Grid g;
    g.resize(400, 300);
    fill(g, 2000);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QAbstractItemModel* m = g.model();
    const int first = m->rowCount();
    QVERIFY(first < 2000);
    // Scrolling to the bottom makes the view fetch more; QTRY waits because fetching happens in
    // the event loop.
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    QTRY_VERIFY(m->rowCount() > first);

    // Page Down from the last fetched row goes on into the rows after it.
    g.setRow(m->rowCount());
    const int before = g.Row();
    QTest::keyClick(&g, Qt::Key_PageDown);
    QVERIFY(g.Row() > before);
    QCOMPARE(g.TextMatrix(g.Row(), 1), QStringLiteral("n%1").arg(g.Row()));
}

void TestGridModel::markerFollowsItsRow() {
    Grid g;
    fill(g, 3);
    // The marker is a persistent index and moves with row 2 through inserts and removals above it.
    const QPersistentModelIndex marker = g.rowMarker(2);
    g.insertRowAt(1, {QStringLiteral("0"), QStringLiteral("n0")});
    QCOMPARE(g.markedRow(marker), 3);
    g.removeRowAt(1);
    QCOMPARE(g.markedRow(marker), 2);
    g.removeRowAt(2);
    // Once its row is removed the marker gives 0, as does a marker made for the header row 0.
    QCOMPARE(g.markedRow(marker), 0);
    QCOMPARE(g.markedRow(g.rowMarker(0)), 0);
}

// Tab and Shift+Tab go from the list to the next and previous control, also while it is scrolled
// sideways and its row-number column lies over the rows; the arrow keys move within it.
void TestGridModel::tabLeavesTheList() {
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("前"), &window);
    auto* g = new Grid(&window);
    auto* after = new QPushButton(QStringLiteral("后"), &window);
    before->setGeometry(0, 0, 80, 30);
    g->setGeometry(0, 40, 200, 200);
    after->setGeometry(0, 250, 80, 30);
    fill(*g, 20);
    // The wide columns force sideways scrolling, which brings up the frozen row-number column.
    for (int c = 0; c < g->Cols(); ++c)
        g->setColWidthTwips(c, 2000);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The frozen column is a child table view laid over the rows; it must be visible for the walk
    // to cover that case.
    auto* frozen = g->findChild<QTableView*>(QStringLiteral("frozenColumn"));
    QVERIFY(frozen);
    QTRY_VERIFY(frozen->isVisible());

    before->setFocus(Qt::TabFocusReason);
    // From the button above, Tab goes into the list and on to the button below, and Shift+Tab goes
    // back the same way.
    const QList<std::pair<Qt::KeyboardModifiers, QWidget*>> walk = {
        {Qt::NoModifier, g},
        {Qt::NoModifier, after},
        {Qt::ShiftModifier, g},
        {Qt::ShiftModifier, before},
    };
    for (const auto& [modifiers, expected] : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    // The walk ends on the button above; one Tab returns to the list, where Down twice reaches row
    // 2 and focus stays in the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(g->Row(), 2);
    QCOMPARE(QApplication::focusWidget(), g);
}

QTEST_MAIN(TestGridModel)
#include "test_grid_model.moc"
