/*
 * Tests the rooms window (Form9), the room-type window (Form11), the client-type window (Form8),
 * the settings page (Form7), the workbench's device link and main-window screen 5. Every test
 * starts in init from ResetForTest and a fresh TestHome, seeded with two room types and room 101;
 * cleanup drops that home after each test. Widgets are found by object name through the static
 * helpers, and messages are read back from MessageBox and FlashedTexts. The data-driven tests put
 * std::function steps and checks straight into QTest table columns.
 */
#include "app/mainwindow.h"
#include "bookings/workbench.h"
#include "core/rules/purview.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "settings/clienttypes.h"
#include "settings/maintenance.h"
#include "settings/recordingsettings.h"
#include "settings/rooms.h"
#include "settings/roomtypes.h"
#include "settings/settingspage.h"
#include "support/testsupport.h"
#include "telephony/devicesetup.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using Step = std::function<void()>;
using Check = std::function<bool()>;
// QTest::addColumn<Step> and QFETCH(Step, …) only compile for types registered as metatypes, so
// both function aliases are declared here.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Check)

// Rooms, room types and client types.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each one sees only the seeded rows plus whatever it
    // inserts itself.
    void init();
    // Dropping the home after each test keeps one test's files and database from reaching the
    // next.
    void cleanup() { m_home.reset(); }

    void roomListNewestNameFirst();
    void duplicateRoomKeepsTheOtherFields();
    void savedRoomIsTrimmedAndFieldsCleared();
    void deleteRoom();
    void enterMovesToTheNextField();
    void roomTypeAddRebuildsTheRoomsChoice();
    void roomTypeDeleteRebuildsTheRoomsChoice();
    void emptyInputAddsNothing_data();
    void emptyInputAddsNothing();
    void clientTypes();
    void refusedWriteIsSaid_data();
    void refusedWriteIsSaid();
    void pageOpensEachWindowOnce_data();
    void pageOpensEachWindowOnce();
    void captionsOpenNothing();
    void brokenPictureLeavesThePlaceWorking();
    void workbenchLabelOpensDeviceSetup();
    void menuEntryFiveAndGoingToTheTray();

private:
    // Shows and activates the rooms window so that focus checks on its fields can pass.
    Form9* openRooms();
    static QStringList comboItems(QComboBox* c);
    // The rooms window's entry boxes (name, capacity, remark) and type choice; any window's
    // buttons and lists, found by name.
    static QLineEdit* txt(Form9* f, int i);
    static QComboBox* typeChoice(Form9* f);
    static QPushButton* button(QWidget* w, const char* name);
    static Grid* grid(QWidget* w, const char* name);
    std::unique_ptr<TestHome> m_home;
};

// Desk columns are, in order, name, type, capacity and remark, so room 101 gets the first seeded
// type, capacity 2 and a remark.
void TestSettings::init() {
    ResetForTest();
    m_home = std::make_unique<TestHome>();
    for (const char* t : {"标准间", "大床房"})
        Exec(QStringLiteral("insert into Room values (?)"), {QString::fromUtf8(t)});
    Exec(QStringLiteral("insert into Desk values (?, ?, ?, ?)"),
         {QStringLiteral("101"), QStringLiteral("标准间"), QStringLiteral("2"), QStringLiteral("朝南")});
}

Form9* TestSettings::openRooms() {
    // get yields the window even right after a reset, where peek would return null for a window
    // that is not loaded.
    Form9* f = forms().get<Form9>();
    f->show();
    f->activateWindow();
    return f;
}

QLineEdit* TestSettings::txt(Form9* f, int i) {
    // Entry boxes are named txt_0, txt_1 and txt_2, so i selects name, capacity or remark.
    return Find<QLineEdit>(f, QStringLiteral("txt_%1").arg(i));
}

QComboBox* TestSettings::typeChoice(Form9* f) {
    return Find<QComboBox>(f, QStringLiteral("cboType"));
}

QPushButton* TestSettings::button(QWidget* w, const char* name) {
    return Find<QPushButton>(w, QString::fromLatin1(name));
}

Grid* TestSettings::grid(QWidget* w, const char* name) {
    return Find<Grid>(w, QString::fromLatin1(name));
}

