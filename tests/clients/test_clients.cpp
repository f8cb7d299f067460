/*
 * Drives the client windows through their widgets: the list Form5 with its grid msgClient, the
 * change window frmClientAmand, the new-client window frmNewClient and the search window
 * frmClientSearch, each found by object name and operated with QTest clicks and keys. Rows go into
 * the Client table through plain SQL in addClient before a window opens. Results are read back
 * from the grid's TextMatrix, whose row 0 is the header, and from the table with clientField. Each
 * test gets a fresh TestHome and the clock fixed at kNow in init, and cleanup unloads the windows
 * before dropping the home. Failures are provoked with RefuseWrites and DatabaseLock and observed
 * through MessageBox::lastText and FlashedTexts.
 */
#include "clients/amendclient.h"
#include "clients/clientlist.h"
#include "clients/clientsearch.h"
#include "clients/newclient.h"
#include "core/db/database.h"
#include "core/state.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// The fixed clock handed to ResetForTest in init; new clients are registered at 2024-05-03
// 10:15:42, and the search window's date starts on this day.
const QDateTime kNow(QDate(2024, 5, 3), QTime(10, 15, 42));

// One Client row as text, in the order addClient binds it: name, first phone, address, type, work
// unit, second phone, remark, and the registration time exactly as it should be stored.
struct ClientRow {
    QString name, phone1, address, type, company, phone2, remark, registered;
};

// Inserts the row with bound values and returns the highest 客户编号, which is the new row's number as
// long as numbers grow with each insert.
int addClient(const ClientRow& c) {
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                        "values (?, ?, ?, ?, ?, ?, ?, ?)"),
         {c.name, c.phone1, c.address, c.type, c.company, c.phone2, c.remark, c.registered});
    return Count(QStringLiteral("select max(客户编号) from Client"));
}

// Texts of one column over the data rows; grid row 0 is the header and is left out.
QStringList columnTexts(Grid* g, int col) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, col);
    return out;
}

// Data row holding that name, or 0, the header row, when none does; callers use the result as a
// truth value.
int rowOfName(Grid* g, const QString& name) {
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, ClientColumn::Name) == name) return r;
    return 0;
}

// Clicks a data cell the way the operator does, which makes its row current.
void clickCell(Grid* g, int row, int col) {
    // Grid rows count from 1 below the header and model rows from 0, so grid row 1 is model row 0;
    // the last check confirms the click made that row current.
    const QModelIndex it = g->model()->index(row - 1, col);
    QVERIFY(it.isValid());
    // Scrolled into view first, since a row far down the list has no visible rectangle to click.
    g->scrollTo(it);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(it).center());
    QCOMPARE(g->Row(), row);
}

Grid* grid(const QWidget* list) {
    return Find<Grid>(list, QStringLiteral("msgClient"));
}

QPushButton* button(const QWidget* window, const char* name) {
    return Find<QPushButton>(window, QString::fromLatin1(name));
}

// Box `i` of a client window, "txtClient_<i>".
QLineEdit* clientBox(const QWidget* window, int i) {
    return Find<QLineEdit>(window, QStringLiteral("txtClient_%1").arg(i));
}

QComboBox* typeBox(const QWidget* window) {
    return Find<QComboBox>(window, QStringLiteral("cboClientType"));
}

// Picks a search option by its round button, where a click selects it.
void chooseOption(QRadioButton* option) {
    // The click lands 8 pixels in at half the button's height; the check fails if the option did
    // not become checked.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    QVERIFY(option->isChecked());
}

Form5* openList() {
    // Rows added by the caller before this call are in the list when it shows.
    Form5* list = forms().get<Form5>();
    list->show();
    return list;
}

// Opens the change window for the client shown in `row` of the list.
frmClientAmand* openChange(Form5* list, int row) {
    // Any cell of the row makes it current; the Name column is used here.
    clickCell(grid(list), row, ClientColumn::Name);
    QTest::mouseClick(button(list, "cmdClientAmond"), Qt::LeftButton);
    // peek returns the change window only if the click opened one, which callers check with
    // QVERIFY.
    return forms().peek<frmClientAmand>();
}

QString clientField(int number, const QString& column) {
    // The column name is formatted into the statement and only the number is bound, so column must
    // be one of the fixed column names used in these tests.
    return Scalar(QStringLiteral("select %1 from Client where 客户编号=?").arg(column), {number});
}

} // namespace

