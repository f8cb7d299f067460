// The front desk's call flow without a window: sequences of caller-ID events and of what the
// operator does at the workbench and the waiting list, checked against the call records stored,
// the recordings started and stopped, and what the screens were told.

#include "support/bookingrows.h"
#include "support/testsupport.h"

#include "core/callerid/device.h"
#include "core/frontdesk/frontdesk.h"
#include "core/frontdesk/reminderpass.h"
#include "core/rules/purview.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Every test starts at this time; the stamp 2024-03-05 09:07:30 in call records and 090730 in
// recording names come from it.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 30));

// A source that records what it is asked: "start FILE" and "stop HANDLE". A started recording
// leaves its file behind, as a real one does, so the next recording of the same stamp must take
// another name.
class RecordingSource : public CallerIdDevice {
public:
    // Channels here count from 1, as in the steps.
    QStringList asked;
    // When set, starts are still logged but return handle 0 and leave no file.
    bool refuse = false;
    qint32 QNV_CloseDevice(qint32, qint32) override { return 0; }
    qint32 QNV_OpenDevice(qint32, qint32, const QString&) override { return 1; }
    qint32 QNV_DevInfo(qint16, qint32) override { return 2; }
    qint32 QNV_Event(qint16, qint32, QObject*, const QString&, const QString&, qint32) override { return 1; }
    // Any command other than RecordStop counts as a start. A start writes its file so a later
    // start under the same stamp finds the name taken, and handles count up from 1 for each
    // source, so the first stop reads 1.
    qint32 QNV_RecordFile(qint16 channel, qint32 command, qint32 handle, qint32, const QString& path) override {
        if (command == DeviceCall::RecordStop) {
            asked << QStringLiteral("stop %1:%2").arg(channel + 1).arg(handle);
            return 0;
        }
        asked << QStringLiteral("start %1:%2").arg(channel + 1).arg(QFileInfo(path).fileName());
        if (refuse) return 0;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        return ++m_handles;
    }
    QString kind() const override { return QStringLiteral("test"); }

private:
    qint32 m_handles = 0;
};

// The screens as the desk sees them: the workbench's phone box, the waiting list (newest first)
// and everything the desk told them, in order.
struct Screens {
    QString phoneBox;
    // Listings are prepended, so index 0 is the newest, which "accept 1" takes.
    QList<WaitingCaller> waiting;
    QStringList told;
};

} // namespace

class TestFrontDesk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void callFlow_data();
    void callFlow();
    void failedCallRecordIsToldAndLogged();
    void reminderPassOverTheDay();
    void reminderPassThatCannotReadChangesNothing();

private:
    void connectScreens(FrontDesk& desk, Screens& screens);
    void play(FrontDesk& desk, Screens& screens, RecordingSource& source, const QString& step);

    std::unique_ptr<TestHome> home;
};

// Each test gets a new home, the clock at kNow, the front-desk operator that "no right" later
// replaces, and one known client at 13800138000, whose name then shows in that number's records.
void TestFrontDesk::init() {
    home = std::make_unique<TestHome>();
    ResetForTest(kNow);
    CurrentOperator = MakeOperatorRecord(QStringLiteral("前台"), QStringLiteral("11111"));
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) values "
                        "('张伟', '13800138000', '北京', '经理', '华信', '', '', '2024-01-01 08:00')"));
}

void TestFrontDesk::cleanup() {
    home.reset();
}

void TestFrontDesk::connectScreens(FrontDesk& desk, Screens& s) {
    // The workbench: a number put into its empty phone box is reported back as a change that did
    // not come from the keyboard, as the real box does.
    connect(&desk, &FrontDesk::numberForWorkbench, this, [&desk, &s](const QString& number) {
        s.told << QStringLiteral("workbench ") + number;
        s.phoneBox = number;
        // The desk is answered inside its own signal, so whatever it does on a filled phone box
        // happens before handleEvent returns.
        desk.phoneBoxChanged({number, {}, {}, {}}, false);
    });
    connect(&desk, &FrontDesk::callerToWaitingList, this, [&s](const QString& number, bool busy) {
        s.told << QStringLiteral("waiting ") + number + (busy ? QStringLiteral(" (busy)") : QString());
    });
    // Only a listed caller is put on the waiting list; an unlisted one, such as the short number
    // 8001, is only reported.
    connect(&desk, &FrontDesk::callerListed, this, [&s](const QString& number, const std::optional<WaitingCaller>& c) {
        s.told << (c ? QStringLiteral("listed ") + c->number + QLatin1Char(' ') + c->name
                     : QStringLiteral("not listed ") + number);
        if (c) s.waiting.prepend(*c);
    });
    connect(&desk, &FrontDesk::callNotLogged, this,
            [&s](const CallRecord& r, const QString&) { s.told << QStringLiteral("not logged ") + r.number; });
}

