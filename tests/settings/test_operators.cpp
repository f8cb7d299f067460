/*
 * Tests the operator list frmCenterMa, the editor frmUser and the HasPurview rights check. init
 * seeds operator 张三 beside the administrator the list already shows. 张三 has password "abc" (stored
 * hashed), rights "10100" and description 前台. Helpers find widgets by object name. Tests open the
 * editor through the list buttons, read it back with forms().peek, click cmdOk, and then check
 * MessageBox::lastText, the sysUser rows via Count and Scalar, and the stored hash with
 * Password::verify. MessageBox::setNextAnswer decides how a question is answered, and
 * MessageBox::shown keeps every box for the checks.
 */
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/password.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The operator list's grid and its buttons 新建, 修改, 删除.
Grid* users(frmCenterMa* list) {
    return Find<Grid>(list, QStringLiteral("msgUser"));
}
QPushButton* userButton(frmCenterMa* list, int index) {
    // The tests use index 0 to open an empty editor, 1 to edit the highlighted row and 2 to delete
    // it.
    return Find<QPushButton>(list, QStringLiteral("cmdUser_%1").arg(index));
}

// The editor's boxes "Text1_<i>": name, password, password again, description.
QLineEdit* editorBox(const frmUser* e, int i) {
    return Find<QLineEdit>(e, QStringLiteral("Text1_%1").arg(i));
}

// The editor's right boxes "chkPurview_<i>", left to right as the menu entries.
QCheckBox* rightBox(const frmUser* e, int i) {
    return Find<QCheckBox>(e, QStringLiteral("chkPurview_%1").arg(i));
}

QList<QCheckBox*> rightBoxes(const frmUser* e) {
    QList<QCheckBox*> all;
    // Five boxes, one for each position 1 to 5 of a rights string.
    for (int i = 0; i < 5; ++i)
        all << rightBox(e, i);
    return all;
}

} // namespace

// Operators: the list, the editor in both modes, deleting, and the rights test of the menu.
class TestOperators : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_home.reset(); }

    void hasPurview_data();
    void hasPurview();
    void listNeverShowsThePasswordHash();
    void add_data();
    void add();
    void change_data();
    void change();
    void changeMismatchLeavesTheRow();
    void unreadableOperatorIsNotOffered();
    void administratorRightsAreGreyedAndKept();
    void deleteOperator_data();
    void deleteOperator();
    void openEditorOnlyComesForward();
    void tabReachesTheButtons();

private:
    frmCenterMa* openList();
    frmUser* openEditorFor(const QString& name);
    static void fill(frmUser* e, const QString& name, const QString& pw1, const QString& pw2, const QString& rights,
                     const QString& description);
    std::unique_ptr<TestHome> m_home;
};

void TestOperators::init() {
    ResetForTest();
    m_home = std::make_unique<TestHome>();
    Exec(QStringLiteral("insert into sysUser values (?, ?, ?, ?)"),
         {QStringLiteral("张三"), Password::hash(QStringLiteral("abc")), QStringLiteral("10100"),
          QStringLiteral("前台")});
}

frmCenterMa* TestOperators::openList() {
    frmCenterMa* list = forms().get<frmCenterMa>();
    list->show();
    return list;
}

frmUser* TestOperators::openEditorFor(const QString& name) {
    frmCenterMa* list = openList();
    // Highlights the row whose name column matches; with several matches the last one stays
    // highlighted.
    for (int r = 1; r < users(list)->Rows(); ++r)
        if (users(list)->TextMatrix(r, 1) == name) users(list)->setRow(r);
    // If no row matched, the highlight is left where it was and nothing is clicked, so the caller
    // gets nullptr instead of an editor for the wrong operator.
    if (users(list)->TextMatrix(users(list)->Row(), 1) != name) return nullptr;
    QTest::mouseClick(userButton(list, 1), Qt::LeftButton);
    return forms().peek<frmUser>();
}

void TestOperators::fill(frmUser* e, const QString& name, const QString& pw1, const QString& pw2, const QString& rights,
                         const QString& description) {
    // Disabled boxes are skipped: the name box in edit mode and every right box for the
    // administrator. rights must have at least five characters, and '1' ticks a box.
    if (editorBox(e, 0)->isEnabled()) editorBox(e, 0)->setText(name);
    editorBox(e, 1)->setText(pw1);
    editorBox(e, 2)->setText(pw2);
    for (int i = 0; i < 5; ++i)
        if (rightBox(e, i)->isEnabled()) rightBox(e, i)->setChecked(rights.at(i) == QLatin1Char('1'));
    editorBox(e, 3)->setText(description);
}

