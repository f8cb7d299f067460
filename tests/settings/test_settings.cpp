#include "bookings/workbench.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "core/rules/purview.h"
#include "settings/clienttypes.h"
#include "settings/maintenance.h"
#include "settings/recordingsettings.h"
#include "settings/rooms.h"
#include "settings/roomtypes.h"
#include "settings/settingspage.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "app/mainwindow.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"
#include "support/testsupport.h"
#include "telephony/devicesetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

// Rooms, room types and client types.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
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
    void pageOpensEachWindowOnce_data();
    void pageOpensEachWindowOnce();
    void captionsOpenNothing();
    void brokenPictureLeavesThePlaceWorking();
    void workbenchLabelOpensDeviceSetup();
    void menuEntryFiveAndGoingToTheTray();

private:
    Form9* openRooms();
    static QStringList comboItems(QComboBox* c);
    std::unique_ptr<TestHome> m_home;
};

void TestSettings::init() {
    ResetForTest();
    m_home = std::make_unique<TestHome>();
    for (const char* t : {"标准间", "大床房"})
        Exec(QStringLiteral("insert into Room values (?)"), {QString::fromUtf8(t)});
    Exec(QStringLiteral("insert into Desk values (?, ?, ?, ?)"),
         {QStringLiteral("101"), QStringLiteral("标准间"), QStringLiteral("2"), QStringLiteral("朝南")});
}

Form9* TestSettings::openRooms() {
    Form9* f = forms().get<Form9>();
    f->show();
    f->activateWindow();
    return f;
}

QStringList TestSettings::comboItems(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

void TestSettings::roomListNewestNameFirst() {
    Exec(QStringLiteral("insert into Desk values ('302', '', '4', '')"));
    Exec(QStringLiteral("insert into Desk values ('205', '', '', '')"));
    Form9* f = openRooms();
    Grid* g = f->msgTitle;
    QCOMPARE(g->Rows(), 4);
    const QStringList names = {QStringLiteral("302"), QStringLiteral("205"), QStringLiteral("101")};
    for (int r = 1; r <= 3; ++r) {
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
        QCOMPARE(g->TextMatrix(r, 1), names.at(r - 1));
    }
    QCOMPARE(g->TextMatrix(3, 2), QStringLiteral("标准间"));
    QCOMPARE(g->TextMatrix(3, 4), QStringLiteral("朝南"));
    QCOMPARE(comboItems(f->cboType), (QStringList{QStringLiteral("标准间"), QStringLiteral("大床房")}));
    QVERIFY(f->cboType->currentText().isEmpty());
}

void TestSettings::duplicateRoomKeepsTheOtherFields() {
    Form9* f = openRooms();
    f->txt[0]->setText(QStringLiteral(" 101 "));
    f->cboType->setEditText(QStringLiteral("大床房"));
    f->txt[1]->setText(QStringLiteral("3"));
    f->txt[2]->setText(QStringLiteral("新"));
    QTest::mouseClick(f->cmdOk, Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该房间名称已经存在 ！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1);
    QVERIFY(f->txt[0]->text().isEmpty());
    QCOMPARE(f->cboType->currentText(), QStringLiteral("大床房"));
    QCOMPARE(f->txt[1]->text(), QStringLiteral("3"));
    QCOMPARE(f->txt[2]->text(), QStringLiteral("新"));
}

void TestSettings::savedRoomIsTrimmedAndFieldsCleared() {
    Form9* f = openRooms();
    f->txt[0]->setText(QStringLiteral("  102 "));
    f->cboType->setCurrentIndex(1);
    f->txt[1]->setText(QStringLiteral(" 2 "));
    f->txt[2]->setText(QStringLiteral(" 靠窗 "));
    QTest::mouseClick(f->cmdOk, Qt::LeftButton);
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("添加成功！"));
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(Scalar(QStringLiteral("select 类型 || '|' || 容纳人数 || '|' || 备注 from Desk where 名称='102'")),
             QStringLiteral("大床房|2|靠窗"));
    for (QLineEdit* t : f->txt)
        QVERIFY(t->text().isEmpty());
    QCOMPARE(f->cboType->currentText(), QStringLiteral("大床房"));
    QTRY_COMPARE(QApplication::focusWidget(), f->txt[0]);
    QCOMPARE(f->msgTitle->Rows(), 3);
    QCOMPARE(f->msgTitle->TextMatrix(1, 1), QStringLiteral("102"));

    f->txt[0]->setText(QStringLiteral("102"));
    QTest::mouseClick(f->cmdOk, Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该房间名称已经存在 ！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk where 名称='102'")), 1);
}

void TestSettings::deleteRoom() {
    Exec(QStringLiteral("insert into Desk values ('202', '', '', '')"));
    Form9* f = openRooms();
    f->msgTitle->setRow(2); // 101 (the list is newest name first)
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("删除成功！"));
    QCOMPARE(Scalar(QStringLiteral("select group_concat(名称) from Desk")), QStringLiteral("202"));
    QCOMPARE(f->msgTitle->Rows(), 2);

    // After the reload no row is highlighted: the button does nothing until one is picked.
    ClearFlashedTexts();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1);
    QVERIFY(FlashedTexts().isEmpty());
    f->msgTitle->setRow(1);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 0);
    QCOMPARE(f->msgTitle->Rows(), 1);
    ClearFlashedTexts();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QVERIFY(FlashedTexts().isEmpty());
}

