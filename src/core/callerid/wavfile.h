#pragma once

#include <QFile>
#include <QString>

// A WAV file written while it grows: 8000 Hz, mono, 16-bit PCM. The header's sizes are brought up
// to date after every block, so the file plays even when the writer never gets to close it.
class WavWriter {
public:
    static constexpr int kSampleRate = 8000;

    ~WavWriter();
    // Creates the file, never replacing one that exists; it appears under its name with its header
    // already written. False when it cannot be created or its header cannot be written to disk (a
    // full disk, a file size limit): nothing is left behind then.
    bool open(const QString& path);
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