void TestOperators::hasPurview_data() {
    QTest::addColumn<QString>("purview");
    // Entry k-1 is the expected answer for right k.
    QTest::addColumn<QList<bool>>("allowed"); // positions 1..5
    QTest::newRow("all") << "11111" << QList<bool>{true, true, true, true, true};
    QTest::newRow("none") << "00000" << QList<bool>{false, false, false, false, false};
    QTest::newRow("each position alone") << "10000" << QList<bool>{true, false, false, false, false};
    QTest::newRow("last only") << "00001" << QList<bool>{false, false, false, false, true};
    QTest::newRow("alternating") << "01010" << QList<bool>{false, true, false, true, false};
    // Worked cases: in "20900" the 2 and the 9 allow positions 1 and 3. In "1x1 1" the x and the
    // blank refuse positions 2 and 4. "11" has no positions 3 to 5, so those refuse.
    QTest::newRow("other digits allow") << "20900" << QList<bool>{true, false, true, false, false};
    QTest::newRow("letters refuse") << "1x1 1" << QList<bool>{true, false, true, false, true};
    QTest::newRow("short") << "11" << QList<bool>{true, true, false, false, false};
    QTest::newRow("empty") << "" << QList<bool>{false, false, false, false, false};
}

void TestOperators::hasPurview() {
    QFETCH(QString, purview);
    QFETCH(QList<bool>, allowed);
    // The string form and the record form must agree. Positions 0 and 6 are out of range and
    // refuse whatever the rights.
    const OperatorRecord op = MakeOperatorRecord(QStringLiteral("x"), purview);
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(HasPurview(purview, k), allowed.at(k - 1));
        QCOMPARE(HasPurview(op, k), allowed.at(k - 1));
    }
    QVERIFY(!HasPurview(op, 0));
    QVERIFY(!HasPurview(op, 6));
}

void TestOperators::listNeverShowsThePasswordHash() {
    frmCenterMa* list = openList();
    Grid* g = users(list);
    // A header row plus the two operators. Column 0 numbers them from 1, and column 2 stays empty
    // in every row.
    QCOMPARE(g->Rows(), 3);
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("姓名"));
    QCOMPARE(g->TextMatrix(0, 4), QStringLiteral("描述"));
    QStringList names;
    for (int r = 1; r < g->Rows(); ++r) {
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
        QVERIFY(g->TextMatrix(r, 2).isEmpty());
        names << g->TextMatrix(r, 1);
    }
    // By name as the database orders text.
    QCOMPARE(names, (QStringList{QStringLiteral("张三"), QStringLiteral("管理员")}));
    // Column 2 and the rights column 3 are zero width, so neither is visible in the list.
    QCOMPARE(g->colWidthTwips(2), 0);
    QCOMPARE(g->colWidthTwips(3), 0);
}

void TestOperators::add_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pw1");
    QTest::addColumn<QString>("pw2");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("password"); // the one that signs in afterwards

    // The name is empty here, yet the rights message comes first, so rights are checked before the
    // name.
    QTest::newRow("no right, before the name is looked at") << ""
                                                            << ""
                                                            << ""
                                                            << "00000"
                                                            << "请对该操作员最少设置一个权限！" << false << "";
    QTest::newRow("empty name") << "   "
                                << "a"
                                << "a"
                                << "10000"
                                << "请输入用户名称！" << false << "";
    // The blanks around an existing name are trimmed before the duplicate check, so it is still
    // refused.
    QTest::newRow("duplicate, blanks around") << " 张三 "
                                              << "a"
                                              << "a"
                                              << "10000"
                                              << "用户已经存在，请重新输入用户名！" << false << "";
    QTest::newRow("administrator exists") << "管理员"
                                          << ""
                                          << ""
                                          << "11111"
                                          << "用户已经存在，请重新输入用户名！" << false << "";
    QTest::newRow("password mismatch") << "李四"
                                       << "abc"
                                       << "abd"
                                       << "10000"
                                       << "两次输入密码不一样，请确认！" << false << "";
    // " pw1 " and "pw1" count as equal after trimming, and the stored password is the trimmed one.
    QTest::newRow("added, trimmed") << " 李四 "
                                    << " pw1 "
                                    << "pw1"
                                    << "01010"
                                    << "添加用户成功！" << true << "pw1";
    // A password of only blanks against an empty box is accepted and stored as the empty password.
    QTest::newRow("blank password is empty") << "王五"
                                             << "   "
                                             << ""
                                             << "00001"
                                             << "添加用户成功！" << true << "";
}

