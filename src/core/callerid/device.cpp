#include "core/callerid/device.h"
#include "core/system/log.h"

#include "core/system/programfolder.h"
#include "core/state.h"
#include "core/callerid/simulateddevice.h"

#include <QSettings>

CallerIdDevice::~CallerIdDevice() = default;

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

QString ChosenDeviceKind() {
    QString kind = CallerIdBackend.trimmed().toLower();
    if (kind.isEmpty()) kind = deviceSettings().value(QStringLiteral("device/backend")).toString().trimmed().toLower();
    if (kind.isEmpty()) return QStringLiteral("none");
    if (kind != QLatin1String("none") && kind != QLatin1String("sim")) {
        qCWarning(lcDevice, "unknown caller-ID backend \"%s\"; running without a box", qPrintable(kind));
        return QStringLiteral("none");
    }
    return kind;
}

int SimulatedChannelCount() {
    bool ok = false;
    const int n = deviceSettings().value(QStringLiteral("device/channels")).toString().trimmed().toInt(&ok);
    return ok ? qBound(1, n, 64) : 2;
}

std::unique_ptr<CallerIdDevice> MakeCallerIdDevice(const QString& kind) {
    if (kind == QLatin1String("sim"))
        return std::make_unique<SimulatedDevice>(ProgramFolder::path(), SimulatedChannelCount());
    return std::make_unique<NoDevice>();
}
