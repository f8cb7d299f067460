// Reads that decide a write or a notice, met by another desk's write: the read fails, the write
// that would follow it would succeed. Each action must stop at the failed read and say so, and the
// database must hold what it held before.

#include "bookings/bookinggrid.h"
#include "bookings/today.h"
#include "core/state.h"
#include "core/system/password.h"
#include "operators/login.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "settings/rooms.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using Step = std::function<void()>;
using Check = std::function<bool()>;
// These declarations let the std::function aliases serve as QTest data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Check)

namespace {

// This fixed time is handed to ResetForTest, so the bookings the rows add for 2024-05-01 fall on
// today.
const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0));
// Three of the four rows expect this notice; the login row expects its own.
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");

// A QPointer turns null when the login window is destroyed, and delete on null does nothing, so
// cleanup can delete it whether or not the row made one.
QPointer<frmLogin> g_login;

// Message box texts come first and flashed texts after them. Comparing the whole list with one
// entry proves the action gave exactly one notice.
QStringList everythingShown() {
    QStringList texts;
    for (const MessageBox::Shown& s : MessageBox::shown())
        texts << s.text;
    return texts + FlashedTexts();
}

QString storedPassword(const QString& name) {
    return Scalar(QStringLiteral("select 密码 from sysUser where 用户名=?"), {name});
}

} // namespace

class TestFailedReads : public QObject {
    Q_OBJECT
private slots:
    // ResetForTest runs before TestHome is made, so every row starts from the fixed time and a
    // fresh home.
    void init() {
        ResetForTest(kNow);
        m_home = std::make_unique<TestHome>();
    }
    void cleanup() {
        delete g_login;
        m_home.reset();
    }

    void readThatDecidesFails_data();
    void readThatDecidesFails();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestFailedReads::readThatDecidesFails_data() {
    QTest::addColumn<Step>("prepare");
    QTest::addColumn<Step>("act");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Check>("unchanged");

    // Adds an operator whose password is abc and opens that operator for editing with both
    // password boxes empty. The check requires that the stored hash still matches abc, does not
    // match an empty password, and that the description is still 前台.
    QTest::newRow("operator change keeps the stored password")
        << Step([] {
               Exec(QStringLiteral("insert into sysUser values (?, ?, '10100', '前台')"),
                    {QStringLiteral("张三"), Password::hash(QStringLiteral("abc"))});
               frmCenterMa* list = forms().get<frmCenterMa>();
               list->show();
               Grid* users = Find<Grid>(list, QStringLiteral("msgUser"));
               // Rows from 1 are searched for 张三, and the matching one is selected before the edit
               // button is pressed.
               for (int r = 1; r < users->Rows(); ++r)
                   if (users->TextMatrix(r, 1) == QStringLiteral("张三")) users->setRow(r);
               Find<QPushButton>(list, QStringLiteral("cmdUser_1"))->click();
               // Both password boxes stay empty: the stored password is to be kept.
               Find<QLineEdit>(forms().peek<frmUser>(), "Text1_3")->setText(QStringLiteral("夜班"));
           })
        << Step([] { Find<QPushButton>(forms().peek<frmUser>(), "cmdOk")->click(); }) << kDbFailed << Check([] {
               const QString stored = storedPassword(QStringLiteral("张三"));
               return Password::verify(QStringLiteral("abc"), stored) && !Password::verify(QString(), stored) &&
                      Count(QStringLiteral("select count(*) from sysUser where 描述='前台'")) == 1;
           });

    // Room 101 already exists, so adding it again depends on the read that looks for a duplicate.
    // If that read failed quietly, a second 101 would be stored.
    QTest::newRow("room duplicate check") << Step([] {
        Exec(QStringLiteral("insert into Desk values ('101', '标准间', '2', '')"));
        Form9* rooms = forms().get<Form9>();
        rooms->show();
        Find<QLineEdit>(rooms, QStringLiteral("txt_0"))->setText(QStringLiteral("101"));
    }) << Step([] {
        Find<QPushButton>(forms().peek<Form9>(), QStringLiteral("cmdOk"))->click();
    }) << kDbFailed << Check([] { return Count(QStringLiteral("select count(*) from Desk where 名称='101'")) == 1; });

    // A failed read at login must leave no current operator and an empty status label, and must
    // keep the login window open.
    QTest::newRow("login") << Step([] {
        g_login = new frmLogin;
        g_login->show();
        Find<QComboBox>(g_login, "cboUser")->setEditText(QStringLiteral("管理员"));
    }) << Step([] { Find<QPushButton>(g_login, "cmdOK")->click(); })
                           << QStringLiteral("数据访问不正确 ！") << Check([] {
                                  return CurrentOperator.UserName.isEmpty() &&
                                         Find<QLabel>(g_login, "labshow")->text().isEmpty() && g_login->isVisible();
                              });

    // The list is filled with one booking before the lock is taken. After the failed refresh it
    // must still hold that booking in row 1.
    QTest::newRow("today's refresh keeps the list") << Step([] {
        AddBooking({.phone = QStringLiteral("13800138000"),
                    .room = QStringLiteral("101"),
                    .time = QStringLiteral("2024-05-01 20:00"),
                    .registered = QStringLiteral("2024-05-01 09:00"),
                    .state = QStringLiteral("预订")});
        forms().get<Form4>()->show();
    }) << Step([] {
        Find<QPushButton>(forms().peek<Form4>(), QStringLiteral("Command4"))->click();
    }) << kDbFailed << Check([] {
        Grid* list = Find<Grid>(forms().peek<Form4>(), QStringLiteral("msgList"));
        return list->Rows() == 2 && list->TextMatrix(1, BookingColumn::Room) == QStringLiteral("101");
    });
}

void TestFailedReads::readThatDecidesFails() {
    QFETCH(Step, prepare);
    QFETCH(Step, act);
    QFETCH(QString, shown);
    QFETCH(Check, unchanged);

    prepare();
    MessageBox::clearShown();
    ClearFlashedTexts();
    {
        // The other desk is done as soon as the read has failed: a write that followed the
        // failed read would be stored.
        DatabaseLock otherDesk(DatabaseLock::Until::FirstFailure, 500);
        QVERIFY(otherDesk.held());
        act();
    }
    QCOMPARE(everythingShown(), QStringList{shown});
    QVERIFY(unchanged());
}

QTEST_MAIN(TestFailedReads)
#include "test_failedreads.moc"
