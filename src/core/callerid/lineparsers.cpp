/*
 * Turns the raw text of caller-ID modems and network caller-ID servers into structured results
 * without touching a device. The modem side works in two layers: feedBytes cuts arriving bytes
 * into lines and hands each to feed. Feed collects consecutive label lines into m_block until a
 * non-label line, a repeated label or an explicit flush completes the block. Flush then reads the
 * number, or the reason for none, out of the block through WithheldNumberText. The NCID side keeps
 * no state: ParseNcidLine classifies one line and reads its star-separated pairs, and ReadNcidRing
 * reads a CIDINFO RING value.
 */
#include "core/callerid/lineparsers.h"

#include <QRegularExpression>

QString WithheldNumberText(const QString& value) {
    // The value is trimmed and upper-cased before comparison, so " private " and "Private" both
    // match the withheld list.
    const QString v = value.trimmed().toUpper();
    static const QStringList withheld = {QStringLiteral("P"),         QStringLiteral("PRIVATE"),
                                         QStringLiteral("ANONYMOUS"), QStringLiteral("BLOCKED"),
                                         QStringLiteral("WITHHELD"),  QStringLiteral("RESTRICTED")};
    static const QStringList unavailable = {QStringLiteral("O"),           QStringLiteral("OUT-OF-AREA"),
                                            QStringLiteral("OUT OF AREA"), QStringLiteral("OUT_OF_AREA"),
                                            QStringLiteral("UNAVAILABLE"), QStringLiteral("UNKNOWN"),
                                            QStringLiteral("NO NUMBER"),   QStringLiteral("-")};
    if (withheld.contains(v)) return QStringLiteral("来电号码已隐藏");
    // An empty or blank value counts as unavailable, so a label line with nothing after the
    // separator yields a status text rather than an empty number.
    if (unavailable.contains(v) || v.isEmpty()) return QStringLiteral("来电号码不可用");
    // Anything in neither list is taken as an ordinary number, including values that contain
    // letters.
    return QString();
}

// ---------------------------------------------------------------- modem

