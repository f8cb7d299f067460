// Requests as a switchboard sends them, through the SIP stack's decoder and what the switchboard
// source reads from the values it hands over: the caller of an INVITE, the Reason of a CANCEL.

#include "fuzzcheck.h"

#include "core/callerid/sipcaller.h"

namespace {

void checkNumber(const QString& number) {
    FUZZ_CHECK(number.size() <= 32);
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        FUZZ_CHECK((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') || c == QLatin1Char('#') ||
                   (c == QLatin1Char('+') && i == 0));
    }
    FUZZ_CHECK(number != QLatin1String("+"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    checkNumber(SipDialableNumber(bytes));

    const SipRequestView v = ReadSipRequest(bytes);
    if (!v.decoded || !v.request || v.method != "INVITE") {
        FUZZ_CHECK(v.caller.number.isEmpty() && v.caller.withheld.isEmpty() && v.caller.name.isEmpty());
        if (!v.decoded) FUZZ_CHECK(!v.answeredElsewhere);
        return 0;
    }
    // An INVITE always says one thing about its caller: a number, or why there is none.
    FUZZ_CHECK(v.caller.number.isEmpty() != v.caller.withheld.isEmpty());
    checkNumber(v.caller.number);
    if (!v.caller.withheld.isEmpty()) FUZZ_CHECK(v.caller.name.isEmpty());
    FUZZ_CHECK(!v.answeredElsewhere);
    return 0;
}
