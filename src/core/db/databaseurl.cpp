#include "core/db/databaseurl.h"

#include <QUrl>

namespace {
// Stores the message only when the caller asked for one; parse ignores the false it returns and
// returns nullopt itself.
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// A name, address or socket folder: no blanks or control characters, nothing libpq would read as
// the start of another keyword.
bool plainValue(const QString& v) {
    for (const QChar c : v)
        if (c.isSpace() || c.unicode() < 0x20 || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
            c == QLatin1Char('='))
            return false;
    return true;
}

QString quoted(const QString& v) {
    // Values are plain (checked on parsing); quotes keep an empty one a value.
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}
} // namespace

DatabaseUrl DatabaseUrl::sqliteFile(const QString& path) {
    DatabaseUrl url;
    url.engine = Engine::SQLite;
    url.path = path;
    return url;
}

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString& text, QString* error) {
    const QString t = text.trimmed();
    // The prefix matches in any letter case, and everything after its seven characters is the
    // path, kept as written with no percent decoding: "sqlite:data/a.db" gives the path
    // "data/a.db".
    if (t.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        const QString path = t.mid(7);
        if (path.isEmpty()) {
            fail(error, QStringLiteral("sqlite: needs a file path"));
            return std::nullopt;
        }
        if (path.contains(QChar(0))) {
            fail(error, QStringLiteral("the file path holds a NUL character"));
            return std::nullopt;
        }
        return sqliteFile(path);
    }
    if (!t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("unknown database address (sqlite:PATH or postgresql://USER@HOST[:PORT]/DBNAME)"));
        return std::nullopt;
    }
    DatabaseUrl url;
    url.engine = Engine::PostgreSQL;
    // Everything after the first "://" is kept, and the first '/' then ends the authority. A
    // socket folder must therefore be written with %2F in the authority, or given through ?host=.
    const QString rest = t.section(QLatin1String("://"), 1);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        fail(error, QStringLiteral("the address names no database (postgresql://USER@HOST/DBNAME)"));
        return std::nullopt;
    }
    const QString authority = rest.left(slash);
    QString pathAndQuery = rest.mid(slash + 1);
    // The last '@' divides the user from the host, and without one the whole authority is the host
    // (mid(0)). For "me@db1:5432" the user is "me" and hostPort is "db1:5432".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const QString userInfo = at >= 0 ? authority.left(at) : QString();
    QString hostPort = authority.mid(at + 1);
    // Any ':' in the user part is taken as a password and refused, even when nothing follows it.
    if (userInfo.contains(QLatin1Char(':'))) {
        fail(error,
             QStringLiteral("a password does not belong in the address: use ~/.pgpass, PGPASSFILE or PGSERVICE"));
        return std::nullopt;
    }
    url.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
    // [v6 address]:port, name:port, %2Fsocket%2Ffolder:port
    QString portText;
    // Inside brackets the host is kept as written, without percent decoding, and only ':' may
    // follow as the start of a port.
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) {
            fail(error, QStringLiteral("an IPv6 address needs its closing ']'"));
            return std::nullopt;
        }
        url.host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':'))) {
            fail(error, QStringLiteral("unexpected text after the IPv6 address"));
            return std::nullopt;
        }
        if (after.startsWith(QLatin1Char(':')))
            portText = after.mid(1);
        else
            portText = QString();
        // A lone ':' after the bracket would leave portText empty and the port at its default;
        // setting it to ":" makes readPort refuse it instead.
        if (after == QLatin1String(":")) portText = QStringLiteral(":");
    } else {
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        url.host = QUrl::fromPercentEncoding(hostPort.left(colon < 0 ? hostPort.size() : colon).toUtf8());
        // The same holds for "db1:": a colon at the end becomes ":", which is not a number and so
        // is refused.
        if (colon >= 0) portText = colon + 1 < hostPort.size() ? hostPort.mid(colon + 1) : QStringLiteral(":");
    }
    // toInt accepts a leading '+', so "+80" is refused explicitly, and 0 is refused because the
    // field uses 0 for the client's default. The authority's port and a ?port= option both pass
    // through here, and the later one wins.
    auto readPort = [&](const QString& p) {
        bool ok = false;
        const int value = p.toInt(&ok);
        if (!ok || value < 1 || value > 65535 || p.startsWith(QLatin1Char('+'))) return false;
        url.port = value;
        return true;
    };
    if (!portText.isEmpty() && !readPort(portText)) {
        fail(error, QStringLiteral("the port must be 1 to 65535"));
        return std::nullopt;
    }
    // Only the first '?' splits the path from the options, and the database name is
    // percent-decoded only after the options are cut off.
    QString queryText;
    const qsizetype question = pathAndQuery.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        queryText = pathAndQuery.mid(question + 1);
        pathAndQuery.truncate(question);
    }
    url.database = QUrl::fromPercentEncoding(pathAndQuery.toUtf8());
    if (!queryText.isEmpty()) {
        // Each option is key=value with its value percent-decoded, and ?host= replaces the
        // authority's host. An empty item, as from "a&&b" or a trailing '&', has an empty key and
        // is refused as unknown.
        for (const QString& item : queryText.split(QLatin1Char('&'))) {
            const QString key = item.section(QLatin1Char('='), 0, 0);
            const QString value = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 1).toUtf8());
            if (key == QLatin1String("host")) {
                url.host = value;
            } else if (key == QLatin1String("port")) {
                if (!readPort(value)) {
                    fail(error, QStringLiteral("the port must be 1 to 65535"));
                    return std::nullopt;
                }
            } else if (key == QLatin1String("password")) {
                fail(error, QStringLiteral(
                                "a password does not belong in the address: use ~/.pgpass, PGPASSFILE or PGSERVICE"));
                return std::nullopt;
            } else {
                fail(error, QStringLiteral("unknown option in the address: %1").arg(key));
                return std::nullopt;
            }
        }
    }
    // A name with a decoded '/' (from %2F) or with a second path level, as in "/a/b", names no
    // single database and is refused.
    if (url.database.isEmpty() || url.database.contains(QLatin1Char('/'))) {
        fail(error, QStringLiteral("the address names no database (postgresql://USER@HOST/DBNAME)"));
        return std::nullopt;
    }
    // A host is a socket folder, or a name or address: letters, digits, '.', '-', '_', and ':' in
    // an IPv6 address.
    if (!url.host.startsWith(QLatin1Char('/'))) {
        // A socket folder skips this check, and an empty host passes it and later means the
        // client's default.
        for (const QChar c : url.host) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_') &&
                c != QLatin1Char(':')) {
                fail(error, QStringLiteral("the host is neither a name, an address nor a socket folder"));
                return std::nullopt;
            }
        }
    }
    // This check is what lets connInfo quote values without escaping; a socket folder with a blank
    // in its name is refused here as well.
    if (!plainValue(url.user) || !plainValue(url.host) || !plainValue(url.database)) {
        fail(error, QStringLiteral("the address holds blanks, quotes or control characters"));
        return std::nullopt;
    }
    return url;
}

