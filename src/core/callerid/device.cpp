/*
 * Turns the --device text and the settings file into a caller-ID backend, and reads and writes the
 * file's [device] and [recording] keys. ParseDeviceOption splits an option text into kind, target,
 * port, extension and transport. ChosenDeviceKind picks the kind from the option or the file.
 * MakeCallerIdDevice builds that backend, and a valid option overrides the file's target and port
 * for the run. LoadDeviceSettings and SaveDeviceSettings move the keys between the file and a
 * DeviceSettings; the single port= key means whichever port the backend uses.
 */
#include "core/callerid/device.h"
#include "core/system/log.h"

#include "core/callerid/linedevice.h"
#include "core/callerid/modemdevice.h"
#include "core/callerid/nciddevice.h"
#include "core/callerid/simulateddevice.h"
#include "core/callerid/sipdevice.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QSettings>

CallerIdDevice::~CallerIdDevice() = default;

// The static is initialised once, so the event type is registered on first use and every
// DeviceEvent and receiver compares against the same value. registerEventType returns the hint
// when it is free, else another free number.
QEvent::Type DeviceEvent::eventType() {
    // The box's window message was 3024; keep the number recognisable among the custom events.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(QEvent::User + 3024));
    return type;
}

namespace {
QSettings deviceSettings() {
    return QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat);
}
} // namespace

// Example: "sip:201@pbx:5080;transport=tcp" gives kind "sip", user "201", target "pbx", port 5080
// and tcp. "sip-listen:5060" gives an empty target and port 5060. "ncid:[::1]:3333" gives target
// "::1" and port 3333.
DeviceOption ParseDeviceOption(const QString& text) {
    DeviceOption o;
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    // The kind is compared without case, so "NCID:host" is read as ncid; the target keeps its
    // case.
    const QString kind = (colon < 0 ? t : t.left(colon)).toLower();
    const QString rest = colon < 0 ? QString() : t.mid(colon + 1).trimmed();
    // "none" and "sim" take no argument; "none:x" or "sim:x" fall through to the error at the end.
    if ((kind == QLatin1String("none") || kind == QLatin1String("sim")) && colon < 0) {
        o.kind = kind;
        return o;
    }
    if (kind == QLatin1String("modem")) {
        // The port may be left to the settings file ("modem").
        o.kind = kind;
        o.target = rest;
        // A bare "modem" is valid with an empty target, while "modem:" with nothing after it is an
        // error.
        if (colon >= 0 && rest.isEmpty()) o.error = QStringLiteral("modem: needs a port, as in modem:/dev/ttyACM0");
        return o;
    }
    if (kind == QLatin1String("ncid") || kind == QLatin1String("sip") || kind == QLatin1String("sip-listen")) {
        o.kind = kind;
        QString host = rest, port;
        if (kind == QLatin1String("sip")) {
            // EXTENSION@PBX[:PORT][;transport=udp|tcp]
            const QStringList parts = rest.split(QLatin1Char(';'));
            // Any parameter other than the two transports sets the error, and parsing goes on;
            // once tcp is set, a later transport=udp does not clear it.
            for (const QString& param : parts.mid(1)) {
                const QString p = param.trimmed().toLower();
                if (p == QLatin1String("transport=tcp"))
                    o.tcp = true;
                else if (p != QLatin1String("transport=udp"))
                    o.error = QStringLiteral("sip: '%1' is not transport=udp or transport=tcp").arg(param);
            }
            // The last '@' splits extension from switchboard. With no '@' the user stays empty,
            // and mid(0) keeps the whole text as the host, which then gets the missing-extension
            // error.
            const qsizetype at = parts.first().lastIndexOf(QLatin1Char('@'));
            o.user = at < 0 ? QString() : parts.first().left(at).trimmed();
            host = parts.first().mid(at + 1).trimmed();
            if (colon >= 0 && o.user.isEmpty() && o.error.isEmpty())
                o.error = QStringLiteral("sip: needs an extension and a switchboard, as in sip:201@192.168.1.2");
        } else if (kind == QLatin1String("sip-listen") && !rest.contains(QLatin1Char(':')) &&
                   !rest.startsWith(QLatin1Char('['))) {
            host.clear(); // sip-listen:PORT
            port = rest;
        }
        // Brackets let an IPv6 address carry a port. An unbracketed address with more than one ':'
        // is kept whole as the host with no port split off, as with "ncid:fe80::1".
        if (host.startsWith(QLatin1Char('['))) { // [::1]:3333
            const qsizetype close = host.indexOf(QLatin1Char(']'));
            if (close < 0) {
                o.error = QStringLiteral("%1: the address has no closing ]").arg(kind);
                return o;
            }
            const QString after = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (after.startsWith(QLatin1Char(':')))
                port = after.mid(1);
            else if (!after.isEmpty())
                o.error = QStringLiteral("%1: write [ADDRESS]:PORT").arg(kind);
        } else if (host.count(QLatin1Char(':')) == 1) {
            // Exactly one ':' splits host from port: "host:3334" gives host "host" and port
            // "3334".
            port = host.section(QLatin1Char(':'), 1);
            host = host.section(QLatin1Char(':'), 0, 0);
        }
        o.target = host.trimmed();
        // sip-listen needs a port but no address; the other kinds need a host. A kind written
        // without ':' gets no error here, so its values come from the settings file.
        if (kind == QLatin1String("sip-listen")) {
            if (colon >= 0 && port.isEmpty())
                o.error = QStringLiteral("sip-listen: needs a port, as in sip-listen:5060");
        } else if (colon >= 0 && o.target.isEmpty() && o.error.isEmpty()) {
            o.error = QStringLiteral("%1: needs a host, as in %1:192.168.1.5").arg(kind);
        }
        // Only a port that was split off is checked. 0, non-digits and numbers above 65535 set the
        // error and leave port at 0, so the option is not used.
        if (!port.isNull()) {
            bool ok = false;
            const int p = port.trimmed().toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                o.error = QStringLiteral("%1: '%2' is not a port number").arg(kind, port);
            else
                o.port = quint16(p);
        }
        return o;
    }
    // An unknown kind, or none/sim with an argument, ends here with kind left empty.
    o.error = QStringLiteral("--device takes none, sim, modem:PORT, ncid:HOST[:PORT], sip:EXTENSION@PBX[:PORT] or "
                             "sip-listen:[ADDRESS:]PORT, not '%1'")
                  .arg(text);
    return o;
}

