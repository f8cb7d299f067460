#include "core/callerid/wavfile.h"

#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <numbers>

namespace {

QByteArray header(quint32 dataBytes) {
    QByteArray h(44, '\0');
    char* p = h.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);                         // fmt chunk size
    qToLittleEndian<quint16>(1, p + 20);                          // PCM
    qToLittleEndian<quint16>(1, p + 22);                          // mono
    qToLittleEndian<quint32>(WavWriter::kSampleRate, p + 24);     // sample rate
    qToLittleEndian<quint32>(WavWriter::kSampleRate * 2, p + 28); // bytes per second
    qToLittleEndian<quint16>(2, p + 32);                          // block align
    qToLittleEndian<quint16>(16, p + 34);                         // bits per sample
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return h;
}

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const QString& path) {
    close();
    m_samples = 0;
    // The file only appears under its name once it holds its header: a program killed in between
    // leaves no empty recording behind. The header goes into an unnamed file of the same folder,
    // which is then linked in under the name (refused when the name is taken). A file system
    // without unnamed files gets the file created under its name and the header written after.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const QByteArray h = header(0);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::write(fd, h.constData(), size_t(h.size())) != h.size()) {
            ::close(fd);
            return false;
        }
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_file.setFileName(path);
            if (m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) return true;
            ::close(fd);
            QFile::remove(path);
            return false;
        }
        const int why = errno;
        ::close(fd);
        if (why == EEXIST) return false;
        // Without /proc the unnamed file cannot be linked in: the named way below.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    // The header reaches the disk before the recording counts as started: a file that stays
    // empty must be reported, not shown as a recording.
    if (m_file.write(header(0)) != 44 || !m_file.flush()) {
        m_file.close();
        m_file.remove();
        return false;
    }
    return true;
}

void WavWriter::append(const qint16* samples, qint64 count) {
    if (!m_file.isOpen() || count <= 0) return;
    QByteArray block(count * 2, '\0');
    for (qint64 i = 0; i < count; ++i)
        qToLittleEndian<qint16>(samples[i], block.data() + i * 2);
    m_file.seek(44 + m_samples * 2);
    if (m_file.write(block) == block.size()) m_samples += count;
    writeSizes();
}

void WavWriter::writeSizes() {
    const quint32 dataBytes = quint32(qMin<qint64>(m_samples * 2, 0xFFFFFFFFLL - 36));
    // The whole header in one write: both sizes change together, whenever the writer is stopped.
    m_file.seek(0);
    m_file.write(header(dataBytes));
    m_file.seek(44 + m_samples * 2);
    m_file.flush();
}

void WavWriter::close() {
    if (!m_file.isOpen()) return;
    writeSizes();
    m_file.close();
}

QList<qint16> ToneSamples(qint64 start, qint64 count) {
    // 440 Hz with a gentle half-second swell, so playback is clearly audible but not harsh.
    QList<qint16> out;
    out.reserve(count);
    for (qint64 i = start; i < start + count; ++i) {
        const double t = double(i) / WavWriter::kSampleRate;
        const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 2.0 * t);
        out << qint16(std::lround(7000.0 * swell * std::sin(2 * std::numbers::pi * 440.0 * t)));
    }
    return out;
}
