#include "app/mainwindow.h"
#include "core/db/changefeed.h"
#include "core/db/database.h"
#include "core/frontdesk/frontdesk.h"
#include "core/rules/eventrecord.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/singleinstance.h"
#include "settings/recordingsettings.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest();
    }
    void cleanup() {
        delete forms().mainWindow();
        m_home.reset();
    }

    void hasPurview_data();
    void hasPurview();
    void loadState();
    void menuRefusal();
    void maximiseTwiceRestoresTheDesignedSize();
    void minimiseHoldsTheLayout();
    void minimiseWithoutATrayGoesToTheTaskBar();
    void lostConnectionStandsAsANotice();
    void singleInstance();
    void noDisplaySaysSo();
    void screensLeftBehindAreOutOfSight();
    void menuKeyFromASmallWindow();
    void smallBodyScrolls();
    void keyboardOnlyBooking();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestMainWindow::hasPurview_data() {
    QTest::addColumn<QString>("purview");
    QTest::addColumn<QString>("allowed"); // one character per menu entry 1..5
    QTest::newRow("all") << "11111"
                         << "11111";
    QTest::newRow("none") << "00000"
                          << "00000";
    QTest::newRow("each position") << "10101"
                                   << "10101";
    QTest::newRow("short string") << "01"
                                  << "01000";
    QTest::newRow("empty") << ""
                           << "00000";
    QTest::newRow("other digits allow") << "29000"
                                        << "11000";
    QTest::newRow("letters refuse") << "a1b1c"
                                    << "01010";
}

void TestMainWindow::hasPurview() {
    QFETCH(QString, purview);
    QFETCH(QString, allowed);
    const OperatorRecord op = MakeOperatorRecord(QStringLiteral("x"), purview);
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(HasPurview(op, k), allowed.at(k - 1) == QLatin1Char('1'));
        QCOMPARE(HasPurview(purview, k), allowed.at(k - 1) == QLatin1Char('1'));
    }
    QVERIFY(!HasPurview(op, 0));
    QVERIFY(!HasPurview(op, 6));
}

void TestMainWindow::loadState() {
    FrontDesk::program().handleEvent({0, CallEventType::Ringing, 0, QString()});
    auto* w = new Form1;
    QCOMPARE(FrontDesk::program().callLog(), FrontDesk::CallLog::Handled);
    QCOMPARE(LayoutHold, QStringLiteral("1"));
    QCOMPARE(w->CurrentPage, qint16(0));
    QCOMPARE(RecordingQuota, QStringLiteral("3"));
    // No box attached: no channels and no recording-space refresh.
    QCOMPARE(Find<QComboBox>(w, QStringLiteral("ComboChannel"))->count(), 0);
    QVERIFY(!Find<QTimer>(w, QStringLiteral("Timer1"))->isActive());
    QVERIFY(Find<QTimer>(w, QStringLiteral("Timer2"))->isActive());
    // The designed size where the screen has room (the offscreen screen is 800 × 600), all on screen.
    const QRect available = w->screen()->availableGeometry();
    QCOMPARE(w->width(), qMin(Px(15360), available.width()));
    QCOMPARE(w->height(), qMin(Px(11520) - Px(TaskbarHeight()), available.height()));
    QVERIFY(available.contains(w->geometry()));
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(Find<MenuButton>(w, QStringLiteral("Picture4_%1").arg(i))->caption(), Form1::menuCaption(i));
    QCOMPARE(Form1::menuCaption(1), QStringLiteral("预订业务"));
    QCOMPARE(Find<QLabel>(w, QStringLiteral("Label5"))->text(), QStringLiteral("岚衡--酒店宾馆客房预订管理软件  V2.0"));
    QVERIFY(QDir(ProgramFolder::recordFolder()).exists());
}

