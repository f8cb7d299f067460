/*
 * Turns a SIP request into the caller-ID facts the desk uses. ReadSipRequest copies a datagram
 * into a buffer for the stack's decoder. For an INVITE, SipCallerOf gathers identity candidates in
 * priority order (P-Asserted-Identity, a calling-party Remote-Party-ID, then From) and returns the
 * first one that reads as a number or as withheld; a Privacy header or a Remote-Party-ID privacy
 * parameter withholds the caller before any candidate is read. For a CANCEL or BYE,
 * SipAnsweredElsewhere scans the Reason headers. The helpers turn the stack's pointer-and-length
 * pairs into Qt strings and collect every instance of a header.
 */
#include "core/callerid/sipcaller.h"

#include "core/callerid/lineparsers.h"
#include "core/callerid/sipstack.h"

#include <QUrl>

namespace {

// A pl is a pointer and a length into the decoded message; an unset pointer or a zero length gives
// an empty array.
QByteArray bytes(const pl& p) {
    return p.p && p.l ? QByteArray(p.p, qsizetype(p.l)) : QByteArray();
}

QString text(const pl& p) {
    return QString::fromUtf8(bytes(p)).trimmed();
}

// One identity header's value as the stack decodes it.
struct Identity {
    bool decoded = false;
    QByteArray user; // the URI user, or the number of a tel: URI
    QString name;
    pl params = {};
};

// When the stack cannot parse the value, decoded stays false, and read() treats that as Nothing so
// the next candidate is tried.
Identity identityOf(const pl& value) {
    Identity id;
    sip_addr addr{};
    if (sip_addr_decode(&addr, &value) != 0) return id;
    id.decoded = true;
    id.name = text(addr.dname);
    id.params = addr.params;
    // A tel: URI has no user part: the stack hands the number over as its host.
    id.user = pl_strcasecmp(&addr.uri.scheme, "tel") == 0 ? bytes(addr.uri.host) : bytes(addr.uri.user);
    return id;
}

// "anonymous" (or another word for a withheld caller) in place of the number.
bool isAnonymous(const Identity& id) {
    // Percent escapes are decoded before comparing. Any word that WithheldNumberText maps to the
    // same text as ANONYMOUS counts as anonymous. An empty user never does.
    const QString user = QString::fromUtf8(QByteArray::fromPercentEncoding(id.user)).trimmed();
    return !user.isEmpty() && WithheldNumberText(user) == WithheldNumberText(QStringLiteral("ANONYMOUS"));
}

// What one identity says: a number, a withheld caller, or nothing usable (go on to the next).
enum class Says { Number, Withheld, Nothing };

// Writes to out only for Number, so a Withheld or Nothing result leaves the caller's number and
// name as they were.
Says read(const Identity& id, SipCaller* out) {
    if (!id.decoded) return Says::Nothing;
    if (isAnonymous(id)) return Says::Withheld;
    const QString number = SipDialableNumber(id.user);
    if (number.isEmpty()) return Says::Nothing;
    out->number = number;
    out->name = id.name;
    return Says::Number;
}

struct Headers {
    QList<pl> values;
};

// Callback for the stack's header walks: it appends each value and returns false so that the walk
// goes on over every matching header.
bool collect(const sip_hdr* hdr, const sip_msg*, void* arg) {
    static_cast<Headers*>(arg)->values << hdr->val;
    return false; // all of them
}

QList<pl> headers(const sip_msg* msg, sip_hdrid id) {
    Headers h;
    sip_msg_hdr_apply(msg, true, id, collect, &h);
    return h.values;
}

// Looks headers up by name, for headers such as Remote-Party-ID that are not looked up by id.
QList<pl> headers(const sip_msg* msg, const char* name) {
    Headers h;
    sip_msg_xhdr_apply(msg, true, name, collect, &h);
    return h.values;
}

QByteArray paramOf(const pl& params, const char* name) {
    pl value{};
    if (!pl_isset(&params) || msg_param_decode(&params, name, &value) != 0) return QByteArray();
    return bytes(value).trimmed();
}

// Privacy: id (the identity is not to be shown), header or user (the caller's headers are made
// anonymous). The header's values are tokens separated by ';'.
bool privacyAsked(const sip_msg* msg) {
    // Each Privacy value is split on ';' and its tokens compared without case, so "Privacy:
    // none;ID" withholds, while "Privacy: none" alone does not.
    for (const pl& value : headers(msg, SIP_HDR_PRIVACY)) {
        for (const QByteArray& token : bytes(value).split(';')) {
            const QByteArray t = token.trimmed().toLower();
            if (t == "id" || t == "header" || t == "user") return true;
        }
    }
    return false;
}

} // namespace

