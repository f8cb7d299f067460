#pragma once

#include "core/callerid/sipcaller.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What the switchboard source asks of the SIP stack.
struct SipAgentConfig {
    bool registering = false; // true: register as an extension; false: listen for a static trunk
    QByteArray user;          // the extension (registering), also the user of the desk's Contact
    QByteArray domain;        // the switchboard as written (a name or an address)
    quint16 registrarPort = 5060;
    bool tcp = false;           // register over TCP (both transports always listen)
    QByteArray secret;          // the digest secret; never logged
    int expires = 600;          // seconds a registration is asked to last
    QByteArray listenAddress;   // listening: empty for every address of the machine
    quint16 listenPort = 5060;  // listening: 0 lets the system choose (tests); registering: 0 by default
    QList<QByteArray> peers;    // addresses INVITEs are taken from (registering: the registrar as well)
    int maxCalls = 1;           // calls ringing at once; one more is answered busy
    int firstRetryMs = 1000;    // a port that cannot be opened or a registrar not found: tried again
    int longestRetryMs = 60000; // … with a pause doubling up to this
};

// What the stack reports, on its own thread.
struct SipNote {
    enum Kind {
        Status,  // a line about the source itself (text); up: listening or registered
        Ringing, // an INVITE: call, caller
        Ended,   // the call's CANCEL or BYE: call, answeredElsewhere
        Log,     // a line for the log only (text)
    } kind = Status;
    QString text;
    bool up = false;
    quint16 udpPort = 0, tcpPort = 0; // with a Status that is up: where the desk listens
    QByteArray call;                  // the call's Call-ID
    SipCaller caller;
    bool answeredElsewhere = false;
};

// The SIP stack on a thread of its own: it never answers a call and never sends media. An INVITE
// from an allowed peer gets 100 and 180 and is reported ringing; its CANCEL gets 200 (the INVITE
// 487) and its BYE 200, and either ends it. OPTIONS gets 200; another method 405; an INVITE from
// anyone else 403 (logged once per address); one beyond maxCalls 486. Registering, the stack
// renews the registration before it expires and tries again after a refusal with a growing pause.
// Everything the stack owns lives on its thread; notes are handed to `notify` there.
class SipAgent {
public:
    using Notify = std::function<void(const SipNote&)>;
    SipAgent(SipAgentConfig config, Notify notify);
    // Unregisters (waiting a moment for the switchboard's answer) and stops the thread; nothing is
    // notified afterwards.
    ~SipAgent();

    SipAgent(const SipAgent&) = delete;
    SipAgent& operator=(const SipAgent&) = delete;

private:
    struct Loop;
    std::unique_ptr<Loop> d;
};
