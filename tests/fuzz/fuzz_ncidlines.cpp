// A network caller-ID server's lines, and the ring values they carry.

#include "fuzzcheck.h"

#include "core/callerid/lineparsers.h"

namespace {

void checkRing(const QString& value) {
    // The count starts at 12345, a value no outcome sets, so each case can tell whether
    // ReadNcidRing wrote it; a case may accept only its own count, or the untouched 12345.
    int count = 12345;
    switch (ReadNcidRing(value, &count)) {
    case NcidRing::Ringing:
        FUZZ_CHECK(count > 0);
        break;
    case NcidRing::Ended:
        FUZZ_CHECK(count == 0);
        break;
    case NcidRing::HungUp:
        FUZZ_CHECK(count == -1);
        break;
    case NcidRing::Cancel:
        // Cancel is reported either with a count of -2 or, count untouched, for the bare word
        // CANCEL in any case with blanks around it; BYE below follows the same rule with -3.
        FUZZ_CHECK(count == -2 || (count == 12345 && value.trimmed().toUpper() == QLatin1String("CANCEL")));
        break;
    case NcidRing::Bye:
        FUZZ_CHECK(count == -3 || (count == 12345 && value.trimmed().toUpper() == QLatin1String("BYE")));
        break;
    case NcidRing::Unknown:
        // Unknown must leave the count unwritten or give one below -3, so no known ring value
        // leaks into it.
        FUZZ_CHECK(count == 12345 || count < -3);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray line = FuzzBytes(data, size);
    const NcidLine n = ParseNcidLine(line);
    switch (n.kind) {
    case NcidLine::Greeting:
        FUZZ_CHECK(line.startsWith("200") && n.fields.isEmpty() && n.text == n.text.trimmed());
        break;
    case NcidLine::Cid:
    case NcidLine::CidInfo:
        // The kind must match the prefix the line starts with.
        FUZZ_CHECK(line.startsWith(n.kind == NcidLine::Cid ? "CID:" : "CIDINFO:"));
        FUZZ_CHECK(!n.fields.isEmpty());
        for (auto it = n.fields.begin(); it != n.fields.end(); ++it) {
            FUZZ_CHECK(!it.key().isEmpty() && it.key() == it.key().toUpper() && it.key() == it.key().trimmed());
            FUZZ_CHECK(!it.key().contains(QLatin1Char('*')) && !it.value().contains(QLatin1Char('*')));
            FUZZ_CHECK(it.value() == it.value().trimmed());
        }
        // The RING field of a parsed line goes through the same ring checks.
        checkRing(n.field("RING"));
        break;
    case NcidLine::Ignored:
        FUZZ_CHECK(n.fields.isEmpty());
        break;
    }
    // The raw line is also read as a ring value, so any text reaches ReadNcidRing, not only parsed
    // fields.
    checkRing(QString::fromUtf8(line));
    return 0;
}