QString ChosenDeviceKind() {
    // A parsed kind counts even when its option has an error, so "ncid:" still chooses ncid, and
    // MakeCallerIdDevice then takes the host from the file.
    QString kind = ParseDeviceOption(CallerIdBackend).kind;
    // The file is read only when no option was given. An option text that names no kind gives an
    // empty kind here and so "none".
    if (CallerIdBackend.trimmed().isEmpty())
        kind = deviceSettings().value(QStringLiteral("device/backend")).toString().trimmed().toLower();
    if (kind.isEmpty()) return QStringLiteral("none");
    // A name in the file outside the six kinds is logged and treated as no box.
    if (kind != QLatin1String("none") && kind != QLatin1String("sim") && kind != QLatin1String("modem") &&
        kind != QLatin1String("ncid") && kind != QLatin1String("sip") && kind != QLatin1String("sip-listen")) {
        qCWarning(lcDevice, "unknown caller-ID backend \"%s\"; running without a box", qPrintable(kind));
        return QStringLiteral("none");
    }
    return kind;
}

int SimulatedChannelCount() {
    bool ok = false;
    const int n = deviceSettings().value(QStringLiteral("device/channels")).toString().trimmed().toInt(&ok);
    // "0" gives 1, "100" gives 64, and a missing or non-numeric value gives 2.
    return ok ? qBound(1, n, 64) : 2;
}

std::unique_ptr<CallerIdDevice> MakeCallerIdDevice(const QString& kind) {
    // The simulated box takes no target or port from the option.
    if (kind == QLatin1String("sim"))
        return std::make_unique<SimulatedDevice>(ProgramFolder::path(), SimulatedChannelCount());
    // What --device names wins over the settings file, for this run only.
    const DeviceOption option = ParseDeviceOption(CallerIdBackend);
    // An option for another kind, or one with an error, is ignored, and the file's values are used
    // throughout.
    const bool fromOption = option.kind == kind && option.error.isEmpty();
    // A bare "modem" has an empty target, so the file's port is used while the option still chose
    // the modem.
    if (kind == QLatin1String("modem"))
        return std::make_unique<ModemDevice>(
            fromOption && !option.target.isEmpty() ? option.target : ModemPortSetting(), ModemBaudSetting());
    if (kind == QLatin1String("ncid")) {
        // With lines= set the channel count is the number of line names; without it the simulated
        // channel count is used.
        const QStringList lines = NcidLineNames();
        return std::make_unique<NcidDevice>(fromOption && !option.target.isEmpty() ? option.target : NcidHostSetting(),
                                            fromOption && option.port ? option.port : NcidPortSetting(), lines,
                                            lines.isEmpty() ? SimulatedChannelCount() : int(lines.size()));
    }
    if (kind == QLatin1String("sip") || kind == QLatin1String("sip-listen")) {
        // The option replaces only the address fields; the secret, peers and other switchboard
        // keys still come from the file.
        SipSettings s = LoadSipSettings(kind == QLatin1String("sip"));
        if (fromOption) {
            if (kind == QLatin1String("sip")) {
                s.extension = option.user;
                s.pbx = option.target;
                // A sip option without a port registers with port 5060.
                s.pbxPort = option.port ? option.port : quint16(5060);
                s.tcp = option.tcp;
            } else {
                s.listenAddress = option.target;
                s.listenPort = option.port;
            }
        }
        return std::make_unique<SipDevice>(s, s.lines.isEmpty() ? SimulatedChannelCount() : int(s.lines.size()));
    }
    // "none" and any unmatched kind get the box that opens nothing.
    return std::make_unique<NoDevice>();
}

