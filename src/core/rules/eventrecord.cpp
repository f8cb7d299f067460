/*
 * Converts caller-ID events to and from the box's fixed little-endian records, and converts text
 * to and from code page 936 through Qt's GBK codec. When that codec is missing, the local 8-bit
 * codec is used instead. Encoding cuts an over-long data text at a whole character; decoding reads
 * the data text up to its first zero byte.
 */
#include "core/rules/eventrecord.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

QByteArray ToAnsi(const QString& text) {
    QStringEncoder gbk("GBK");
    // Without a GBK codec in the Qt build, the bytes depend on the system's locale.
    if (!gbk.isValid()) return text.toLocal8Bit();
    return gbk.encode(text);
}

QString FromAnsi(const QByteArray& bytes) {
    QStringDecoder gbk("GBK");
    if (!gbk.isValid()) return QString::fromLocal8Bit(bytes);
    return gbk.decode(bytes);
}

namespace {

// The longest prefix of `text` whose code page 936 form fits `limit` bytes, never splitting a
// character (a cut double-byte character would turn the end of the text into garbage).
QByteArray ansiPrefix(const QString& text, int limit) {
    QByteArray whole = ToAnsi(text);
    if (whole.size() <= limit) return whole;
    QByteArray out;
    QStringEncoder gbk("GBK");
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane is two QChars, and they are encoded together as one
        // piece so the pair is never split.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray piece = gbk.isValid() ? QByteArray(gbk.encode(text.mid(i, n))) : text.mid(i, n).toLocal8Bit();
        // The loop stops at the first piece that no longer fits, so the result is always a prefix.
        // With a limit of 600, a text of 301 double-byte characters keeps 300 of them, which is
        // exactly 600 bytes.
        if (out.size() + piece.size() > limit) break;
        out += piece;
        i += n;
    }
    return out;
}

} // namespace

QByteArray EncodeEventRecord(const CallEvent& event) {
    // The record starts zero-filled, so the unused fields stay zero and a data text shorter than
    // 600 bytes is followed by a zero byte. A text of exactly 600 bytes has no terminator.
    QByteArray rec(kEventRecordSize, '\0');
    char* p = rec.data();
    qToLittleEndian<qint16>(event.channel, p + 2);
    qToLittleEndian<qint32>(event.type, p + 4);
    qToLittleEndian<qint32>(event.result, p + 12);
    const QByteArray data = ansiPrefix(event.data, kEventDataSize);
    memcpy(p + kEventDataOffset, data.constData(), size_t(data.size()));
    return rec;
}

std::optional<CallEvent> DecodeEventRecord(const QByteArray& record) {
    if (record.size() < kEventRecordSize) return std::nullopt;
    const char* p = record.constData();
    CallEvent e;
    e.channel = qFromLittleEndian<qint16>(p + 2);
    e.type = qFromLittleEndian<qint32>(p + 4);
    e.result = qFromLittleEndian<qint32>(p + 12);
    // The size check above guarantees the whole 600-byte field is present.
    const QByteArray field = record.mid(kEventDataOffset, kEventDataSize);
    const qsizetype end = field.indexOf('\0');
    e.data = FromAnsi(end < 0 ? field : field.left(end));
    return e;
}
