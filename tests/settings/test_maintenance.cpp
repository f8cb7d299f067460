/*
 * Tests the data-maintenance form. Each test starts from a fresh sample database built in init. It
 * picks an entry in the cboType combo box, either by index or by typed text, clicks cmdSenderOk,
 * and then compares the per-table row counts from counts() before and after, along with the
 * messages MessageBox kept. Clearing must empty only clients, bookings and call records.
 * Initialising must keep Room and SetTime and leave a single administrator. A delete refused
 * midway must leave every count as it was and give one failure message.
 */
#include "core/system/password.h"
#include "settings/maintenance.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Data maintenance: what each action empties and keeps, and that a failure changes nothing.
class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Dropping the TestHome after each test means the next init builds its sample data from
    // nothing.
    void cleanup() { m_home.reset(); }

    void entries();
    void otherChoicesDoNothing_data();
    void otherChoicesDoNothing();
    void clearKeepsTheBaseSettings();
    void initialiseLeavesOneAdministrator();
    void failureMidwayChangesNothing_data();
    void failureMidwayChangesNothing();

private:
    void run(const QString& choice);
    static QMap<QString, int> counts();
    std::unique_ptr<TestHome> m_home;
    Form25* m_form = nullptr;
};

namespace {
// The two entry texts that start an action. The "other text" data row types only the first part of
// kClear and expects nothing to happen.
const QString kClear = QStringLiteral("清除全部数据,保留基本设置.");
const QString kInitialise = QStringLiteral("对系统进行初始化");
// counts() reports one count per table here. Room and SetTime stand for the base settings that
// both actions keep.
const QStringList kTables = {QStringLiteral("Client"),  QStringLiteral("DinnerList"), QStringLiteral("hisTel"),
                             QStringLiteral("Area"),    QStringLiteral("ClientType"), QStringLiteral("Desk"),
                             QStringLiteral("sysUser"), QStringLiteral("Room"),       QStringLiteral("SetTime")};
} // namespace

void TestMaintenance::init() {
    ResetForTest();
    m_home = std::make_unique<TestHome>(true); // sample rooms, types, clients and bookings
    // These rows make sure hisTel, Area and sysUser each hold something before a test, so emptying
    // them shows in the counts.
    Exec(QStringLiteral("insert into hisTel values ('2024-03-05 09:07:30', '13800138000', '张伟', '', '')"));
    Exec(QStringLiteral("insert into Area values ('东区')"));
    Exec(QStringLiteral("insert into sysUser values ('李四', '', '10000', '')"));
    // A changed reminder value lets initialiseLeavesOneAdministrator show that SetTime keeps its
    // contents, not just its row count.
    Exec(QStringLiteral("update SetTime set 提醒='15'"));
    // The form is taken from the registry and shown so that Find can reach its child widgets by
    // object name.
    m_form = forms().get<Form25>();
    m_form->show();
}

QMap<QString, int> TestMaintenance::counts() {
    QMap<QString, int> out;
    for (const QString& t : kTables)
        out[t] = Count(QStringLiteral("select count(*) from ") + t);
    return out;
}

// Picks the action by text rather than by index, the way a typed choice would, then presses the
// button.
void TestMaintenance::run(const QString& choice) {
    Find<QComboBox>(m_form, QStringLiteral("cboType"))->setEditText(choice);
    QTest::mouseClick(Find<QPushButton>(m_form, QStringLiteral("cmdSenderOk")), Qt::LeftButton);
}

void TestMaintenance::entries() {
    // Four entries, with the blank ones at indexes 1 and 3. Nothing is chosen at start and Label3
    // is hidden; the action tests check it is hidden again after running.
    QCOMPARE(Find<QComboBox>(m_form, QStringLiteral("cboType"))->count(), 4);
    QCOMPARE(Find<QComboBox>(m_form, QStringLiteral("cboType"))->itemText(0), kClear);
    QVERIFY(Find<QComboBox>(m_form, QStringLiteral("cboType"))->itemText(1).isEmpty());
    QCOMPARE(Find<QComboBox>(m_form, QStringLiteral("cboType"))->itemText(2), kInitialise);
    QVERIFY(Find<QComboBox>(m_form, QStringLiteral("cboType"))->itemText(3).isEmpty());
    QVERIFY(Find<QComboBox>(m_form, QStringLiteral("cboType"))->currentText().isEmpty());
    QVERIFY(Find<QLabel>(m_form, QStringLiteral("Label3"))->isHidden());
}

