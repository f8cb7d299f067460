// A typed list under a grid: the struct behind each row, texts made only for the cells the view asks
// for, rows handed over in parts and a page at a time, the header sort moving whole rows (numbers
// and structs with them), and rows put in or taken out without losing the highlight.

#include "core/rules/textrules.h"
#include "support/testsupport.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"
#include "widgets/recordmodel.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Item {
    int n = 0;
    QString name;
    QString group;
};

int g_shown = 0; // texts made for the name column

RecordModel<Item>* makeModel() {
    using Column = RecordColumn<Item>;
    auto* m = new RecordModel<Item>({
        Column{QString(), 450},
        Column{QStringLiteral("名称"), 1200,
               [](const Item& i) {
                   ++g_shown;
                   return i.name;
               }},
        Column{QStringLiteral("组"), 0, [](const Item& i) { return i.group; }},
    });
    m->setKey([](const Item& i) { return QVariant(1000 + i.n); });
    return m;
}

QList<Item> items(int from, int to) {
    QList<Item> out;
    for (int n = from; n <= to; ++n)
        out << Item{n, QStringLiteral("n%1").arg(n), QString::number(n % 3)};
    return out;
}

QStringList column(const Grid& g, int col) {
    QStringList out;
    for (int r = 1; r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

} // namespace

class TestRecordModel : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void onlyTheCellsOnScreenAreMade();
    void partsArePagedAndNumberedOn();
    void headerSortMovesRowsWithTheirStructs();
    void insertAndRemoveKeepTheHighlight();
    void blankRowStandsForNothing();
    void reloadStartsAtTheTop();
    void numberColumnStaysAtTheLeft();
};

void TestRecordModel::numberColumnStaysAtTheLeft() {
    auto* m = makeModel();
    Grid g(nullptr, m);
    g.applyColumns();
    g.setColumnHidden(2, false);
    g.setColumnWidth(1, 600);
    g.setColumnWidth(2, 600);
    g.resize(400, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    m->setItems(items(1, 300));
    QApplication::processEvents();
    auto* frozen = g.findChild<QTableView*>(QStringLiteral("frozenColumn"));
    QVERIFY(frozen);
    QVERIFY(frozen->isHidden()); // not scrolled sideways: the list's own column shows

    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    g.verticalScrollBar()->setValue(40);
    QApplication::processEvents();
    QVERIFY(!frozen->isHidden());
    QCOMPARE(frozen->x(), g.frameWidth());
    QCOMPARE(frozen->columnWidth(0), g.columnWidth(0));
    // The numbers of the rows on show, at the left, row for row.
    const QPoint inRow = QPoint(5, 30);
    const QModelIndex number = frozen->indexAt(inRow);
    QCOMPARE(number.column(), 0);
    QCOMPARE(number.row(), g.indexAt(inRow).row());
    QVERIFY(number.row() > 0);
    // A click on a number picks its row in the list.
    QSignalSpy clicked(&g, &Grid::gridClicked);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, inRow);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(g.Row(), number.row() + 1);
    QCOMPARE(g.MouseCol(), 0);

    g.horizontalScrollBar()->setValue(0);
    QVERIFY(frozen->isHidden());
}

void TestRecordModel::reloadStartsAtTheTop() {
    // A typed list and a text grid, each scrolled down, then read afresh: back at the top. Rows
    // arriving in parts leave the place alone.
    auto* m = makeModel();
    Grid typed(nullptr, m);
    Grid text;
    text.setCols(3);
    const auto textRows = [](int n) {
        QList<QStringList> rows;
        for (int i = 0; i < n; ++i)
            rows << QStringList{QStringLiteral("n%1").arg(i), QString()};
        return rows;
    };
    for (Grid* g : {&typed, &text}) {
        g->resize(400, 200);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g));
        const auto reload = [&] {
            if (g == &typed)
                m->setItems(items(1, 300));
            else
                g->setNumberedRows(textRows(300));
            QApplication::processEvents();
        };
        reload();
        g->setRow(121);
        g->scrollTo(g->model()->index(120, 0));
        QVERIFY(g->verticalScrollBar()->value() > 0);
        if (g == &typed) {
            const int at = g->verticalScrollBar()->value();
            m->append(items(301, 310));
            QApplication::processEvents();
            QCOMPARE(g->verticalScrollBar()->value(), at);
        }
        reload();
        QCOMPARE(g->verticalScrollBar()->value(), 0);
    }
}

