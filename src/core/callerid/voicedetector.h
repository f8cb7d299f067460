#pragma once

#include <QtGlobal>

// Tells from a line's sound whether somebody is talking, for sources that do not report the
// receiver: after a call's ringing stopped, sound above a level for a while means the receiver was
// lifted, and a stretch of quiet after that means it was put down. Works on 8 kHz mono 16-bit
// samples in frames of 20 ms; time is counted in samples, so it runs the same on live input and
// on a buffer.
class VoiceDetector {
public:
    enum class Change { None, Lifted, PutDown };

    static constexpr int kSampleRate = 8000;
    static constexpr int kFrame = 160; // 20 ms

    struct Settings {
        int level = 600;          // RMS of a frame that counts as sound (full scale 32767)
        int voiceMs = 300;        // sound this long (not necessarily at a stretch) lifts the receiver
        int voiceWindowMs = 1000; // … within this window; shorter clicks are ignored
        int silenceMs = 8000;     // quiet this long puts it down
    };

    VoiceDetector() = default;
    explicit VoiceDetector(Settings s) : m_s(s) {}

    // Listens for the receiver being lifted (a call's ringing stopped). Does nothing while a call
    // is already being talked on.
    void arm();
    // The receiver is known to be lifted (the source said so): listens for the quiet that puts it
    // down.
    void assumeTalking();
    // Stops listening (the source closed, the call was answered or ended some other way).
    void reset();
    bool armed() const { return m_state == State::Armed; }
    bool talking() const { return m_state == State::Talking; }

    // The samples as they come; the first change they bring about, if any (a buffer holding both
    // the start of talk and its end reports them in two calls).
    Change feed(const qint16* samples, qint64 count);

    // The RMS level of samples (0 for none).
    static int Level(const qint16* samples, qint64 count);

private:
    enum class State { Idle, Armed, Talking };
    Change frame(int level);

    Settings m_s;
    State m_state = State::Idle;
    qint16 m_pending[kFrame] = {};
    int m_pendingCount = 0;
    // Armed: loud frames within the sliding window (as a bit history of the last window's frames).
    quint64 m_history[8] = {};
    int m_historyPos = 0;
    int m_loudInWindow = 0;
    int m_quietFrames = 0;
};