void TestSettings::enterMovesToTheNextField() {
    Form9* f = openRooms();
    f->txt[0]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f->txt[0]);
    QTest::keyClick(f->txt[0], Qt::Key_Return);
    QTRY_VERIFY(f->cboType->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), f->txt[1]);
    QCOMPARE(Count(QStringLiteral("select count(*) from Desk")), 1); // Enter saved nothing
}

void TestSettings::roomTypeAddRebuildsTheRoomsChoice() {
    Form9* rooms = openRooms();
    QTest::mouseClick(rooms->cmdUnit, Qt::LeftButton);
    Form11* types = forms().peek<Form11>();
    QVERIFY(types && types->isVisible());
    QCOMPARE(types->msgRemark->Rows(), 3);

    MessageBox::setNextInput(QStringLiteral("  豪华套房 "));
    QTest::mouseClick(types->mcdClientType[0], Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("添加成功！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Room where 房间类型='豪华套房'")), 1);
    QCOMPARE(comboItems(rooms->cboType),
             (QStringList{QStringLiteral("标准间"), QStringLiteral("大床房"), QStringLiteral("豪华套房")}));
    QCOMPARE(types->msgRemark->TextMatrix(3, 1), QStringLiteral("豪华套房"));

    MessageBox::clearShown();
    MessageBox::setNextInput(QStringLiteral("豪华套房 "));
    QTest::mouseClick(types->mcdClientType[0], Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 2); // the input box, then the refusal
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该房间类型已经存在，请重新输入！"));
    QCOMPARE(MessageBox::shown().last().title, QStringLiteral("提示"));
    QCOMPARE(Count(QStringLiteral("select count(*) from Room")), 3);
}

void TestSettings::roomTypeDeleteRebuildsTheRoomsChoice() {
    Form9* rooms = openRooms();
    Form11* types = forms().get<Form11>();
    types->msgRemark->setRow(1);
    QTest::mouseClick(types->mcdClientType[1], Qt::LeftButton);
    QCOMPARE(comboItems(rooms->cboType), (QStringList{QStringLiteral("大床房")}));
    QCOMPARE(types->msgRemark->Rows(), 2);
    QVERIFY(MessageBox::shown().isEmpty());
    // Rooms of the deleted type keep it.
    QCOMPARE(Scalar(QStringLiteral("select 类型 from Desk where 名称='101'")), QStringLiteral("标准间"));

    QTest::mouseClick(types->mcdClientType[1], Qt::LeftButton); // nothing highlighted: nothing
    QCOMPARE(types->msgRemark->Rows(), 2);
    types->msgRemark->setRow(1);
    QTest::mouseClick(types->mcdClientType[1], Qt::LeftButton);
    QCOMPARE(types->msgRemark->Rows(), 1);
    QTest::mouseClick(types->mcdClientType[1], Qt::LeftButton); // empty list: nothing
    QCOMPARE(rooms->cboType->count(), 0);

    // With the rooms window closed, the types window works on its own.
    forms().unload<Form9>();
    MessageBox::setNextInput(QStringLiteral("三人间"));
    QTest::mouseClick(types->mcdClientType[0], Qt::LeftButton);
    QCOMPARE(types->msgRemark->Rows(), 2);
    QCOMPARE(comboItems(openRooms()->cboType), (QStringList{QStringLiteral("三人间")}));
}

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
    if (clientTypes)
        forms().get<Form8>()->mcdClientType_Click(0);
    else
        forms().get<Form11>()->mcdClientType_Click(0);
    QCOMPARE(MessageBox::shown().size(), 1); // the input box only
    QCOMPARE(Count(QStringLiteral("select count(*) from Room")), 2);
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType")), 0);
}

