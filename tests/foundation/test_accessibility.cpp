// Walks every window of the program: each control a user acts on has a name a screen reader can
// say and is in the Tab chain.

#include "app/mainwindow.h"
#include "bookings/modifybooking.h"
#include "bookings/workbench.h"
#include "clients/amendclient.h"
#include "clients/clientsearch.h"
#include "clients/newclient.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "operators/login.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "settings/clienttypes.h"
#include "settings/maintenance.h"
#include "settings/recordingsettings.h"
#include "settings/rooms.h"
#include "settings/roomtypes.h"
#include "settings/settingspage.h"
#include "settings/skindialog.h"
#include "support/testsupport.h"
#include "telephony/devicesetup.h"
#include "telephony/waitclient.h"
#include "widgets/accessibility.h"
#include "widgets/formregistry.h"
#include "widgets/windowutils.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

QString accessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

QString where(QWidget* w) {
    QStringList path;
    for (QWidget* p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) path.prepend(p->objectName());
    return path.join(QLatin1Char('/')) + QStringLiteral(" (%1)").arg(QString::fromLatin1(w->metaObject()->className()));
}

QAccessible::Role accessibleRole(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->role() : QAccessible::NoRole;
}

QStringList actionsOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// A blank between two Chinese characters, or one around the name: spacing for the eye that a
// screen reader would read out ("刷 新"). "皮肤 1" is two words.
bool spacedOut(const QString& name) {
    if (name != name.trimmed()) return true;
    for (qsizetype i = 1; i + 1 < name.size(); ++i) {
        if (!name.at(i).isSpace()) continue;
        qsizetype j = i;
        while (j < name.size() && name.at(j).isSpace())
            ++j;
        if (j < name.size() && name.at(i - 1).script() == QChar::Script_Han && name.at(j).script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// Every shown control of every shown window that lacks a name or cannot be reached with Tab, is
// read out spaced, has no role of its own (a bare pane) or nothing a screen reader can do with it.
QStringList problems() {
    QStringList out;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible() || !w->isEnabled() || !IsInteractive(w)) continue;
        if (qobject_cast<QHeaderView*>(w)) continue; // a list's header is read through the list
        if (qobject_cast<QTabBar*>(w->parentWidget()) && qobject_cast<QToolButton*>(w))
            continue; // the tab bar's own scroll arrows
        // Radio buttons of one group are one Tab stop (the checked one); arrows move within.
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty()) out << QStringLiteral("no name: ") + where(w);
        if (spacedOut(name)) out << QStringLiteral("name read spaced out (%1): ").arg(name) + where(w);
        const QAccessible::Role role = accessibleRole(w);
        if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane)
            out << QStringLiteral("no role of its own (%1): ").arg(int(role)) + where(w);
        // A list is read and walked through its table interface; everything else has an action.
        if (actionsOf(w).isEmpty() && !qobject_cast<QAbstractItemView*>(w))
            out << QStringLiteral("no action: ") + where(w);
        if (!(w->focusPolicy() & Qt::TabFocus))
            out << QStringLiteral("not in the Tab chain (focus policy %1): ").arg(int(w->focusPolicy())) + where(w);
    }
    out.removeDuplicates();
    return out;
}

template <class T> void showWindow() {
    T* w = forms().get<T>();
    w->show();
    QCoreApplication::processEvents();
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }
    void cleanup() { forms().unloadAll(); }

    void everyControlIsNamedAndReachable();
    void spokenNames_data();
    void spokenNames();
    void rolesAndPressActions();
    void escapeClosesSmallWindows();
    void escapeFromEveryControl();
    void keyOnPictureDragsNothing();
    void enterPressesTheFocusedButton();
};

void TestAccessibility::everyControlIsNamedAndReachable() {
    TestHome home(true);
    InstallControlNaming();
    QStringList found;
    {
        frmLogin login;
        login.show();
        QCoreApplication::processEvents();
        found << problems();
    }
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main;
    main.show();
    QCoreApplication::processEvents();
    found << problems();
    for (int screen = 1; screen <= 5; ++screen) {
        main.Picture4_MouseDown(screen);
        QCoreApplication::processEvents();
        found << problems();
    }
    for (DeskWindow which :
         {DeskWindow::WaitingCallers, DeskWindow::RecordingSettings, DeskWindow::Operators, DeskWindow::DeviceSetup}) {
        main.open(which);
        QCoreApplication::processEvents();
        found << problems();
        forms().unload<frmWaitClient>();
        forms().unload<frmRecordset>();
        forms().unload<frmCenterMa>();
        forms().unload<DeviceSetupWindow>();
    }
    showWindow<frmNewClient>();
    showWindow<frmClientSearch>();
    showWindow<Form9>();
    showWindow<Form11>();
    showWindow<Form8>();
    showWindow<Form25>();
    showWindow<Form2>();
    showWindow<frmUser>();
    found << problems();
    found.removeDuplicates();
    for (const QString& problem : found)
        qWarning().noquote() << problem;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 controls (listed above)").arg(found.size())));
}