class TestClients : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // A new TestHome for each test, then the state reset with the fixed clock.
        m_home = std::make_unique<TestHome>();
        ResetForTest(kNow);
    }
    void cleanup() {
        // Windows are unloaded first and the home dropped after, the reverse of init's order.
        forms().unloadAll();
        m_home.reset();
    }

    void listShowsNewestThousand();
    void headerClickSorts();
    void emptyListButtonsDoNothing();
    void deleteRemovesOnlyThatClient();
    void failedStatementIsReported_data();
    void failedStatementIsReported();
    void failedReadIsReported_data();
    void failedReadIsReported();
    void changeOpensFirstClientWithThatPhone();
    void changeOfUnknownPhoneDoesNothing();
    void changeSavesOnlyThatClient();
    void phoneKeyFilter_data();
    void phoneKeyFilter();
    void enterMovesToNextControl_data();
    void enterMovesToNextControl();
    void changeBoxSelectsAllOnFocus();
    void newClientPhoneTest_data();
    void newClientPhoneTest();
    void newClientSavedAndCleared();
    void search_data();
    void search();
    void leavingDateSearchEmptiesText();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestClients::listShowsNewestThousand() {
    // 1003 clients registered a minute apart, newest first, with the workbench's shorter time form
    // among them.
    {
        // All 1003 inserts run in one transaction, committed before the list opens.
        Db::Transaction tx;
        const QDateTime base(QDate(2023, 12, 31), QTime(22, 0));
        for (int i = 0; i < 1003; ++i) {
            // i = 0 is the newest: 2023-12-31 22:00 plus 1002 minutes is 2024-01-01 14:42, and
            // each later i is one minute older.
            const QDateTime at = base.addSecs(60 * (1002 - i));
            // Odd i store the form without seconds, so row 2 (i = 1) shows 14:41 and no seconds.
            const QString format = i % 2 ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
            addClient({QStringLiteral("客户%1").arg(i),
                       QString::number(13000000000LL + i),
                       {},
                       {},
                       {},
                       {},
                       {},
                       at.toString(format)});
        }
        QVERIFY(tx.commit());
    }
    Form5* list = openList();
    Grid* g = grid(list);
    // The list stops at 1000 clients plus the header row; the three oldest, 客户1000 to 客户1002, are
    // left out.
    QCOMPARE(g->Rows(), 1001);
    QCOMPARE(g->TextMatrix(1, ClientColumn::Name), QStringLiteral("客户0"));
    // Both time forms are shown as stored, not rewritten into one.
    QCOMPARE(g->TextMatrix(1, ClientColumn::Registered), QStringLiteral("2024-01-01 14:42:00"));
    QCOMPARE(g->TextMatrix(2, ClientColumn::Registered), QStringLiteral("2024-01-01 14:41"));
    QCOMPARE(g->TextMatrix(1000, ClientColumn::Name), QStringLiteral("客户999"));
    // Column 0 holds the running row number.
    QCOMPARE(g->TextMatrix(1000, 0), QStringLiteral("1000"));
    // 客户0 was inserted first, so its number is 1; the number column is filled but hidden.
    QCOMPARE(g->TextMatrix(1, ClientColumn::Number), QStringLiteral("1"));
    QVERIFY(g->isColumnHidden(ClientColumn::Number));
    QVERIFY(!rowOfName(g, QStringLiteral("客户1000")));

    // A NULL stored by another writer shows as empty text, like every empty column.
    Exec(QStringLiteral("update Client set 备注=NULL, 职务='会员' where 姓名='客户0'"));
    // cmdRes reloads the list from the table.
    QTest::mouseClick(button(list, "cmdRes"), Qt::LeftButton);
    // The remark set to NULL shows as empty text, and the type change is visible after the reload.
    QCOMPARE(g->TextMatrix(1, ClientColumn::Remark), QString());
    QCOMPARE(g->TextMatrix(1, ClientColumn::Type), QStringLiteral("会员"));
}

void TestClients::headerClickSorts() {
    // 乙 is older than 甲, so the newest-first list starts with 甲's phone 9, then 乙's 10.
    addClient({QStringLiteral("乙"), QStringLiteral("10"), {}, {}, {}, {}, {}, QStringLiteral("2024-05-01 10:00:00")});
    addClient({QStringLiteral("甲"), QStringLiteral("9"), {}, {}, {}, {}, {}, QStringLiteral("2024-05-02 10:00:00")});
    Grid* g = grid(openList());
    QCOMPARE(columnTexts(g, ClientColumn::Phone1), (QStringList{QStringLiteral("9"), QStringLiteral("10")}));
    QHeaderView* h = g->horizontalHeader();
    // Ten pixels into the phone column's header section, at half height.
    const QPoint phoneHeader(h->sectionViewportPosition(ClientColumn::Phone1) + 10, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, phoneHeader);
    // The first click marks the header text with ▲.
    QCOMPARE(g->TextMatrix(0, ClientColumn::Phone1), QStringLiteral("电话1▲"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, phoneHeader);
    // The second click reverses the order and changes the mark to ▼.
    QCOMPARE(columnTexts(g, ClientColumn::Phone1), (QStringList{QStringLiteral("10"), QStringLiteral("9")}));
    QCOMPARE(g->TextMatrix(0, ClientColumn::Phone1), QStringLiteral("电话1▼"));
    // Row numbers travel with their rows.
    QCOMPARE(columnTexts(g, 0), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

void TestClients::emptyListButtonsDoNothing() {
    Form5* list = openList();
    // One row is the header alone.
    QCOMPARE(grid(list)->Rows(), 1);
    // With no data row, delete and change do nothing: no notice, no change window, the header
    // intact.
    QTest::mouseClick(button(list, "cmdClientDel"), Qt::LeftButton);
    QTest::mouseClick(button(list, "cmdClientAmond"), Qt::LeftButton);
    QVERIFY(FlashedTexts().isEmpty());
    QVERIFY(!forms().isLoaded<frmClientAmand>());
    QCOMPARE(grid(list)->TextMatrix(0, ClientColumn::Name), QStringLiteral("姓名"));
}

void TestClients::deleteRemovesOnlyThatClient() {
    addClient({QStringLiteral("张伟"),
               QStringLiteral("13800138000"),
               {},
               {},
               {},
               {},
               {},
               QStringLiteral("2024-05-01 10:00:00")});
    // 王芳 and 李娜 share the phone and registration time, so only the client number tells them apart.
    const int wang = addClient({QStringLiteral("王芳"),
                                QStringLiteral("13912345678"),
                                {},
                                {},
                                {},
                                {},
                                {},
                                QStringLiteral("2024-05-02 10:00")});
    addClient({QStringLiteral("李娜"),
               QStringLiteral("13912345678"),
               {},
               {},
               {},
               {},
               {},
               QStringLiteral("2024-05-02 10:00")});
    // A booking under 王芳's name and phone, which the delete must not touch.
    AddBooking({.name = QStringLiteral("王芳"),
                .phone = QStringLiteral("13912345678"),
                .room = QStringLiteral("101"),
                .time = QStringLiteral("2024-05-03 18:00"),
                .state = QStringLiteral("预订")});
    Form5* list = openList();
    const int row = rowOfName(grid(list), QStringLiteral("王芳"));
    // Any cell makes its row current; here the address cell.
    clickCell(grid(list), row, ClientColumn::Address);
    QTest::mouseClick(button(list, "cmdClientDel"), Qt::LeftButton);

    // Only that number is gone, 李娜 and 张伟 stay, and the booking is untouched.
    QCOMPARE(Count(QStringLiteral("select count(*) from Client where 客户编号=?"), {wang}), 0);
    QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 2);
    QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList where 姓名='王芳'")), 1);
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("删除成功！")});
    // Two clients remain under the header.
    QCOMPARE(grid(list)->Rows(), 3);
    QVERIFY(!rowOfName(grid(list), QStringLiteral("王芳")));
}

