// lhdesk's command line: any arguments give exactly one outcome, and an error is one line.

#include "fuzzcheck.h"

#include "app/commandline.h"
#include "core/callerid/device.h"
#include "core/db/databaseurl.h"

namespace {

bool oneLine(const QString& text) {
    if (!text.endsWith(QLatin1Char('\n'))) return false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v') || c == QLatin1Char('\f') ||
            c == QChar(0x85) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

} // namespace

// The arguments after the program name, separated by zero bytes as in argv.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    QStringList arguments{QStringLiteral("lhdesk")};
    if (size > 0)
        for (const QByteArray& a : FuzzBytes(data, size).split('\0'))
            arguments << QString::fromUtf8(a);

    FUZZ_CHECK(ProgramArguments(arguments).size() < arguments.size());
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.outcome) {
    case CommandLine::Outcome::Error:
        FUZZ_CHECK(line.text.startsWith(QLatin1String("lhdesk: ")) && oneLine(line.text));
        break;
    case CommandLine::Outcome::Help:
        FUZZ_CHECK(line.text.contains(QLatin1String("--device")));
        break;
    case CommandLine::Outcome::Version:
        FUZZ_CHECK(line.text.startsWith(QLatin1String("lhdesk ")) && oneLine(line.text));
        break;
    case CommandLine::Outcome::CopyDatabase:
        // Both addresses were read as addresses before the copy is asked for.
        FUZZ_CHECK(DatabaseUrl::parse(line.copyFrom).has_value() && DatabaseUrl::parse(line.copyTo).has_value());
        break;
    case CommandLine::Outcome::Run: {
        FUZZ_CHECK(line.text.isEmpty());
        FUZZ_CHECK(line.database.isEmpty() || DatabaseUrl::parse(line.database).has_value());
        if (!line.device.isEmpty()) {
            // What the run uses is a device the rest of the program takes as it is.
            const DeviceOption o = ParseDeviceOption(line.device);
            FUZZ_CHECK(!o.kind.isEmpty() && o.error.isEmpty() && line.device.startsWith(o.kind));
        }
        break;
    }
    }
    return 0;
}
