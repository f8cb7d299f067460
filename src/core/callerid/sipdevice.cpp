/*
 * Connects a SIP switchboard to the line-device interface. LoadSipSettings reads the settings from
 * the program's INI file. Opening builds a SipAgentConfig from them on a later event-loop turn and
 * starts a SipAgent, whose notes are queued back to this object's thread and handled by onNote. A
 * Ringing note binds a call's Call-ID to a channel, preferring the channel named by the dialled
 * line; an Ended note releases that channel as answered or missed. A generation counter, raised on
 * each start and each close, drops notes from an agent that has since been replaced.
 */
#include "core/callerid/sipdevice.h"
#include "core/system/log.h"

#include "core/callerid/sipagent.h"
#include "core/system/programfolder.h"

#include <QFile>
#include <QSettings>
#include <QTimer>

namespace {
QSettings settings() {
    return QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat);
}

// Example: "a, b" may come as a list, and "a" as a string that is split on commas. Entries are
// trimmed, and blank ones are dropped.
QStringList listSetting(const QString& key) {
    // QSettings reads "a, b" as a list already; a single value comes as a string.
    const QVariant v = settings().value(key);
    const QStringList raw =
        v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(QLatin1Char(','));
    QStringList out;
    for (const QString& s : raw)
        if (!s.trimmed().isEmpty()) out << s.trimmed();
    return out;
}
} // namespace

// True when the file does not exist yet or has no permission bits beyond the owner's. Otherwise it
// strips the other bits, and returns false only if that fails.
bool MakeSettingsPrivate() {
    const QString path = ProgramFolder::settingsPath();
    if (!QFile::exists(path)) return true;
    const QFile::Permissions privateOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFile::Permissions now = QFile::permissions(path);
    if ((now & ~privateOnly) == 0) return true;
    if (!QFile::setPermissions(path, privateOnly)) return false;
    qCInfo(lcDevice, "%s held the switchboard password readable by others; it is private to the user now",
           qPrintable(path));
    return true;
}

QByteArray SipSecretSetting() {
    // The secret is read only once the file is private to the user. If that fails, the result is
    // empty, and the stored password is not used.
    if (!MakeSettingsPrivate()) {
        qCWarning(lcDevice, "%s cannot be made private to the user; the switchboard password in it is not used",
                  qPrintable(ProgramFolder::settingsPath()));
        return QByteArray();
    }
    return settings().value(QStringLiteral("device/secret")).toString().toUtf8();
}

SipSettings LoadSipSettings(bool registering) {
    QSettings ini = settings();
    SipSettings s;
    s.registering = registering;
    s.extension = ini.value(QStringLiteral("device/user")).toString().trimmed();
    s.pbx = ini.value(QStringLiteral("device/host")).toString().trimmed();
    bool ok = false;
    // One port setting serves as both the registrar's port and the listening port. A value that is
    // not a number or lies outside 1–65535 leaves both at their defaults.
    const int port = ini.value(QStringLiteral("device/port")).toString().trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536) {
        s.pbxPort = quint16(port);
        s.listenPort = quint16(port);
    }
    s.tcp = ini.value(QStringLiteral("device/transport"))
                .toString()
                .trimmed()
                .compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0;
    s.listenAddress = ini.value(QStringLiteral("device/listen")).toString().trimmed();
    s.peers = listSetting(QStringLiteral("device/peers"));
    s.lines = listSetting(QStringLiteral("device/lines"));
    // Only registering reads the secret, and so only registering changes the file's permissions.
    if (registering) s.secret = SipSecretSetting();
    return s;
}

SipDevice::SipDevice(SipSettings settings, int channels, QObject* parent)
    : LineDevice(qMax(int(settings.lines.size()), channels), parent), m_settings(std::move(settings)) {
    setRingsUntilEnded(true);
}

SipDevice::~SipDevice() {
    // Closing resets the agent, which stops its thread before the members of this object are
    // destroyed.
    QNV_CloseDevice(DeviceCall::CloseAll, 0);
}

void SipDevice::setRetryTimings(int firstMs, int longestMs) {
    m_firstRetryMs = firstMs;
    m_longestRetryMs = longestMs;
}

