#pragma once

// The front desk's call state and what it decides about each call, without a window: the
// caller-ID events come in, the screens are told what to show, the call records go to the calls
// store and the recordings are started and stopped through the caller-ID source.

#include "core/rules/eventrecord.h"
#include "core/stores/calls.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class CallerIdDevice;

// One line of the caller-ID source.
struct ChannelRecord {
    qint32 RecordHandle = 0;      // handle of the channel's running recording, 0 when none
    bool RecordingActive = false; // a recording was started at the lift; the put-down stops it
    bool NumberArrived = false;   // the current call's number came: a later ring or lift is the same call
};

// What the workbench shows of the caller when it tells the desk its phone box changed: the call
// record takes these texts as they stand.
struct CallParty {
    QString number;  // the phone box
    QString name;    // the name box
    QString address; // the address box
    QString type;    // the client type
};

// A caller listed on the waiting list: the client found for the number (key 0 and empty texts for
// a number that belongs to no client), the number that called and the time of the call.
struct WaitingCaller {
    qint64 clientKey = 0;
    QString name;
    QString number;
    QString address;
    QString type;
    QString organisation;
    QString callTime; // "yyyy-MM-dd hh:mm:ss", the call record's time
};

class FrontDesk : public QObject {
    Q_OBJECT
public:
    // Whether the next number that reaches the workbench's phone box is a call still to log.
    enum class CallLog : qint16 {
        Queued = 0,  // the number went to the waiting list, which logged it
        Pending = 1, // a ring, a lift or a number: the next number in the phone box is a new call
        Handled = 2, // logged (also at start-up)
    };
    Q_ENUM(CallLog)
    static constexpr int kChannels = 65; // channels 0 to 64 have a place for their recording

    explicit FrontDesk(QObject* parent = nullptr);

    // The desk of this run, which the call handling feeds and the screens ask.
    static FrontDesk& program();

    // Back to the start of a run: every call handled, no call stamp, every channel idle, no
    // caller at the workbench.
    void reset();
    // The caller-ID source opened with `channels` lines: their recording handles start at 0.
    void sourceOpened(int channels);
    // The end of the start-up: every call handled and no recording running (the handles stay, so a
    // put-down still stops what the source may record).
    void sourceStarted();
    // Another source replaces the running one: every channel idle.
    void resetChannels();

    // The source that records the calls; none (null) records nothing.
    void setDevice(CallerIdDevice* device);

    // One event of the caller-ID source.
    void handleEvent(const CallEvent& event);

    // The workbench's phone box changed to `boxes.number` (after its look-up filled the other
    // boxes); `typed` when the change came from the keyboard. A number set by the desk or taken
    // over from the waiting list is logged at once when the call is still to log; a typed one waits
    // for finishTypedCall, so that "1", "13", … are not calls. True when a call record was made.
    bool phoneBoxChanged(const CallParty& boxes, bool typed);
    // The workbench's phone box was emptied without its change being handled (a client found by
    // name without a phone): the desk is free again.
    void phoneBoxCleared();
    // The operator finished typing a number (Enter, leaving the box, the save, a waiting caller
    // taken over, the shutdown): a typed number for a call still to log is logged now.
    bool finishTypedCall(const CallParty& boxes);

    // A number for the waiting list: looked up among the clients, logged and listed (see
    // callerListed). Numbers shorter than 7 characters are neither logged nor listed.
    void queueCaller(const QString& number);
    // The operator took `caller` from the waiting list to the workbench: the call was logged when
    // it was listed, so nothing is logged again, and its stamp names the next recording.
    void acceptWaitingCaller(const WaitingCaller& caller);

    CallLog callLog() const { return m_callLog; }
    // The stamp of the last logged call, "yyyy-MM-dd" and "hh:mm:ss" (empty before the first).
    QString currentCallDate() const { return m_currentCallDate; }
    QString currentCallTime() const { return m_currentCallTime; }
    const ChannelRecord& channel(int index) const { return m_channels.at(size_t(index)); }
    bool workbenchBusy() const { return !m_workbenchNumber.isEmpty(); }
    bool typedCallWaiting() const { return m_typedCall; }

signals:
    // A text for the status line, for `seconds`.
    void status(const QString& text, double seconds);
    // The caller's number for the workbench's empty phone box (the workbench is brought back from
    // the tray first when the main window is there).
    void numberForWorkbench(const QString& number);
    // A number goes to the waiting list; `workbenchBusy` when it is there because the workbench
    // holds another caller (its 待处理来电 button shows), not for want of the booking right.
    void callerToWaitingList(const QString& number, bool workbenchBusy);
    // The waiting list's look-up of `number` is done: `listed` is the caller to put on top of the
    // list, none when the number is too short to be listed.
    void callerListed(const QString& number, const std::optional<WaitingCaller>& listed);
    // A call record was stored, or could not be stored.
    void callLogged(const CallRecord& record);
    void callNotLogged(const CallRecord& record, const QString& error);
    // A recording started (`started` false: the source refused it) or stopped on `channel`.
    void recordingStarted(int channel, const QString& path, bool started);
    void recordingStopped(int channel);

private:
    ChannelRecord* channelOf(qint16 channel);
    void liftReceiver(const CallEvent& e, const QString& prefix);
    void putDownReceiver(const CallEvent& e, const QString& prefix);
    void numberArrived(const CallEvent& e);
    bool logCall(const CallParty& party, const char* where);
    void setCallLog(CallLog state) { m_callLog = state; }

    CallLog m_callLog = CallLog::Handled;
    QString m_currentCallDate; // "yyyy-MM-dd" of the last logged call
    QString m_currentCallTime; // "hh:mm:ss" of the last logged call
    std::array<ChannelRecord, kChannels> m_channels{};
    QString m_workbenchNumber; // what the workbench's phone box holds: busy while not empty
    bool m_typedCall = false;  // a typed number waits to be logged (finishTypedCall)
    QPointer<CallerIdDevice> m_device;
};

// The status text of a call record that could not be stored.
QString CallRecordFailedText(const QString& callTime, const QString& number);
// The status text of a recording that could not be started.
QString RecordingNotStartedText(int channel, const QString& path);