// Steps: "ring N", "number N NUMBER", "lift N", "down N", "missed N" (events of channel N, from 1);
// "type NUMBER" the operator types into the phone box key by key, "enter" finishes the entry,
// "free" the phone box is emptied (as the save leaves it), "accept K" the K-th waiting caller (1 the
// newest) taken to the workbench, "rec on" / "rec off" the recording switch, "+S" the clock S
// seconds on, "no right" the operator loses the booking right.
void TestFrontDesk::play(FrontDesk& desk, Screens& s, RecordingSource& source, const QString& step) {
    const QStringList w = step.split(QLatin1Char(' '));
    // Steps count channels from 1 and the desk from 0: "lift 66" becomes 65, "lift 0" becomes -1,
    // and a step without a channel also gives -1.
    const qint16 ch = qint16(w.value(1).toInt() - 1);
    const QString& verb = w.at(0);
    if (verb == QLatin1String("ring")) {
        desk.handleEvent({ch, CallEventType::Ringing, 0, QString()});
    } else if (verb == QLatin1String("number")) {
        desk.handleEvent({ch, CallEventType::CallerId, 0, w.value(2)});
    } else if (verb == QLatin1String("lift")) {
        desk.handleEvent({ch, CallEventType::OffHook, 0, QString()});
    } else if (verb == QLatin1String("down")) {
        desk.handleEvent({ch, CallEventType::OnHook, 0, QString()});
    } else if (verb == QLatin1String("missed")) {
        desk.handleEvent({ch, CallEventType::MissedCall, 0, QString()});
    } else if (verb == QLatin1String("type")) {
        // Each prefix is sent in turn with the keyboard flag set, as key presses would: "type 135"
        // sends 1, 13, then 135.
        for (int i = 1; i <= w.value(1).size(); ++i) {
            s.phoneBox = w.value(1).left(i);
            desk.phoneBoxChanged({s.phoneBox, {}, {}, {}}, true);
        }
    } else if (verb == QLatin1String("enter")) {
        desk.finishTypedCall({s.phoneBox, {}, {}, {}});
    } else if (verb == QLatin1String("free")) {
        s.phoneBox.clear();
        desk.phoneBoxChanged({}, false);
    } else if (verb == QLatin1String("accept")) {
        // "accept K" takes the K-th caller counted from the newest and removes it; the box is then
        // filled as the workbench does, not from the keyboard.
        const WaitingCaller c = s.waiting.takeAt(w.value(1).toInt() - 1);
        desk.acceptWaitingCaller(c);
        s.phoneBox = c.number;
        desk.phoneBoxChanged({c.number, c.name, c.address, c.type}, false);
    } else if (step == QLatin1String("rec on") || step == QLatin1String("rec off")) {
        RecordingOn = step == QLatin1String("rec on") ? QStringLiteral("1") : QStringLiteral("0");
    } else if (step == QLatin1String("no right")) {
        CurrentOperator = MakeOperatorRecord(QStringLiteral("查询员"), QStringLiteral("01111"));
    } else if (step == QLatin1String("refuse recording")) {
        source.refuse = true;
    } else if (verb.startsWith(QLatin1Char('+'))) {
        // "+5" after 09:07:30 stamps the next record 09:07:35.
        Clock::advance(verb.mid(1).toInt());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void TestFrontDesk::callFlow_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");      // the call records: "time number name"
    QTest::addColumn<QStringList>("recordings"); // what the source was asked
    QTest::addColumn<QStringList>("told");       // what the screens were told
    QTest::addColumn<QString>("phoneBox");

    const QString t0 = QStringLiteral("2024-03-05 09:07:30");
    // With no recording switch set, the source is asked nothing.
    QTest::newRow("ring, number, lift, put down")
        << QStringList{"ring 1", "number 1 13800138000", "lift 1", "down 1"} << QStringList{t0 + " 13800138000 "}
        << QStringList() << QStringList{"workbench 13800138000"} << "13800138000";
    // The recording takes the record's stamp 09:07:30, not the time of the lift 4 seconds later.
    QTest::newRow("recorded call is named after its record")
        << QStringList{"rec on", "ring 1", "number 1 13800138000", "+4", "lift 1", "+60", "down 1"}
        << QStringList{t0 + " 13800138000 "} << QStringList{"start 1:2024-03-05 090730.wav", "stop 1:1"}
        << QStringList{"workbench 13800138000"} << "13800138000";
    QTest::newRow("a ring after the number is the same call")
        << QStringList{"number 1 13800138000", "ring 1", "lift 1", "type 1390", "enter"}
        << QStringList{t0 + " 13800138000 "} << QStringList() << QStringList{"workbench 13800138000"} << "1390";
    // The workbench already holds channel 1's caller, so later callers go to the waiting list and
    // still get records; the repeat of the known number shows the client's name.
    QTest::newRow("second caller while busy waits and is logged there")
        << QStringList{"number 1 13800138000", "+5", "number 2 13912345678", "+5", "number 2 13800138000"}
        << QStringList{t0 + " 13800138000 ", "2024-03-05 09:07:35 13912345678 ", "2024-03-05 09:07:40 13800138000 张伟"}
        << QStringList()
        << QStringList{"workbench 13800138000", "waiting 13912345678 (busy)", "listed 13912345678 ",
                       "waiting 13800138000 (busy)", "listed 13800138000 张伟"}
        << "13800138000";
    QTest::newRow("a short number while busy is neither listed nor logged")
        << QStringList{"number 1 13800138000", "number 2 8001"} << QStringList{t0 + " 13800138000 "} << QStringList()
        << QStringList{"workbench 13800138000", "waiting 8001 (busy)", "not listed 8001"} << "13800138000";
    // The accepted caller's record from 09:07:35 is not written again, and the lift on channel 2
    // thirty seconds later names its recording after that record.
    QTest::newRow("accepting a waiting caller logs nothing more and names the next recording")
        << QStringList{"rec on",   "number 1 13800138000",
                       "+5",       "number 2 13912345678",
                       "+5",       "free",
                       "accept 1", "+30",
                       "lift 2",   "down 2"}
        << QStringList{t0 + " 13800138000 ", "2024-03-05 09:07:35 13912345678 "}
        << QStringList{"start 2:2024-03-05 090735.wav", "stop 2:1"}
        << QStringList{"workbench 13800138000", "waiting 13912345678 (busy)", "listed 13912345678 "} << "13912345678";
    // The ring has no number; the first entry 3 seconds later makes one record stamped 09:07:33,
    // and the second entry adds no record though the box keeps the longer number.
    QTest::newRow("typed number for a ring without number is one call")
        << QStringList{"ring 1", "lift 1", "+3", "type 13912345678", "enter", "type 139123456789", "enter"}
        << QStringList{"2024-03-05 09:07:33 13912345678 "} << QStringList() << QStringList() << "139123456789";
    QTest::newRow("typed number taken back waits for the next one")
        << QStringList{"ring 1", "type 135", "free", "type 13600001111", "enter"} << QStringList{t0 + " 13600001111 "}
        << QStringList() << QStringList() << "13600001111";
    QTest::newRow("typed number without a call is no call")
        << QStringList{"number 1 13800138000", "lift 1", "down 1", "free", "type 13700001111", "enter"}
        << QStringList{t0 + " 13800138000 "} << QStringList() << QStringList{"workbench 13800138000"} << "13700001111";
    // Without the right even the first caller goes to the waiting list, not the workbench, so the
    // box stays empty.
    QTest::newRow("without the booking right every caller waits")
        << QStringList{"no right", "number 1 13800138000"} << QStringList{t0 + " 13800138000 张伟"} << QStringList()
        << QStringList{"waiting 13800138000", "listed 13800138000 张伟"} << "";
    // With no call record, the name is the lift time, 65 seconds after kNow: 09:08:35.
    QTest::newRow("recording before any call is named after the time")
        << QStringList{"rec on", "+65", "lift 1", "down 1"} << QStringList()
        << QStringList{"start 1:2024-03-05 090835.wav", "stop 1:1"} << QStringList() << "";
    // The second start finds the first one's file and takes the _1 suffix; the stops follow
    // put-down order with handles 1 and 2.
    QTest::newRow("two lines under one stamp never share a file")
        << QStringList{"rec on", "number 1 13800138000", "lift 1", "lift 2", "down 1", "down 2"}
        << QStringList{t0 + " 13800138000 "}
        << QStringList{"start 1:2024-03-05 090730.wav", "start 2:2024-03-05 090730_1.wav", "stop 1:1", "stop 2:2"}
        << QStringList{"workbench 13800138000"} << "13800138000";
    QTest::newRow("lifting twice stops the first recording")
        << QStringList{"rec on", "lift 1", "lift 1", "down 1"} << QStringList()
        << QStringList{"start 1:2024-03-05 090730.wav", "stop 1:1", "start 1:2024-03-05 090730_1.wav", "stop 1:2"}
        << QStringList() << "";
    QTest::newRow("recording off: the lift records nothing, the put-down stops what runs")
        << QStringList{"rec on", "lift 1", "rec off", "lift 2", "down 1", "down 2"} << QStringList()
        << QStringList{"start 1:2024-03-05 090730.wav", "stop 1:1"} << QStringList() << "";
    // A refused start yields handle 0, and the put-down still sends a stop with it.
    QTest::newRow("a refused recording is still stopped at the put-down")
        << QStringList{"rec on", "refuse recording", "lift 1", "down 1"} << QStringList()
        << QStringList{"start 1:2024-03-05 090730.wav", "stop 1:0"} << QStringList() << "";
    QTest::newRow("a channel without a place records nothing")
        << QStringList{"rec on", "lift 66", "down 66", "lift 0", "down 0"} << QStringList() << QStringList()
        << QStringList() << "";
}

void TestFrontDesk::callFlow() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, recordings);
    QFETCH(QStringList, told);
    QFETCH(QString, phoneBox);

    FrontDesk desk;
    RecordingSource source;
    desk.setDevice(&source);
    Screens screens;
    connectScreens(desk, screens);
    for (const QString& step : steps) {
        play(desk, screens, source, step);
        // A QFAIL in play returns only from play, so the loop checks for failure and stops here.
        if (QTest::currentTestFailed()) return;
    }
    // Records come in the order they were added, each as "time number name"; an unknown caller
    // ends in a space with no name.
    QCOMPARE(Column(QStringLiteral("select 来电时间 || ' ' || 电话号码 || ' ' || 姓名 from hisTel order by ") +
                    AppendOrder()),
             calls);
    QCOMPARE(source.asked, recordings);
    QCOMPARE(screens.told, told);
    QCOMPARE(screens.phoneBox, phoneBox);
    // After every row, no channel may be left recording.
    for (int c = 0; c < FrontDesk::kChannels; ++c)
        QVERIFY(!desk.channel(c).RecordingActive);
}