void TestMainWindow::menuRefusal() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("小王"), QStringLiteral("01111"));
    auto* w = new Form1;
    w->CurrentPage = 4;
    w->Picture4_MouseDown(1);
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("没有使用权限 ！")});
    QCOMPARE(w->CurrentPage, qint16(4));
    QCOMPARE(LayoutHold, QStringLiteral("1"));
    QCOMPARE(Find<MenuButton>(w, QStringLiteral("Picture4_%1").arg(1))->look(), MenuButton::Look::Normal);

    w->Picture4_MouseDown(2);
    QCOMPARE(FlashedTexts().size(), 1);
    QCOMPARE(w->CurrentPage, qint16(2));
    QCOMPARE(LayoutHold, QStringLiteral("0"));
    QCOMPARE(Find<MenuButton>(w, QStringLiteral("Picture4_%1").arg(2))->look(), MenuButton::Look::Selected);
    // Menu button 2 switches the minute refresh off, the others on.
    QVERIFY(!Find<QTimer>(w, QStringLiteral("Timer2"))->isActive());
    w->Picture4_MouseDown(3);
    QVERIFY(Find<QTimer>(w, QStringLiteral("Timer2"))->isActive());
}

void TestMainWindow::maximiseTwiceRestoresTheDesignedSize() {
    auto* w = new Form1;
    w->show();
    const QRect designed = w->geometry();
    w->toggleMaximized();
    QCOMPARE(w->MaximizedState, 1);
    // The area the desktop leaves to windows, not the screen plus a strip below it.
    QCOMPARE(w->geometry(), w->screen()->availableGeometry());
    QCOMPARE(Find<QLabel>(w, QStringLiteral("Image1"))->property("picture").toString(), QStringLiteral("button5.gif"));
    w->toggleMaximized();
    QCOMPARE(w->MaximizedState, 0);
    QCOMPARE(w->geometry(), designed);
    QCOMPARE(Find<QLabel>(w, QStringLiteral("Image1"))->property("picture").toString(), QStringLiteral("button0.gif"));
}

void TestMainWindow::minimiseHoldsTheLayout() {
    auto* w = new Form1;
    w->show();
    LayoutHold = QStringLiteral("0");
    w->hideToTray();
    QCOMPARE(LayoutHold, QStringLiteral("1"));
    QVERIFY(w->isHiddenToTray());
    QVERIFY(!w->isVisible());
    w->restoreFromTray();
    QCOMPARE(LayoutHold, QStringLiteral("0"));
    QVERIFY(w->isVisible());
    QVERIFY(!w->isHiddenToTray());
}

void TestMainWindow::lostConnectionStandsAsANotice() {
    auto* w = new Form1;
    w->show();
    emit ChangeFeed::program().connectionLost(QStringLiteral("server closed the connection"));
    QCOMPARE(w->notices().size(), 1);
    QVERIFY2(w->notices().first().startsWith(QStringLiteral("与数据库服务器的连接中断")),
             qPrintable(w->notices().first()));
    // Back again: said on the status line; the notice stays until 知道了.
    emit ChangeFeed::program().connectionRestored();
    QCOMPARE(w->notices().size(), 1);
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdNotice")), Qt::LeftButton);
    QVERIFY(w->notices().isEmpty());
    delete w;
}

void TestMainWindow::minimiseWithoutATrayGoesToTheTaskBar() {
    // The offscreen platform has no tray: 最小化 goes to the task bar with the screen as it is.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    auto* w = new Form1;
    w->show();
    LayoutHold = QStringLiteral("0");
    w->minimiseToTray();
    QVERIFY(w->isMinimized());
    QVERIFY(w->isHiddenToTray());
    QCOMPARE(LayoutHold, QStringLiteral("0"));
    // Back from the task bar by the window manager.
    w->setWindowState(Qt::WindowNoState);
    QVERIFY(!w->isHiddenToTray());
    w->minimiseToTray();
    w->restoreFromTray();
    QVERIFY(!w->isMinimized() && w->isVisible());
    QVERIFY(!w->isHiddenToTray());
    delete w;
}

void TestMainWindow::singleInstance() {
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        QVERIFY(first.acquired());
        SingleInstance second(dir.path());
        QVERIFY(!second.acquired());
    }
    SingleInstance again(dir.path());
    QVERIFY(again.acquired());
}

void TestMainWindow::noDisplaySaysSo() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    QTemporaryDir home;
    p.start(QStringLiteral(LHDESK_BIN), {QStringLiteral("--home"), home.path()});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("needs a graphical display")));
}

