#pragma once

#include <QFile>
#include <QString>

// A WAV file written while it grows: 8000 Hz, mono, 16-bit PCM. The header's sizes are brought up
// to date after every block, so the file plays even when the writer never gets to close it.
class WavWriter {
public:
    static constexpr int kSampleRate = 8000;

    ~WavWriter();
    bool open(const QString& path); // creates or replaces the file; false when it cannot be written
    bool isOpen() const { return m_file.isOpen(); }
    void append(const qint16* samples, qint64 count);
    qint64 samplesWritten() const { return m_samples; }
    void close();

private:
    void writeSizes();
    QFile m_file;
    qint64 m_samples = 0;
};

// A plain tone for the simulated line: `count` samples continuing at sample index `start`.
QList<qint16> ToneSamples(qint64 start, qint64 count);
