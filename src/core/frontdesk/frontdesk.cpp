#include "core/frontdesk/frontdesk.h"

#include "core/callerid/device.h"
#include "core/rules/callstatus.h"
#include "core/rules/purview.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/stores/clients.h"
#include "core/system/clock.h"
#include "core/system/log.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

QString CallRecordFailedText(const QString& callTime, const QString& number) {
    return QStringLiteral("来电记录保存失败: ") + callTime + QLatin1Char(' ') + number;
}

QString RecordingNotStartedText(int channel, const QString& path) {
    return ChannelPrefix(channel) + QStringLiteral("开始文件录音失败: ") + QDir::toNativeSeparators(path);
}

namespace {} // namespace

FrontDesk::FrontDesk(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("FrontDesk"));
}

FrontDesk& FrontDesk::program() {
    static FrontDesk desk;
    return desk;
}

void FrontDesk::reset() {
    m_callLog = CallLog::Handled;
    m_currentCallDate.clear();
    m_currentCallTime.clear();
    m_channels.fill(ChannelRecord{});
    m_workbenchNumber.clear();
    m_typedCall = false;
    m_device = nullptr;
}

void FrontDesk::sourceOpened(int channels) {
    for (int i = 0; i < qMin(channels, kChannels); ++i)
        m_channels[size_t(i)].RecordHandle = 0;
}

void FrontDesk::resetChannels() {
    m_channels.fill(ChannelRecord{});
}

void FrontDesk::sourceStarted() {
    m_callLog = CallLog::Handled;
    for (ChannelRecord& c : m_channels)
        c.RecordingActive = false;
}

void FrontDesk::setDevice(CallerIdDevice* device) {
    m_device = device;
}

ChannelRecord* FrontDesk::channelOf(qint16 channel) {
    // Only channels 0 to 64 have a place for their recording and call; an event of any other
    // channel is shown but starts or stops nothing.
    return channel >= 0 && channel < kChannels ? &m_channels[size_t(channel)] : nullptr;
}

void FrontDesk::handleEvent(const CallEvent& e) {
    const QString prefix = ChannelPrefix(e.channel);
    ChannelRecord* channel = channelOf(e.channel);
    switch (e.type) {
    case CallEventType::OffHook:
        liftReceiver(e, prefix);
        return;
    case CallEventType::OnHook:
        putDownReceiver(e, prefix);
        return;
    case CallEventType::Ringing:
        emit status(LeadingBlank(qint64(e.channel) + 1), 1);
        emit status(prefix + EventStatusText(e), 1);
        // A ring after the call's number is the same call ringing on; its number is handled.
        if (!channel || !channel->NumberArrived) setCallLog(CallLog::Pending);
        return;
    case CallEventType::CallerId:
        numberArrived(e);
        return;
    case CallEventType::MissedCall:
        emit status(prefix + EventStatusText(e), 1);
        qCInfo(lcCalls, "channel %d: the caller gave up", int(e.channel) + 1);
        if (channel) channel->NumberArrived = false; // the next ring is a new call
        return;
    default:
        emit status(prefix + EventStatusText(e), 1);
        return;
    }
}

void FrontDesk::liftReceiver(const CallEvent& e, const QString& prefix) {
    emit status(prefix + EventStatusText(e), 1);
    ChannelRecord* channel = channelOf(e.channel);
    // Lifting the receiver on a call whose number came (and was logged or queued) answers that
    // call; otherwise a number typed now belongs to this call. (Here is where an answered call
    // will be told from a missed one.)
    if (!channel || !channel->NumberArrived) setCallLog(CallLog::Pending);
    if (!RecordingSwitchOn() || !channel || !m_device) return;
    if (channel->RecordingActive)
        m_device->QNV_RecordFile(e.channel, DeviceCall::RecordStop, channel->RecordHandle, 0, QString());
    channel->RecordingActive = true;

    // The recording is named after the stamp of the last logged call, or after the current time
    // when no call has been logged since start-up. A recording never replaces another: when the
    // name is taken (the guest called back, two lines under one stamp) the next free "…_1.wav",
    // "…_2.wav" is used.
    QString name = RecordingFileName(m_currentCallDate, m_currentCallTime);
    if (name.isEmpty()) {
        const QDateTime now = Clock::now();
        name = RecordingFileName(now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("hh:mm:ss")));
    }
    qint32 handle = 0;
    QString path;
    // A name can be taken between the look and the start; the source refuses to replace a file,
    // so the next free name is tried.
    for (int attempt = 0; attempt < 5 && m_device; ++attempt) {
        path = RecordingPath(FreeRecordingName(name));
        handle = m_device->QNV_RecordFile(e.channel, DeviceCall::RecordStart, 0, DeviceCall::RecordFormat, path);
        if (handle >= 1 || !QFileInfo::exists(path)) break;
    }
    channel->RecordHandle = handle;
    const bool started = handle >= 1;
    if (started)
        qCInfo(lcCalls, "channel %d: recording into %s", int(e.channel) + 1, qUtf8Printable(path));
    else
        qCWarning(lcCalls, "channel %d: the recording into %s did not start", int(e.channel) + 1, qUtf8Printable(path));
    emit status(started ? prefix + QStringLiteral("开始文件录音: ") + QDir::toNativeSeparators(path)
                        : RecordingNotStartedText(e.channel, path),
                1);
    emit recordingStarted(e.channel, path, started);
}