void TestClients::failedStatementIsReported_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("delete") << "delete";
    QTest::newRow("update") << "update";
}

void TestClients::failedStatementIsReported() {
    QFETCH(QString, action);
    const int id = addClient({QStringLiteral("张伟"),
                              QStringLiteral("13800138000"),
                              {},
                              {},
                              {},
                              {},
                              {},
                              QStringLiteral("2024-05-01 10:00:00")});
    // The engine refuses the statement (as a locked or full database would).
    RefuseWrites(action, QStringLiteral("Client"));
    // The refusal is in place before the list opens, so it covers the clicks below.
    Form5* list = openList();
    if (action == QLatin1String("delete")) {
        // Row 1 holds the only client.
        clickCell(grid(list), 1, ClientColumn::Name);
        QTest::mouseClick(button(list, "cmdClientDel"), Qt::LeftButton);
    } else {
        // The change window opens on row 1 and a new name is typed before saving.
        frmClientAmand* w = openChange(list, 1);
        QVERIFY(w);
        clientBox(w, 0)->setText(QStringLiteral("张三"));
        QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);
        QVERIFY(forms().isLoaded<frmClientAmand>()); // the edits are not lost
    }
    // Either refused statement shows the database-failure message with no success notice, and the
    // stored name stays 张伟.
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据库操作失败 ！"));
    QVERIFY(FlashedTexts().isEmpty());
    QCOMPARE(clientField(id, QStringLiteral("姓名")), QStringLiteral("张伟"));
}

void TestClients::failedReadIsReported_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("change opens no empty window") << "change";
    QTest::newRow("search stays open") << "search";
}

// Another desk holds the database while a read is made: the operator is told, and nothing reads as
// "no clients" or as a client without details.
void TestClients::failedReadIsReported() {
    // Each row clicks one button while another desk holds the database.
    QFETCH(QString, action);
    addClient({QStringLiteral("张伟"),
               QStringLiteral("13800138000"),
               {},
               {},
               {},
               {},
               {},
               QStringLiteral("2024-05-01 10:00:00")});
    Form5* list = openList();
    clickCell(grid(list), 1, ClientColumn::Name);
    // For the search row the search window is opened before the lock, so only its OK click meets
    // the locked database.
    if (action == QLatin1String("search")) QTest::mouseClick(button(list, "cmdSearchCli"), Qt::LeftButton);
    {
        // The lock is held only inside this block, for the one click.
        DatabaseLock otherDesk;
        QVERIFY(otherDesk.held());
        if (action == QLatin1String("refresh"))
            QTest::mouseClick(button(list, "cmdRes"), Qt::LeftButton);
        else if (action == QLatin1String("change"))
            QTest::mouseClick(button(list, "cmdClientAmond"), Qt::LeftButton);
        else
            QTest::mouseClick(button(forms().peek<frmClientSearch>(), "cmdOk"), Qt::LeftButton);
    }
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据库操作失败 ！"));
    // No change window is left loaded in any row; the search window stays open only in the search
    // row.
    QVERIFY(!forms().isLoaded<frmClientAmand>());
    QCOMPARE(forms().isLoaded<frmClientSearch>(), action == QLatin1String("search"));
    // A failed change lookup leaves the grid showing the client rather than emptying it.
    if (action == QLatin1String("change"))
        QCOMPARE(grid(list)->TextMatrix(1, ClientColumn::Name), QStringLiteral("张伟"));
}