DeviceSettings LoadDeviceSettings() {
    DeviceSettings s;
    QSettings ini = deviceSettings();
    s.backend = ini.value(QStringLiteral("device/backend")).toString().trimmed().toLower();
    // An empty backend is shown as "none", so the editor always has a kind.
    if (s.backend.isEmpty()) s.backend = QStringLiteral("none");
    s.baud = ModemBaudSetting();
    s.host = NcidHostSetting();
    s.lines = NcidLineNames();
    const bool sip = s.backend == QLatin1String("sip") || s.backend == QLatin1String("sip-listen");
    // The one port= key is read into the field of the current backend only; the other port fields
    // keep their defaults, such as ncidPort 3333 when the backend is the modem.
    if (s.backend == QLatin1String("ncid"))
        s.ncidPort = NcidPortSetting();
    else if (!sip)
        s.modemPort = ModemPortSetting();
    // The switchboard keys are read for every backend, so switching to sip in the editor starts
    // from the stored extension, transport and peers.
    const SipSettings switchboard = LoadSipSettings(s.backend == QLatin1String("sip"));
    s.sipUser = switchboard.extension;
    s.sipSecret = QString::fromUtf8(switchboard.secret);
    s.sipTcp = switchboard.tcp;
    s.sipListen = switchboard.listenAddress;
    s.peers = switchboard.peers;
    // sipPort and sipListenPort stay at 5060 unless the backend is the one whose port= they hold.
    if (s.backend == QLatin1String("sip")) s.sipPort = switchboard.pbxPort;
    if (s.backend == QLatin1String("sip-listen")) s.sipListenPort = switchboard.listenPort;
    s.input = RecordingInputSetting();
    s.silence = RecordingSilenceSeconds();
    return s;
}

bool SaveDeviceSettings(const DeviceSettings& s) {
    // A file with unreadable lines is repaired first, so the write keeps what could be read.
    QSettings ini = SettingsFile();
    ini.setValue(QStringLiteral("device/backend"), s.backend);
    // port= is written only for the chosen backend's port; for "none" or "sim" the key is left as
    // it was.
    if (s.backend == QLatin1String("ncid"))
        ini.setValue(QStringLiteral("device/port"), QString::number(s.ncidPort));
    else if (s.backend == QLatin1String("modem"))
        ini.setValue(QStringLiteral("device/port"), s.modemPort);
    else if (s.backend == QLatin1String("sip"))
        ini.setValue(QStringLiteral("device/port"), QString::number(s.sipPort));
    else if (s.backend == QLatin1String("sip-listen"))
        ini.setValue(QStringLiteral("device/port"), QString::number(s.sipListenPort));
    ini.setValue(QStringLiteral("device/user"), s.sipUser);
    ini.setValue(QStringLiteral("device/transport"), s.sipTcp ? QStringLiteral("tcp") : QStringLiteral("udp"));
    ini.setValue(QStringLiteral("device/listen"), s.sipListen);
    ini.setValue(QStringLiteral("device/peers"), s.peers.join(QLatin1Char(',')));
    // The password goes into a file only its owner reads.
    if (!s.sipSecret.isEmpty() || ini.contains(QStringLiteral("device/secret"))) {
        ini.sync();
        MakeSettingsPrivate();
        ini.setValue(QStringLiteral("device/secret"), s.sipSecret);
    }
    ini.setValue(QStringLiteral("device/baud"), QString::number(s.baud));
    ini.setValue(QStringLiteral("device/host"), s.host);
    ini.setValue(QStringLiteral("device/lines"), s.lines.join(QLatin1Char(',')));
    ini.setValue(QStringLiteral("recording/input"), s.input);
    ini.setValue(QStringLiteral("recording/silence"), QString::number(s.silence));
    ini.sync();
    if (!s.sipSecret.isEmpty()) MakeSettingsPrivate();
    // A format error (an unreadable line of the old file) still writes the file.
    return ini.status() != QSettings::AccessError;
}
