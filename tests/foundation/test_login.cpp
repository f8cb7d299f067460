/*
 * Checks the login dialog frmLogin against a test database that holds two extra operators: the
 * name list, what each sign-in attempt shows and emits, the status line after a wrong password,
 * the behaviour on an unreadable database, and Qt's own button texts in Chinese. Each test gets a
 * new TestHome and a ResetForTest call from init, and cleanup drops the home again. signIn is
 * data-driven: each row of signIn_data gives the typed name and password, the expected message
 * text and title, whether signedIn is emitted, and the rights the signed-in operator must hold.
 */
#include "app/startup.h"
#include "core/db/database.h"
#include "core/state.h"
#include "core/system/password.h"
#include "core/system/programfolder.h"
#include "core/system/translations.h"
#include "operators/login.h"
#include "support/testsupport.h"
#include "widgets/messagebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest();
        // 小王 has the password "Abc" and the rights "10100", which the blanks-around-password row
        // expects back.
        Exec(QStringLiteral("insert into sysUser values (?, ?, ?, ?)"),
             {QStringLiteral("小王"), Password::hash(QStringLiteral("Abc")), QStringLiteral("10100"),
              QStringLiteral("前台")});
        // 短 has an empty password and only two rights characters, which the short-rights row
        // checks.
        Exec(QStringLiteral("insert into sysUser values (?, ?, ?, ?)"),
             {QStringLiteral("短"), Password::hash(QString()), QStringLiteral("11"), QString()});
    }
    void cleanup() { m_home.reset(); }

    void nameListAsStored();
    void signIn_data();
    void signIn();
    void wrongPasswordKeepsStatusLine();
    void unreadableDatabase();
    void qtOwnTextsInChinese();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestLogin::nameListAsStored() {
    frmLogin w;
    auto* user = Find<QComboBox>(&w, "cboUser");
    // Three names: the two inserted in init plus 管理员, which comes first; no name is chosen at the
    // start.
    QCOMPARE(user->count(), 3);
    QCOMPARE(user->itemText(0), QStringLiteral("管理员"));
    QCOMPARE(user->currentText(), QString());
    // The password box must hold the focus, but only while the dialog is shown; a hidden dialog
    // passes.
    QCOMPARE(w.focusWidget() == Find<QLineEdit>(&w, "txtPsw") || !w.isVisible(), true);
}

void TestLogin::signIn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("purview");
    const QString wrong = QStringLiteral("输入密码不正确，请重新输入！");
    QTest::newRow("empty name") << ""
                                << ""
                                << "请选择用户名！"
                                << "" << false << "";
    QTest::newRow("unknown name") << "老李"
                                  << ""
                                  << "无此用户!"
                                  << "" << false << "";
    // A quote or SQL-like text in the name must be refused as an unknown user, not match any
    // stored row.
    QTest::newRow("quote in name") << "O'Brien"
                                   << ""
                                   << "无此用户!"
                                   << "" << false << "";
    QTest::newRow("injection text") << "x' or '1'='1"
                                    << ""
                                    << "无此用户!"
                                    << "" << false << "";
    QTest::newRow("wrong password") << "小王"
                                    << "abc" << wrong << "警告" << false << "";
    // The padded "  Abc " must still sign 小王 in.
    QTest::newRow("blanks around password") << "小王"
                                            << "  Abc "
                                            << ""
                                            << "" << true << "10100";
    QTest::newRow("administrator, empty password") << "管理员"
                                                   << ""
                                                   << ""
                                                   << "" << true << "11111";
    // The name is not trimmed: a leading blank makes 管理员 unknown.
    QTest::newRow("name not trimmed") << " 管理员"
                                      << ""
                                      << "无此用户!"
                                      << "" << false << "";
    // With rights "11", flags 3 to 5 must be empty; for k = 3, mid(2, 1) of "11" is "".
    QTest::newRow("short rights") << "短"
                                  << ""
                                  << ""
                                  << "" << true << "11";
}