void TestClients::changeOpensFirstClientWithThatPhone() {
    // The first client has every field filled so each box of the change window can be checked.
    const int first = addClient({QStringLiteral("张伟"), QStringLiteral("13800138000"), QStringLiteral("北京"),
                                 QStringLiteral("经理"), QStringLiteral("华信"), QStringLiteral("010-1"),
                                 QStringLiteral("常客"), QStringLiteral("2024-05-01 10:00:00")});
    // The colleague has the same phone and is registered a day later.
    addClient({QStringLiteral("张伟的同事"),
               QStringLiteral("13800138000"),
               {},
               {},
               {},
               {},
               {},
               QStringLiteral("2024-05-02 10:00:00")});
    Form5* list = openList();
    // The colleague is the newer client, listed first; the lookup by phone finds the first client.
    QCOMPARE(grid(list)->TextMatrix(1, ClientColumn::Name), QStringLiteral("张伟的同事"));
    // Row 1 is the colleague, yet the window shows the first client with that phone.
    frmClientAmand* w = openChange(list, 1);
    QVERIFY(w && w->isVisible());
    // Box 9 shows the client number; boxes 0, 1, 2, 3, 5, 8 and 4 show name, address, phone,
    // second phone, work unit, remark and registration time, and the combo the type.
    QCOMPARE(clientBox(w, 9)->text(), QString::number(first));
    QCOMPARE(clientBox(w, 0)->text(), QStringLiteral("张伟"));
    QCOMPARE(clientBox(w, 1)->text(), QStringLiteral("北京"));
    QCOMPARE(clientBox(w, 2)->text(), QStringLiteral("13800138000"));
    QCOMPARE(clientBox(w, 3)->text(), QStringLiteral("010-1"));
    QCOMPARE(clientBox(w, 5)->text(), QStringLiteral("华信"));
    QCOMPARE(typeBox(w)->currentText(), QStringLiteral("经理"));
    QCOMPARE(clientBox(w, 8)->text(), QStringLiteral("常客"));
    QCOMPARE(clientBox(w, 4)->text(), QStringLiteral("2024-05-01 10:00:00"));
    // The number and time boxes cannot be edited.
    QVERIFY(!clientBox(w, 9)->isEnabled());
    QVERIFY(!clientBox(w, 4)->isEnabled());
    QVERIFY(button(w, "cmdOK")->isVisible());
    // The number is locked, so the window starts at the name.
    w->activateWindow();
    // The window must be active before focus inside it can be checked.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::focusWidget(), clientBox(w, 0));

    // Opening it again replaces the window rather than stacking a second one.
    QPointer<frmClientAmand> before(w);
    // Row 2 is 张伟 itself; looked up by phone, the same first client comes up.
    frmClientAmand* again = openChange(list, 2);
    QVERIFY(again && again != before.data());
    QTRY_VERIFY(!before); // the old window is deleted once control is back in the event loop
    QCOMPARE(clientBox(again, 9)->text(), QString::number(first));
}

void TestClients::changeOfUnknownPhoneDoesNothing() {
    const int id = addClient({QStringLiteral("张伟"),
                              QStringLiteral("13800138000"),
                              {},
                              {},
                              {},
                              {},
                              {},
                              QStringLiteral("2024-05-01 10:00:00")});
    Form5* list = openList();
    // The stored phone changed after the list was loaded: the lookup finds nobody.
    Exec(QStringLiteral("update Client set 电话1='13900000000'"));
    // The window opens even though no client is found.
    frmClientAmand* w = openChange(list, 1);
    QVERIFY(w);
    // Every checked box is empty.
    for (int i : {0, 1, 2, 3, 4, 5, 8, 9})
        QCOMPARE(clientBox(w, i)->text(), QString());
    QVERIFY(button(w, "cmdOK")->isVisible());
    clientBox(w, 0)->setText(QStringLiteral("谁"));
    // Saving a name in this empty window shows no message and no notice, leaves the window open,
    // and the stored row keeps its name.
    QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(FlashedTexts().isEmpty());
    QVERIFY(forms().isLoaded<frmClientAmand>());
    QCOMPARE(clientField(id, QStringLiteral("姓名")), QStringLiteral("张伟"));
}

