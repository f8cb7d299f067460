#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The texts real caller-ID sources print, read without a device: the modem's lines and the network
// caller-ID server's lines. Both only say what happened on the line; the sources turn that into
// event records.

// A number the line does not give: withheld by the caller ("P", "PRIVATE", "ANONYMOUS") or not
// available ("O", "OUT-OF-AREA", "UNAVAILABLE", …). Empty when `value` is an ordinary number.
// Otherwise the status text shown in place of the number.
QString WithheldNumberText(const QString& value);

// What a modem line means for the call.
struct ModemCallerId {
    QString number;   // the caller's number, empty when withheld
    QString withheld; // the status text of a withheld or unavailable number (WithheldNumberText)
    QString name;
    QHash<QString, QString> labels; // every label of the block, upper case, as printed
};

// Reads a caller-ID modem's output line by line. RING lines and complete caller-ID blocks come
// out as they are recognised. A block is the run of "LABEL = value" lines (blanks around "=" or
// none, any order, any labels); it is complete at the first line that is not a label line (a blank
// line, RING, OK) or when flush() is called. Only a block holding a number (NMBR or one of its
// spellings) or saying why there is none counts; a block with neither is dropped.
class ModemLineParser {
public:
    struct Output {
        enum Kind { Ring, CallerId, Other } kind = Other;
        ModemCallerId callerId; // for CallerId
        QByteArray line;        // for Other: the line as printed (OK, ERROR, …) without its ending
    };

    // One line as the modem printed it, with or without its CR LF / LF ending.
    QList<Output> feed(const QByteArray& line);
    // Bytes as they arrive: whole lines are fed, a partial line waits for the rest.
    QList<Output> feedBytes(const QByteArray& bytes);
    // The block under way, if any, as complete.
    QList<Output> flush();
    bool blockPending() const { return !m_block.isEmpty(); }
    void reset();

private:
    QHash<QString, QString> m_block;
    QByteArray m_partial;
};

// Splits "LABEL = value", "LABEL=value" or "LABEL: value"; false for any other line.
bool SplitModemLabel(const QByteArray& line, QString* label, QString* value);

// One line from a network caller-ID (NCID) server.
struct NcidLine {
    enum Kind {
        Greeting, // "200 …": the server's greeting
        Cid,      // "CID: *DATE*…*NMBR*…*LINE*…*": a caller's number
        CidInfo,  // "CIDINFO: *LINE*…*RING*n*…": a ring count or the end of ringing
        Ignored,  // log lines, messages, and anything else this client does not act on
    } kind = Ignored;
    QHash<QString, QString> fields; // label (upper case) → value, for Cid and CidInfo
    QString text;                   // the greeting's text

    QString field(const char* label) const { return fields.value(QString::fromLatin1(label)); }
};

// Reads one line (ending already removed or not). CID and CIDINFO fields are read as *LABEL*value*
// pairs, never by position; a line whose pairs do not parse is Ignored.
NcidLine ParseNcidLine(const QByteArray& line);

// What a CIDINFO line's RING value says. Servers print a count or a word for the forms below.
enum class NcidRing {
    Ringing, // n > 0: the n-th ring
    Ended,   // 0: the ringing stopped; the server does not know whether it was answered
    HungUp,  // -1: the call ended; the server does not say how
    Cancel,  // -2 or CANCEL: the caller gave up before an answer
    Bye,     // -3 or BYE: the answered call was put down
    Unknown,
};
NcidRing ReadNcidRing(const QString& value, int* count = nullptr);
