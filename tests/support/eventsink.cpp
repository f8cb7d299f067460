/*
 * Collects the DeviceEvents posted to the sink, decoded, into received, and turns them into short
 * texts for tests to compare.
 */
#include "support/eventsink.h"

#include "core/callerid/device.h"

bool EventSink::event(QEvent* e) {
    if (e->type() != DeviceEvent::eventType()) return QObject::event(e);
    // Records DecodeEventRecord cannot decode are dropped, yet the event still counts as handled.
    if (auto ev = DecodeEventRecord(static_cast<DeviceEvent*>(e)->record())) received << *ev;
    return true;
}

QStringList EventSink::words(bool withChannel) const {
    QStringList w;
    for (const CallEvent& e : received) {
        QString s = QString::number(e.type);
        // Channels count from 0 here, so channel 0 prints as "1:".
        if (withChannel) s.prepend(QString::number(e.channel + 1) + QLatin1Char(':'));
        if (!e.data.isEmpty()) s += QLatin1Char(':') + e.data;
        w << s;
    }
    return w;
}
