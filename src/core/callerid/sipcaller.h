#pragma once

#include <QByteArray>
#include <QString>

struct sip_msg;

// Who is calling, as a switchboard's INVITE says it. The values come from the SIP stack's decoder
// (the identity headers, decoded as name-addr by the stack); this only chooses among them and keeps
// the characters of a dialable number.
struct SipCaller {
    QString number;   // digits with a leading + kept, * and # as dialled; empty when there is none
    QString withheld; // when there is no number: the withheld or unavailable text (WithheldNumberText)
    QString name;     // the display name, a hint only (never for a withheld caller)
    QString dialled;  // the number the call was made to (the To user), which names a line
};

// The caller of an INVITE: P-Asserted-Identity first, else a Remote-Party-ID of the calling party,
// else From (sip:, sips: and tel: URIs). A withheld caller (Privacy: id, header or user; an
// anonymous identity; a Remote-Party-ID with privacy=full or uri) has no number.
SipCaller SipCallerOf(const sip_msg* invite);

// True when a CANCEL or BYE says the call was answered on another phone (Reason: SIP;cause=200).
bool SipAnsweredElsewhere(const sip_msg* request);

// The number part of an identity (a URI user or a tel: number) when it is a dialable number:
// percent escapes decoded, visual separators (- . ( ) and blanks) dropped, parameters after ';'
// dropped. Empty when something else is left (a name such as "alice", "anonymous").
QString SipDialableNumber(const QByteArray& user);

// One datagram through the stack's decoder and the readers above, as the source reads a request.
struct SipRequestView {
    bool decoded = false; // false: the stack refused the bytes
    bool request = false;
    QByteArray method;
    SipCaller caller;               // for an INVITE
    bool answeredElsewhere = false; // for a CANCEL or a BYE
};
SipRequestView ReadSipRequest(const QByteArray& datagram);
