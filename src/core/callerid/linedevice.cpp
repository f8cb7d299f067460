/*
 * Drives a caller-ID line from the reports of a source (ring, caller number, answered, line up or
 * down) and from a sound input that records calls and hears the receiver lifted and put down. Each
 * channel has a Call with a ring-gap timer and an answer-grace timer. Each ring restarts the gap;
 * when the gap runs out, the VoiceDetector listens to that one channel while the grace timer runs,
 * and the call ends as missed if nobody is heard. Each outcome is posted as an encoded DeviceEvent
 * to the object registered for the channel through QNV_Event while the device is open.
 */
#include "core/callerid/linedevice.h"
#include "core/system/log.h"

#include "core/callerid/lineparsers.h"
#include "core/callerid/soundinput.h"
#include "core/rules/eventrecord.h"
#include "core/system/programfolder.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

QString RecordingInputSetting() {
    return QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat)
        .value(QStringLiteral("recording/input"))
        .toString()
        .trimmed();
}

int RecordingSilenceSeconds() {
    bool ok = false;
    const int s = QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat)
                      .value(QStringLiteral("recording/silence"))
                      .toString()
                      .trimmed()
                      .toInt(&ok);
    // A missing, zero or negative value gives 8 seconds; anything above an hour is held at 3600.
    return ok && s > 0 ? qMin(s, 3600) : 8;
}

LineDevice::LineDevice(int channels, QObject* parent)
    : CallerIdDevice(parent), m_channels(qBound(1, channels, 64)), m_calls(m_channels) {
    VoiceDetector::Settings s;
    s.silenceMs = RecordingSilenceSeconds() * 1000;
    m_detector = VoiceDetector(s);
    for (int i = 0; i < m_channels; ++i) {
        Call& c = m_calls[i];
        c.ringGap = new QTimer(this);
        c.ringGap->setSingleShot(true);
        c.ringGap->setInterval(kRingGapMs);
        // Each lambda carries its own channel index, so one slot serves every channel's timer.
        connect(c.ringGap, &QTimer::timeout, this, [this, i] { ringGapOver(qint16(i)); });
        c.grace = new QTimer(this);
        c.grace->setSingleShot(true);
        c.grace->setInterval(kAnswerGraceMs);
        connect(c.grace, &QTimer::timeout, this, [this, i] { graceOver(qint16(i)); });
    }
}

LineDevice::~LineDevice() {
    // Recordings are closed by their writers; the sound input goes with its parent.
    m_recordings.clear();
}

void LineDevice::setTimings(int ringGapMs, int answerGraceMs) {
    for (Call& c : m_calls) {
        c.ringGap->setInterval(ringGapMs);
        c.grace->setInterval(answerGraceMs);
    }
}

