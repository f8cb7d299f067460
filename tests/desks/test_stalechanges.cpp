// Changes made against what a desk read: another desk's change made meanwhile (on a connection of
// its own) is never overwritten, a deleted booking is never "changed", and the desk is told which
// of the two it met. The reminder pass keeps another desk's fresh check-in.

#include "bookings/modifybooking.h"
#include "core/db/database.h"
#include "core/rules/reminders.h"
#include "core/stores/bookings.h"
#include "core/stores/clients.h"
#include "support/bookingrows.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {
const QDateTime kNow(QDate(2024, 5, 1), QTime(18, 0));
const QString kOtherDesk = QStringLiteral("lhdesk-test-stale-other");
const QString kChanged = QStringLiteral("该预订已被其他前台修改，请刷新后再改 ！");
const QString kGone = QStringLiteral("该预订已不存在 ！");
} // namespace

class TestStaleChanges : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    QSqlDatabase m_other;

    // The other desk's statement, on its own connection.
    void other(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(m_other);
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QString column(qint64 key, const QString& name) {
        return Scalar(QStringLiteral("select %1 from DinnerList where 预订编号=?").arg(name), {key});
    }

private slots:
    void init() {
        ResetForTest(kNow);
        m_home = std::make_unique<TestHome>();
        QString error;
        m_other = Db::openOther(Db::url(), kOtherDesk, &error);
        QVERIFY2(m_other.isOpen(), qPrintable(error));
    }
    void cleanup() {
        m_other = QSqlDatabase();
        Db::closeOther(kOtherDesk);
        m_home.reset();
    }

    // The store: a change against the row as read is made; against a row another desk changed it
    // is not, and the row as it is now comes back; against a deleted row nothing is made.
    void changesAgainstWhatWasRead_data() {
        QTest::addColumn<QString>("meanwhile"); // the other desk's statement on the booking (?: its key)
        QTest::addColumn<int>("outcome");
        QTest::newRow("nothing") << QString() << int(Bookings::Change::Outcome::Done);
        QTest::newRow("persons") << "update DinnerList set 人数='5' where 预订编号=?"
                                 << int(Bookings::Change::Outcome::Changed);
        QTest::newRow("checked in") << "update DinnerList set 状态='入住',状态备注='2024-05-01 17:59' where 预订编号=?"
                                    << int(Bookings::Change::Outcome::Changed);
        QTest::newRow("a remark left empty (no value)")
            << "update DinnerList set 预订备注=NULL where 预订编号=?" << int(Bookings::Change::Outcome::Done);
        QTest::newRow("deleted") << "delete from DinnerList where 预订编号=?" << int(Bookings::Change::Outcome::Gone);
    }
    void changesAgainstWhatWasRead() {
        QFETCH(QString, meanwhile);
        QFETCH(int, outcome);
        Booking b =
            SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00"));
        b.remark = QString();
        b.key = AddBooking(b);
        const Loaded<std::optional<Booking>> read = Bookings::byKey(b.key);
        QVERIFY(read.ok && read.value);
        if (!meanwhile.isEmpty()) other(meanwhile, {b.key});
        const QString before = Scalar(QStringLiteral("select 人数||房间||时间||状态备注 from DinnerList"));

        const Bookings::Change modified = Bookings::modify(*read.value, QStringLiteral("3"), QStringLiteral("晚到"),
                                                           QStringLiteral("2024-05-01 19:30"), QStringLiteral("102"));
        QCOMPARE(int(modified.outcome), outcome);
        if (modified.done()) {
            QCOMPARE(column(b.key, QStringLiteral("人数")), QStringLiteral("3"));
            QCOMPARE(column(b.key, QStringLiteral("房间")), QStringLiteral("102"));
            return;
        }
        // Nothing written over the other desk's change.
        QCOMPARE(Scalar(QStringLiteral("select 人数||房间||时间||状态备注 from DinnerList")), before);
        QCOMPARE(modified.current.has_value(), modified.outcome == Bookings::Change::Outcome::Changed);
        if (modified.current) QCOMPARE(modified.current->key, b.key);

        // A state action against the state shown meets the same.
        const Bookings::Change state =
            Bookings::setState(b.key, read.value->state, read.value->stateRemark, QStringLiteral("退订"), QString());
        if (meanwhile.contains(QStringLiteral("状态")) || meanwhile.startsWith(QLatin1String("delete"))) {
            QCOMPARE(int(state.outcome), outcome);
            QVERIFY(column(b.key, QStringLiteral("状态")) != QStringLiteral("退订"));
        } else {
            QVERIFY(state.done());
        }
    }

    // The modify window opened on one desk while another desk changes the booking: the save says
    // so and shows the row as it is now; saved again from there it goes through. A booking deleted
    // meanwhile is said to be gone.
    void modifyWindowMeetsAnotherDesksChange() {
        const qint64 key = AddBooking(
            SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00")));
        // The list showed an older row: the window shows the booking as stored.
        Booking listed =
            SampleBooking(QStringLiteral("13800138000"), QStringLiteral("101"), QStringLiteral("2024-05-01 19:00"));
        listed.key = key;
        listed.persons = QStringLiteral("9");
        auto* w = forms().get<Form10>();
        w->openWithBooking(listed);
        QVERIFY(forms().isLoaded<Form10>());
        QCOMPARE(Find<QLineEdit>(w, QStringLiteral("txt_0"))->text(), QStringLiteral("2"));
        other(QStringLiteral("update DinnerList set 人数='5' where 预订编号=?"), {key});

        Find<QLineEdit>(w, QStringLiteral("txt_2"))->setText(QStringLiteral("靠窗"));
        Find<QPushButton>(w, QStringLiteral("cmdOK"))->click();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, kChanged);
        QCOMPARE(column(key, QStringLiteral("人数")), QStringLiteral("5"));
        QVERIFY(forms().isLoaded<Form10>());
        QCOMPARE(Find<QLineEdit>(w, QStringLiteral("txt_0"))->text(), QStringLiteral("5"));
        QVERIFY(!FlashedTexts().contains(QStringLiteral("修改成功 ！")));

        Find<QLineEdit>(w, QStringLiteral("txt_2"))->setText(QStringLiteral("靠窗"));
        Find<QPushButton>(w, QStringLiteral("cmdOK"))->click();
        QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("修改成功 ！")});
        QCOMPARE(column(key, QStringLiteral("人数")), QStringLiteral("5"));
        QCOMPARE(column(key, QStringLiteral("状态备注")), QStringLiteral("靠窗"));

        MessageBox::clearShown();
        w = forms().get<Form10>();
        w->openWithBooking(listed);
        other(QStringLiteral("delete from DinnerList where 预订编号=?"), {key});
        Find<QPushButton>(w, QStringLiteral("cmdOK"))->click();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, kGone);
        QCOMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 0);
        QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("修改成功 ！")}); // only the earlier one
    }

    // The client change meets the same: another desk's change of the client stays, a deleted
    // client is said to be gone, an unchanged one is changed.
    void clientChangeAgainstWhatWasRead() {
        Client c;
        c.name = QStringLiteral("张三");
        c.phone = QStringLiteral("13800138000");
        c.registered = QStringLiteral("2024-05-01 10:00:00");
        QVERIFY(Clients::add(c));
        const qint64 key = Scalar(QStringLiteral("select 客户编号 from Client")).toLongLong();
        const Loaded<std::optional<Client>> read = Clients::byKey(key);
        QVERIFY(read.ok && read.value);
        Client changed = *read.value;
        changed.remark = QStringLiteral("常客");

        other(QStringLiteral("update Client set 地址='北京路1号' where 客户编号=?"), {key});
        StoreChange<Client> result = Clients::amendAsRead(*read.value, changed);
        QCOMPARE(int(result.outcome), int(StoreChange<Client>::Outcome::Changed));
        QCOMPARE(result.current->address, QStringLiteral("北京路1号"));
        QCOMPARE(Scalar(QStringLiteral("select 地址 from Client")), QStringLiteral("北京路1号"));
        QCOMPARE(Scalar(QStringLiteral("select 备注 from Client")), QString());

        // Changed again from the client as it is now, it goes through.
        changed = *result.current;
        changed.remark = QStringLiteral("常客");
        result = Clients::amendAsRead(*result.current, changed);
        QVERIFY(result.done());
        QCOMPARE(Scalar(QStringLiteral("select 备注 from Client")), QStringLiteral("常客"));
        QCOMPARE(Scalar(QStringLiteral("select 地址 from Client")), QStringLiteral("北京路1号"));

        other(QStringLiteral("delete from Client where 客户编号=?"), {key});
        result = Clients::amendAsRead(*read.value, changed);
        QCOMPARE(int(result.outcome), int(StoreChange<Client>::Outcome::Gone));
    }

    // The reminder pass read a row as booked and long past its time; another desk checks the guest
    // in before the pass writes: the check-in stays, and the pass neither reports nor shows 超时.
    void reminderPassKeepsAnotherDesksCheckIn() {
        const qint64 late =
            AddBooking(SampleBooking(QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2024-05-01 16:00")));
        const qint64 alsoLate =
            AddBooking(SampleBooking(QStringLiteral("2"), QStringLiteral("102"), QStringLiteral("2024-05-01 16:00")));
        QList<ReminderRow> rows = {{late, QStringLiteral("1"), QStringLiteral("101"),
                                    QStringLiteral("2024-05-01 16:00"), QString(), QStringLiteral("预订")},
                                   {alsoLate, QStringLiteral("2"), QStringLiteral("102"),
                                    QStringLiteral("2024-05-01 16:00"), QString(), QStringLiteral("预订")}};
        other(QStringLiteral("update DinnerList set 状态='入住',状态备注='2024-05-01 17:59' where 预订编号=?"), {late});

        const QList<ReminderChange> changes = RunReminderPass(rows, kNow, ReminderThresholds{});
        for (const ReminderChange& c : changes)
            QCOMPARE(c.row, 1);
        QVERIFY(!changes.isEmpty());
        QCOMPARE(column(late, QStringLiteral("状态")), QStringLiteral("入住"));
        QCOMPARE(column(late, QStringLiteral("状态备注")), QStringLiteral("2024-05-01 17:59"));
        QCOMPARE(rows.at(0).state, QStringLiteral("预订"));
        QCOMPARE(column(alsoLate, QStringLiteral("状态")), QStringLiteral("超时"));
        QCOMPARE(rows.at(1).state, QStringLiteral("超时"));
    }
};

QTEST_MAIN(TestStaleChanges)
#include "test_stalechanges.moc"