void TestSettings::clientTypes() {
    for (const char* t : {"散客", "经理", "会员"})
        Exec(QStringLiteral("insert into ClientType values (?)"), {QString::fromUtf8(t)});
    Form8* f = forms().get<Form8>();
    f->show();
    Grid* g = f->msgClientType;
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("职务"));
    const QString sorted = Scalar(QStringLiteral("select group_concat(职务, ',') from (select 职务 from ClientType "
                                                 "order by 职务)"));
    QStringList shown;
    for (int r = 1; r < g->Rows(); ++r)
        shown << g->TextMatrix(r, 1);
    QCOMPARE(shown.join(u','), sorted);

    MessageBox::setNextInput(QStringLiteral(" 协议客户 "));
    QTest::mouseClick(f->mcdClientType[0], Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("添加成功！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType where 职务='协议客户'")), 1);
    QTRY_COMPARE(g->Rows(), 5);

    MessageBox::setNextInput(QStringLiteral("协议客户"));
    QTest::mouseClick(f->mcdClientType[0], Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该职务已经存在，请重新输入职务！"));
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType")), 4);

    const QString victim = g->TextMatrix(2, 1);
    g->setRow(2);
    QTest::mouseClick(f->mcdClientType[1], Qt::LeftButton);
    QCOMPARE(Count(QStringLiteral("select count(*) from ClientType where 职务=?"), {victim}), 0);
    QCOMPARE(g->Rows(), 4);
    QCOMPARE(FlashedTexts().value(0), QStringLiteral("删除成功！"));
}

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
    if (window == QLatin1String("frmCenterMa")) {
        // The operators window is another folder's: the main window opens it.
        QCOMPARE(main.opened, QList<DeskWindow>(2, DeskWindow::Operators));
        return;
    }
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == window && w->isVisible()) ++open;
    QCOMPARE(open, 1);
}

void TestSettings::captionsOpenNothing() {
    Form7* page = forms().get<Form7>();
    page->show();
    const QList<QLabel*> captions = {page->Label31[0], page->Label31[1], page->Label31[4], page->Label9, page->Label30};
    QStringList texts;
    for (QLabel* c : captions) {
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
    QVERIFY(page->ImgWaterFountain->pixmap().isNull());
    QTest::mouseClick(page->ImgWaterFountain, Qt::LeftButton);
    QVERIFY(forms().isLoaded<Form9>());
}

void TestSettings::workbenchLabelOpensDeviceSetup() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main; // the link asks the main window to open the device setup
    Form3* bench = forms().get<Form3>();
    bench->show();
    QTest::mouseClick(bench->LabRecord, Qt::LeftButton);
    DeviceSetupWindow* rec = forms().peek<DeviceSetupWindow>();
    QVERIFY(rec && rec->isVisible());
    rec->close();
    QTRY_VERIFY(!forms().isLoaded<DeviceSetupWindow>());
    QTest::mouseClick(bench->LabRecord, Qt::LeftButton);
    QVERIFY(forms().isLoaded<DeviceSetupWindow>());
    forms().unload<DeviceSetupWindow>();

    // The link is no way round the settings right.
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11110"));
    QTest::mouseClick(bench->LabRecord, Qt::LeftButton);
    QVERIFY(!forms().isLoaded<DeviceSetupWindow>());
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("没有使用权限 ！")});
}

void TestSettings::menuEntryFiveAndGoingToTheTray() {
    Form1 main;
    main.show();
    Form1::loadScreen(5);
    QVERIFY(Form1::isScreenLoaded(5));
    Form7* page = forms().peek<Form7>();
    QVERIFY(page && page->isVisible());
    page->Image18_Click();
    page->ImgWaterFountain_Click();
    forms().peek<frmCenterMa>()->cmdUser_Click(0);
    forms().peek<Form9>()->cmdUnit_Click();
    QVERIFY(forms().isLoaded<frmUser>() && forms().isLoaded<Form11>());
    main.minimiseToTray();
    for (bool loaded : {forms().isLoaded<frmUser>(), forms().isLoaded<frmCenterMa>(), forms().isLoaded<Form9>(),
                        forms().isLoaded<Form11>()})
        QVERIFY(!loaded);
    QVERIFY(!Form1::isScreenLoaded(5));
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