void TestAccessibility::spokenNames_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("spaced word") << "刷 新"
                                 << "刷新";
    QTest::newRow("padded tab") << " 今日预订表  "
                                << "今日预订表";
    QTest::newRow("arrows") << ">> 添加 >>"
                            << ">>添加>>";
    QTest::newRow("full-width blank and colon") << "姓\u3000名："
                                                << "姓名";
    QTest::newRow("latin words keep theirs") << "Save  As"
                                             << "Save As";
    QTest::newRow("mnemonic") << "&Open file"
                              << "Open file";
}

void TestAccessibility::spokenNames() {
    QFETCH(QString, caption);
    QFETCH(QString, spoken);
    QCOMPARE(SpokenName(caption), spoken);
}

// What a screen reader is told each control is, and that its press action does what a click does.
void TestAccessibility::rolesAndPressActions() {
    TestHome home(true);
    InstallControlNaming();
    {
        frmLogin login;
        login.show();
        QCoreApplication::processEvents();
        QCOMPARE(accessibleRole(&login), QAccessible::Dialog);
        QCOMPARE(accessibleRole(Find<QWidget>(&login, "Image2")), QAccessible::Button);
    }
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main;
    main.show();
    QCoreApplication::processEvents();
    QCOMPARE(accessibleRole(&main), QAccessible::Window);
    for (const char* name : {"Picture4_1", "Picture4_3", "Label1", "Label2", "Label3", "Label4"}) {
        QWidget* w = Find<QWidget>(&main, name);
        QCOMPARE(accessibleRole(w), QAccessible::Button);
        QVERIFY2(actionsOf(w).contains(QAccessibleActionInterface::pressAction()), name);
    }
    QCOMPARE(accessibleName(Find<QWidget>(&main, "Picture4_3")), QStringLiteral("客户管理"));
    QCOMPARE(accessibleRole(Find<QWidget>(&main, "Label7")), QAccessible::Link);

    auto press = [](QWidget* w) {
        QAccessible::queryAccessibleInterface(w)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
    };
    press(Find<QWidget>(&main, "Picture4_3"));
    QCOMPARE(main.CurrentPage, qint16(3));
    press(Find<QWidget>(&main, "Picture4_1"));
    QCOMPARE(main.CurrentPage, qint16(1));
    // The workbench's buttons keep their spaced captions on screen and are read as words.
    auto* refresh = Find<QPushButton>(forms().get<Form3>(), "Command4");
    QCOMPARE(refresh->text(), QStringLiteral("刷 新"));
    QCOMPARE(accessibleName(refresh), QStringLiteral("刷新"));
    QCOMPARE(accessibleRole(Find<QWidget>(forms().get<Form3>(), "LabRecord")), QAccessible::Button);
    press(Find<QWidget>(&main, "Picture4_5"));
    QCOMPARE(main.CurrentPage, qint16(5));
    press(Find<QWidget>(forms().get<Form7>(), "ImgBackData"));
    QTRY_VERIFY(forms().isLoaded<frmRecordset>() && forms().get<frmRecordset>()->isVisible());
    // A docked screen is a panel named as its menu entry; a small window a dialog read as words.
    QCOMPARE(accessibleRole(forms().get<Form7>()), QAccessible::Pane);
    QCOMPARE(accessibleName(forms().get<Form7>()), QStringLiteral("基本设置"));
    Form25* maintenance = forms().get<Form25>();
    QVERIFY(maintenance->windowTitle().contains(QLatin1Char(' ')));
    QCOMPARE(accessibleRole(maintenance), QAccessible::Dialog);
    QCOMPARE(accessibleName(maintenance), QStringLiteral("数据维护"));
}

// Esc closes what has a way to close (a 关闭/退出 button or picture, or a title bar), never the main
// window or the login.
void TestAccessibility::escapeClosesSmallWindows() {
    TestHome home(true);
    InstallControlNaming();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main;
    main.show();
    QCoreApplication::processEvents();
    auto pressEscape = [](QWidget* window) {
        window->activateWindow();
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::processEvents();
    };
    const QList<std::function<QWidget*()>> small = {
        [] { return static_cast<QWidget*>(forms().get<Form9>()); },   // title bar only
        [] { return static_cast<QWidget*>(forms().get<frmUser>()); }, // 退 出
        [] { return static_cast<QWidget*>(forms().get<Form2>()); },   // the 关闭 picture
        [] { return static_cast<QWidget*>(forms().get<frmNewClient>()); },
    };
    for (const auto& open : small) {
        QPointer<QWidget> w = open();
        w->show();
        QCoreApplication::processEvents();
        const QString name = w->objectName();
        pressEscape(w);
        QTRY_VERIFY2(!w || !w->isVisible(), qPrintable(name));
    }
    pressEscape(&main);
    QVERIFY(main.isVisible());
    QVERIFY(!main.programEnded());
    frmLogin login;
    login.show();
    QCoreApplication::processEvents();
    pressEscape(&login);
    QVERIFY(login.isVisible());
}

