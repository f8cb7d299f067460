// The simulated box's socket: a request line from any client, the command words it carries, and
// the reply line read back by lhdesk-phone.

#include "fuzzcheck.h"

#include "core/callerid/phonecommand.h"

namespace {

bool validText(const QStringList& words) {
    for (const QString& w : words)
        if (!w.isValidUtf16()) return false;
    return true;
}

// A command is either refused with a reason and nothing to post, or carried out: events on an
// existing channel (counted from 0), or the status report.
void checkCommand(const QStringList& words, int channels) {
    const PhoneCommand c = ParsePhoneCommand(words, channels);
    if (!c.error.isEmpty()) {
        FUZZ_CHECK(c.events.isEmpty());
        return;
    }
    if (c.status) {
        FUZZ_CHECK(c.events.isEmpty() && words.size() == 1);
        return;
    }
    FUZZ_CHECK(!c.events.isEmpty() && !c.summary.isEmpty());
    const int last = channels < 0 ? 64 : channels - 1;
    for (const CallEvent& e : c.events)
        FUZZ_CHECK(e.channel >= 0 && e.channel <= last && e.channel == c.events.first().channel);
    const QString verb = words.first().toLower();
    if (verb == QLatin1String("ring")) {
        FUZZ_CHECK(c.events.size() == 2 && c.events.at(0).type == CallEventType::Ringing &&
                   c.events.at(1).type == CallEventType::CallerId && c.events.at(1).data == words.at(2));
    } else {
        FUZZ_CHECK(c.events.size() == 1);
    }
}

} // namespace

// The first byte is the box's channel count (negative: not known yet); the rest is the line.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    const int channels = int(static_cast<signed char>(data[0]));
    const QByteArray line = FuzzBytes(data + 1, size - 1);

    QStringList words;
    if (DecodePhoneRequest(line, &words)) {
        checkCommand(words, channels);
        if (validText(words)) {
            QStringList again;
            FUZZ_CHECK(DecodePhoneRequest(EncodePhoneRequest(words), &again) && again == words);
        }
    }
    // The same bytes as words split at blanks, which no JSON decoding restricts.
    checkCommand(QString::fromUtf8(line).split(QLatin1Char(' ')), channels);

    bool ok = false;
    QString message;
    DecodePhoneReply(line, &ok, &message);
    const QString text = QString::fromUtf8(line);
    FUZZ_CHECK(DecodePhoneReply(EncodePhoneReply(channels > 0, text), &ok, &message));
    FUZZ_CHECK(ok == (channels > 0) && message == text);
    return 0;
}