void TestFrontDesk::failedCallRecordIsToldAndLogged() {
    FrontDesk desk;
    Screens screens;
    connectScreens(desk, screens);
    QStringList status;
    connect(&desk, &FrontDesk::status, this, [&status](const QString& text, double) { status << text; });
    // Renaming hisTel makes the record insert fail while the rest of the database keeps working.
    Exec(QStringLiteral("alter table hisTel rename to hisTelGone"));
    // The warning is declared expected, so its absence also fails the test.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("call record of 13800138000 .* could not be stored")));
    desk.handleEvent({0, CallEventType::CallerId, 0, QStringLiteral("13800138000")});
    QCOMPARE(screens.told, (QStringList{"workbench 13800138000", "not logged 13800138000"}));
    QCOMPARE(status,
             (QStringList{"通道 1: 接收到来电号码 13800138000",
                          CallRecordFailedText(QStringLiteral("2024-03-05 09:07:30"), QStringLiteral("13800138000"))}));
    // The caller still reached the workbench and the call counts as handled.
    QCOMPARE(desk.callLog(), FrontDesk::CallLog::Handled);
}

void TestFrontDesk::reminderPassOverTheDay() {
    // Today 18:00, thresholds 30 minutes: near, passed long ago, far, already in and tomorrow's.
    auto add = [](const QString& room, const QString& time, const QString& state) {
        return AddBooking({.name = QStringLiteral("张伟"),
                           .phone = QStringLiteral("13800138000"),
                           .room = room,
                           .time = time,
                           .registered = QStringLiteral("2024-05-01 09:15"),
                           .state = state});
    };
    add(QStringLiteral("101"), QStringLiteral("2024-05-01 18:30"), QStringLiteral("预订"));
    add(QStringLiteral("102"), QStringLiteral("2024-05-01 17:00"), QStringLiteral("预订"));
    add(QStringLiteral("103"), QStringLiteral("2024-05-01 19:00"), QStringLiteral("预订"));
    add(QStringLiteral("104"), QStringLiteral("2024-05-01 12:00"), QStringLiteral("入住"));
    add(QStringLiteral("105"), QStringLiteral("2024-05-02 12:00"), QStringLiteral("预订"));
    const QDateTime now(QDate(2024, 5, 1), QTime(18, 0));
    // At 18:00 with 30 minutes: 101 at 18:30 becomes 提示; 102 at 17:00 is more than 30 minutes past
    // and becomes 超时 with the pass time as its remark; 103 and 104 stay as they are; tomorrow's
    // 105 is not returned.
    const ReminderPassResult pass = RunTodaysReminderPass(now, ReminderThresholds{30, 30});
    QVERIFY(pass.ok);
    QStringList shown;
    for (const Booking& b : pass.bookings)
        shown << b.room + QLatin1Char(' ') + b.state + QLatin1Char(' ') + b.stateRemark;
    QCOMPARE(shown, (QStringList{"101 提示 ", "102 超时 2024-05-01 18:00", "103 预订 ", "104 入住 "}));
    // The new states are also written back to DinnerList, while tomorrow's booking is stored
    // unchanged.
    QCOMPARE(Column(QStringLiteral("select 房间 || ' ' || 状态 from DinnerList order by 房间")),
             (QStringList{"101 提示", "102 超时", "103 预订", "104 入住", "105 预订"}));
    // The stored thresholds are read as the thresholds line takes them; an unusable one keeps
    // the one in use.
    Exec(QStringLiteral("update SetTime set 提醒='45', 超时='abc'"));
    // 45 is taken as it stands; "abc" cannot be read, so the timeout stays at the 20 passed in.
    const Loaded<ReminderThresholds> read = ReadReminderThresholds(ReminderThresholds{30, 20});
    QVERIFY(read.ok);
    QCOMPARE(read->remindMinutes, 45.0);
    QCOMPARE(read->timeoutMinutes, qint16(20));
}

void TestFrontDesk::reminderPassThatCannotReadChangesNothing() {
    AddBooking({.phone = QStringLiteral("1"),
                .room = QStringLiteral("101"),
                .time = QStringLiteral("2024-05-01 18:30"),
                .registered = QStringLiteral("2024-05-01 09:15"),
                .state = QStringLiteral("预订")});
    {
        // While the lock is held the pass cannot read, so it must report failure, plan no changes
        // and leave the booking's state as it was.
        DatabaseLock lock;
        QVERIFY(lock.held());
        const ReminderPassResult pass = RunTodaysReminderPass(QDateTime(QDate(2024, 5, 1), QTime(18, 0)), {});
        QVERIFY(!pass.ok);
        QVERIFY(pass.changes.isEmpty());
    }
    QCOMPARE(Scalar(QStringLiteral("select 状态 from DinnerList")), QStringLiteral("预订"));
}

QTEST_MAIN(TestFrontDesk)
#include "test_frontdesk.moc"