void TestClients::changeSavesOnlyThatClient() {
    // Two callers saved by the workbench in the same minute share their registration time.
    const QString minute = QStringLiteral("2024-05-01 18:30");
    // The other client is added first, so the shown one has the higher number; both carry the same
    // minute.
    const int other = addClient({QStringLiteral("李四"),
                                 QStringLiteral("13911112222"),
                                 QStringLiteral("上海"),
                                 QStringLiteral("散客"),
                                 {},
                                 {},
                                 {},
                                 minute});
    const int shown = addClient({QStringLiteral("张三"),
                                 QStringLiteral("13800001111"),
                                 QStringLiteral("北京"),
                                 QStringLiteral("经理"),
                                 {},
                                 {},
                                 {},
                                 minute});
    Form5* list = openList();
    frmClientAmand* w = openChange(list, rowOfName(grid(list), QStringLiteral("张三")));
    QVERIFY(w);
    QCOMPARE(clientBox(w, 9)->text(), QString::number(shown));
    // Blanks at either end and single quotes are typed on purpose; the change window stores them
    // as typed.
    clientBox(w, 0)->setText(QStringLiteral("O'Brien "));
    clientBox(w, 1)->setText(QStringLiteral(" 北京市'东城区 "));
    clientBox(w, 5)->setText(QStringLiteral("华信"));
    // A type not among the stored ones, typed into the combo.
    typeBox(w)->setEditText(QStringLiteral("新类型"));
    // Dashes are accepted in the change window's phone box, where the new-client window refuses
    // them.
    clientBox(w, 2)->setText(QStringLiteral("138-0000-1111"));
    clientBox(w, 3)->setText(QStringLiteral("0101"));
    clientBox(w, 8)->setText(QStringLiteral("备注"));
    QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);

    // The success notice is shown once.
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("修改成功！")});
    // Retried, since the window is gone only after the event loop has run.
    QTRY_VERIFY(!forms().isLoaded<frmClientAmand>());
    const QStringList columns = {QStringLiteral("姓名"), QStringLiteral("地址"),    QStringLiteral("单位"),
                                 QStringLiteral("职务"), QStringLiteral("电话1"),   QStringLiteral("电话2"),
                                 QStringLiteral("备注"), QStringLiteral("登记时间")};
    const QStringList saved = {QStringLiteral("O'Brien "),      QStringLiteral(" 北京市'东城区 "),
                               QStringLiteral("华信"),          QStringLiteral("新类型"),
                               QStringLiteral("138-0000-1111"), QStringLiteral("0101"),
                               QStringLiteral("备注"),          minute};
    const QStringList untouched = {QStringLiteral("李四"),
                                   QStringLiteral("上海"),
                                   QString(),
                                   QStringLiteral("散客"),
                                   QStringLiteral("13911112222"),
                                   QString(),
                                   QString(),
                                   minute};
    // Column by column, the shown client holds every typed text and its old registration time,
    // while the other keeps all of its own values.
    for (int i = 0; i < columns.size(); ++i) {
        QCOMPARE(clientField(shown, columns.at(i)), saved.at(i));
        QCOMPARE(clientField(other, columns.at(i)), untouched.at(i));
    }
    // The list shows the new name after saving.
    QVERIFY(rowOfName(grid(list), QStringLiteral("O'Brien ")));
}

void TestClients::phoneKeyFilter_data() {
    // Rows name a box of the change window, the text already in it, the keys typed at its end and
    // the text expected; boxes 2 and 3 are filtered, 1 and 8 are not.
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::newRow("digits and dash") << 2 << ""
                                     << "010-6688"
                                     << "010-6688";
    // A point typed into an empty phone box is dropped, the digit after it kept.
    QTest::newRow("point never first") << 2 << ""
                                       << ".5"
                                       << "5";
    // A point after blanks only is dropped as well.
    QTest::newRow("point not after blanks only") << 3 << "  "
                                                 << "."
                                                 << "  ";
    // A second point is dropped: 12, then . 5 . gives 12.5.
    QTest::newRow("one point only") << 2 << "12"
                                    << ".5."
                                    << "12.5";
    // A point already in the text counts too.
    QTest::newRow("point already stored") << 3 << "1.5"
                                          << "."
                                          << "1.5";
    // Letters and # are dropped.
    QTest::newRow("letters swallowed") << 2 << "12"
                                       << "a#b"
                                       << "12";
    // After a dropped x, the digit 3 is still taken.
    QTest::newRow("next digit goes in again") << 3 << "12"
                                              << "x3"
                                              << "123";
    // \b is Backspace, which still deletes.
    QTest::newRow("backspace") << 2 << "123"
                               << "\b"
                               << "12";
    // Backspace after a dropped z removes the 3 that was there before it.
    QTest::newRow("backspace after a letter") << 2 << "123"
                                              << "z\b"
                                              << "12";
    // \r is Return: it adds nothing, and the digit after it still goes in.
    QTest::newRow("enter then digit") << 2 << "12"
                                      << "\r4"
                                      << "124";
    // Box 1 takes points, letters, blanks and dashes as typed.
    QTest::newRow("other boxes unfiltered") << 1 << ""
                                            << "No.5 a-b"
                                            << "No.5 a-b";
    // Box 8 takes them too.
    QTest::newRow("second phone unfiltered by the first") << 8 << ""
                                                          << "x.y"
                                                          << "x.y";
}

void TestClients::phoneKeyFilter() {
    QFETCH(int, box);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    // The change window is opened directly, without the list.
    auto* w = forms().get<frmClientAmand>();
    w->show();
    // Lets the shown window settle before typing.
    QCoreApplication::processEvents();
    QLineEdit* e = clientBox(w, box);
    e->setText(before);
    // The cursor sits at the end, so the keys are appended.
    e->setCursorPosition(int(before.size()));
    QTest::keyClicks(e, keys);
    QCOMPARE(e->text(), after);
    // Delete removes the character after the cursor, as in any box.
    e->setCursorPosition(0);
    const QString before2 = e->text();
    // Delete at position 0 removes the first character; a one-character text leaves the box empty.
    QTest::keyClick(e, Qt::Key_Delete);
    QCOMPARE(e->text(), before2.mid(1));
}

