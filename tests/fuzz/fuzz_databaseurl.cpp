// The database address (--database and [database] url=): any text is an address or a reason, an
// address never carries a password or a character that could end a libpq value, and what it
// writes back reads as the same address.

#include "fuzzcheck.h"

#include "core/db/databaseurl.h"

namespace {
bool plain(const QString& v) {
    for (const QChar c : v)
        if (c.isSpace() || c.unicode() < 0x20 || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
            c == QLatin1Char('='))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::parse(text, &error);
    if (!url) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    if (!url->isServer()) {
        FUZZ_CHECK(!url->path.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!url->database.isEmpty() && !url->database.contains(QLatin1Char('/')));
    FUZZ_CHECK(plain(url->user) && plain(url->host) && plain(url->database));
    FUZZ_CHECK(url->port >= 0 && url->port <= 65535);
    // No password: the part before the last '@' of the authority holds no ':'.
    const QString authority = text.trimmed().section(QLatin1String("://"), 1).section(QLatin1Char('/'), 0, 0);
    FUZZ_CHECK(!authority.left(qMax<qsizetype>(0, authority.lastIndexOf(QLatin1Char('@')))).contains(QLatin1Char(':')));
    const std::optional<DatabaseUrl> again = DatabaseUrl::parse(url->toString());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->user == url->user && again->host == url->host && again->port == url->port &&
               again->database == url->database);
    return 0;
}