qint32 SipDevice::QNV_OpenDevice(qint32, qint32, const QString&) {
    // Opening again while open returns at once, without starting a second agent.
    if (isOpenForEvents()) return 1;
    setOpenForEvents(true);
    // The stack starts without waiting; what it finds is said once the windows are registered.
    QTimer::singleShot(0, this, [this] {
        // By the time this runs, the device may have been closed, or an agent may already exist.
        if (!isOpenForEvents() || m_agent) return;
        if (m_useSound && !hasSound()) useSoundInput(RecordingInputSetting());
        SipAgentConfig c;
        c.registering = m_settings.registering;
        c.user = m_settings.extension.toUtf8();
        c.domain = m_settings.pbx.toUtf8();
        c.registrarPort = m_settings.pbxPort;
        c.tcp = m_settings.tcp;
        c.secret = m_settings.secret;
        c.expires = m_settings.expires;
        c.listenAddress = m_settings.listenAddress.toUtf8();
        // Registering passes 0, so the system picks the listening port; a static trunk listens on
        // the configured port.
        c.listenPort = m_settings.registering ? 0 : m_settings.listenPort;
        for (const QString& p : m_settings.peers)
            c.peers << p.toUtf8();
        // maxCalls equals the channel count, so the agent answers extra calls busy before the
        // device runs out of channels.
        c.maxCalls = channelCount();
        c.firstRetryMs = m_firstRetryMs;
        c.longestRetryMs = m_longestRetryMs;
        // Without an extension or a switchboard address, no agent is made: the status says what to
        // fill in, and the device stays open but not ready.
        if (m_settings.registering && (c.user.isEmpty() || c.domain.isEmpty())) {
            setStatus(QStringLiteral("没有设置交换机分机：请在来电设备设置中填写分机号和交换机地址"));
            return;
        }
        // The agent's thread hands each note over through the event loop; the agent is gone (its
        // thread joined) before this object is, so the pointer is good whenever a note arrives.
        // A note of an agent closed since (the source closed and opened again) is dropped.
        const int generation = ++m_generation;
        m_agent = std::make_unique<SipAgent>(c, [this, generation](const SipNote& n) {
            QMetaObject::invokeMethod(
                this,
                [this, n, generation] {
                    if (generation == m_generation) onNote(n);
                },
                Qt::QueuedConnection);
        });
    });
    return 1;
}

qint32 SipDevice::QNV_CloseDevice(qint32, qint32) {
    // Destroying the agent ends its notes; notes already queued are then dropped because the
    // generation changes on the next line.
    m_agent.reset();
    ++m_generation;
    // Calls still ringing are forgotten without an answered or missed report.
    m_callChannel.clear();
    if (m_ready) {
        m_ready = false;
        emit readyChanged(false);
    }
    setOpenForEvents(false);
    return 1;
}

// Example: with lines ["201","202"] and dialled "202", channel 1 is returned if it is free;
// otherwise the lowest free channel, here 0. The result is -1 when every channel holds a call.
qint16 SipDevice::freeChannel(const QString& dialled) const {
    const QList<qint16> busy = m_callChannel.values();
    const qsizetype named = dialled.isEmpty() ? -1 : m_settings.lines.indexOf(dialled);
    if (named >= 0 && named < channelCount() && !busy.contains(qint16(named))) return qint16(named);
    for (qint16 c = 0; c < channelCount(); ++c)
        if (!busy.contains(c)) return c;
    return -1;
}

void SipDevice::onNote(const SipNote& n) {
    // A note queued before a close arrives afterwards and is ignored here.
    if (!isOpenForEvents() || !m_agent) return;
    switch (n.kind) {
    case SipNote::Log:
        qCInfo(lcDevice, "%s", qPrintable(n.text));
        return;
    case SipNote::Status:
        // Ports are taken only from an up status, so a down status leaves the last known ports in
        // place.
        if (n.up) {
            m_udpPort = n.udpPort;
            m_tcpPort = n.tcpPort;
        }
        setStatus(n.text);
        // Only a registering source sets the line-up state from the status; a listening trunk does
        // not.
        if (m_settings.registering) setLineUp(n.up);
        if (n.up != m_ready) {
            m_ready = n.up;
            emit readyChanged(m_ready);
        }
        return;
    case SipNote::Ringing: {
        const qint16 channel = freeChannel(n.caller.dialled);
        if (channel < 0) {
            // The stack takes no more calls than there are channels, so this is a late note.
            qCWarning(lcDevice, "switchboard call %s has no free channel", n.call.constData());
            return;
        }
        // Binding the Call-ID to the channel lets the matching Ended note find the channel again.
        m_callChannel.insert(n.call, channel);
        qCInfo(lcDevice, "switchboard call on channel %d from %s%s", channel + 1,
               qPrintable(n.caller.number.isEmpty() ? n.caller.withheld : n.caller.number),
               qPrintable(n.caller.name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(n.caller.name)));
        ring(channel);
        callerNumber(channel, n.caller.number, n.caller.withheld);
        return;
    }
    case SipNote::Ended: {
        const auto it = m_callChannel.constFind(n.call);
        // An Ended note for a call that never rang here, or has already ended, is ignored.
        if (it == m_callChannel.cend()) return;
        const qint16 channel = it.value();
        m_callChannel.erase(it);
        // answeredElsewhere comes from a Reason header of SIP;cause=200 on the CANCEL or BYE.
        if (n.answeredElsewhere)
            callAnswered(channel);
        else
            callMissed(channel);
        return;
    }
    }
}
