#pragma once

#include "core/callerid/linedevice.h"

#include <QHash>
#include <QStringList>

#include <memory>

class SipAgent;
struct SipNote;

// How the desk meets the switchboard: as a registered extension (sip:EXTENSION@PBX[:PORT]) or as
// the far end of a static trunk the switchboard sends INVITEs to (sip-listen:[ADDRESS:]PORT).
struct SipSettings {
    bool registering = true;
    QString extension; // registering: the extension's user name
    QString pbx;       // registering: the switchboard's name or address
    quint16 pbxPort = 5060;
    bool tcp = false;          // registering over TCP (the desk listens on UDP and TCP alike)
    QString listenAddress;     // listening: empty for every address of the machine
    quint16 listenPort = 5060; // listening: 0 lets the system choose
    QByteArray secret;         // the extension's password, from lhdesk.ini; never shown or logged
    QStringList peers;         // the switchboards' addresses INVITEs are taken from
    QStringList lines;         // dialled numbers naming channels 1, 2, …
    int expires = 600;
};

// A switchboard's caller ID: the desk is one more phone of a ring group and never answers. Each
// INVITE rings a channel (the line whose name in [device] lines= is the number dialled, else the
// first free one) with the caller's number; its CANCEL or BYE ends the call: answered on another
// phone when it says so (Reason: SIP;cause=200), then the receiver counts as lifted and put down
// (the sound input's quiet puts it down when there is one), otherwise missed. The SIP stack runs on
// a thread of its own; what it reports reaches this object through the event loop.
class SipDevice : public LineDevice {
    Q_OBJECT
public:
    SipDevice(SipSettings settings, int channels, QObject* parent = nullptr);
    ~SipDevice() override;

    qint32 QNV_CloseDevice(qint32 deviceId, qint32 value) override;
    qint32 QNV_OpenDevice(qint32 deviceType, qint32 value, const QString& text) override;
    QString kind() const override {
        return m_settings.registering ? QStringLiteral("sip") : QStringLiteral("sip-listen");
    }

    // Listening, or registered with the switchboard.
    bool ready() const { return m_ready; }
    // Where the desk listens once ready (the system's choice when port 0 was asked for).
    quint16 udpPort() const { return m_udpPort; }
    quint16 tcpPort() const { return m_tcpPort; }
    int ringingCalls() const { return int(m_callChannel.size()); }

    void setUseSoundInput(bool on) { m_useSound = on; }
    void setRetryTimings(int firstMs, int longestMs);

signals:
    void readyChanged(bool ready);

private:
    void onNote(const SipNote& note);
    qint16 freeChannel(const QString& dialled) const;

    SipSettings m_settings;
    std::unique_ptr<SipAgent> m_agent;
    int m_generation = 0;                    // of the agent running
    QHash<QByteArray, qint16> m_callChannel; // Call-ID → channel
    bool m_ready = false;
    bool m_useSound = true;
    quint16 m_udpPort = 0, m_tcpPort = 0;
    int m_firstRetryMs = 1000, m_longestRetryMs = 60000;
};

// lhdesk.ini's [device] keys of the switchboard source: user=, host=, port=, transport=, listen=,
// peers=, lines=, secret=. Reading the secret makes the file private to the user first.
SipSettings LoadSipSettings(bool registering);
// The extension's password as lhdesk.ini holds it ([device] secret=); empty when the file cannot be
// made private to the user.
QByteArray SipSecretSetting();
// Makes the settings file readable and writable by its owner only; false when that failed.
bool MakeSettingsPrivate();