// Collects every item text in order, so a whole choice list can be compared in one QCOMPARE.
QStringList TestSettings::comboItems(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Rooms are listed in descending name order rather than insertion order: 302 was inserted before
// 205, and both appear above 101.
void TestSettings::roomListNewestNameFirst() {
    Exec(QStringLiteral("insert into Desk values ('302', '', '4', '')"));
    Exec(QStringLiteral("insert into Desk values ('205', '', '', '')"));
    Form9* f = openRooms();
    Grid* g = grid(f, "msgTitle");
    // Row 0 is the header, so three rooms give four rows.
    QCOMPARE(g->Rows(), 4);
    const QStringList names = {QStringLiteral("302"), QStringLiteral("205"), QStringLiteral("101")};
    for (int r = 1; r <= 3; ++r) {
        // Column 0 is a 1-based running number, independent of the room name.
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
        QCOMPARE(g->TextMatrix(r, 1), names.at(r - 1));
    }
    // Row 3 is room 101; column 2 holds its type and column 4 its remark.
    QCOMPARE(g->TextMatrix(3, 2), QStringLiteral("标准间"));
    QCOMPARE(g->TextMatrix(3, 4), QStringLiteral("朝南"));
    // The type choice lists the Room table's types, but nothing is picked when the window opens.
    QCOMPARE(comboItems(typeChoice(f)), (QStringList{QStringLiteral("标准间"), QStringLiteral("大床房")}));
    QVERIFY(typeChoice(f)->currentText().isEmpty());
}

// " 101 " matches the seeded room once it is trimmed, so the save is refused.
void TestSettings::duplicateRoomKeepsTheOtherFields() {
    Form9* f = openRooms();
    txt(f, 0)->setText(QStringLiteral(" 101 "));
    typeChoice(f)->setEditText(QStringLiteral("大床房"));
    txt(f, 1)->setText(QStringLiteral("3"));
    txt(f, 2)->setText(QStringLiteral("新"));
    QTest::mouseClick(button(f, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该房间名称已经存在 ！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1);
    // After a refused save only the name box is emptied; type, capacity and remark stay for the
    // next try.
    QVERIFY(txt(f, 0)->text().isEmpty());
    QCOMPARE(typeChoice(f)->currentText(), QStringLiteral("大床房"));
    QCOMPARE(txt(f, 1)->text(), QStringLiteral("3"));
    QCOMPARE(txt(f, 2)->text(), QStringLiteral("新"));
}

// Text is trimmed before storing, and a successful save only flashes a note instead of opening a
// message box.
void TestSettings::savedRoomIsTrimmedAndFieldsCleared() {
    Form9* f = openRooms();
    txt(f, 0)->setText(QStringLiteral("  102 "));
    // Index 1 is the second seeded type, which the stored row must carry.
    typeChoice(f)->setCurrentIndex(1);
    txt(f, 1)->setText(QStringLiteral(" 2 "));
    txt(f, 2)->setText(QStringLiteral(" 靠窗 "));
    QTest::mouseClick(button(f, "cmdOk"), Qt::LeftButton);
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("添加成功！"));
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(Scalar(QStringLiteral("select 类型 || '|' || 容纳人数 || '|' || 备注 from Desk where 名称='102'")),
             QStringLiteral("大床房|2|靠窗"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(txt(f, i)->text().isEmpty());
    // Unlike the text boxes, the type choice keeps its pick after the save.
    QCOMPARE(typeChoice(f)->currentText(), QStringLiteral("大床房"));
    // Focus moves through the event loop, so the check retries until the name box has it.
    QTRY_COMPARE(QApplication::focusWidget(), txt(f, 0));
    // Header plus 102 and 101; 102 sorts above 101 in descending order, so it is row 1.
    QCOMPARE(grid(f, "msgTitle")->Rows(), 3);
    QCOMPARE(grid(f, "msgTitle")->TextMatrix(1, 1), QStringLiteral("102"));

    // The same name is refused again, so the table still holds one 102.
    txt(f, 0)->setText(QStringLiteral("102"));
    QTest::mouseClick(button(f, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该房间名称已经存在 ！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk where 名称='102'")), 1);
}

void TestSettings::deleteRoom() {
    // A second room is added so the list holds 202 then 101 and the delete can be aimed at the
    // lower row.
    Exec(QStringLiteral("insert into Desk values ('202', '', '', '')"));
    Form9* f = openRooms();
    grid(f, "msgTitle")->setRow(2); // 101 (the list is newest name first)
    QTest::mouseClick(button(f, "Command1"), Qt::LeftButton);
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("删除成功！"));
    // Only 202 remains, so the row at row 2 was the one removed.
    QCOMPARE(Column(QStringLiteral("select 名称 from Desk")).join(u','), QStringLiteral("202"));
    QCOMPARE(grid(f, "msgTitle")->Rows(), 2);

    // After the reload no row is highlighted: the button does nothing until one is picked.
    ClearFlashedTexts();
    QTest::mouseClick(button(f, "Command1"), Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1);
    QVERIFY(FlashedTexts().isEmpty());
    // With 202 now the only room, row 1 picks it; deleting it leaves just the header row.
    grid(f, "msgTitle")->setRow(1);
    QTest::mouseClick(button(f, "Command1"), Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 0);
    QCOMPARE(grid(f, "msgTitle")->Rows(), 1);
    // Clicking delete on a list with no rooms neither removes nor flashes anything.
    ClearFlashedTexts();
    QTest::mouseClick(button(f, "Command1"), Qt::LeftButton);
    QVERIFY(FlashedTexts().isEmpty());
}

// Return moves focus from the name box to the type choice, then on to the capacity box, without
// saving.
void TestSettings::enterMovesToTheNextField() {
    Form9* f = openRooms();
    txt(f, 0)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), txt(f, 0));
    QTest::keyClick(txt(f, 0), Qt::Key_Return);
    QTRY_VERIFY(typeChoice(f)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), txt(f, 1));
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1); // Enter saved nothing
}