void TestClients::enterMovesToNextControl_data() {
    // Rows name the window, the box focus starts in, the object name focus must reach after Enter,
    // and whether the keypad Enter is used.
    QTest::addColumn<bool>("changeWindow");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("keypad"); // the numeric keypad's Enter
    // In the new-client window the rows trace name 0, type, work unit 5, address 2, phone 1,
    // second phone 3, remark 4, then cmdOK.
    QTest::newRow("new: name to type") << false << "txtClient_0"
                                       << "cboClientType" << false;
    QTest::newRow("new: unit to address") << false << "txtClient_5"
                                          << "txtClient_2" << false;
    QTest::newRow("new: address to phone") << false << "txtClient_2"
                                           << "txtClient_1" << false;
    QTest::newRow("new: phone to phone 2") << false << "txtClient_1"
                                           << "txtClient_3" << false;
    QTest::newRow("new: phone 2 to remark") << false << "txtClient_3"
                                            << "txtClient_4" << false;
    QTest::newRow("new: remark to save") << false << "txtClient_4"
                                         << "cmdOK" << false;
    // In the change window the rows trace name 0, type, work unit 5, address 1, phone 2, and
    // second phone 3 to remark 8, then cmdOK.
    QTest::newRow("change: name to type") << true << "txtClient_0"
                                          << "cboClientType" << false;
    QTest::newRow("change: unit to address") << true << "txtClient_5"
                                             << "txtClient_1" << false;
    QTest::newRow("change: address to phone") << true << "txtClient_1"
                                              << "txtClient_2" << false;
    QTest::newRow("change: phone 2 to remark") << true << "txtClient_3"
                                               << "txtClient_8" << false;
    QTest::newRow("change: remark past the time") << true << "txtClient_8"
                                                  << "cmdOK" << false;
    QTest::newRow("new: keypad Enter, phone to phone 2") << false << "txtClient_1"
                                                         << "txtClient_3" << true;
    QTest::newRow("change: keypad Enter, address to phone") << true << "txtClient_1"
                                                            << "txtClient_2" << true;
}

void TestClients::enterMovesToNextControl() {
    QFETCH(bool, changeWindow);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, keypad);
    // The casts give both branches the type QWidget*, which the conditional operator needs.
    QWidget* w = changeWindow ? static_cast<QWidget*>(forms().get<frmClientAmand>())
                              : static_cast<QWidget*>(forms().get<frmNewClient>());
    // A hidden widget cannot take focus, so the change window's OK button is shown for the rows
    // that end on it.
    if (auto* change = qobject_cast<frmClientAmand*>(w)) button(change, "cmdOK")->show();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* start = w->findChild<QLineEdit*>(from);
    QVERIFY(start);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    // Text is put in the start box so the last check can show that Enter left it unchanged.
    start->setText(QStringLiteral("12"));
    if (keypad)
        QTest::keyClick(start, Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(start, Qt::Key_Return);
    // Compares the object name of the focus widget, or empty text when nothing has focus, retrying
    // until it matches.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), to);
    QCOMPARE(start->text(), QStringLiteral("12"));
}

void TestClients::changeBoxSelectsAllOnFocus() {
    auto* w = forms().get<frmClientAmand>();
    clientBox(w, 0)->setText(QStringLiteral("张伟"));
    clientBox(w, 8)->setText(QStringLiteral("常客"));
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Focusing the remark box selects its whole text.
    clientBox(w, 8)->setFocus();
    QTRY_COMPARE(clientBox(w, 8)->selectedText(), QStringLiteral("常客"));
    // A click into the box selects the whole text as well.
    QTest::mouseClick(clientBox(w, 0), Qt::LeftButton, {}, QPoint(4, 4));
    // A click into the name box selects all of its text rather than only placing the cursor.
    QTRY_COMPARE(clientBox(w, 0)->selectedText(), QStringLiteral("张伟"));
}

void TestClients::newClientPhoneTest_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("stored"); // empty with refused
    QTest::addColumn<bool>("refused");
    QTest::newRow("digits") << "13800138000"
                            << "13800138000" << false;
    // An empty phone is accepted and stored empty.
    QTest::newRow("empty") << ""
                           << "" << false;
    // Blanks around digits are trimmed before storing.
    QTest::newRow("blanks around") << " 0571 "
                                   << "0571" << false;
    // A dash is refused.
    QTest::newRow("with a dash") << "010-66881234"
                                 << "" << true;
    QTest::newRow("letters") << "12a"
                             << "" << true;
    // A single blank is refused, while an empty box is accepted.
    QTest::newRow("blank only") << " "
                                << "" << true;
}

