#include "core/callerid/wavfile.h"

#include "core/system/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <unistd.h>

namespace {

constexpr qint64 kHeaderBytes = 44;

QByteArray header(quint32 dataBytes) {
    QByteArray h(kHeaderBytes, '\0');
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

// All of `bytes` at `offset` (no file position is involved, so a failed write cannot move the
// next one elsewhere). The errno of the failure, 0 when all went well; a short write that makes no
// progress counts as a full disk.
int writeAll(int fd, const QByteArray& bytes, qint64 offset) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(left), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        p += n;
        left -= n;
        offset += n;
    }
    return 0;
}

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const QString& path) {
    close();
    m_samples = 0;
    m_error = 0;
    const QByteArray h = header(0);
    // The file only appears under its name once it holds its header: a program killed in between
    // leaves no empty recording behind. The header goes into an unnamed file of the same folder,
    // which is then linked in under the name (refused when the name is taken). A file system
    // without unnamed files gets the file created under its name and the header written after.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (writeAll(fd, h, 0) != 0) {
            ::close(fd);
            return false;
        }
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        const int why = errno;
        ::close(fd);
        if (why == EEXIST) return false;
        // Without /proc the unnamed file cannot be linked in: the named way below.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The header reaches the file before the recording counts as started: a file that stays
    // empty must be reported, not shown as a recording.
    if (writeAll(fd, h, 0) != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void WavWriter::fail(int error) {
    if (!m_error) m_error = error;
    if (m_fd < 0) return;
    // The samples written before stay; a block only partly written is cut off, and the header
    // (one write of 44 bytes into space the file already has) says how many samples there are.
    [[maybe_unused]] const int cut = ::ftruncate(m_fd, off_t(kHeaderBytes + m_samples * 2));
    writeSizes();
    ::close(m_fd);
    m_fd = -1;
}

bool WavWriter::append(const qint16* samples, qint64 count) {
    if (m_fd < 0) return false;
    if (count <= 0) return true;
    QByteArray block(count * 2, '\0');
    for (qint64 i = 0; i < count; ++i)
        qToLittleEndian<qint16>(samples[i], block.data() + i * 2);
    if (const int e = writeAll(m_fd, block, kHeaderBytes + m_samples * 2)) {
        fail(e);
        return false;
    }
    m_samples += count;
    if (!writeSizes()) {
        fail(m_error ? m_error : EIO);
        return false;
    }
    return true;
}

bool WavWriter::writeSizes() {
    const quint32 dataBytes = quint32(qMin<qint64>(m_samples * 2, 0xFFFFFFFFLL - 36));
    // The whole header in one write at the head: both sizes change together, whenever the writer
    // is stopped.
    if (const int e = writeAll(m_fd, header(dataBytes), 0)) {
        if (!m_error) m_error = e;
        return false;
    }
    return true;
}

bool WavWriter::close() {
    if (m_fd < 0) return m_error == 0;
    bool ok = writeSizes();
    if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        if (!m_error) m_error = errno;
        ok = false;
    }
    if (::close(m_fd) != 0 && errno != EINTR) {
        if (!m_error) m_error = errno;
        ok = false;
    }
    m_fd = -1;
    return ok;
}

QString RecordingFailedText(const QString& path, int error) {
    const QString why =
        error == ENOSPC || error == EDQUOT ? QStringLiteral("磁盘已满") : ProgramFolder::reasonText(error);
    return QStringLiteral("录音失败：") + why + QLatin1Char(' ') + QDir::toNativeSeparators(path);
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