QString DatabaseUrl::toString() const {
    // The SQLite path is written back as it came, with no encoding.
    if (!isServer()) return QStringLiteral("sqlite:") + path;
    QString text = QStringLiteral("postgresql://");
    // Percent-encoding turns a socket folder's '/' into %2F and escapes a user's '@' or ':', so
    // parse reads the result back to the same fields. A host that came from ?host= is written into
    // the authority.
    if (!user.isEmpty()) text += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    // Outside a socket folder, a ':' can come only from an IPv6 address, which is written in
    // brackets and unencoded, as parse expects.
    if (!host.startsWith(QLatin1Char('/')) && host.contains(QLatin1Char(':')))
        text += QLatin1Char('[') + host + QLatin1Char(']'); // an IPv6 address
    else
        text += QString::fromUtf8(QUrl::toPercentEncoding(host));
    // Port 0 is left out, so the client's default applies again when the address is read back.
    if (port > 0) text += QLatin1Char(':') + QString::number(port);
    text += QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(database));
    return text;
}

QString DatabaseUrl::hostText() const {
    if (!isServer()) return path;
    // An empty host is named "localhost" in messages. Host "db1" with port 5432 gives "db1:5432",
    // and with no port just "db1".
    const QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    return port > 0 ? QStringLiteral("%1:%2").arg(where).arg(port) : where;
}

QString DatabaseUrl::connInfo() const {
    QStringList parts;
    // An empty host, port 0 and an empty user are left out so that libpq's own defaults apply,
    // while dbname is always written, e.g. "host='db1' port=5432 user='me' dbname='lhdesk'".
    if (!host.isEmpty()) parts << QStringLiteral("host=") + quoted(host);
    if (port > 0) parts << QStringLiteral("port=%1").arg(port);
    if (!user.isEmpty()) parts << QStringLiteral("user=") + quoted(user);
    parts << QStringLiteral("dbname=") + quoted(database);
    return parts.join(QLatin1Char(' '));
}
