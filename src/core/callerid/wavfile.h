#pragma once

#include <QList>
#include <QString>

// A WAV file written while it grows: 8000 Hz, mono, 16-bit PCM. The header stays at the head of
// the file and its sizes are rewritten in place after every block, so the file plays even when the
// writer never gets to close it. Every write is checked: the first that fails (a full disk, a file
// size limit, an input/output error) ends the recording, and the file is left as a valid WAV of
// the samples written before it.
class WavWriter {
public:
    static constexpr int kSampleRate = 8000;

    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Creates the file (private to the user), never replacing one that exists; it appears under its
    // name with its header already written. False when it cannot be created or its header cannot
    // be written to disk (a full disk, a file size limit): nothing is left behind then.
    bool open(const QString& path);
    bool isOpen() const { return m_fd >= 0; }
    // Adds the samples. False when they could not all be written: the recording is then closed,
    // holding what was written before, and error() tells why.
    bool append(const qint16* samples, qint64 count);
    qint64 samplesWritten() const { return m_samples; }
    // Brings the header up to date and closes the file; false when that failed.
    bool close();

    const QString& path() const { return m_path; }
    // The errno of the failure that ended the recording (0: none).
    int error() const { return m_error; }

private:
    bool writeAt(const QByteArray& bytes, qint64 offset);
    bool writeSizes();
    void fail(int error);

    int m_fd = -1;
    QString m_path;
    qint64 m_samples = 0;
    int m_error = 0;
};

// What the operator is told when a recording fails: "录音失败：磁盘已满 " and the file, or the reason
// for other failures.
QString RecordingFailedText(const QString& path, int error);

// A plain tone for the simulated line: `count` samples continuing at sample index `start`.
QList<qint16> ToneSamples(qint64 start, qint64 count);
