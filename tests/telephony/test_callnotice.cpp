// A call while the desk's window is minimised by the window manager: the window comes back with the
// workbench, and the desktop shows a notification (a notification service of the test's own, on a
// session bus of the test's own).

#include "support/testsupport.h"
#include "support/workbenchboxes.h"

#include "app/callhandling.h"
#include "app/mainwindow.h"
#include "bookings/workbench.h"
#include "core/rules/eventrecord.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "widgets/formregistry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Answers desktop notification calls on the test's own bus; the class info exports Notify under
// the freedesktop interface name.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;

public slots:
    // The parameters follow the freedesktop Notify signature, and only summary and body are kept.
    // The returned id counts up from 1.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        summaries << summary;
        bodies << body;
        return uint(summaries.size());
    }
};

class TestCallNotice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void callWhileMinimised_data();
    void callWhileMinimised();

private:
    QProcess m_bus;
    FakeNotifications m_service;
    std::unique_ptr<TestHome> m_home;
    Form1* m_main = nullptr;
};

void TestCallNotice::initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (Debian: dbus-daemon): no bus to notify on");
    // --print-address writes the bus address as the daemon's first output line, read below;
    // --nofork keeps the daemon as the child that terminate() stops.
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY(m_bus.waitForStarted());
    // Waits up to 10 s for that address line.
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
    const QByteArray address = m_bus.readLine().trimmed();
    // The program's own session bus is this one: nothing has asked for a session bus before.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // A separately named connection owns the service name, so the program's own session connection
    // reaches it as a client.
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("service"));
    QVERIFY(service.isConnected());
    // Fails if the name is already owned on this bus.
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_service,
                                   QDBusConnection::ExportAllSlots));
}

void TestCallNotice::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    // The daemon is only stopped when it was started, which a skipped initTestCase leaves undone.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
}

void TestCallNotice::init() {
    m_home = std::make_unique<TestHome>();
    ResetForTest();
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                        "values ('张伟', '13800138000', '北京', '经理', '华信', '', '', '2024-01-01 08:00')"));
    // m_service lives for the whole test case, so its records are cleared for each data row.
    m_service.summaries.clear();
    m_service.bodies.clear();
}

void TestCallNotice::cleanup() {
    // Windows are unloaded before the main window is deleted and before the home closes the
    // database.
    forms().unloadAll();
    delete m_main;
    m_main = nullptr;
    m_home.reset();
}

void TestCallNotice::callWhileMinimised_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("body");
    QTest::newRow("a client's number") << "13800138000"
                                       << "张伟";
    QTest::newRow("an unknown number") << "02588886666"
                                       << "未登记的号码";
}

void TestCallNotice::callWhileMinimised() {
    QFETCH(QString, number);
    QFETCH(QString, body);
    CallerIdBackend = QStringLiteral("sim");
    m_main = new Form1;
    m_main->show();
    m_main->Picture4_MouseDown(3);
    // Minimised by the window manager, not by 最小化.
    m_main->showMinimized();
    QCoreApplication::processEvents();
    QVERIFY(m_main->isHiddenToTray());
    QCoreApplication::postEvent(m_main, new DeviceEvent(EncodeEventRecord({0, 4, 0, number})));
    // Polled, because the window comes back only while the posted event is handled in the event
    // loop.
    QTRY_VERIFY(m_main->isVisible() && !m_main->isMinimized());
    QTRY_COMPARE(m_main->CurrentPage, qint16(1));
    Form3* bench = forms().peek<Form3>();
    QVERIFY(bench && bench->isVisible());
    // Box 1 is the phone box, which gets the calling number.
    QTRY_COMPARE(ClientBox(bench, 1)->text(), number);
    // One notification per call; the body is the client's name for a registered number, otherwise
    // the fixed text of the data row.
    QTRY_COMPARE(m_service.summaries, QStringList{QStringLiteral("来电 %1").arg(number)});
    QCOMPARE(m_service.bodies, QStringList{body});
}

QTEST_MAIN(TestCallNotice)
#include "test_callnotice.moc"
