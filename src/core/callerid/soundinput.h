#pragma once

#include <QAudioFormat>
#include <QList>
#include <QObject>
#include <QString>

class QAudioSource;
class QIODevice;

// Samples of any input format as the line's recordings hold them: 8 kHz, mono, 16-bit. Channels
// are mixed down and the rate is brought down (or up) by averaging over each output sample's span.
class LineSampleConverter {
public:
    void setFormat(const QAudioFormat& format);
    QList<qint16> convert(const char* data, qsizetype bytes);

private:
    QAudioFormat m_format;
    double m_step = 1.0; // input frames per output sample
    double m_pos = 0.0;  // where the next output sample ends, in input frames from here
    double m_sum = 0.0;
    int m_count = 0;
};

// A sound input (QAudioSource) delivering the line's sound as 8 kHz mono 16-bit samples.
class SoundInput : public QObject {
    Q_OBJECT
public:
    explicit SoundInput(QObject* parent = nullptr);
    ~SoundInput() override;

    // Opens the input whose description or id is `name` (empty: the system's default input).
    // False, with errorText() saying why, when there is no such input or it cannot be opened.
    bool start(const QString& name);
    void stop();
    bool running() const { return m_source != nullptr; }
    QString errorText() const { return m_error; }
    QString inputName() const { return m_name; }

    // The descriptions of the inputs that exist.
    static QStringList inputNames();

signals:
    void samples(const QList<qint16>& samples);

private:
    void readAvailable();
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    LineSampleConverter m_converter;
    QString m_error;
    QString m_name;
};