// cmdUnit opens the room-type window; its grid shows the header plus the two seeded types.
void TestSettings::roomTypeAddRebuildsTheRoomsChoice() {
    Form9* rooms = openRooms();
    QTest::mouseClick(button(rooms, "cmdUnit"), Qt::LeftButton);
    Form11* types = forms().peek<Form11>();
    QVERIFY(types && types->isVisible());
    QCOMPARE(grid(types, "msgRemark")->Rows(), 3);

    // The answer's surrounding blanks are trimmed before the insert, and the rooms window's choice
    // is rebuilt at once with the new type last.
    MessageBox::setNextInput(QStringLiteral("  豪华套房 "));
    QTest::mouseClick(button(types, "mcdClientType_0"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("添加成功！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Room where 房间类型='豪华套房'")), 1);
    QCOMPARE(comboItems(typeChoice(rooms)),
             (QStringList{QStringLiteral("标准间"), QStringLiteral("大床房"), QStringLiteral("豪华套房")}));
    QCOMPARE(grid(types, "msgRemark")->TextMatrix(3, 1), QStringLiteral("豪华套房"));

    MessageBox::clearShown();
    // After trimming, this answer equals the type just added, so it is refused and the table keeps
    // three types.
    MessageBox::setNextInput(QStringLiteral("豪华套房 "));
    QTest::mouseClick(button(types, "mcdClientType_0"), Qt::LeftButton);
    // clearShown just before the click means only the input box and the refusal are counted.
    QCOMPARE(MessageBox::shown().size(), 2); // the input box, then the refusal
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该房间类型已经存在，请重新输入！"));
    QCOMPARE(MessageBox::shown().last().title, QStringLiteral("提示"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Room")), 3);
}

void TestSettings::roomTypeDeleteRebuildsTheRoomsChoice() {
    Form9* rooms = openRooms();
    // The type window is loaded directly here, not through the rooms window's button.
    Form11* types = forms().get<Form11>();
    // Row 1 is the first seeded type; deleting it opens no message box and takes it out of the
    // rooms' choice.
    grid(types, "msgRemark")->setRow(1);
    QTest::mouseClick(button(types, "mcdClientType_1"), Qt::LeftButton);
    QCOMPARE(comboItems(typeChoice(rooms)), (QStringList{QStringLiteral("大床房")}));
    QCOMPARE(grid(types, "msgRemark")->Rows(), 2);
    QVERIFY(MessageBox::shown().isEmpty());
    // Rooms of the deleted type keep it.
    QCOMPARE(Scalar(QStringLiteral("select 类型 from Desk where 名称='101'")), QStringLiteral("标准间"));

    // The reload leaves no row highlighted, so a click without a new pick does nothing.
    QTest::mouseClick(button(types, "mcdClientType_1"), Qt::LeftButton); // nothing highlighted: nothing
    QCOMPARE(grid(types, "msgRemark")->Rows(), 2);
    grid(types, "msgRemark")->setRow(1);
    QTest::mouseClick(button(types, "mcdClientType_1"), Qt::LeftButton);
    QCOMPARE(grid(types, "msgRemark")->Rows(), 1);
    // Both types are gone, so the rooms' choice ends up with no items.
    QTest::mouseClick(button(types, "mcdClientType_1"), Qt::LeftButton); // empty list: nothing
    QCOMPARE(typeChoice(rooms)->count(), 0);

    // With the rooms window closed, the types window works on its own.
    forms().unload<Form9>();
    MessageBox::setNextInput(QStringLiteral("三人间"));
    QTest::mouseClick(button(types, "mcdClientType_0"), Qt::LeftButton);
    QCOMPARE(grid(types, "msgRemark")->Rows(), 2);
    QCOMPARE(comboItems(typeChoice(openRooms())), (QStringList{QStringLiteral("三人间")}));
}

// An empty answer stands for a cancelled input box and a blank one for spaces only, each tried on
// both type windows.
void TestSettings::emptyInputAddsNothing_data() {
    QTest::addColumn<bool>("clientTypes");
    QTest::addColumn<QString>("answer");
    QTest::newRow("room type, cancelled") << false << "";
    QTest::newRow("room type, blanks") << false << "   ";
    QTest::newRow("client type, cancelled") << true << "";
    QTest::newRow("client type, blanks") << true << "  ";
}

void TestSettings::emptyInputAddsNothing() {
    QFETCH(bool, clientTypes);
    QFETCH(QString, answer);
    MessageBox::setNextInput(answer);
    // Form8 is the client-type window and Form11 the room-type window; both use the same
    // add-button name.
    QWidget* w = clientTypes ? static_cast<QWidget*>(forms().get<Form8>()) : forms().get<Form11>();
    QTest::mouseClick(button(w, "mcdClientType_0"), Qt::LeftButton);
    // Only the input box appears: no refusal or success box follows an empty or blank answer.
    QCOMPARE(MessageBox::shown().size(), 1); // the input box only
    // Room still holds its two seeded types and ClientType stays empty, so neither window added
    // anything.
    QCOMPARE(Count(QStringLiteral("select count(*) from Room")), 2);
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType")), 0);
}

// Three client types are seeded in an order different from their sort order.
void TestSettings::clientTypes() {
    for (const char* t : {"散客", "经理", "会员"})
        Exec(QStringLiteral("insert into ClientType values (?)"), {QString::fromUtf8(t)});
    Form8* f = forms().get<Form8>();
    f->show();
    Grid* g = grid(f, "msgClientType");
    // Column 1 of the header row carries the caption, and data rows follow the same order as the
    // SQL order by.
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("职务"));
    const QString sorted = Column(QStringLiteral("select 职务 from ClientType order by 职务")).join(u',');
    QStringList shown;
    for (int r = 1; r < g->Rows(); ++r)
        shown << g->TextMatrix(r, 1);
    QCOMPARE(shown.join(u','), sorted);

    // The answer is trimmed before the insert.
    MessageBox::setNextInput(QStringLiteral(" 协议客户 "));
    QTest::mouseClick(button(f, "mcdClientType_0"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("添加成功！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType where 职务='协议客户'")), 1);
    // Header plus four types gives five rows; the retry allows for a grid reload that lands after
    // the click returns.
    QTRY_COMPARE(g->Rows(), 5);

    MessageBox::setNextInput(QStringLiteral("协议客户"));
    QTest::mouseClick(button(f, "mcdClientType_0"), Qt::LeftButton);
    // The second add matches the stored name and is refused, leaving four types.
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该职务已经存在，请重新输入职务！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType")), 4);

    // The row's text is read before it is deleted, so the check can look for exactly that name.
    const QString victim = g->TextMatrix(2, 1);
    g->setRow(2);
    QTest::mouseClick(button(f, "mcdClientType_1"), Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType where 职务=?"), {victim}), 0);
    QCOMPARE(g->Rows(), 4);
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("删除成功！"));
}

// Each row names the statement the database refuses, a step that sets it off and a check that
// neither the tables nor the window moved.
void TestSettings::refusedWriteIsSaid_data() {
    QTest::addColumn<QString>("refused"); // "<insert|delete> on <table>", refused by the database
    QTest::addColumn<Step>("act");
    QTest::addColumn<Check>("unchanged");

    QTest::newRow("room saved") << "insert on Desk" << Step([this] {
        Form9* f = openRooms();
        txt(f, 0)->setText(QStringLiteral("102"));
        txt(f, 1)->setText(QStringLiteral("2"));
        QTest::mouseClick(button(f, "cmdOk"), Qt::LeftButton);
    }) << Check([] {
        // The fields stay as typed, to try again.
        Form9* f = forms().peek<Form9>();
        return Count(QStringLiteral("select count(*) from Desk")) == 1 && txt(f, 0)->text() == QStringLiteral("102") &&
               txt(f, 1)->text() == QStringLiteral("2");
    });
    QTest::newRow("room deleted") << "delete on Desk" << Step([this] {
        Form9* f = openRooms();
        grid(f, "msgTitle")->setRow(1);
        QTest::mouseClick(button(f, "Command1"), Qt::LeftButton);
    }) << Check([] {
        // Only room 101 remains, and the grid keeps its header plus that row.
        return Count(QStringLiteral("select count(*) from Desk")) == 1 &&
               grid(forms().peek<Form9>(), "msgTitle")->Rows() == 2;
    });
    QTest::newRow("room type added") << "insert on Room" << Step([] {
        MessageBox::setNextInput(QStringLiteral("三人间"));
        QTest::mouseClick(button(forms().get<Form11>(), "mcdClientType_0"), Qt::LeftButton);
    }) << Check([] {
        // Room keeps its two seeded types and the type grid its three rows.
        return Count(QStringLiteral("select count(*) from Room")) == 2 &&
               grid(forms().peek<Form11>(), "msgRemark")->Rows() == 3;
    });
    QTest::newRow("room type deleted") << "delete on Room" << Step([] {
        Form11* types = forms().get<Form11>();
        grid(types, "msgRemark")->setRow(1);
        QTest::mouseClick(button(types, "mcdClientType_1"), Qt::LeftButton);
    }) << Check([] {
        // The first seeded type is still in row 1 after the refused delete.
        return Count(QStringLiteral("select count(*) from Room")) == 2 &&
               grid(forms().peek<Form11>(), "msgRemark")->TextMatrix(1, 1) == QStringLiteral("标准间");
    });
    QTest::newRow("client type added") << "insert on ClientType" << Step([] {
        MessageBox::setNextInput(QStringLiteral("经理"));
        QTest::mouseClick(button(forms().get<Form8>(), "mcdClientType_0"), Qt::LeftButton);
    }) << Check([] { return Count(QStringLiteral("select count(*) from ClientType")) == 0; });
    QTest::newRow("client type deleted") << "delete on ClientType" << Step([] {
        // A client type is seeded inside the step so there is a row to delete.
        Exec(QStringLiteral("insert into ClientType values ('经理')"));
        Form8* f = forms().get<Form8>();
        grid(f, "msgClientType")->setRow(1);
        QTest::mouseClick(button(f, "mcdClientType_1"), Qt::LeftButton);
    }) << Check([] {
        return Count(QStringLiteral("select count(*) from ClientType")) == 1 &&
               grid(forms().peek<Form8>(), "msgClientType")->TextMatrix(1, 1) == QStringLiteral("经理");
    });
    QTest::newRow("operator deleted") << "delete on sysUser" << Step([] {
        // A second operator is seeded so there is one to delete besides the one already there.
        Exec(QStringLiteral("insert into sysUser values ('张三', '', '10000', '')"));
        frmCenterMa* list = forms().get<frmCenterMa>();
        list->show();
        grid(list, "msgUser")->setRow(1); // 张三, before 管理员
        // The delete asks for confirmation first; the queued Yes lets it reach the database.
        MessageBox::setNextAnswer(MessageBox::Answer::Yes);
        QTest::mouseClick(button(list, "cmdUser_2"), Qt::LeftButton);
    }) << Check([] {
        // The reloaded list still shows him.
        return Count(QStringLiteral("select count(*) from sysUser")) == 2 &&
               grid(forms().peek<frmCenterMa>(), "msgUser")->TextMatrix(1, 1) == QStringLiteral("张三");
    });
}

// Splitting "delete on Desk" gives "delete", "on" and "Desk"; words 0 and 2 are the statement kind
// and the table handed to RefuseWrites.
void TestSettings::refusedWriteIsSaid() {
    QFETCH(QString, refused);
    QFETCH(Step, act);
    QFETCH(Check, unchanged);
    const QStringList words = refused.split(u' ');
    RefuseWrites(words.at(0), words.at(2));
    // The log says what was not stored and the engine's reason (a type added reports only the
    // failed statement itself).
    const bool typeAdded = words.at(0) == QLatin1String("insert") &&
                           (words.at(2) == QLatin1String("Room") || words.at(2) == QLatin1String("ClientType"));
    // QTest fails the test if an ignored message never arrives, so the warning is expected for
    // every row except the two type inserts.
    if (!typeAdded)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("was not (added|removed|changed|stored): .*refused")));
    act();
    // Every refused write ends in the same failure box, and no success note or success box follows
    // it.
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据库操作失败 ！"));
    QVERIFY(!FlashedTexts().contains(QStringLiteral("删除成功！")));
    for (const auto& box : MessageBox::shown())
        QVERIFY(box.text != QStringLiteral("添加成功！"));
    QVERIFY(unchanged());
}