void FrontDesk::putDownReceiver(const CallEvent& e, const QString& prefix) {
    ChannelRecord* channel = channelOf(e.channel);
    if (!channel) return;
    // Each channel's put-down stops that channel's recording, whatever became of the recording
    // switch or of the other lines meanwhile.
    if (channel->RecordingActive) {
        const qint32 handle = std::exchange(channel->RecordHandle, 0);
        channel->RecordingActive = false;
        if (m_device) m_device->QNV_RecordFile(e.channel, DeviceCall::RecordStop, handle, 0, QString());
        qCInfo(lcCalls, "channel %d: recording stopped", int(e.channel) + 1);
        emit status(prefix + EventStatusText(e), 1);
        emit recordingStopped(e.channel);
    }
    channel->NumberArrived = false; // the call is over
}

void FrontDesk::numberArrived(const CallEvent& e) {
    emit status(ChannelPrefix(e.channel) + EventStatusText(e), 1);
    setCallLog(CallLog::Pending);
    if (ChannelRecord* channel = channelOf(e.channel)) channel->NumberArrived = true;
    const QString& number = e.data;
    // Without the booking right the workbench is no way in: the caller waits in the list, which
    // logs the call.
    if (!HasPurview(CurrentOperator, 1)) {
        qCInfo(lcCalls, "channel %d: %s goes to the waiting list (no booking right)", int(e.channel) + 1,
               qUtf8Printable(number));
        setCallLog(CallLog::Queued);
        emit callerToWaitingList(number, false);
        queueCaller(number);
        return;
    }
    if (workbenchBusy()) {
        qCInfo(lcCalls, "channel %d: %s goes to the waiting list (the workbench holds %s)", int(e.channel) + 1,
               qUtf8Printable(number), qUtf8Printable(m_workbenchNumber));
        setCallLog(CallLog::Queued);
        emit callerToWaitingList(number, true);
        queueCaller(number);
        return;
    }
    qCInfo(lcCalls, "channel %d: %s goes to the workbench", int(e.channel) + 1, qUtf8Printable(number));
    emit numberForWorkbench(number);
}

bool FrontDesk::phoneBoxChanged(const CallParty& boxes, bool typed) {
    m_workbenchNumber = boxes.number;
    if (boxes.number.isEmpty()) {
        if (m_typedCall) {
            // The typed number was taken back: the call is still to be logged with the next one.
            m_typedCall = false;
            setCallLog(CallLog::Pending);
        }
        return false;
    }
    bool logged = false;
    if (m_callLog == CallLog::Pending) {
        if (typed)
            m_typedCall = true;
        else
            logged = logCall(boxes, "workbench");
    }
    setCallLog(CallLog::Handled);
    return logged;
}

void FrontDesk::phoneBoxCleared() {
    m_workbenchNumber.clear();
}

bool FrontDesk::finishTypedCall(const CallParty& boxes) {
    if (!std::exchange(m_typedCall, false) || boxes.number.isEmpty()) return false;
    return logCall(boxes, "workbench, typed");
}

void FrontDesk::queueCaller(const QString& caption) {
    // The length is the number's as it came, blanks included; the look-up and the record use it
    // without them.
    const QString number = caption.trimmed();
    if (caption.size() < 7) {
        qCInfo(lcCalls, "%s is too short to be listed or logged", qUtf8Printable(caption));
        emit callerListed(caption, std::nullopt);
        return;
    }
    // A failed look-up lists nothing and logs nothing.
    const Loaded<QList<Client>> found = Clients::findByPhone(number);
    if (!found.ok) {
        qCWarning(lcCalls, "%s was not listed: the clients could not be read", qUtf8Printable(number));
        emit callerListed(caption, std::nullopt);
        return;
    }
    WaitingCaller caller;
    caller.number = number;
    if (!found->isEmpty()) {
        const Client& c = found->first();
        caller.clientKey = c.key;
        caller.name = c.name;
        caller.address = c.address;
        caller.type = c.type;
        caller.organisation = c.organisation;
    }
    // The call record is made here, once: the workbench's next number and the accept log nothing
    // more for this caller.
    logCall({number, caller.name, caller.address, caller.type}, "waiting list");
    caller.callTime = m_currentCallDate + QLatin1Char(' ') + m_currentCallTime;
    emit callerListed(caption, caller);
}

void FrontDesk::acceptWaitingCaller(const WaitingCaller& caller) {
    // The caller was logged when he was listed: filling the phone box looks him up but logs nothing
    // more, and his call's stamp names the recording of the call that follows.
    setCallLog(CallLog::Handled);
    if (caller.callTime.size() == 19) {
        m_currentCallDate = caller.callTime.left(10);
        m_currentCallTime = caller.callTime.mid(11);
    }
    qCInfo(lcCalls, "%s (called %s) taken from the waiting list to the workbench", qUtf8Printable(caller.number),
           qUtf8Printable(caller.callTime));
}

bool FrontDesk::logCall(const CallParty& party, const char* where) {
    const QDateTime now = Clock::now();
    // Only a logged call moves the stamp that names the next recording.
    m_currentCallDate = now.toString(QStringLiteral("yyyy-MM-dd"));
    m_currentCallTime = now.toString(QStringLiteral("hh:mm:ss"));
    const CallRecord record{m_currentCallDate + QLatin1Char(' ') + m_currentCallTime, party.number, party.name,
                            party.address, party.type};
    if (const WriteResult stored = Calls::add(record); !stored) {
        qCWarning(lcCalls, "the call record of %s at %s (%s) could not be stored: %s", qUtf8Printable(record.number),
                  qUtf8Printable(record.time), where, qUtf8Printable(stored.error));
        // Held longer than an event's text: the operator has to see it.
        emit status(CallRecordFailedText(record.time, record.number), 5);
        emit callNotLogged(record, stored.error);
        return false;
    }
    qCInfo(lcCalls, "call of %s logged at %s (%s)", qUtf8Printable(record.number), qUtf8Printable(record.time), where);
    emit callLogged(record);
    return true;
}