void TestOperators::add() {
    QFETCH(QString, name);
    QFETCH(QString, pw1);
    QFETCH(QString, pw2);
    QFETCH(QString, rights);
    QFETCH(QString, message);
    QFETCH(bool, added);
    QFETCH(QString, password);

    frmCenterMa* list = openList();
    // Clicking 新建 opens add mode: changing() is empty, the name box is editable, and all five
    // rights start ticked and enabled.
    QTest::mouseClick(userButton(list, 0), Qt::LeftButton);
    frmUser* e = forms().peek<frmUser>();
    QVERIFY(e);
    QVERIFY(!e->changing());
    QVERIFY(editorBox(e, 0)->isEnabled());
    for (QCheckBox* c : rightBoxes(e))
        QVERIFY(c->isChecked() && c->isEnabled());

    // The description is left empty, so added rows are expected to store "无".
    fill(e, name, pw1, pw2, rights, QString());
    const int before = Count(QStringLiteral("select count(*) from sysUser"));
    QTest::mouseClick(Find<QPushButton>(e, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), message);
    QCOMPARE(Count(QStringLiteral("select count(*) from sysUser")), before + (added ? 1 : 0));
    QVERIFY(forms().isLoaded<frmUser>()); // stays open either way

    if (added) {
        const QString trimmed = name.trimmed();
        QCOMPARE(Scalar(QStringLiteral("select 权限 from sysUser where 用户名=?"), {trimmed}), rights);
        QCOMPARE(Scalar(QStringLiteral("select 描述 from sysUser where 用户名=?"), {trimmed}), QStringLiteral("无"));
        const QString stored = Scalar(QStringLiteral("select 密码 from sysUser where 用户名=?"), {trimmed});
        // The stored value must not be the plain password yet must verify against it.
        QVERIFY(stored != password);
        QVERIFY(Password::verify(password, stored));
        // After a successful add the editor empties its four boxes and unticks every right, and
        // the list shows the new name.
        for (int i = 0; i < 4; ++i)
            QVERIFY(editorBox(e, i)->text().isEmpty());
        for (QCheckBox* c : rightBoxes(e))
            QVERIFY(!c->isChecked());
        bool listed = false;
        for (int r = 1; r < users(list)->Rows(); ++r)
            listed = listed || users(list)->TextMatrix(r, 1) == trimmed;
        QVERIFY(listed);
    } else if (message.startsWith(QStringLiteral("用户已经存在"))) {
        // A duplicate clears the name and both password boxes. A mismatch keeps the name but
        // clears the passwords.
        QVERIFY(editorBox(e, 0)->text().isEmpty());
        QVERIFY(editorBox(e, 1)->text().isEmpty() && editorBox(e, 2)->text().isEmpty());
    } else if (message.startsWith(QStringLiteral("两次"))) {
        QCOMPARE(editorBox(e, 0)->text(), name);
        QVERIFY(editorBox(e, 1)->text().isEmpty() && editorBox(e, 2)->text().isEmpty());
    }
}

void TestOperators::change_data() {
    QTest::addColumn<QString>("pw1");
    QTest::addColumn<QString>("pw2");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("signsInWith");
    QTest::addColumn<QString>("refusedPassword");
    // Empty password boxes keep the old "abc". In the second row " neu " matches "neu" after
    // trimming, replaces the password and makes "abc" fail. An empty description is stored as "无".
    QTest::newRow("boxes left empty keep the password") << ""
                                                        << ""
                                                        << "收银"
                                                        << "abc"
                                                        << "";
    QTest::newRow("new password replaces it") << " neu "
                                              << "neu"
                                              << ""
                                              << "neu"
                                              << "abc";
}

