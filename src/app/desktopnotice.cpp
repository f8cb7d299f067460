/*
 * Flashes the desk's window and posts a desktop notification for an incoming call over D-Bus, on
 * the session bus or on the connection named.
 */
#include "app/desktopnotice.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <QWidget>

void AnnounceCall(QWidget* window, const QString& number, const QString& name, const QString& connection) {
    // The alert comes before any bus check, so the window is flagged even without D-Bus.
    if (window) QApplication::alert(window);
    QDBusConnection bus = connection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connection);
    if (!bus.isConnected()) return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints = {
        {QStringLiteral("desktop-entry"), QStringLiteral("org.lhdesk.lhdesk")},
        {QStringLiteral("category"), QStringLiteral("im.received")},
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}, // critical: a caller is waiting
    };
    // Notify's arguments in order: app name, replaces-id 0 (a new notification), icon, summary
    // with the number, body with the name or the unregistered-number text, no actions, the hints,
    // and timeout -1 (the server's default).
    notify << QStringLiteral("lhdesk") << uint(0) << QStringLiteral("lhdesk") << QStringLiteral("来电 %1").arg(number)
           << (name.isEmpty() ? QStringLiteral("未登记的号码") : name) << QStringList() << hints << int(-1);
    // Not waited for: no service (or a slow one) never holds the call up.
    bus.asyncCall(notify);
}