void TestMaintenance::otherChoicesDoNothing_data() {
    // With an index of -1 the typed column is set as the edit text instead of selecting an entry.
    QTest::addColumn<int>("index"); // -1: typed text
    QTest::addColumn<QString>("typed");
    QTest::newRow("nothing chosen") << -1 << "";
    QTest::newRow("first empty entry") << 1 << "";
    QTest::newRow("second empty entry") << 3 << "";
    QTest::newRow("other text") << -1 << "清除全部数据";
}

void TestMaintenance::otherChoicesDoNothing() {
    QFETCH(int, index);
    QFETCH(QString, typed);
    const auto before = counts();
    if (index >= 0)
        Find<QComboBox>(m_form, QStringLiteral("cboType"))->setCurrentIndex(index);
    else
        Find<QComboBox>(m_form, QStringLiteral("cboType"))->setEditText(typed);
    QTest::mouseClick(Find<QPushButton>(m_form, QStringLiteral("cmdSenderOk")), Qt::LeftButton);
    // No message at all, not even an error, and no table changes.
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(counts(), before);
}

void TestMaintenance::clearKeepsTheBaseSettings() {
    const auto before = counts();
    QVERIFY(before[QStringLiteral("Client")] > 0 && before[QStringLiteral("DinnerList")] > 0);
    // On the second pass Client, DinnerList and hisTel are already empty. The counts must still
    // match, and clearShown resets the record so exactly one message is expected again.
    for (int pass = 0; pass < 2; ++pass) { // a second run is harmless and says the same
        MessageBox::clearShown();
        Find<QComboBox>(m_form, QStringLiteral("cboType"))->setCurrentIndex(0);
        QTest::mouseClick(Find<QPushButton>(m_form, QStringLiteral("cmdSenderOk")), Qt::LeftButton);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("已经操作完毕!"));
        QVERIFY(Find<QLabel>(m_form, QStringLiteral("Label3"))->isHidden());
        const auto after = counts();
        for (const QString& t : kTables) {
            const bool emptied =
                t == QLatin1String("Client") || t == QLatin1String("DinnerList") || t == QLatin1String("hisTel");
            QCOMPARE(after[t], emptied ? 0 : before[t]);
        }
    }
}

void TestMaintenance::initialiseLeavesOneAdministrator() {
    const auto before = counts();
    run(kInitialise);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("对系统进行初始化完毕！，初始用户为“管理员”没有设密码！"));
    const auto after = counts();
    for (const QString& t : kTables) {
        if (t == QLatin1String("Room") || t == QLatin1String("SetTime"))
            QCOMPARE(after[t], before[t]);
        else if (t == QLatin1String("sysUser"))
            QCOMPARE(after[t], 1);
        else
            QCOMPARE(after[t], 0);
    }
    QCOMPARE(Scalar(QStringLiteral("select 用户名 || '|' || 权限 || '|' || 描述 from sysUser")),
             QStringLiteral("管理员|11111|不能删除"));
    // The initial administrator's stored password must verify against the empty string, which
    // matches the message saying no password is set.
    QVERIFY(Password::verify(QString(), Scalar(QStringLiteral("select 密码 from sysUser"))));
    QCOMPARE(Scalar(QStringLiteral("select 提醒 from SetTime")), QStringLiteral("15"));
}

void TestMaintenance::failureMidwayChangesNothing_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("clear") << kClear;
    QTest::newRow("initialise") << kInitialise;
}

void TestMaintenance::failureMidwayChangesNothing() {
    QFETCH(QString, choice);
    // Deleting the call records fails, after the clients and bookings were already deleted.
    RefuseWrites(QStringLiteral("delete"), QStringLiteral("hisTel"));
    // Counts are taken after the refusal is armed, so any rows deleted before the failure must
    // come back for the comparison to hold. Both data rows go through this same path.
    const auto before = counts();
    run(choice);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("数据维护失败"));
    QCOMPARE(counts(), before);
    QVERIFY(Find<QLabel>(m_form, QStringLiteral("Label3"))->isHidden());
}

QTEST_MAIN(TestMaintenance)
#include "test_maintenance.moc"
