// The box's 652-byte event record: decoding any bytes, and encoding any text back into a record.

#include "fuzzcheck.h"

#include "core/rules/eventrecord.h"

#include <QtEndian>

namespace {

// Encoding cuts a text too long for the data field at a whole character: the field holds the
// longest run of whole characters that fits, and decodes to exactly that start of the text.
void checkEncode(const CallEvent& event) {
    const QByteArray record = EncodeEventRecord(event);
    FUZZ_CHECK(record.size() == kEventRecordSize);
    const std::optional<CallEvent> back = DecodeEventRecord(record);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->channel == event.channel && back->type == event.type && back->result == event.result);

    // The whole-character rule holds for the texts the code page can carry unchanged.
    const QString& text = event.data;
    if (text.contains(QChar(0)) || FromAnsi(ToAnsi(text)) != text) return;
    const qsizetype kept = back->data.size();
    FUZZ_CHECK(text.startsWith(back->data));
    if (kept > 0 && kept < text.size()) FUZZ_CHECK(!text.at(kept - 1).isHighSurrogate());
    FUZZ_CHECK(ToAnsi(back->data).size() <= kEventDataSize);
    if (kept < text.size()) {
        const qsizetype next = text.at(kept).isHighSurrogate() && kept + 1 < text.size() ? 2 : 1;
        FUZZ_CHECK(ToAnsi(text.left(kept + next)).size() > kEventDataSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const std::optional<CallEvent> event = DecodeEventRecord(bytes);
    FUZZ_CHECK(event.has_value() == (size >= size_t(kEventRecordSize)));
    if (event) {
        FUZZ_CHECK(event->channel == qFromLittleEndian<qint16>(data + 2));
        FUZZ_CHECK(event->type == qFromLittleEndian<qint32>(data + 4));
        FUZZ_CHECK(event->result == qFromLittleEndian<qint32>(data + 12));
        // The text comes from the data field alone, up to its first zero byte, and one byte gives
        // at most one UTF-16 unit.
        const QByteArray field = QByteArray(bytes.constData() + kEventDataOffset, kEventDataSize);
        const qsizetype end = field.indexOf('\0');
        FUZZ_CHECK(event->data.size() <= (end < 0 ? kEventDataSize : end));
        FUZZ_CHECK(!event->data.contains(QChar(0)));
        FUZZ_CHECK(event->data == FromAnsi(end < 0 ? field : field.left(end)));
        // No byte outside the field, nor after the zero that ends the text, changes the text.
        QByteArray other(bytes.constData(), bytes.size());
        for (qsizetype i = 0; i < other.size(); ++i)
            if (i < kEventDataOffset || i >= kEventDataOffset + kEventDataSize ||
                (end >= 0 && i > kEventDataOffset + end))
                other[i] = char(other.at(i) ^ 0x5a);
        FUZZ_CHECK(DecodeEventRecord(other)->data == event->data);
        checkEncode(*event);
        // Twice the text is usually too long for the field, so the cut is exercised.
        checkEncode(CallEvent{event->channel, event->type, event->result, event->data + event->data});
    }
    // Any bytes read as UTF-16 text: surrogates, characters outside the code page, zeros.
    const QString text(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    checkEncode(CallEvent{1, CallEventType::CallerId, -1, text});
    return 0;
}
