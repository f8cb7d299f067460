/*
 * Turns the phone tool's command words into event records for the simulated box and frames its
 * requests and replies as single JSON lines. ParsePhoneCommand checks the verb and word count
 * against a table, then the channel, then builds the records in the order they are to be posted.
 * The encode and decode pairs serve both ends of the local socket; each message is one compact
 * JSON value ended by a newline.
 */
#include "core/callerid/phonecommand.h"

#include "core/system/localsocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString PhoneSocketPath(const QString& programFolder) {
    // The box and the tool both call this with the same folder, so they arrive at the same socket
    // path.
    return LocalSocketPath(programFolder, QStringLiteral("lhdesk-phone"));
}

QString PhoneUsage() {
    return QStringLiteral(
        "commands (CH counts from 1, as the program's channel selector shows it):\n"
        "  ring CH NUMBER                 the line rings (event 3), then the caller's number arrives (event 4)\n"
        "  offhook CH                     the receiver is lifted (event 1)\n"
        "  onhook CH                      the receiver is put down (event 2)\n"
        "  missed CH                      the caller gave up: a missed call (event 5)\n"
        "  event CH TYPE [RESULT] [TEXT]  any event type, with its result value and data text\n"
        "  status                         show the simulated box's channels\n");
}

namespace {

// Takes only a whole number within lo..hi inclusive and leaves *out untouched on failure; e.g. "3"
// against 1..2 fails.
bool readInt(const QString& word, qint64 lo, qint64 hi, qint64* out) {
    bool ok = false;
    const qint64 v = word.toLongLong(&ok);
    if (!ok || v < lo || v > hi) return false;
    *out = v;
    return true;
}

} // namespace

PhoneCommand ParsePhoneCommand(const QStringList& words, int channels) {
    PhoneCommand c;
    if (words.isEmpty()) {
        c.error = QStringLiteral("no command given");
        return c;
    }
    const QString verb = words.first().toLower();
    // status is handled before the shape table; extra words set error alongside status, and
    // perform checks error first.
    if (verb == QLatin1String("status")) {
        if (words.size() != 1) c.error = QStringLiteral("status takes no arguments");
        c.status = true;
        return c;
    }
    struct Shape {
        const char* verb;
        int minWords;
        int maxWords; // -1: any number (the event's text may hold blanks)
        const char* usage;
    };
    static const Shape shapes[] = {
        {"ring", 3, 3, "ring CH NUMBER"},
        {"offhook", 2, 2, "offhook CH"},
        {"onhook", 2, 2, "onhook CH"},
        {"missed", 2, 2, "missed CH"},
        {"event", 3, -1, "event CH TYPE [RESULT] [TEXT]"},
    };
    const Shape* shape = nullptr;
    // The verb has already been lower-cased, so "RING" matches; the table's verbs are all lower
    // case.
    for (const Shape& s : shapes)
        if (verb == QLatin1String(s.verb)) shape = &s;
    if (!shape) {
        c.error = QStringLiteral("unknown command \"%1\"").arg(words.first());
        return c;
    }
    // e.g. "ring 1" has 2 words against a minimum of 3 and gets the usage line; event has no
    // maximum, so its text may span several words.
    if (words.size() < shape->minWords || (shape->maxWords >= 0 && words.size() > shape->maxWords)) {
        c.error = QStringLiteral("usage: %1").arg(QLatin1String(shape->usage));
        return c;
    }
    qint64 ch = 0;
    // With an unknown channel count (channels < 0) CH is still capped at 65; with channels 4, "5"
    // fails with the message that the box has 4 channel(s).
    if (!readInt(words.at(1), 1, channels < 0 ? 65 : channels, &ch)) {
        c.error = channels < 0 ? QStringLiteral("channel \"%1\" is not a channel number (1, 2, …)").arg(words.at(1))
                               : QStringLiteral("channel \"%1\" does not exist: the box has %2 channel(s)")
                                     .arg(words.at(1))
                                     .arg(channels);
        return c;
    }
    // Records count channels from 0: CH 1 becomes channel 0.
    const qint16 channel = qint16(ch - 1);
    if (verb == QLatin1String("ring")) {
        // A ring is two records in order: the ring (type 3), then the caller's number (type 4) as
        // its text.
        c.events << CallEvent{channel, 3, 0, QString()} << CallEvent{channel, 4, 0, words.at(2)};
        c.summary = QStringLiteral("channel %1 rings: %2").arg(ch).arg(words.at(2));
    } else if (verb == QLatin1String("offhook")) {
        c.events << CallEvent{channel, 1, 0, QString()};
        c.summary = QStringLiteral("channel %1 off hook").arg(ch);
    } else if (verb == QLatin1String("onhook")) {
        c.events << CallEvent{channel, 2, 0, QString()};
        c.summary = QStringLiteral("channel %1 on hook").arg(ch);
    } else if (verb == QLatin1String("missed")) {
        c.events << CallEvent{channel, 5, 0, QString()};
        c.summary = QStringLiteral("channel %1 missed call").arg(ch);
    } else {
        qint64 type = 0;
        qint64 result = 0;
        // Type and result must fit in 32 bits because CallEvent carries qint32 values; e.g.
        // 3000000000 is refused.
        if (!readInt(words.at(2), INT32_MIN, INT32_MAX, &type)) {
            c.error = QStringLiteral("event type \"%1\" is not a number").arg(words.at(2));
            return c;
        }
        // The result stays 0 when it is left out.
        if (words.size() > 3 && !readInt(words.at(3), INT32_MIN, INT32_MAX, &result)) {
            c.error = QStringLiteral("result \"%1\" is not a number").arg(words.at(3));
            return c;
        }
        // The remaining words are joined with single spaces, so runs of blanks inside the text
        // shrink to one; with four words or fewer the text is empty.
        const QString text = words.mid(4).join(QLatin1Char(' '));
        c.events << CallEvent{channel, qint32(type), qint32(result), text};
        c.summary = QStringLiteral("channel %1 event %2").arg(ch).arg(type);
    }
    return c;
}

QByteArray EncodePhoneRequest(const QStringList& words) {
    // Compact JSON holds no newline of its own, so the trailing '\n' marks the end of the request
    // for the box's readLine.
    return QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact) + '\n';
}

bool DecodePhoneRequest(const QByteArray& line, QStringList* words) {
    QJsonParseError err;
    // trimmed removes the line's newline; anything other than an array of strings is refused, e.g.
    // ["ring", 1] fails because 1 is a number.
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) return false;
    words->clear();
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString()) return false;
        *words << v.toString();
    }
    return true;
}

QByteArray EncodePhoneReply(bool ok, const QString& message) {
    QJsonObject o;
    o.insert(QStringLiteral("ok"), ok);
    o.insert(QStringLiteral("message"), message);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool DecodePhoneReply(const QByteArray& line, bool* ok, QString* message) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    *ok = doc.object().value(QStringLiteral("ok")).toBool();
    *message = doc.object().value(QStringLiteral("message")).toString();
    return true;
}
