/*
 * Cuts the samples into 20 ms frames, rates each by its RMS level, and steps a state machine. Idle
 * ignores every frame; arm() moves to Armed and assumeTalking() moves to Talking. Armed turns into
 * Talking once enough loud frames fall within a sliding window. Talking goes back to Idle after
 * enough quiet frames in a row.
 */
#include "core/callerid/voicedetector.h"

#include <cmath>

namespace {
int frames(int ms) {
    // ms / 20, at least 1: the defaults give 15 frames for 300 ms, 50 for 1000 ms and 400 for 8000
    // ms.
    return qMax(1, ms * VoiceDetector::kSampleRate / 1000 / VoiceDetector::kFrame);
}
} // namespace

int VoiceDetector::Level(const qint16* samples, qint64 count) {
    if (count <= 0) return 0;
    double sum = 0;
    for (qint64 i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return int(std::lround(std::sqrt(sum / double(count))));
}

void VoiceDetector::arm() {
    if (m_state == State::Talking) return;
    reset();
    m_state = State::Armed;
}

void VoiceDetector::assumeTalking() {
    reset();
    m_state = State::Talking;
}

void VoiceDetector::reset() {
    m_state = State::Idle;
    m_pendingCount = 0;
    std::fill(std::begin(m_history), std::end(m_history), 0);
    m_historyPos = 0;
    m_loudInWindow = 0;
    m_quietFrames = 0;
}

VoiceDetector::Change VoiceDetector::feed(const qint16* samples, qint64 count) {
    Change first = Change::None;
    for (qint64 i = 0; i < count; ++i) {
        // Samples left over from a partial frame wait in m_pending for the next feed().
        m_pending[m_pendingCount++] = samples[i];
        if (m_pendingCount < kFrame) continue;
        m_pendingCount = 0;
        const Change c = frame(Level(m_pending, kFrame));
        if (first == Change::None) first = c;
    }
    return first;
}

VoiceDetector::Change VoiceDetector::frame(int level) {
    const bool loud = level >= m_s.level;
    switch (m_state) {
    case State::Idle:
        return Change::None;
    case State::Armed: {
        // A sliding window of the last frames: how many of them were loud.
        const int window = qMin(frames(m_s.voiceWindowMs), int(sizeof(m_history) * 8));
        const int pos = m_historyPos % window;
        const quint64 bit = quint64(1) << (pos % 64);
        quint64& word = m_history[pos / 64];
        // The bit being overwritten is the frame leaving the window: if it was loud, it stops
        // being counted.
        if (word & bit) --m_loudInWindow;
        word = loud ? (word | bit) : (word & ~bit);
        if (loud) ++m_loudInWindow;
        m_historyPos = (pos + 1) % window;
        // With the defaults this means 15 loud frames among the last 50.
        if (m_loudInWindow < frames(m_s.voiceMs)) return Change::None;
        m_state = State::Talking;
        m_quietFrames = 0;
        return Change::Lifted;
    }
    case State::Talking:
        // A single loud frame starts the quiet count over again.
        m_quietFrames = loud ? 0 : m_quietFrames + 1;
        if (m_quietFrames < frames(m_s.silenceMs)) return Change::None;
        reset();
        return Change::PutDown;
    }
    return Change::None;
}
