// The waiting callers: look-up, logging, the list newest on top, renumbering, the clearing of the
// latest-call label, and handing a caller to the workbench.

#include "support/testsupport.h"
#include "support/workbenchboxes.h"

#include "bookings/workbench.h"
#include "core/frontdesk/frontdesk.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 30));
}

class TestWaitClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsACaller_data();
    void listsACaller();
    void sameUnknownNumberAgainIsAnotherCall();
    void threeCallersAndRenumbering();
    void acceptingTheOnlyCaller();
    void acceptingWithAnEmptyList();
    void acceptNeedsTheBookingRight();
    void closingKeepsTheList();

private:
    QString row(int r) const;
    QStringList calls() const;
    void arrive(const QString& number, int secondsLater = 1);

    std::unique_ptr<TestHome> home;
    Form3* bench = nullptr;
    frmWaitClient* w = nullptr;
};

// Every test starts from the fixed clock, the logged-in front-desk operator and three clients. 张伟,
// 李四 and 短号 are stored in that order, and the waiting list shows them as client 1, 2 and 3. The
// type 会员 is added so that the workbench's type box has that entry to show when 李四 is accepted.
// The phone box is filled so the workbench counts as busy.
void TestWaitClient::init() {
    home = std::make_unique<TestHome>();
    ResetForTest(kNow);
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    Exec(QStringLiteral("insert into ClientType (职务) values ('会员')"));
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) values "
                        "('张伟', '13800138000', '北京', '经理', '华信', '', '', '2024-01-01 08:00'), "
                        "('李四', '13700001111', '上海', '会员', '东方', '13911112222', '常客', '2024-01-01 08:00'), "
                        "('短号', '12345', '', '', '', '', '', '2024-01-01 08:00')"));
    bench = forms().get<Form3>();
    bench->show();
    ClientBox(bench, 1)->setText(QStringLiteral("02500000000")); // the workbench is busy
    w = forms().get<frmWaitClient>();
    w->show();
    // Waits until the waiting window is on screen, so the later mouse clicks and double-clicks
    // reach its widgets.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestWaitClient::cleanup() {
    forms().unloadAll();
    home.reset();
}

// Joins cells 0 to 7 of grid row r with '|'. Row 0 is the header, whose cell 7 reads 来电时间, so
// callers start at row 1. The cells are the running number, the client's position (empty for a
// stranger), name, calling number, address, job, unit and call time.
QString TestWaitClient::row(int r) const {
    QStringList cells;
    for (int c = 0; c < 8; ++c)
        cells << Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(r, c);
    return cells.join(QLatin1Char('|'));
}

// Gives each hisTel row as its first five columns joined by '|', in the order set by
// AppendOrder(). The expected data shows these as call time, number, name, address and job.
QStringList TestWaitClient::calls() const {
    QStringList out;
    QSqlQuery q(Db::connection());
    q.exec(QStringLiteral("select * from hisTel order by ") + AppendOrder());
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

// Moves the clock on before queueing, so the first arrival after init is stamped 09:07:31 and each
// default arrival one second later.
void TestWaitClient::arrive(const QString& number, int secondsLater) {
    Clock::advance(secondsLater);
    FrontDesk::program().queueCaller(number);
    // Retried because the look-up may still be under way. The label ends up holding the number for
    // a stranger but is cleared for a known client or a rejected number, so either value means the
    // arrival was handled.
    QTRY_VERIFY(Find<NowPhoneLabel>(w, QStringLiteral("labNowPhone"))->text().isEmpty() ||
                Find<NowPhoneLabel>(w, QStringLiteral("labNowPhone"))->text() == number);
}

// Each row gives the listed grid row, the hisTel row and the latest-call label. An empty value
// means nothing listed, logged or shown.
void TestWaitClient::listsACaller_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("listed"); // row 1, or empty when nothing is listed
    QTest::addColumn<QString>("logged"); // the hisTel row, or empty
    QTest::addColumn<QString>("label");  // the latest-call label after the look-up

    QTest::newRow("not a client") << "13312345678"
                                  << "1|||13312345678||||2024-03-05 09:07:31"
                                  << "2024-03-05 09:07:31|13312345678|||"
                                  << "13312345678";
    QTest::newRow("client by first phone") << "13800138000"
                                           << "1|1|张伟|13800138000|北京|经理|华信|2024-03-05 09:07:31"
                                           << "2024-03-05 09:07:31|13800138000|张伟|北京|经理"
                                           << "";
    // The list shows the calling number, not the client's first phone.
    QTest::newRow("client by second phone") << "13911112222"
                                            << "1|2|李四|13911112222|上海|会员|东方|2024-03-05 09:07:31"
                                            << "2024-03-05 09:07:31|13911112222|李四|上海|会员"
                                            << "";
    // Five-character numbers are turned away, whether or not they belong to a client. With its
    // blanks, the padded 12345 is nine characters, which is long enough, and it then matches 短号.
    QTest::newRow("short number of a client") << "12345"
                                              << ""
                                              << ""
                                              << "";
    QTest::newRow("short unknown number") << "8001"
                                          << ""
                                          << ""
                                          << "";
    // The length is the caption's with its blanks; the look-up uses the number without them.
    QTest::newRow("blanks count for the length") << "  12345  "
                                                 << "1|3|短号|12345||||2024-03-05 09:07:31"
                                                 << "2024-03-05 09:07:31|12345|短号||"
                                                 << "";
}