// The row name is the page caption; the columns give the picture's object name and the object name
// of the window it opens.
void TestSettings::pageOpensEachWindowOnce_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("window");
    QTest::newRow("操作员") << "Image18"
                            << "frmCenterMa";
    QTest::newRow("职务设置") << "Image12"
                              << "Form8";
    QTest::newRow("房间设置") << "ImgWaterFountain"
                              << "Form9";
    QTest::newRow("录音设置") << "ImgBackData"
                              << "frmRecordset";
    QTest::newRow("数据维护") << "Image7"
                              << "Form25";
}

// Two clicks on the same picture check that a second click does not open a second window.
void TestSettings::pageOpensEachWindowOnce() {
    QFETCH(QString, picture);
    QFETCH(QString, window);
    FakeMainWindow main;
    Form7* page = forms().get<Form7>();
    page->show();
    auto* pic = page->findChild<QLabel*>(picture);
    QVERIFY(pic);
    QVERIFY(!pic->pixmap().isNull()); // the shipped picture
    QTest::mouseClick(pic, Qt::LeftButton);
    QTest::mouseClick(pic, Qt::LeftButton);
    // The page asks the fake main window for the operators window instead of opening it, so both
    // requests are recorded and nothing else is counted.
    if (window == QLatin1String("frmCenterMa")) {
        // The operators window is another folder's: the main window opens it.
        QCOMPARE(main.opened, QList<DeskWindow>(2, DeskWindow::Operators));
        return;
    }
    // Counts visible top-level widgets with the expected object name; exactly one means the second
    // click reused the open window.
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == window && w->isVisible()) ++open;
    QCOMPARE(open, 1);
}