// Only the chosen screen is shown: the others that stay loaded (the workbench, today's bookings the
// minute timer keeps) are hidden, so Tab and a screen reader never walk into them; the keyboard
// lands in the chosen screen.
void TestMainWindow::screensLeftBehindAreOutOfSight() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    auto* w = new Form1;
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    for (int index : {1, 2, 3, 1, 5, 4, 2, 1}) {
        w->Picture4_MouseDown(index);
        QCoreApplication::processEvents();
        for (int other = 1; other <= 5; ++other) {
            QWidget* screen = Form1::screenWidget(other);
            if (other == index) {
                QVERIFY2(screen && screen->isVisible(), qPrintable(QString::number(index)));
                QVERIFY2(screen->isAncestorOf(QApplication::focusWidget()), qPrintable(QString::number(index)));
            } else {
                QVERIFY2(!screen || !screen->isVisible(),
                         qPrintable(QStringLiteral("%1 behind %2").arg(other).arg(index)));
            }
        }
    }
}

// Alt+1 … Alt+5 in a small window choose the screen and type nothing; the settings page's small
// window goes out of sight with the page, and comes back as it was.
void TestMainWindow::menuKeyFromASmallWindow() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    auto* w = new Form1;
    w->show();
    w->Picture4_MouseDown(5);
    w->open(DeskWindow::RecordingSettings);
    QWidget* settings = forms().get<frmRecordset>();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    auto* box = settings->findChild<QLineEdit*>();
    QVERIFY(box);
    box->setFocus();
    const QString before = box->text();
    QTest::keyClick(box, Qt::Key_1, Qt::AltModifier);
    QCOMPARE(box->text(), before);
    QTRY_COMPARE(w->CurrentPage, qint16(1));
    QVERIFY(!settings->isVisible());
    w->open(DeskWindow::RecordingSettings);
    QCOMPARE(forms().get<frmRecordset>(), settings);
    QVERIFY(settings->isVisible());
}

// Smaller than designed (1366×768 at 200 %: 683×384): the screen keeps its designed size and the
// body scrolls, following the focus to the workbench's bottom row; at the designed size again the
// screen fills the body and the bars go.
void TestMainWindow::smallBodyScrolls() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    auto* w = new Form1;
    w->show();
    w->Picture4_MouseDown(1);
    QWidget* bench = Form1::screenWidget(1);
    const QSize benchDesigned(Px(bench->property("LayoutBaseWidth").toInt()),
                              Px(bench->property("LayoutBaseHeight").toInt()));
    w->resize(683, 384);
    QCoreApplication::processEvents();
    QTRY_COMPARE(bench->size(), benchDesigned);
    auto* vertical = Find<QWidget>(w, QStringLiteral("bodyScrollV"));
    QVERIFY(vertical->isVisible());
    QVERIFY(Find<QWidget>(w, QStringLiteral("bodyScrollH"))->isVisible());
    const QRect view(0, Px(1815), vertical->x(), vertical->height());
    QWidget* bottom = Find<QWidget>(bench, QStringLiteral("Command6")); // 删 除, the bottom row
    const QRect before(bottom->mapTo(w, QPoint(0, 0)), bottom->size());
    QVERIFY2(!view.contains(before), "the bottom row starts out of sight");
    bottom->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QRect after(bottom->mapTo(w, QPoint(0, 0)), bottom->size());
    QVERIFY2(
        view.contains(after),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(after.x()).arg(after.y()).arg(after.width()).arg(after.height())));
    w->resize(1400, 1000); // larger than designed: no bars, the screen fills the body
    QCoreApplication::processEvents();
    QTRY_VERIFY(!vertical->isVisible());
    QCOMPARE(bench->geometry(), QRect(0, Px(1815), w->width(), w->height() - Px(2330)));
}