void LineDevice::useSoundInput(const QString& inputName) {
    delete m_soundInput;
    // The old input goes first, so a failed start leaves no input at all, and recording and lift
    // detection stay off.
    m_soundInput = nullptr;
    // "none", in any case, means no sound input and is no error.
    if (inputName.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return;
    auto* input = new SoundInput(this);
    if (!input->start(inputName)) {
        setStatus(input->errorText() + QStringLiteral("：不录音，也不检测摘机"));
        delete input;
        return;
    }
    connect(input, &SoundInput::samples, this,
            [this](const QList<qint16>& s) { feedSamples(s.constData(), s.size()); });
    m_soundInput = input;
}

void LineDevice::setOpenForEvents(bool open) {
    m_open = open;
    // Closing drops the registered targets, running recordings, call states and the sound input;
    // after reopening, useSoundInput must run again before anything is recorded.
    if (open) return;
    closeLine();
}

void LineDevice::closeLine() {
    m_recordings.clear();
    m_targets.clear();
    for (Call& c : m_calls) {
        c.ringGap->stop();
        c.grace->stop();
        // Clears the call's flags but keeps its two timers, which this object owns.
        c = Call{false, false, false, c.ringGap, c.grace};
    }
    m_detector.reset();
    m_listening = -1;
    delete m_soundInput;
    m_soundInput = nullptr;
}

qint32 LineDevice::QNV_DevInfo(qint16, qint32 what) {
    return m_open && what == DeviceCall::ChannelCount ? m_channels : 0;
}

qint32 LineDevice::QNV_Event(qint16 channel, qint32 type, QObject* target, const QString&, const QString&, qint32) {
    if (!m_open || type != DeviceCall::EventWindow || !validChannel(channel) || !target) return 0;
    // A second registration for the same channel replaces the first target.
    m_targets.insert(channel, target);
    return 1;
}

qint32 LineDevice::QNV_RecordFile(qint16 channel, qint32 command, qint32 handle, qint32, const QString& path) {
    if (command == DeviceCall::RecordStop) {
        auto it = m_recordings.find(handle);
        if (it == m_recordings.end()) return 0;
        // The stop answers 1 even when closing the file failed. The failure reaches listeners
        // through recordingFailed, after the entry has left the map.
        const bool written = it->second->wav.close();
        const qint16 recorded = it->second->channel;
        const QString file = it->second->wav.path();
        const int error = it->second->wav.error();
        m_recordings.erase(it);
        if (!written) emit recordingFailed(recorded, handle, file, error);
        return 1;
    }
    // Without a sound input there is nothing to record: the call handling says the start failed.
    if (command != DeviceCall::RecordStart || !m_open || !validChannel(channel) || path.isEmpty() || !hasSound())
        return 0;
    auto r = std::make_unique<Recording>();
    r->channel = channel;
    if (!r->wav.open(path)) return 0;
    const qint32 h = m_nextHandle++;
    // The wrap keeps handles at 1 or more, as a started recording must return.
    if (m_nextHandle <= 0) m_nextHandle = 1;
    m_recordings.emplace(h, std::move(r));
    return h;
}

void LineDevice::feedSamples(const qint16* samples, qint64 count) {
    if (!m_open) return;
    struct Failure {
        qint16 channel;
        qint32 handle;
        QString path;
        int error;
    };
    // Failures are collected and signalled after the loop, so a slot that stops or starts
    // recordings cannot change m_recordings while it is being walked.
    QList<Failure> failed;
    for (auto it = m_recordings.begin(); it != m_recordings.end();) {
        if (it->second->wav.append(samples, count)) {
            ++it;
            continue;
        }
        // Stopped at the first write that failed; the file keeps what was written before.
        failed.append({it->second->channel, it->first, it->second->wav.path(), it->second->wav.error()});
        it = m_recordings.erase(it);
    }
    for (const Failure& f : failed)
        emit recordingFailed(f.channel, f.handle, f.path, f.error);
    // Only one channel is listened to at a time; m_listening is -1 when no call waits for a lift
    // or put-down.
    if (m_listening < 0) return;
    const qint16 channel = m_listening;
    switch (m_detector.feed(samples, count)) {
    case VoiceDetector::Change::None:
        return;
    case VoiceDetector::Change::Lifted: {
        Call& c = m_calls[channel];
        // When the source had already reported the answer, the lift only stops the grace timer and
        // posts nothing more.
        c.grace->stop();
        const bool known = c.answered; // lifted already, as the source said
        c.answered = true;
        if (!known) post(channel, 1);
        return;
    }
    case VoiceDetector::Change::PutDown:
        callPutDown(channel);
        return;
    }
}

void LineDevice::post(qint16 channel, qint32 type, const QString& data) {
    QObject* target = m_targets.value(channel);
    if (!target) {
        // Events of a channel with no registered target are dropped; the log numbers channels from
        // 1.
        qCInfo(lcDevice, "event %d of channel %d dropped: nothing registered", type, channel + 1);
        return;
    }
    CallEvent e;
    e.channel = channel;
    e.type = type;
    e.data = data;
    // The event is posted, not sent, so the target handles it from its event loop after this call
    // returns.
    QCoreApplication::postEvent(target, new DeviceEvent(EncodeEventRecord(e)));
}

void LineDevice::ring(qint16 channel) {
    if (!validChannel(channel)) return;
    Call& c = m_calls[channel];
    if (c.answered) return; // a late ring report of a call already taken
    c.ringing = true;
    c.grace->stop();
    if (m_listening == channel && !m_detector.talking()) {
        m_detector.reset(); // it rings on: nobody has lifted the receiver yet
        m_listening = -1;
    }
    // Every ring restarts the gap, so a call counts as ringing until kRingGapMs pass without a
    // ring. With m_ringsUntilEnded set the timer is not started, so the ringing does not end by
    // it.
    if (!m_ringsUntilEnded) c.ringGap->start();
    post(channel, 3);
}

void LineDevice::callerNumber(qint16 channel, const QString& number, const QString& withheld) {
    if (!validChannel(channel)) return;
    Call& c = m_calls[channel];
    // Only the first number of a call is posted; endCall clears numberSent for the next call.
    if (c.numberSent) return;
    c.numberSent = true;
    // A number before the first ring belongs to the call about to ring: the gap runs from here.
    if (!c.ringing && !c.answered) {
        c.ringing = true;
        if (!m_ringsUntilEnded) c.ringGap->start();
    }
    // A withheld number goes out as the ring event with a text instead of a number,
    // WithheldNumberText when the source gives none.
    if (number.isEmpty())
        post(channel, 3, withheld.isEmpty() ? WithheldNumberText(QString()) : withheld);
    else
        post(channel, 4, number);
}

void LineDevice::ringGapOver(qint16 channel) {
    ringingOver(channel);
}

void LineDevice::ringingOver(qint16 channel) {
    if (!validChannel(channel)) return;
    Call& c = m_calls[channel];
    c.ringGap->stop();
    // A gap that runs out after the answer, or a second time, does nothing.
    if (!c.ringing || c.answered) return;
    c.ringing = false;
    // Without a sound input nobody can be heard lifting the receiver, so the call is missed at
    // once.
    if (!hasSound()) {
        callMissed(channel);
        return;
    }
    // Somebody may have lifted the receiver: listen a while before calling it missed.
    m_listening = channel;
    m_detector.arm();
    c.grace->start();
}

void LineDevice::callAnswered(qint16 channel) {
    if (!validChannel(channel)) return;
    Call& c = m_calls[channel];
    c.ringGap->stop();
    c.grace->stop();
    c.ringing = false;
    c.answered = true;
    post(channel, 1);
    // Without a sound input the end of the call cannot be heard, so it is put down right after the
    // answer.
    if (!hasSound()) {
        callPutDown(channel);
        return;
    }
    m_listening = channel;
    // The detector starts from talking, so the quiet set by recording/silence puts the receiver
    // down.
    m_detector.assumeTalking();
}

void LineDevice::graceOver(qint16 channel) {
    // A lift heard during the grace time leaves the call to the detector.
    if (!validChannel(channel) || m_calls[channel].answered) return;
    callMissed(channel);
}

void LineDevice::callMissed(qint16 channel) {
    if (!validChannel(channel)) return;
    // A call the detector heard answered ends with the receiver put down, any other as missed.
    const bool answered = m_calls[channel].answered;
    endCall(channel);
    post(channel, answered ? 2 : 5);
}

void LineDevice::callPutDown(qint16 channel) {
    if (!validChannel(channel)) return;
    endCall(channel);
    post(channel, 2);
}

void LineDevice::endCall(qint16 channel) {
    Call& c = m_calls[channel];
    c.ringGap->stop();
    c.grace->stop();
    // Clearing numberSent lets the next call's number be posted.
    c.ringing = c.numberSent = c.answered = false;
    // The detector is reset only when it was listening to this channel, so listening on another
    // channel goes on.
    if (m_listening == channel) {
        m_detector.reset();
        m_listening = -1;
    }
}

void LineDevice::setLineUp(bool up) {
    // A repeated report of the same state posts nothing.
    if (up == m_lineUp) return;
    m_lineUp = up;
    for (int i = 0; i < m_channels; ++i) {
        // When the line goes down each call is ended first; every channel then gets the line
        // event, which post drops for channels with no target.
        if (!up) endCall(qint16(i));
        post(qint16(i), up ? 27 : 18);
    }
}

void LineDevice::setStatus(const QString& text) {
    // A repeated status is neither logged nor signalled.
    if (text == m_status) return;
    m_status = text;
    qCInfo(lcDevice, "%s", qPrintable(text));
    emit statusMessage(text);
}
