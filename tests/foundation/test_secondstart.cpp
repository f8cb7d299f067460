// A second start in the same program folder knocks at the running copy's door, which then comes
// forward; nothing else opens that door.

#include "core/system/singleinstance.h"
#include "widgets/windowutils.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class TestSecondStart : public QObject {
    Q_OBJECT
private slots:
    void knockReachesTheRunningCopy() {
        QTemporaryDir dir;
        QVERIFY(!InstanceDoor::knock(dir.path(), 200)); // nobody there yet
        InstanceDoor door(dir.path());
        QVERIFY(door.listening());
        QSignalSpy knocked(&door, &InstanceDoor::knocked);
        // The knock waits for its answer, so it runs beside the event loop that answers it.
        bool answered = false;
        std::thread other([&] { answered = InstanceDoor::knock(dir.path(), 3000); });
        QTRY_COMPARE(knocked.size(), 1);
        other.join();
        QVERIFY(answered);
    }

    void otherTextIsNoKnock() {
        QTemporaryDir dir;
        InstanceDoor door(dir.path());
        QSignalSpy knocked(&door, &InstanceDoor::knocked);
        std::thread other([&] {
            QLocalSocket s;
            s.connectToServer(dir.path() + QStringLiteral("/lhdesk.sock"));
            if (s.waitForConnected(2000)) {
                s.write(QByteArray(200, 'x') + "raise\n");
                s.waitForBytesWritten(2000);
                s.waitForDisconnected(2000);
            }
        });
        QTest::qWait(300);
        other.join();
        QCOMPARE(knocked.size(), 0);
    }

    // The windows and the tray show the square icon (compiled in when no theme has it).
    void applicationIconLoads() {
        const QIcon icon = ApplicationIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
    }

    // A socket left by a run that died does not keep the next run's door shut.
    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        { InstanceDoor first(dir.path()); }
        QFile stale(dir.path() + QStringLiteral("/lhdesk.sock"));
        if (!stale.exists()) QVERIFY(stale.open(QIODevice::WriteOnly));
        InstanceDoor second(dir.path());
        QVERIFY(second.listening());
    }
};

QTEST_MAIN(TestSecondStart)
#include "test_secondstart.moc"