void TestClients::newClientPhoneTest() {
    QFETCH(QString, phone);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    auto* w = forms().get<frmNewClient>();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // A name is filled in so only the phone decides the outcome.
    clientBox(w, 0)->setText(QStringLiteral("张伟"));
    clientBox(w, 1)->setText(phone);
    QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);
    // A refused phone shows the message, empties the phone box, puts focus back there, keeps the
    // name and stores nothing.
    if (refused) {
        QCOMPARE(MessageBox::lastText(), QStringLiteral(" 包含非数值字符，请检查后重新输入！"));
        QCOMPARE(clientBox(w, 1)->text(), QString());
        QTRY_VERIFY(clientBox(w, 1)->hasFocus());
        QCOMPARE(clientBox(w, 0)->text(), QStringLiteral("张伟"));
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 0);
        QVERIFY(FlashedTexts().isEmpty());
    } else {
        // An accepted phone stores one row with the trimmed number and shows the success notice.
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(Count(QStringLiteral("select count(*) from Client")), 1);
        QCOMPARE(Scalar(QStringLiteral("select 电话1 from Client")), stored);
        QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("添加成功！")});
    }
}

void TestClients::newClientSavedAndCleared() {
    // A type stored with blanks around it.
    Exec(QStringLiteral("insert into ClientType (职务) values (?)"), {QStringLiteral(" 会员 ")});
    Exec(QStringLiteral("insert into ClientType (职务) values (?)"), {QStringLiteral("经理")});
    addClient(
        {QStringLiteral("老客户"), QStringLiteral("1"), {}, {}, {}, {}, {}, QStringLiteral("2024-01-01 00:00:00")});
    Form5* list = openList();
    auto* w = forms().get<frmNewClient>();
    w->show();
    // The stored types, blanks removed, in sort order; the box starts empty.
    QCOMPARE(typeBox(w)->count(), 2);
    // The combo holds both stored types, blanks removed, 会员 first in sort order, and starts with
    // no text.
    QCOMPARE(typeBox(w)->itemText(0), QStringLiteral("会员"));
    QCOMPARE(typeBox(w)->currentText(), QString());

    // In this window box 0 is the name, 5 the work unit, 2 the address, 1 the phone, 3 the second
    // phone and 4 the remark.
    clientBox(w, 0)->setText(QStringLiteral(" 张伟 "));
    typeBox(w)->setEditText(QStringLiteral(" 贵宾 "));
    clientBox(w, 5)->setText(QStringLiteral(" 华信 "));
    clientBox(w, 2)->setText(QStringLiteral(" 北京市'朝阳区 "));
    clientBox(w, 1)->setText(QStringLiteral("13800138000"));
    clientBox(w, 3)->setText(QStringLiteral(" 010-1 "));
    clientBox(w, 4)->setText(QStringLiteral(" 常客 "));
    QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);

    const QStringList columns = {QStringLiteral("姓名"), QStringLiteral("电话1"),   QStringLiteral("地址"),
                                 QStringLiteral("职务"), QStringLiteral("单位"),    QStringLiteral("电话2"),
                                 QStringLiteral("备注"), QStringLiteral("登记时间")};
    // Name, address, second phone and remark are stored trimmed, while the type and work unit keep
    // their blanks; the time is kNow with seconds.
    const QStringList expected = {QStringLiteral("张伟"),          QStringLiteral("13800138000"),
                                  QStringLiteral("北京市'朝阳区"), QStringLiteral(" 贵宾 "),
                                  QStringLiteral(" 华信 "),        QStringLiteral("010-1"),
                                  QStringLiteral("常客"),          QStringLiteral("2024-05-03 10:15:42")};
    // The newest client's number.
    const int id = Count(QStringLiteral("select max(客户编号) from Client"));
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(clientField(id, columns.at(i)), expected.at(i));

    // The list shows the new client on top; the window stays open, every box empty.
    QCOMPARE(grid(list)->TextMatrix(1, ClientColumn::Name), QStringLiteral("张伟"));
    // The window is still loaded after saving.
    QVERIFY(forms().isLoaded<frmNewClient>());
    // Boxes 0 to 5 are emptied after saving.
    for (int i = 0; i <= 5; ++i)
        QCOMPARE(clientBox(w, i)->text(), QString());
    QCOMPARE(typeBox(w)->currentText(), QString());

    // A second click while the notice shows does not store the client twice.
    clientBox(w, 0)->setText(QStringLiteral("黄蓉"));
    QPushButton* save = button(w, "cmdOK");
    // The queued click can run only while an event loop turns, which happens while the first
    // click's notice shows; the count of one proves it stored nothing more.
    QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from Client where 姓名='黄蓉'")), 1);

    // An empty client is stored too: only its number and registration time are filled.
    QTest::mouseClick(button(w, "cmdOK"), Qt::LeftButton);
    // The third click, with every box emptied after saving 黄蓉, still stores a row with empty texts
    // and kNow's time.
    QCOMPARE(Count(QStringLiteral("select count(*) from Client where 姓名='' and 电话1='' and 职务='' and "
                                  "登记时间='2024-05-03 10:15:42'")),
             1);
}