void TestRecordModel::onlyTheCellsOnScreenAreMade() {
    auto* m = makeModel();
    Grid g(nullptr, m);
    g.resize(400, 300);
    g.applyColumns();
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g_shown = 0;
    m->setItems(items(1, 100000));
    QCOMPARE(g.Rows(), 100001);
    g.viewport()->repaint();
    QApplication::processEvents();
    // A screenful is some tens of rows; every row of the list would be 100 000.
    QVERIFY2(g_shown > 0 && g_shown < 2000, qPrintable(QString::number(g_shown)));
    QVERIFY(g.isColumnHidden(2));
}

void TestRecordModel::partsArePagedAndNumberedOn() {
    auto* m = makeModel();
    Grid g(nullptr, m);
    m->setItems(items(1, 300));
    m->append(items(301, 1000));
    QCOMPARE(g.Rows(), 1001);
    QVERIFY(m->rowCount() < 1000);
    while (m->canFetchMore({}))
        m->fetchMore({});
    QCOMPARE(m->rowCount(), 1000);
    QCOMPARE(m->index(999, 0).data().toString(), QStringLiteral("1000"));
    QCOMPARE(m->index(999, 0).data(GridRows::RecordRole).value<Item>().name, QStringLiteral("n1000"));
    QCOMPARE(g.rowKey(1000).toInt(), 2000);
    // The column 0 widens to the last number.
    QVERIFY(g.columnWidth(0) >= g.fontMetrics().horizontalAdvance(QStringLiteral("1000")));
}

void TestRecordModel::headerSortMovesRowsWithTheirStructs() {
    auto* m = makeModel();
    Grid g(nullptr, m);
    g.resize(400, 300);
    m->setItems(items(1, 6));
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    connect(&g, &Grid::gridClicked, &g, [&g] { HeaderSort(&g); });
    g.setRow(2); // n2
    ClickHeader(&g, 2);
    // Stable by group: 0 (3, 6), 1 (1, 4), 2 (2, 5).
    QCOMPARE(column(g, 0), (QStringList{"3", "6", "1", "4", "2", "5"}));
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("组▲"));
    QCOMPARE(g.current<Item>()->n, 2);
    QCOMPARE(g.Row(), 5);
    ClickHeader(&g, 1);
    QCOMPARE(column(g, 1), (QStringList{"n1", "n2", "n3", "n4", "n5", "n6"}));
    QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("组"));
    ClickHeader(&g, 1);
    QCOMPARE(column(g, 0), (QStringList{"6", "5", "4", "3", "2", "1"}));
    // A part arriving after the sort goes at the end, numbered on.
    m->append(items(7, 7));
    QCOMPARE(g.TextMatrix(7, 0), QStringLiteral("7"));
    QCOMPARE(m->shown().first().n, 6);
    QCOMPARE(m->items().first().n, 1);
}

void TestRecordModel::insertAndRemoveKeepTheHighlight() {
    auto* m = makeModel();
    Grid g(nullptr, m);
    m->setItems(items(1, 3));
    m->sortRows(1, false, GridSortLess); // n3 n2 n1, numbered 3 2 1
    g.setRow(2);                         // n2
    m->insertAt(0, Item{9, QStringLiteral("n9"), {}});
    QCOMPARE(column(g, 1), (QStringList{"n9", "n3", "n2", "n1"}));
    QCOMPARE(column(g, 0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(g.current<Item>()->n, 2);
    m->removeAt(1);
    QCOMPARE(column(g, 1), (QStringList{"n9", "n2", "n1"}));
    QCOMPARE(column(g, 0), (QStringList{"1", "2", "3"}));
    QCOMPARE(g.current<Item>()->n, 2);
    m->replace(1, Item{2, QStringLiteral("二"), {}});
    QCOMPARE(g.TextMatrix(2, 1), QStringLiteral("二"));
    QCOMPARE(g.current<Item>()->name, QStringLiteral("二"));
}

void TestRecordModel::blankRowStandsForNothing() {
    auto* m = makeModel();
    Grid g(nullptr, m);
    m->setHeader(1, QStringLiteral("名称▲"));
    g.layOut(true);
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("名称"));
    QCOMPARE(g.Rows(), 2);
    QCOMPARE(column(g, 0), QStringList{QString()});
    g.setRow(1);
    QVERIFY(!g.current<Item>());
    QVERIFY(!g.rowKey(1).isValid());
    QVERIFY(m->shown().isEmpty());
    // The first part takes the blank row's place.
    m->append(items(1, 2));
    QCOMPARE(column(g, 1), (QStringList{"n1", "n2"}));
    QCOMPARE(column(g, 0), (QStringList{"1", "2"}));
    g.layOut(false);
    QCOMPARE(g.Rows(), 1);
}

QTEST_MAIN(TestRecordModel)
#include "test_record_model.moc"
