/*
 * Brings any sound input down to the 8 kHz mono 16-bit samples the line works on. SoundInput picks
 * a device, asks it for that format and otherwise takes the device's preferred one, and hands that
 * format to its LineSampleConverter before reading starts. Each readyRead is drained and
 * converted, and non-empty results go out through samples(). The converter keeps its running sum
 * and position between convert() calls, so a span of frames can end in a later read.
 */
#include "core/callerid/soundinput.h"
#include "core/system/log.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>

void LineSampleConverter::setFormat(const QAudioFormat& format) {
    m_format = format;
    // For example, 48000 Hz gives a step of 6: m_pos starts at 6, falls to 0 on the sixth frame,
    // and one sample averaging those six frames comes out.
    m_step = format.sampleRate() > 0 ? double(format.sampleRate()) / 8000.0 : 1.0;
    m_pos = m_step;
    m_sum = 0;
    m_count = 0;
}

// Frames are averaged across channels first, and each output sample is the mean of the frames its
// span covered.
QList<qint16> LineSampleConverter::convert(const char* data, qsizetype bytes) {
    QList<qint16> out;
    const int channels = qMax(1, m_format.channelCount());
    const int width = m_format.bytesPerSample();
    if (width <= 0) return out;
    const qsizetype frames = bytes / (width * channels);
    out.reserve(qsizetype(double(frames) / m_step) + 1);
    for (qsizetype f = 0; f < frames; ++f) {
        double mixed = 0;
        for (int c = 0; c < channels; ++c)
            mixed += double(m_format.normalizedSampleValue(data + (f * channels + c) * width));
        mixed /= channels;
        m_sum += mixed;
        ++m_count;
        m_pos -= 1.0;
        // Up-sampling (fewer than one input frame per output sample) repeats the frame.
        while (m_pos <= 0.0) {
            const double v = m_sum / qMax(1, m_count);
            // Normalized values run from -1 to 1; the result is scaled to the 16-bit range and
            // clamped.
            out << qint16(qBound(-32768.0, std::round(v * 32767.0), 32767.0));
            m_pos += m_step;
            if (m_pos > 0.0) {
                m_sum = 0;
                m_count = 0;
            }
        }
    }
    return out;
}

SoundInput::SoundInput(QObject* parent) : QObject(parent) {}

SoundInput::~SoundInput() {
    stop();
}

QStringList SoundInput::inputNames() {
    QStringList names;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        names << d.description();
    return names;
}

bool SoundInput::start(const QString& name) {
    stop();
    QAudioDevice device;
    if (name.trimmed().isEmpty()) {
        device = QMediaDevices::defaultAudioInput();
    } else {
        for (const QAudioDevice& d : QMediaDevices::audioInputs())
            if (d.description() == name.trimmed() || QString::fromUtf8(d.id()) == name.trimmed()) device = d;
    }
    if (device.isNull()) {
        m_error = name.trimmed().isEmpty() ? QStringLiteral("没有可用的录音输入")
                                           : QStringLiteral("找不到录音输入 \"%1\"").arg(name.trimmed());
        return false;
    }
    QAudioFormat wanted;
    wanted.setSampleRate(8000);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    // The converter handles whatever rate, channel count and sample format the device falls back
    // to.
    const QAudioFormat format = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    m_converter.setFormat(format);
    m_source = new QAudioSource(device, format, this);
    m_io = m_source->start();
    // A failed start leaves no source behind, so running() stays false.
    if (!m_io || m_source->error() != QAudio::NoError) {
        m_error = QStringLiteral("录音输入 \"%1\" 无法打开").arg(device.description());
        delete m_source;
        m_source = nullptr;
        m_io = nullptr;
        return false;
    }
    m_name = device.description();
    m_error.clear();
    // Connected only after a successful start; stop() deletes the source.
    connect(m_io, &QIODevice::readyRead, this, &SoundInput::readAvailable);
    qCInfo(lcDevice, "recording input: %s (%d Hz, %d channel(s))", qPrintable(m_name), format.sampleRate(),
           format.channelCount());
    return true;
}

void SoundInput::stop() {
    if (!m_source) return;
    m_source->stop();
    delete m_source;
    m_source = nullptr;
    m_io = nullptr;
}

void SoundInput::readAvailable() {
    if (!m_io) return;
    const QByteArray data = m_io->readAll();
    const QList<qint16> s = m_converter.convert(data.constData(), data.size());
    if (!s.isEmpty()) emit samples(s);
}