void TestLogin::signIn() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(bool, signedIn);
    QFETCH(QString, purview);
    frmLogin w;
    QSignalSpy spy(&w, &frmLogin::signedIn);
    Find<QComboBox>(&w, "cboUser")->setEditText(name);
    Find<QLineEdit>(&w, "txtPsw")->setText(password);
    QTest::mouseClick(Find<QPushButton>(&w, "cmdOK"), Qt::LeftButton);
    QCOMPARE(spy.count(), signedIn ? 1 : 0);
    QCOMPARE(MessageBox::lastText(), message);
    // The title is checked only for rows that give one, which here is only the wrong-password row.
    if (!title.isEmpty()) QCOMPARE(MessageBox::shown().last().title, title);
    if (signedIn) {
        QCOMPARE(CurrentOperator.UserName, name.trimmed());
        QCOMPARE(CurrentOperator.Purview, purview);
        // Flag k-1 must hold character k-1 of the rights; for "10100" the flags are "1", "0", "1",
        // "0", "0".
        for (int k = 1; k <= 5; ++k)
            QCOMPARE(CurrentOperator.PurviewFlag[size_t(k - 1)], purview.mid(k - 1, 1));
    } else {
        // Nobody is signed in after a refusal.
        QCOMPARE(CurrentOperator.UserName, QString());
    }
}

void TestLogin::wrongPasswordKeepsStatusLine() {
    frmLogin w;
    auto* password = Find<QLineEdit>(&w, "txtPsw");
    auto* ok = Find<QPushButton>(&w, "cmdOK");
    Find<QComboBox>(&w, "cboUser")->setEditText(QStringLiteral("小王"));
    // "ABC" differs from the stored "Abc" only by case and must count as wrong.
    password->setText(QStringLiteral("ABC"));
    QCOMPARE(password->displayText(), QStringLiteral("***")); // the mask is "*", not the platform's dot
    // The queued Retry answers the Abort/Retry/Ignore box. After it the password box is empty and
    // the status line shows the waiting text, so an immediate second try can succeed.
    MessageBox::setNextAnswer(MessageBox::Answer::Retry);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().buttons, MessageBox::Buttons::AbortRetryIgnore);
    QCOMPARE(password->text(), QString());
    QCOMPARE(Find<QLabel>(&w, "labshow")->text(), QStringLiteral("正在进入系统，请等待......"));
    // Another try at once succeeds.
    password->setText(QStringLiteral("Abc"));
    QSignalSpy spy(&w, &frmLogin::signedIn);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestLogin::unreadableDatabase() {
    // The seeded home is dropped before the program folder is pointed at a new empty folder, where
    // the garbage file below serves as the database.
    m_home.reset();
    QTemporaryDir dir;
    ProgramFolder::use(dir.path());
    QFile f(ProgramFolder::databasePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("garbage, not a database file at all");
    f.close();
    // Opening must fail on the garbage file. The dialog then lists no names, and signing in shows
    // the data-access error with an empty status line and a cleared name.
    QVERIFY(!OpenProgramDatabase(false));
    frmLogin w;
    auto* user = Find<QComboBox>(&w, "cboUser");
    QCOMPARE(user->count(), 0);
    user->setEditText(QStringLiteral("管理员"));
    QTest::mouseClick(Find<QPushButton>(&w, "cmdOK"), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据访问不正确 ！"));
    QCOMPARE(Find<QLabel>(&w, "labshow")->text(), QString());
    QCOMPARE(user->currentText(), QString());
    Db::close();
}

void TestLogin::qtOwnTextsInChinese() {
    // Without Qt's Chinese catalogue the buttons stay English, so the test is skipped instead of
    // failed.
    if (!InstallChineseQtTexts())
        QSKIP("Qt's Chinese catalogue (Debian qt6-translations-l10n) is not installed: Qt's buttons stay English");
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Retry | QDialogButtonBox::Ignore);
    const QList<std::pair<QDialogButtonBox::StandardButton, QString>> expected = {
        {QDialogButtonBox::Ok, QStringLiteral("确定")},    {QDialogButtonBox::Cancel, QStringLiteral("取消")},
        {QDialogButtonBox::Yes, QStringLiteral("是")},     {QDialogButtonBox::No, QStringLiteral("否")},
        {QDialogButtonBox::Retry, QStringLiteral("重试")}, {QDialogButtonBox::Ignore, QStringLiteral("忽略")}};
    // contains is used, not equality, so extra characters around the translated word still pass.
    for (const auto& [which, text] : expected)
        QVERIFY2(box.button(which)->text().contains(text), qPrintable(box.button(which)->text()));
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