// Example: "%2B44-20 7946.0000;phone-context=x" is cut at ';', decoded to "+44-20 7946.0000", and
// its separators are dropped, giving "+442079460000". The cut happens before decoding, so an
// escaped %3B is not taken as a parameter start. A letter, or a '+' after the first kept
// character, empties the result.
QString SipDialableNumber(const QByteArray& user) {
    QByteArray u = user;
    const qsizetype semicolon = u.indexOf(';');
    if (semicolon >= 0) u.truncate(semicolon);
    u = QByteArray::fromPercentEncoding(u);
    QString number;
    for (const char c : u) {
        if (c == '-' || c == '.' || c == '(' || c == ')' || c == ' ' || c == '\t') continue;
        const bool digit = c >= '0' && c <= '9';
        if (!(digit || c == '*' || c == '#' || (c == '+' && number.isEmpty()))) return QString();
        number += QLatin1Char(c);
    }
    // A lone '+' carries no digits, so it counts as no number.
    if (number == QLatin1String("+")) return QString();
    // Longer than any telephone number: not a number a desk can look up.
    if (number.size() > 32) return QString();
    return number;
}

SipCaller SipCallerOf(const sip_msg* invite) {
    SipCaller caller;
    if (!invite) return caller;
    // When the To user is not a number, the raw user is kept, so a line named by a word can still
    // match the lines setting.
    caller.dialled = SipDialableNumber(bytes(invite->to.uri.user));
    if (caller.dialled.isEmpty()) caller.dialled = QString::fromUtf8(bytes(invite->to.uri.user));
    const QString withheld = WithheldNumberText(QStringLiteral("ANONYMOUS"));
    // Privacy is checked before any identity is read, so a withheld caller gets no name either.
    if (privacyAsked(invite)) {
        caller.withheld = withheld;
        return caller;
    }

    QList<Identity> identities;
    for (const pl& value : headers(invite, SIP_HDR_P_ASSERTED_IDENTITY))
        identities << identityOf(value);
    for (const pl& value : headers(invite, "Remote-Party-ID")) {
        Identity id = identityOf(value);
        const QByteArray party = paramOf(id.params, "party").toLower();
        // A Remote-Party-ID without a party parameter is taken as the caller's.
        if (!party.isEmpty() && party != "calling") continue; // the called party's, not the caller's
        const QByteArray privacy = paramOf(id.params, "privacy").toLower();
        // This returns before the collected identities are read, so a privacy=full or uri
        // Remote-Party-ID withholds the caller even when a P-Asserted-Identity carries a number.
        if (id.decoded && (privacy == "full" || privacy == "uri")) {
            caller.withheld = withheld;
            return caller;
        }
        identities << id;
    }
    Identity from;
    // From counts as decoded when its address is set; unlike the other candidates, it does not go
    // through identityOf.
    from.decoded = pl_isset(&invite->from.auri);
    from.name = text(invite->from.dname);
    from.user = pl_strcasecmp(&invite->from.uri.scheme, "tel") == 0 ? bytes(invite->from.uri.host)
                                                                    : bytes(invite->from.uri.user);
    identities << from;

    for (const Identity& id : identities) {
        switch (read(id, &caller)) {
        case Says::Number:
            // A number found without a display name, for example from a P-Asserted-Identity,
            // borrows From's name.
            if (caller.name.isEmpty()) caller.name = from.name;
            return caller;
        case Says::Withheld:
            caller.withheld = withheld;
            return caller;
        case Says::Nothing:
            break;
        }
    }
    caller.withheld = WithheldNumberText(QString());
    return caller;
}

bool SipAnsweredElsewhere(const sip_msg* request) {
    if (!request) return false;
    // Example: "SIP ;cause=200 ;text=\"Call completed elsewhere\"": the text before the first ';'
    // is "SIP", and the rest, which starts at that ';', yields cause=200, so the result is true. A
    // value with no ';', or with another protocol, is skipped.
    for (const pl& value : headers(request, SIP_HDR_REASON)) {
        // protocol ;cause=n ;text="…"
        const char* semicolon = pl_strchr(&value, ';');
        if (!semicolon) continue;
        const pl protocol{value.p, size_t(semicolon - value.p)};
        if (bytes(protocol).trimmed().toUpper() != "SIP") continue;
        const pl params{semicolon, size_t(value.p + value.l - semicolon)};
        if (paramOf(params, "cause") == "200") return true;
    }
    return false;
}

SipRequestView ReadSipRequest(const QByteArray& datagram) {
    SipRequestView view;
    // One spare byte of capacity is allocated. After the write, pos is reset to 0 so that the
    // decoder reads from the start.
    mbuf* mb = mbuf_alloc(size_t(datagram.size()) + 1);
    if (!mb) return view;
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t*>(datagram.constData()), size_t(datagram.size()));
    mb->pos = 0;
    sip_msg* msg = nullptr;
    if (sip_msg_decode(&msg, mb) == 0 && msg) {
        view.decoded = true;
        view.request = msg->req;
        view.method = bytes(msg->met);
        if (msg->req && pl_strcmp(&msg->met, "INVITE") == 0) view.caller = SipCallerOf(msg);
        if (msg->req && (pl_strcmp(&msg->met, "CANCEL") == 0 || pl_strcmp(&msg->met, "BYE") == 0))
            view.answeredElsewhere = SipAnsweredElsewhere(msg);
    }
    // The message and the buffer are released on every path; the view holds only QByteArray and
    // QString values built from them beforehand.
    mem_deref(msg);
    mem_deref(mb);
    return view;
}