namespace {

// The labels modems print for the caller's number, and for the reason there is none.
bool isNumberLabel(const QString& label) {
    return label == QLatin1String("NMBR") || label == QLatin1String("NUMBER") ||
           label == QLatin1String("CALLER NUMBER") || label == QLatin1String("CID");
}
bool isReasonLabel(const QString& label) {
    return label == QLatin1String("RPTN") || label == QLatin1String("REASON") ||
           label == QLatin1String("NO NUMBER REASON");
}

// Removes every trailing CR and LF, so "NMBR=123\r\r\n" becomes "NMBR=123"; other trailing blanks
// stay for the callers to trim.
QByteArray stripEnding(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

bool SplitModemLabel(const QByteArray& line, QString* label, QString* value) {
    // The label starts with a letter and may hold letters, digits, underscores, spaces and hyphens
    // but no separator, so the first = or : splits the line. The lazy quantifiers and the \s* keep
    // blanks out of both captures: "  CALLER NUMBER : 5551234 " gives "CALLER NUMBER" and
    // "5551234". Bytes are read as Latin-1.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_ -]*?)\\s*[=:]\\s*(.*?)\\s*$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
    if (!m.hasMatch()) return false;
    const QString l = m.captured(1).toUpper();
    // The modem's echo of a command ("AT S0=0 E1", "AT+VCID=1") is no label line.
    static const QRegularExpression lettersOnly(QStringLiteral("^[A-Z_]+$"));
    // "AT S0=0 E1" yields the label "AT S0", which fails the letters-only test and is dropped,
    // while a label of letters alone that begins with AT still passes.
    if (l.startsWith(QLatin1String("AT")) && !lettersOnly.match(l).hasMatch()) return false;
    *label = l;
    *value = m.captured(2);
    return true;
}

QList<ModemLineParser::Output> ModemLineParser::feed(const QByteArray& raw) {
    const QByteArray line = stripEnding(raw);
    QString label, value;
    if (SplitModemLabel(line, &label, &value)) {
        // A label seen again starts the next block (two calls' blocks with nothing between).
        QList<Output> out;
        // The old block is completed before the value is stored, so the repeated label opens the
        // fresh block.
        if (m_block.contains(label)) out = flush();
        m_block.insert(label, value);
        return out;
    }
    // Any non-label line, even a blank or unknown one, first completes the pending block, so the
    // block's output comes before the line's own.
    QList<Output> out = flush();
    const QByteArray trimmed = line.trimmed();
    // A blank line only ends a block and produces nothing of its own.
    if (trimmed.isEmpty()) return out;
    Output o;
    // "RING" alone or "RING" followed by a space and more text counts as a ring; "RINGING" matches
    // neither test and comes out as Other.
    if (trimmed.toUpper() == "RING" || trimmed.toUpper().startsWith("RING "))
        o.kind = Output::Ring;
    else
        o.line = trimmed;
    out << o;
    return out;
}

QList<ModemLineParser::Output> ModemLineParser::feedBytes(const QByteArray& bytes) {
    m_partial += bytes;
    QList<Output> out;
    for (;;) {
        const qsizetype nl = m_partial.indexOf('\n');
        const qsizetype cr = m_partial.indexOf('\r');
        // Lines end in LF, CR LF, or (some modems) a lone CR.
        qsizetype end = nl < 0 ? cr : (cr < 0 ? nl : qMin(nl, cr));
        if (end < 0) break;
        const QByteArray line = m_partial.left(end);
        qsizetype next = end + 1;
        // The bounds check guards the look at the byte after a CR.
        if (m_partial.at(end) == '\r' && next < m_partial.size() && m_partial.at(next) == '\n')
            ++next;
        else if (m_partial.at(end) == '\r' && next == m_partial.size())
            break; // an LF may follow
        // Only the consumed line and its ending are removed; any tail stays in m_partial for the
        // next call.
        m_partial.remove(0, next);
        out << feed(line);
    }
    // A modem printing without line ends must not grow this for ever.
    if (m_partial.size() > 4096) m_partial.clear();
    return out;
}

QList<ModemLineParser::Output> ModemLineParser::flush() {
    if (m_block.isEmpty()) return {};
    // std::exchange empties m_block before the block is read, so a flush that returns nothing
    // still discards it.
    const QHash<QString, QString> block = std::exchange(m_block, {});
    Output o;
    o.kind = Output::CallerId;
    o.callerId.labels = block;
    o.callerId.name = block.value(QStringLiteral("NAME"));
    bool numberSeen = false;
    // A number label whose value is a withheld or unavailable word sets the status text instead of
    // the number.
    for (auto it = block.begin(); it != block.end(); ++it) {
        if (!isNumberLabel(it.key())) continue;
        numberSeen = true;
        const QString withheld = WithheldNumberText(it.value());
        if (withheld.isEmpty())
            o.callerId.number = it.value().trimmed();
        else
            o.callerId.withheld = withheld;
    }
    if (!numberSeen) {
        // No number at all: a block saying why (or a name that says so) counts as withheld.
        for (auto it = block.begin(); it != block.end(); ++it)
            if (isReasonLabel(it.key())) o.callerId.withheld = WithheldNumberText(it.value());
        if (o.callerId.withheld.isEmpty() && block.contains(QStringLiteral("NAME")))
            o.callerId.withheld = WithheldNumberText(o.callerId.name);
        // A block with neither a number nor a recognised reason, such as NAME=JOHN alone, gives no
        // output.
        if (o.callerId.withheld.isEmpty()) return {};
    }
    // A real number overrides any withheld text, so a block whose number labels give both 5551234
    // and P reports 5551234.
    if (!o.callerId.number.isEmpty()) o.callerId.withheld.clear();
    return {o};
}

// Drops both the pending block and any partial line; ModemDevice calls this on opening and
// releasing the port, so bytes from one session never mix with the next.
void ModemLineParser::reset() {
    m_block.clear();
    m_partial.clear();
}

// ---------------------------------------------------------------- NCID

NcidLine ParseNcidLine(const QByteArray& raw) {
    NcidLine out;
    const QByteArray line = stripEnding(raw);
    // For a bare "200", mid(4) runs past the end and the greeting text is empty.
    if (line.startsWith("200 ") || line == "200") {
        out.kind = NcidLine::Greeting;
        out.text = QString::fromUtf8(line.mid(4)).trimmed();
        return out;
    }
    NcidLine::Kind kind;
    qsizetype start;
    if (line.startsWith("CID:")) {
        kind = NcidLine::Cid;
        start = 4;
    } else if (line.startsWith("CIDINFO:")) {
        kind = NcidLine::CidInfo;
        start = 8;
    } else {
        return out; // CIDLOG:, MSG:, MSGLOG:, 201/300 replies and anything unknown
    }
    const QString body = QString::fromUtf8(line.mid(start)).trimmed();
    // *LABEL*value*LABEL*value*…*: a leading star, then pairs, each value followed by a star.
    if (!body.startsWith(QLatin1Char('*'))) return out;
    // For "*NMBR*555*LINE*A*", the text after the leading star splits into NMBR, 555, LINE, A and
    // an empty part: five parts.
    const QStringList parts = body.mid(1).split(QLatin1Char('*'));
    // "*A*1*B*2*" splits into A,1,B,2,"" — an odd count with an empty last part.
    if (parts.size() < 3 || parts.size() % 2 == 0 || !parts.last().isEmpty()) return out;
    QHash<QString, QString> fields;
    // The loop stops before the trailing empty part; a label that appears twice keeps its later
    // value.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString label = parts.at(i).trimmed().toUpper();
        if (label.isEmpty()) return out; // no field of a line that does not parse is kept
        fields.insert(label, parts.at(i + 1).trimmed());
    }
    out.fields = fields;
    out.kind = kind;
    return out;
}

NcidRing ReadNcidRing(const QString& value, int* count) {
    const QString v = value.trimmed().toUpper();
    // Words are matched after trimming and upper-casing, and they return without touching *count.
    if (v == QLatin1String("CANCEL")) return NcidRing::Cancel;
    if (v == QLatin1String("BYE")) return NcidRing::Bye;
    bool ok = false;
    const int n = v.toInt(&ok);
    // A value that is neither a known word nor an integer also leaves *count untouched.
    if (!ok) return NcidRing::Unknown;
    // Every parsed integer, zero and negatives included, is stored before it is classified.
    if (count) *count = n;
    if (n > 0) return NcidRing::Ringing;
    switch (n) {
    case 0:
        return NcidRing::Ended;
    case -1:
        return NcidRing::HungUp;
    case -2:
        return NcidRing::Cancel;
    case -3:
        return NcidRing::Bye;
    // Integers below -3 are Unknown.
    default:
        return NcidRing::Unknown;
    }
}