void TestOperators::change() {
    QFETCH(QString, pw1);
    QFETCH(QString, pw2);
    QFETCH(QString, description);
    QFETCH(QString, signsInWith);
    QFETCH(QString, refusedPassword);

    frmUser* e = openEditorFor(QStringLiteral("张三"));
    QVERIFY(e);
    // In edit mode changing() holds the operator's name. The name box is filled but locked, the
    // password boxes start empty, and the description and ticks come from the row.
    QCOMPARE(e->changing(), std::optional<QString>(QStringLiteral("张三")));
    QCOMPARE(editorBox(e, 0)->text(), QStringLiteral("张三"));
    QVERIFY(!editorBox(e, 0)->isEnabled());
    QVERIFY(editorBox(e, 1)->text().isEmpty() && editorBox(e, 2)->text().isEmpty());
    QCOMPARE(editorBox(e, 3)->text(), QStringLiteral("前台"));
    const QList<bool> ticked = {true, false, true, false, false}; // "10100"
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(rightBox(e, i)->isChecked(), ticked.at(i));
        QVERIFY(rightBox(e, i)->isEnabled());
    }

    fill(e, QString(), pw1, pw2, QStringLiteral("01001"), description);
    QTest::mouseClick(Find<QPushButton>(e, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("修改用户资料成功！"));
    // A successful change closes the editor; QTRY waits because the close may not be immediate.
    QTRY_VERIFY(!forms().isLoaded<frmUser>());

    // Exactly one row for 张三, so the change updated the row rather than adding one.
    QCOMPARE(Count(QStringLiteral("select count(*) from sysUser where 用户名=?"), {QStringLiteral("张三")}), 1);
    QCOMPARE(Scalar(QStringLiteral("select 权限 from sysUser where 用户名=?"), {QStringLiteral("张三")}),
             QStringLiteral("01001"));
    QCOMPARE(Scalar(QStringLiteral("select 描述 from sysUser where 用户名=?"), {QStringLiteral("张三")}),
             description.isEmpty() ? QStringLiteral("无") : description);
    const QString stored = Scalar(QStringLiteral("select 密码 from sysUser where 用户名=?"), {QStringLiteral("张三")});
    QVERIFY(Password::verify(signsInWith, stored));
    if (!refusedPassword.isEmpty()) QVERIFY(!Password::verify(refusedPassword, stored));
    // The list was reloaded with the new rights in its hidden column, never the hash.
    frmCenterMa* list = forms().peek<frmCenterMa>();
    for (int r = 1; r < users(list)->Rows(); ++r)
        if (users(list)->TextMatrix(r, 1) == QStringLiteral("张三"))
            QCOMPARE(users(list)->TextMatrix(r, 3), QStringLiteral("01001"));
}

void TestOperators::changeMismatchLeavesTheRow() {
    frmUser* e = openEditorFor(QStringLiteral("张三"));
    QVERIFY(e);
    // The passwords differ, so none of the new rights, description or password may be written and
    // the editor stays open.
    fill(e, QString(), QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("11111"), QStringLiteral("改"));
    QTest::mouseClick(Find<QPushButton>(e, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("两次输入密码不一样，请确认！"));
    QVERIFY(forms().isLoaded<frmUser>());
    QCOMPARE(Scalar(QStringLiteral("select 权限 from sysUser where 用户名=?"), {QStringLiteral("张三")}),
             QStringLiteral("10100"));
    QCOMPARE(Scalar(QStringLiteral("select 描述 from sysUser where 用户名=?"), {QStringLiteral("张三")}),
             QStringLiteral("前台"));
    QVERIFY(Password::verify(QStringLiteral("abc"), Scalar(QStringLiteral("select 密码 from sysUser where 用户名=?"),
                                                           {QStringLiteral("张三")})));
}

// The editor cannot read the operator: it says so and does not open (empty boxes with every right
// ticked would offer to change nobody, or worse).
void TestOperators::unreadableOperatorIsNotOffered() {
    frmCenterMa* list = openList();
    auto* g = Find<Grid>(list, QStringLiteral("msgUser"));
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1) == QStringLiteral("张三")) g->setRow(r);
    {
        // The lock is held only inside this block, while 修改 is clicked. It is released before the
        // checks, which then read the unchanged table.
        DatabaseLock otherDesk;
        QVERIFY(otherDesk.held());
        QTest::mouseClick(Find<QPushButton>(list, QStringLiteral("cmdUser_1")), Qt::LeftButton);
    }
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据库操作失败 ！"));
    const frmUser* e = forms().peek<frmUser>();
    // Passes whether the editor was never created or was created but kept hidden.
    QVERIFY(!e || !e->isVisible());
    QCOMPARE(Count(QStringLiteral("select count(*) from sysUser")), 2);
    QCOMPARE(Scalar(QStringLiteral("select 权限 from sysUser where 用户名=?"), {QStringLiteral("张三")}),
             QStringLiteral("10100"));
}

