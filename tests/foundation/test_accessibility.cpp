// Walks every window of the program: each control a user acts on has a name a screen reader can
// say and is in the Tab chain.

#include "app/mainwindow.h"
#include "bookings/modifybooking.h"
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
#include "settings/skindialog.h"
#include "support/testsupport.h"
#include "telephony/devicesetup.h"
#include "telephony/waitclient.h"
#include "widgets/accessibility.h"
#include "widgets/formregistry.h"

#include <QAbstractItemView>
#include <QPointer>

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

// Every shown control of every shown window that lacks a name or cannot be reached with Tab.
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
        if (accessibleName(w).isEmpty()) out << QStringLiteral("no name: ") + where(w);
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
    void escapeClosesSmallWindows();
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

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