void TestWaitClient::listsACaller() {
    QFETCH(QString, number);
    QFETCH(QString, listed);
    QFETCH(QString, logged);
    QFETCH(QString, label);
    // The stamp of an earlier call, taken over from the list.
    FrontDesk::program().acceptWaitingCaller({0, {}, {}, {}, {}, {}, QStringLiteral("2024-03-05 08:00:00")});
    arrive(number);
    QTRY_COMPARE(Find<NowPhoneLabel>(w, QStringLiteral("labNowPhone"))->text(), label);
    QCOMPARE(w->waitingCallers(), listed.isEmpty() ? 0 : 1);
    if (!listed.isEmpty()) QCOMPARE(row(1), listed);
    QCOMPARE(calls(), logged.isEmpty() ? QStringList() : QStringList{logged});
    // Logged here, so nothing is left for the workbench to log.
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    // The stamp that names the next recording moves only with a logged call.
    QCOMPARE(FrontDesk::program().currentCallDate() + QLatin1Char(' ') + FrontDesk::program().currentCallTime(),
             logged.isEmpty() ? QStringLiteral("2024-03-05 08:00:00") : logged.section(QLatin1Char('|'), 0, 0));
}

// The same unknown number five seconds later is listed and logged again. The newer entry, stamped
// 09:07:31 + 5 = 09:07:36, takes row 1.
void TestWaitClient::sameUnknownNumberAgainIsAnotherCall() {
    arrive(QStringLiteral("13312345678"));
    arrive(QStringLiteral("13312345678"), 5);
    QCOMPARE(w->waitingCallers(), 2);
    QCOMPARE(calls().size(), 2);
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(1, 7),
             QStringLiteral("2024-03-05 09:07:36"));
}

// The arrivals are stamped 09:07:31, :32 and :33. Since the newest goes on top, 张伟 is row 1, 李四
// row 2 and the stranger row 3.
void TestWaitClient::threeCallersAndRenumbering() {
    arrive(QStringLiteral("13312345678"));
    arrive(QStringLiteral("13911112222"));
    arrive(QStringLiteral("13800138000"));
    QCOMPARE(w->waitingCallers(), 3);
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(1, 2),
             QStringLiteral("张伟")); // newest on top
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(1, 0), QStringLiteral("1"));
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(3, 3), QStringLiteral("13312345678"));
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(3, 0), QStringLiteral("3"));

    // Accept the middle caller (李四 on his second phone).
    ClientBox(bench, 1)->clear(); // the operator finished with the first caller
    // A stale unit is put in the box so the accept is shown to overwrite it with the client's own
    // unit, 东方.
    ClientBox(bench, 6)->setText(QStringLiteral("旧单位"));
    // The wait button is shown by hand here. It must stay visible while callers remain, whereas
    // accepting the last caller hides it.
    Find<QPushButton>(bench, QStringLiteral("cmdWait"))->show();
    // Selects row 2, 李四, whose call was stamped 09:07:32. That stamp then becomes the current call
    // stamp.
    Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->setRow(2);
    const int callsBefore = calls().size();
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdAcceptOk")), Qt::LeftButton);
    QCOMPARE(ClientBox(bench, 0)->text(), QStringLiteral("李四"));
    // The workbench's own look-up puts the client's first phone in the box.
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("13700001111"));
    QCOMPARE(ClientBox(bench, 2)->text(), QStringLiteral("上海"));
    QCOMPARE(Find<QComboBox>(bench, QStringLiteral("cboClientType"))->currentText(), QStringLiteral("会员"));
    QCOMPARE(ClientBox(bench, 6)->text(), QStringLiteral("东方"));
    // He was logged when he was listed: one call, one record.
    QCOMPARE(calls().size(), callsBefore);
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    // His call's stamp names what is recorded next.
    QCOMPARE(FrontDesk::program().currentCallDate() + QLatin1Char(' ') + FrontDesk::program().currentCallTime(),
             QStringLiteral("2024-03-05 09:07:32"));
    QVERIFY(Find<QPushButton>(bench, QStringLiteral("cmdWait"))->isVisible());
    QVERIFY(!w->isVisible());

    // The rows keep their numbers until the next caller is listed.
    QCOMPARE(w->waitingCallers(), 2);
    // After 李四 leaves, the remaining rows keep the numbers 1 and 3. Only the next arrival
    // renumbers all three rows to 1, 2 and 3.
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(1, 0), QStringLiteral("1"));
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(2, 0), QStringLiteral("3"));
    arrive(QStringLiteral("13500000000"));
    QCOMPARE(w->waitingCallers(), 3);
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(r, 0), QString::number(r));
}