void TestOperators::administratorRightsAreGreyedAndKept() {
    frmUser* e = openEditorFor(QStringLiteral("管理员"));
    QVERIFY(e);
    // Every administrator right is ticked and disabled, so fill would skip them. The test unticks
    // box 4 directly to prove the save ignores it.
    for (QCheckBox* c : rightBoxes(e)) {
        QVERIFY(c->isChecked());
        QVERIFY(!c->isEnabled());
    }
    // Even boxes unticked behind the window's back do not take the rights away.
    rightBox(e, 4)->setChecked(false);
    editorBox(e, 1)->setText(QStringLiteral("boss"));
    editorBox(e, 2)->setText(QStringLiteral("boss"));
    QTest::mouseClick(Find<QPushButton>(e, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("修改用户资料成功！"));
    QCOMPARE(Scalar(QStringLiteral("select 权限 from sysUser where 用户名=?"), {QStringLiteral("管理员")}),
             QStringLiteral("11111"));
    // The same save still changes the administrator's password.
    QVERIFY(Password::verify(QStringLiteral("boss"), Scalar(QStringLiteral("select 密码 from sysUser where 用户名=?"),
                                                            {QStringLiteral("管理员")})));
}

void TestOperators::deleteOperator_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("warned");
    // Only Yes deletes. For the administrator, Yes to the question brings a second warning, and
    // the row stays.
    QTest::newRow("yes") << "张三" << int(MessageBox::Answer::Yes) << true << false;
    QTest::newRow("no") << "张三" << int(MessageBox::Answer::No) << false << false;
    QTest::newRow("cancel") << "张三" << int(MessageBox::Answer::Cancel) << false << false;
    QTest::newRow("administrator protected") << "管理员" << int(MessageBox::Answer::Yes) << false << true;
}

void TestOperators::deleteOperator() {
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    QFETCH(bool, warned);
    frmCenterMa* list = openList();
    for (int r = 1; r < users(list)->Rows(); ++r)
        if (users(list)->TextMatrix(r, 1) == name) users(list)->setRow(r);
    MessageBox::setNextAnswer(MessageBox::Answer(answer));
    QTest::mouseClick(userButton(list, 2), Qt::LeftButton);

    const auto& shown = MessageBox::shown();
    QVERIFY(!shown.isEmpty());
    // The confirmation question always comes first, even for the protected administrator.
    QCOMPARE(shown.first().text, QStringLiteral("真的要删除这个操作员吗？"));
    QCOMPARE(shown.first().title, QStringLiteral("警告"));
    QCOMPARE(shown.first().buttons, MessageBox::Buttons::YesNoCancel);
    QCOMPARE(shown.size(), warned ? 2 : 1);
    if (warned) {
        QCOMPARE(shown.last().text, QStringLiteral("这是管理员不能删除！"));
        QCOMPARE(shown.last().title, QStringLiteral("警告"));
        QCOMPARE(shown.last().buttons, MessageBox::Buttons::AbortRetryIgnore);
    }
    QCOMPARE(Count(QStringLiteral("select count(*) from sysUser where 用户名=?"), {name}), deleted ? 0 : 1);
    // After a deletion the list is reloaded to the header plus one operator.
    QCOMPARE(users(list)->Rows(), deleted ? 2 : 3);
}

void TestOperators::openEditorOnlyComesForward() {
    frmUser* e = openEditorFor(QStringLiteral("张三"));
    QVERIFY(e);
    editorBox(e, 3)->setText(QStringLiteral("typed"));
    // Clicking 新建 while the editor is open for 张三 returns the same window and keeps what was
    // typed, but switches it to adding.
    QTest::mouseClick(userButton(forms().peek<frmCenterMa>(), 0), Qt::LeftButton);
    QCOMPARE(forms().peek<frmUser>(), e);
    QCOMPARE(editorBox(e, 3)->text(), QStringLiteral("typed")); // not reloaded
    QVERIFY(!e->changing());                                    // the last button governs
    // The name box still holds an existing name, so adding is refused as a duplicate.
    QTest::mouseClick(Find<QPushButton>(e, "cmdOk"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("用户已经存在，请重新输入用户名！"));
}

// The list holds no Tab: from it Tab reaches 新建, 修改 and 删除 and comes back round to it, and
// Shift+Tab goes the other way.
void TestOperators::tabReachesTheButtons() {
    frmCenterMa* list = openList();
    // The window must be active so the key clicks reach the focused widget.
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list));
    users(list)->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached;
    // Four presses go to the three buttons and then back to the grid. The Shift+Tab that follows,
    // from the grid, lands on 删除.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    const QList<QWidget*> expected = {userButton(list, 0), userButton(list, 1), userButton(list, 2), users(list)};
    QCOMPARE(reached, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), userButton(list, 2));
    // The list is closed so that the focus and active window do not carry over to the next test.
    list->close();
}

QTEST_MAIN(TestOperators)
#include "test_operators.moc"
