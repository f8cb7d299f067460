#include "app/statusline.h"

#include "core/system/delay.h"

#include <QTimer>

StatusLine::StatusLine(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("StatusLine"));
    m_timer->setObjectName(QStringLiteral("statusTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StatusLine::next);
}

void StatusLine::show(const QString& text, double seconds) {
    m_queue.enqueue({text, seconds});
    if (!m_timer->isActive()) next();
}

void StatusLine::setIdleText(const QString& text) {
    m_idle = text;
    if (!busy()) {
        m_current = m_idle;
        emit changed(m_current);
    }
}

bool StatusLine::busy() const {
    return m_timer->isActive() || !m_queue.isEmpty();
}

void StatusLine::next() {
    if (m_queue.isEmpty()) {
        m_current = m_idle;
        emit changed(m_current);
        return;
    }
    const Entry e = m_queue.dequeue();
    m_current = e.text;
    emit changed(m_current);
    emit shown(e.text);
    m_timer->start(int(qMax(0.0, e.seconds * WaitFactor() * 1000.0) + 0.5));
}