// Accepting the only caller moves his number to the workbench and empties the list. The grid keeps
// its eight-column header, and both the wait button and the window are hidden.
void TestWaitClient::acceptingTheOnlyCaller() {
    arrive(QStringLiteral("13312345678"));
    ClientBox(bench, 1)->clear();
    Find<QPushButton>(bench, QStringLiteral("cmdWait"))->show();
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdAcceptOk")), Qt::LeftButton);
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("13312345678"));
    QCOMPARE(w->waitingCallers(), 0);
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->Cols(), 8);
    QCOMPARE(Find<Grid>(w, QStringLiteral("msgClientOfAccept"))->TextMatrix(0, 7), QStringLiteral("来电时间"));
    QVERIFY(!Find<QPushButton>(bench, QStringLiteral("cmdWait"))->isVisible());
    QVERIFY(!w->isVisible());
}

// With nothing waiting, accepting leaves the workbench's boxes as they were and logs nothing, but
// it still hides the wait button and the window.
void TestWaitClient::acceptingWithAnEmptyList() {
    ClientBox(bench, 0)->setText(QStringLiteral("王"));
    Find<QPushButton>(bench, QStringLiteral("cmdWait"))->show();
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdAcceptOk")), Qt::LeftButton);
    QCOMPARE(ClientBox(bench, 0)->text(), QStringLiteral("王"));
    QCOMPARE(ClientBox(bench, 1)->text(), QStringLiteral("02500000000"));
    QVERIFY(calls().isEmpty());
    QVERIFY(!Find<QPushButton>(bench, QStringLiteral("cmdWait"))->isVisible());
    QVERIFY(!w->isVisible());
}

// The operator is switched to 查询员 after the caller is listed, so the refusal comes from the accept
// itself. The check uses the flashed text "没有使用权限 ！".
void TestWaitClient::acceptNeedsTheBookingRight() {
    arrive(QStringLiteral("13312345678"));
    ClientBox(bench, 1)->clear();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("查询员"), QStringLiteral("01111"));
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdAcceptOk")), Qt::LeftButton);
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("没有使用权限 ！")});
    // Nothing reached the workbench and the caller still waits.
    QVERIFY(ClientBox(bench, 1)->text().isEmpty());
    QCOMPARE(w->waitingCallers(), 1);
    QVERIFY(w->isVisible());
}

// Closing or minimising only hides the window. The form stays loaded with its caller, so showing
// it again shows the same list.
void TestWaitClient::closingKeepsTheList() {
    arrive(QStringLiteral("13312345678"));
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(forms().isLoaded<frmWaitClient>());
    QCOMPARE(w->waitingCallers(), 1);
    w->show();
    QTest::mouseClick(Find<QLabel>(w, QStringLiteral("imgTitleMinimize")), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->waitingCallers(), 1);
    // A double-click on the latest number clears it; the list stays.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseDClick(Find<NowPhoneLabel>(w, QStringLiteral("labNowPhone")), Qt::LeftButton);
    QVERIFY(Find<NowPhoneLabel>(w, QStringLiteral("labNowPhone"))->text().isEmpty());
    QCOMPARE(w->waitingCallers(), 1);
}

QTEST_MAIN(TestWaitClient)
#include "test_waitclient.moc"
