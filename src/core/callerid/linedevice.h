#pragma once

#include "core/callerid/device.h"
#include "core/callerid/voicedetector.h"
#include "core/callerid/wavfile.h"

#include <QHash>
#include <QPointer>
#include <QVector>

#include <map>
#include <memory>

class QTimer;
class SoundInput;

// What the sources of a real telephone line (a caller-ID modem, a network caller-ID server) have
// in common: they learn of rings and numbers from text, they have no audio of their own, and they
// do not report the receiver. This turns what they learn into the event records of the call
// handling, once per call:
//   a ring → type 3; the caller's number → type 4 (once per call; a withheld number → its status
//   text on a type 3, so no number reaches the workbench); no ring for kRingGapMs → the call's
//   ringing is over;
//   after the ringing is over the voice detector listens on the sound input: talk → type 1 (and the
//   call counts as answered), quiet for [recording] silence seconds → type 2; nothing heard within
//   kAnswerGraceMs, or no sound input at all → type 5 (a missed call);
//   the line lost → type 18 on every channel, back → type 27.
// Recordings are written from the sound input ([recording] input=), as WAV files like the
// simulated box's.
class LineDevice : public CallerIdDevice {
    Q_OBJECT
public:
    static constexpr int kRingGapMs = 8000;
    static constexpr int kAnswerGraceMs = 4000;

    explicit LineDevice(int channels, QObject* parent = nullptr);
    ~LineDevice() override;

    qint32 QNV_DevInfo(qint16 channel, qint32 what) override;
    qint32 QNV_Event(qint16 channel, qint32 type, QObject* target, const QString& a, const QString& b,
                     qint32 size) override;
    qint32 QNV_RecordFile(qint16 channel, qint32 command, qint32 handle, qint32 param, const QString& path) override;

    int channelCount() const { return m_channels; }
    bool lineUp() const { return m_lineUp; }
    QString status() const { return m_status; }
    int runningRecordings() const { return int(m_recordings.size()); }

    // The line's sound, 8 kHz mono 16-bit, as it arrives (from the sound input, or a test).
    void feedSamples(const qint16* samples, qint64 count);
    // Uses the sound input of [recording] input= (none: the source goes without sound).
    void useSoundInput(const QString& inputName);
    bool hasSound() const { return m_soundInput || m_soundForced; }
    // Tests: behave as if a sound input were attached (samples come through feedSamples).
    void setSoundForTests(bool on) { m_soundForced = on; }

    // Shorter waits for tests.
    void setTimings(int ringGapMs, int answerGraceMs);
    void setDetectorSettings(VoiceDetector::Settings s) { m_detector = VoiceDetector(s); }

signals:
    // A line for the status bar about the source itself (the port is missing, the server is back).
    void statusMessage(const QString& text);

protected:
    bool isOpenForEvents() const { return m_open; }
    void setOpenForEvents(bool open);
    void post(qint16 channel, qint32 type, const QString& data = QString());
    void ring(qint16 channel);
    // The number of the call ringing on `channel` (a withheld one: `withheld` holds its text).
    void callerNumber(qint16 channel, const QString& number, const QString& withheld);
    // The source says the ringing stopped (the same as no ring for the gap).
    void ringingOver(qint16 channel);
    // The call was answered on another phone the source knows of (a switchboard's): the receiver
    // is lifted now; with a sound input the voice detector puts it down after the talk's quiet,
    // without one it is put down at once.
    void callAnswered(qint16 channel);
    // Sources that report the end of every call themselves: a call rings until they say so, with no
    // gap between rings ending it.
    void setRingsUntilEnded(bool on) { m_ringsUntilEnded = on; }
    void callMissed(qint16 channel);
    void callPutDown(qint16 channel);
    void setLineUp(bool up);
    void setStatus(const QString& text);
    void closeLine();

private:
    struct Call {
        bool ringing = false;
        bool numberSent = false;
        bool answered = false;
        QTimer* ringGap = nullptr;
        QTimer* grace = nullptr;
    };
    struct Recording {
        qint16 channel = 0;
        WavWriter wav;
    };
    void ringGapOver(qint16 channel);
    void graceOver(qint16 channel);
    void endCall(qint16 channel);
    bool validChannel(qint16 c) const { return c >= 0 && c < m_channels; }

    int m_channels;
    bool m_open = false;
    bool m_lineUp = true;
    bool m_soundForced = false;
    bool m_ringsUntilEnded = false;
    QString m_status;
    QHash<int, QPointer<QObject>> m_targets;
    QVector<Call> m_calls;
    VoiceDetector m_detector;
    qint16 m_listening = -1; // the channel the detector listens for
    SoundInput* m_soundInput = nullptr;
    std::map<qint32, std::unique_ptr<Recording>> m_recordings;
    qint32 m_nextHandle = 1;
};

// [recording] input= (empty: the system's default input; "none": no sound) and silence= seconds
// (8 by default) of the settings file.
QString RecordingInputSetting();
int RecordingSilenceSeconds();
