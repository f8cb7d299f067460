// A caller-ID modem's output: any bytes, fed at once and in pieces of any size.

#include "fuzzcheck.h"

#include "core/callerid/lineparsers.h"

namespace {

using Output = ModemLineParser::Output;

void checkOutput(const Output& o) {
    switch (o.kind) {
    case Output::CallerId: {
        const ModemCallerId& id = o.callerId;
        // A caller-ID block gives a number or the reason there is none, never both or neither.
        FUZZ_CHECK(id.number.isEmpty() != id.withheld.isEmpty());
        if (!id.number.isEmpty())
            FUZZ_CHECK(id.number == id.number.trimmed() && WithheldNumberText(id.number).isEmpty());
        FUZZ_CHECK(!id.labels.isEmpty());
        for (auto it = id.labels.begin(); it != id.labels.end(); ++it)
            FUZZ_CHECK(!it.key().isEmpty() && it.key() == it.key().toUpper());
        break;
    }
    case Output::Other:
        FUZZ_CHECK(!o.line.isEmpty() && o.line == o.line.trimmed() && !o.line.contains('\n') && !o.line.contains('\r'));
        break;
    case Output::Ring:
        break;
    }
}

bool same(const Output& a, const Output& b) {
    return a.kind == b.kind && a.line == b.line && a.callerId.number == b.callerId.number &&
           a.callerId.withheld == b.callerId.withheld && a.callerId.name == b.callerId.name &&
           a.callerId.labels == b.callerId.labels;
}

} // namespace

// The first byte sets the size of the pieces; the rest is what the modem printed.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);

    ModemLineParser whole;
    QList<Output> once = whole.feedBytes(bytes);
    once << whole.flush();
    FUZZ_CHECK(!whole.blockPending());

    ModemLineParser pieces;
    QList<Output> split;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        split << pieces.feedBytes(bytes.mid(at, piece));
    split << pieces.flush();

    for (const Output& o : once)
        checkOutput(o);
    for (const Output& o : split)
        checkOutput(o);
    // How the bytes arrive does not change what they mean (while no line outgrows the parser's
    // limit on a partial line).
    if (bytes.size() <= 4096) {
        FUZZ_CHECK(once.size() == split.size());
        for (qsizetype i = 0; i < once.size(); ++i)
            FUZZ_CHECK(same(once.at(i), split.at(i)));
    }

    // Each line on its own, as the line-at-a-time entry gets them.
    ModemLineParser lines;
    for (const QByteArray& line : QByteArray(bytes).replace('\r', '\n').split('\n'))
        for (const Output& o : lines.feed(line))
            checkOutput(o);
    for (const Output& o : lines.flush())
        checkOutput(o);

    QString label, value;
    if (SplitModemLabel(bytes, &label, &value)) FUZZ_CHECK(!label.isEmpty() && label == label.toUpper());
    return 0;
}