void TestClients::search_data() {
    // Rows name the option's radio button, the text or date searched for, and the names expected
    // in list order.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // All five in number order, the result of an empty name search.
    const QStringList all = {"张三", "李四", "王五", "赵六", "O'Brien"};
    // The phone search trims the text and matches either phone: 张三's first phone and 李四's second
    // both contain 1380000.
    QTest::newRow("phone, first or second") << "Option6"
                                            << " 1380000 " << QStringList{"张三", "李四"};
    QTest::newRow("name") << "Option2"
                          << "王" << QStringList{"王五"};
    // A single quote in the text is matched like any character.
    QTest::newRow("name with a quote") << "Option2"
                                       << "O'B" << QStringList{"O'Brien"};
    // Part of an address is enough.
    QTest::newRow("address") << "Option3"
                             << "北京" << QStringList{"张三", "王五"};
    QTest::newRow("type") << "Option5"
                          << "经理" << QStringList{"张三", "赵六"};
    // 华信 matches 华信科技 as well.
    QTest::newRow("work unit") << "Option4"
                               << "华信" << QStringList{"张三", "王五"};
    // Both time forms on that day match, while 赵六 at 23:59:59 the day before does not.
    QTest::newRow("registration date, both forms") << "Option7"
                                                   << "2024-05-01" << QStringList{"张三", "李四"};
    QTest::newRow("nothing found") << "Option2"
                                   << "钱七" << QStringList{};
    // Empty text lists every client by number.
    QTest::newRow("empty text, by number") << "Option2"
                                           << "" << all;
}

void TestClients::search() {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    addClient({"张三", "13800001111", "北京市朝阳区", "经理", "华信", "", "", "2024-05-01 09:00:00"});
    addClient({"李四", "02160000000", "上海市", "散客", "东方旅行社", "13800002222", "", "2024-05-01 18:30"});
    addClient({"王五", "13900003333", "北京市海淀区", "会员", "华信科技", "", "", "2024-05-02 10:00:00"});
    addClient({"赵六", "", "", "经理", "", "", "", "2024-04-30 23:59:59"});
    addClient({"O'Brien", "1", "", "", "", "", "", "2024-05-03 08:00:00"});
    Form5* list = openList();
    QTest::mouseClick(button(list, "cmdSearchCli"), Qt::LeftButton);
    auto* w = forms().peek<frmClientSearch>();
    QVERIFY(w && w->isVisible());
    auto* date = Find<QDateTimeEdit>(w, "dtpTime");
    auto* typed = Find<QLineEdit>(w, "txtText");
    QPushButton* ok = button(w, "cmdOk");
    // The phone option is checked when the window opens.
    QVERIFY(Find<QRadioButton>(w, "Option6")->isChecked());
    chooseOption(Find<QRadioButton>(w, option));
    // The date option shows the date edit and hides the text box; OK is clicked with the mouse.
    if (option == QLatin1String("Option7")) {
        QVERIFY(date->isVisible() && !typed->isVisible());
        date->setDate(QDate::fromString(text, Qt::ISODate));
        QTest::mouseClick(ok, Qt::LeftButton);
    } else {
        // Enter leads from the text to "确 定", and Enter there searches.
        w->activateWindow();
        // The window must be active for Enter to move focus.
        QVERIFY(QTest::qWaitForWindowActive(w));
        typed->setText(text);
        QTest::keyClick(typed, Qt::Key_Return);
        QTRY_VERIFY(ok->hasFocus());
        QTest::keyClick(ok, Qt::Key_Return);
    }

    // The search window closes once the search has run.
    QTRY_VERIFY(!forms().isLoaded<frmClientSearch>());
    QCOMPARE(columnTexts(grid(list), ClientColumn::Name), names);
    // The header keeps its text after a search.
    QCOMPARE(grid(list)->TextMatrix(0, ClientColumn::Name), QStringLiteral("姓名"));
    // Row numbers start at 1 again in the results.
    if (!names.isEmpty()) QCOMPARE(grid(list)->TextMatrix(1, 0), QStringLiteral("1"));

    // "刷  新" brings back the newest clients.
    QTest::mouseClick(button(list, "cmdRes"), Qt::LeftButton);
    // O'Brien has the latest registration time and comes first; five clients plus the header make
    // 6 rows.
    QCOMPARE(columnTexts(grid(list), ClientColumn::Name).first(), QStringLiteral("O'Brien"));
    QCOMPARE(grid(list)->Rows(), 6);
}

void TestClients::leavingDateSearchEmptiesText() {
    auto* w = forms().get<frmClientSearch>();
    w->show();
    auto* date = Find<QDateTimeEdit>(w, "dtpTime");
    auto* typed = Find<QLineEdit>(w, "txtText");
    // The date starts on kNow's date and stays hidden under the default option.
    QCOMPARE(date->date(), kNow.date());
    QVERIFY(!date->isVisible());
    typed->setText(QStringLiteral("张"));
    chooseOption(Find<QRadioButton>(w, "Option7"));
    QVERIFY(date->isVisible());
    QVERIFY(!typed->isVisible());
    // The typed text is kept while the date option hides its box.
    QCOMPARE(typed->text(), QStringLiteral("张"));
    chooseOption(Find<QRadioButton>(w, "Option3"));
    QVERIFY(typed->isVisible() && !date->isVisible());
    // Moving to another option empties it.
    QCOMPARE(typed->text(), QString());
}

QTEST_MAIN(TestClients)
#include "test_clients.moc"