namespace {
// A key pressed where the focus is (in the active window while no control has it), as the keyboard
// sends it.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QVERIFY2(focus, "no window is active");
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// Tab (or Shift+Tab) until the control `name` has the focus; a list that keeps Tab to itself, or a
// control Tab cannot reach, fails.
void tabTo(const QString& name, bool back = false) {
    for (int i = 0; i < 40; ++i) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name) return;
        press(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QFAIL(qPrintable(
        QStringLiteral("%1 not reached with %2 (the focus is on %3)")
            .arg(name, back ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"),
                 QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"))));
}
} // namespace

// From a caller rung in to a saved three-room booking, then through the five screens and back,
// with the keyboard only.
void TestMainWindow::keyboardOnlyBooking() {
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    for (const char* r : {"101", "102", "103", "104"})
        Exec(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, '标准间', '2', '')"),
             {QString::fromUtf8(r)});
    auto* w = new Form1;
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    press(Qt::Key_1, Qt::AltModifier);
    QTRY_COMPARE(w->CurrentPage, qint16(1));
    QWidget* bench = Form1::screenWidget(1);
    QVERIFY(bench && bench->isVisible());

    FrontDesk::program().handleEvent({0, CallEventType::Ringing, 0, QString()});
    FrontDesk::program().handleEvent({0, CallEventType::CallerId, 0, QStringLiteral("13912345678")});
    QTRY_COMPARE(Find<QLineEdit>(bench, QStringLiteral("txtClient_1"))->text(), QStringLiteral("13912345678"));

    tabTo(QStringLiteral("txtClient_0"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Li Lei"));
    tabTo(QStringLiteral("txtClient_5"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3 rooms"));

    // The rooms list (by name, descending): highlighted with the arrow keys, added with Enter, Space
    // and Enter again; each added room goes to the top of the chosen ones.
    auto* rooms = Find<Grid>(bench, QStringLiteral("msgTitle"));
    auto* chosen = Find<Grid>(bench, QStringLiteral("msgTitle1"));
    const auto chosenNames = [chosen] {
        QStringList names;
        for (int r = 1; r < chosen->Rows(); ++r)
            names << chosen->TextMatrix(r, 1);
        return names;
    };
    tabTo(QStringLiteral("msgTitle"));
    for (int k : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        press(Qt::Key_Down);
        QVERIFY(rooms->Row() >= 1);
        press(k);
    }
    QCOMPARE(chosenNames(), (QStringList{QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("104")}));
    // Tab leaves the list for >> 添加 >>, << 删除 << and the chosen rooms; Delete there takes the
    // highlighted one out, and Shift+Tab goes back to the rooms list for another.
    tabTo(QStringLiteral("Command2"));
    tabTo(QStringLiteral("Command3"));
    tabTo(QStringLiteral("msgTitle1"));
    press(Qt::Key_Down);
    press(Qt::Key_Delete);
    QCOMPARE(chosenNames(), (QStringList{QStringLiteral("103"), QStringLiteral("104")}));
    tabTo(QStringLiteral("msgTitle"), true);
    press(Qt::Key_End);
    press(Qt::Key_Return);
    QCOMPARE(chosenNames(), (QStringList{QStringLiteral("101"), QStringLiteral("103"), QStringLiteral("104")}));

    tabTo(QStringLiteral("cmdOK"));
    press(Qt::Key_Space);
    QTRY_COMPARE(Count(QStringLiteral("select count(*) from DinnerList")), 3);
    QStringList stored;
    QSqlQuery q(QStringLiteral("select 姓名, 电话1, 房间, 预订备注 from DinnerList order by 房间"), Db::connection());
    while (q.next()) {
        QCOMPARE(q.value(0).toString(), QStringLiteral("Li Lei"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("13912345678"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("3 rooms"));
        stored << q.value(2).toString();
    }
    QCOMPARE(stored, (QStringList{QStringLiteral("101"), QStringLiteral("103"), QStringLiteral("104")}));
    QCOMPARE(Count(QStringLiteral("select count(*) from Client where 电话1 = ?"), {QStringLiteral("13912345678")}), 1);

    // The offscreen platform hands the activation to the notice "添加成功！" (shown without it on a
    // desktop) and to nothing once it closes.
    if (!QApplication::activeWindow()) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Alt+1 … Alt+5 and back: each screen shows with the focus in it, the others out of sight.
    for (int index : {1, 2, 3, 4, 5, 1}) {
        press(Qt::Key_0 + index, Qt::AltModifier);
        QTRY_COMPARE(w->CurrentPage, qint16(index));
        QCoreApplication::processEvents();
        for (int other = 1; other <= 5; ++other) {
            QWidget* screen = Form1::screenWidget(other);
            if (other == index) {
                QVERIFY2(screen && screen->isVisible(), qPrintable(QString::number(index)));
                QVERIFY2(screen->isAncestorOf(QApplication::focusWidget()), qPrintable(QString::number(index)));
            } else {
                QVERIFY2(!screen || !screen->isVisible(),
                         qPrintable(QStringLiteral("%1 behind %2").arg(other).arg(index)));
            }
        }
    }
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