// Esc closes a small window whichever of its controls holds the focus (a list, a combo box, a box).
void TestAccessibility::escapeFromEveryControl() {
    TestHome home(true);
    InstallControlNaming();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main;
    main.show();
    QCoreApplication::processEvents();
    const QList<std::pair<QString, std::function<QWidget*()>>> windows = {
        {"operators",
         [&main] {
             main.open(DeskWindow::Operators);
             return static_cast<QWidget*>(forms().get<frmCenterMa>());
         }},
        {"maintenance", [] { return static_cast<QWidget*>(forms().get<Form25>()); }},
        {"recording settings", [] { return static_cast<QWidget*>(forms().get<frmRecordset>()); }},
        {"rooms", [] { return static_cast<QWidget*>(forms().get<Form9>()); }},
    };
    for (const auto& [title, open] : windows) {
        // The window's focusable controls, by position in its Tab chain (reopened for each).
        int controls = 0;
        {
            QWidget* w = open();
            ShowSettingsWindow(w);
            QCoreApplication::processEvents();
            for (QWidget* c : w->findChildren<QWidget*>())
                if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible() && c->isEnabled() && !c->focusProxy())
                    ++controls;
            w->close();
            forms().unloadAll();
            QCoreApplication::processEvents();
        }
        QVERIFY2(controls > 0, qPrintable(title));
        for (int k = 0; k < controls; ++k) {
            QPointer<QWidget> w = open();
            ShowSettingsWindow(w);
            QCoreApplication::processEvents();
            QList<QWidget*> focusable;
            for (QWidget* c : w->findChildren<QWidget*>())
                if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible() && c->isEnabled() && !c->focusProxy())
                    focusable << c;
            QWidget* control = focusable.value(k);
            QVERIFY(control);
            const QString what = title + QLatin1Char('/') + where(control);
            control->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : control, Qt::Key_Escape);
            QCoreApplication::processEvents();
            QTRY_VERIFY2(!w || !w->isVisible(), qPrintable(what));
            forms().unloadAll();
            QCoreApplication::processEvents();
        }
    }
}

// Space on a picture that acts on a click clicks it and nothing else: the press reaches no window
// below it (the main window's surface would start a window move).
void TestAccessibility::keyOnPictureDragsNothing() {
    TestHome home(true);
    InstallControlNaming();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("管理员"), QStringLiteral("11111"));
    Form1 main;
    main.show();
    QCoreApplication::processEvents();
    main.Picture4_MouseDown(5);
    QCoreApplication::processEvents();
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++presses;
            return false;
        }
    } counter;
    Form7* page = forms().get<Form7>();
    main.installEventFilter(&counter);
    page->installEventFilter(&counter);
    QWidget* picture = Find<QWidget>(page, "ImgBackData");
    picture->setFocus();
    QTest::keyClick(picture, Qt::Key_Space);
    QTRY_VERIFY(forms().isLoaded<frmRecordset>() && forms().get<frmRecordset>()->isVisible());
    QCOMPARE(counter.presses, 0);
    // A click with the mouse does not reach them either.
    forms().unload<frmRecordset>();
    QTest::mouseClick(Find<QWidget>(page, "Image7"), Qt::LeftButton);
    QCOMPARE(counter.presses, 0);
    main.removeEventFilter(&counter);
    page->removeEventFilter(&counter);
}

void TestAccessibility::enterPressesTheFocusedButton() {
    InstallControlNaming();
    // In a plain window and in a dialog (which presses its buttons itself): one press each, for
    // Return and for the keypad's Enter; a disabled button and Shift+Return press nothing.
    QWidget window;
    QDialog dialog;
    for (QWidget* top : {&window, static_cast<QWidget*>(&dialog)}) {
        auto* edit = new QLineEdit(top);
        auto* button = new QPushButton(QStringLiteral("确  定"), top);
        button->move(0, 40);
        int pressed = 0;
        connect(button, &QPushButton::clicked, top, [&pressed] { ++pressed; });
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        top->activateWindow();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed, 2);
        button->setEnabled(false);
        edit->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed, 2);
        top->hide();
    }
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