// The captions next to the pictures are plain labels: clicking each one loads none of the five
// windows.
void TestSettings::captionsOpenNothing() {
    Form7* page = forms().get<Form7>();
    page->show();
    QStringList texts;
    for (const char* name : {"Label31_0", "Label31_1", "Label31_4", "Label9", "Label30"}) {
        auto* c = Find<QLabel>(page, QString::fromLatin1(name));
        texts << c->text();
        QTest::mouseClick(c, Qt::LeftButton);
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("操作员"), QStringLiteral("数据维护"), QStringLiteral("职务设置"),
                                 QStringLiteral("房间设置"), QStringLiteral("录音设置")}));
    QVERIFY(!forms().isLoaded<frmCenterMa>() && !forms().isLoaded<Form8>() && !forms().isLoaded<Form9>() &&
            !forms().isLoaded<frmRecordset>() && !forms().isLoaded<Form25>());
}

void TestSettings::brokenPictureLeavesThePlaceWorking() {
    // A picture in the program folder replaces the shipped one; an unreadable one shows nothing.
    QDir().mkpath(m_home->file(QStringLiteral("image")));
    QFile f(m_home->file(QStringLiteral("image/page_rooms.png")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    Form7* page = forms().get<Form7>();
    page->show();
    QVERIFY(Find<QLabel>(page, QStringLiteral("ImgWaterFountain"))->pixmap().isNull());
    // An empty picture still takes clicks, so the rooms window loads.
    QTest::mouseClick(Find<QLabel>(page, QStringLiteral("ImgWaterFountain")), Qt::LeftButton);
    QVERIFY(forms().isLoaded<Form9>());
}

void TestSettings::workbenchLabelOpensDeviceSetup() {
    // The operator record must be set before the click, since the workbench link checks it on
    // every click.
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main; // the link asks the main window to open the device setup
    Form3* bench = forms().get<Form3>();
    bench->show();
    QTest::mouseClick(Find<QLabel>(bench, QStringLiteral("LabRecord")), Qt::LeftButton);
    DeviceSetupWindow* rec = forms().peek<DeviceSetupWindow>();
    QVERIFY(rec && rec->isVisible());
    rec->close();
    // Closing unloads the window through the event loop, so the check retries until it is gone.
    QTRY_VERIFY(!forms().isLoaded<DeviceSetupWindow>());
    // A second click after the unload loads the window again instead of finding a stale one.
    QTest::mouseClick(Find<QLabel>(bench, QStringLiteral("LabRecord")), Qt::LeftButton);
    QVERIFY(forms().isLoaded<DeviceSetupWindow>());
    forms().unload<DeviceSetupWindow>();

    // The link is no way round the settings right.
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11110"));
    // With this record the click loads nothing and flashes exactly one text, the no-permission
    // message.
    QTest::mouseClick(Find<QLabel>(bench, QStringLiteral("LabRecord")), Qt::LeftButton);
    QVERIFY(!forms().isLoaded<DeviceSetupWindow>());
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("没有使用权限 ！")});
}

