#pragma once

// Receives the caller-ID events a source posts to it, decoded, in arrival order.

#include "core/rules/eventrecord.h"

#include <QList>
#include <QObject>
#include <QStringList>

class EventSink : public QObject {
public:
    QList<CallEvent> received;
    bool event(QEvent* e) override;
    // "3", "4:5551234", … in order; with `withChannel` the channel (from 1) first: "1:3", "2:4:5551234".
    QStringList words(bool withChannel = false) const;
};