void TestSettings::menuEntryFiveAndGoingToTheTray() {
    Form1 main;
    main.show();
    // Screen 5 shows the settings page inside the main window.
    Form1::loadScreen(5);
    QVERIFY(Form1::isScreenLoaded(5));
    Form7* page = forms().peek<Form7>();
    QVERIFY(page && page->isVisible());
    QTest::mouseClick(Find<QLabel>(page, QStringLiteral("Image18")), Qt::LeftButton);
    QTest::mouseClick(Find<QLabel>(page, QStringLiteral("ImgWaterFountain")), Qt::LeftButton);
    // The operators and rooms windows opened by the page in turn open their own child windows,
    // frmUser and Form11.
    QTest::mouseClick(button(forms().peek<frmCenterMa>(), "cmdUser_0"), Qt::LeftButton);
    QTest::mouseClick(button(forms().peek<Form9>(), "cmdUnit"), Qt::LeftButton);
    QVERIFY(forms().isLoaded<frmUser>() && forms().isLoaded<Form11>());
    // Going to the tray unloads the whole chain of windows opened from screen 5, and the screen
    // itself.
    main.hideToTray();
    // The loaded flags are read only after hideToTray returns.
    for (bool loaded : {forms().isLoaded<frmUser>(), forms().isLoaded<frmCenterMa>(), forms().isLoaded<Form9>(),
                        forms().isLoaded<Form11>()})
        QVERIFY(!loaded);
    QVERIFY(!Form1::isScreenLoaded(5));
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
