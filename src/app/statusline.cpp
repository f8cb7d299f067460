/*
 * Runs the status line's queue. show() appends a text and starts it at once when no timer is
 * running. Each timeout calls next(), which shows the following text or falls back to the idle
 * text. m_queuedSeconds sums the time still waiting, so next() can tell when the newest text has
 * fallen too far behind. Notices are kept in their own list and never touch the queue.
 */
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
    // Negative durations count as zero, here and when next() rebuilds the sum.
    m_queuedSeconds += qMax(0.0, seconds);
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

QString StatusLine::skippedText(const QString& newest, int skipped) {
    return newest + QStringLiteral("（跳过 %1 条）").arg(skipped);
}

void StatusLine::next() {
    if (m_queue.isEmpty()) {
        m_queuedSeconds = 0;
        m_current = m_idle;
        emit changed(m_current);
        return;
    }
    // Fallen behind: the newest text would wait long behind the older ones.
    int skipped = 0;
    // Example: waiting times 3, 2, 1 and 1 sum to 7. Without the newest 1 that leaves 6, which is
    // over MaxBehindSeconds (5). So three are dropped, and the last is shown with "（跳过 3 条）".
    if (m_queuedSeconds - qMax(0.0, m_queue.last().seconds) > MaxBehindSeconds) {
        skipped = int(m_queue.size()) - 1;
        while (m_queue.size() > 1)
            m_queue.dequeue();
    }
    Entry e = m_queue.dequeue();
    // Rebuilt from the entries still waiting rather than reduced, so rounding and skipped entries
    // cannot leave a stale sum.
    m_queuedSeconds = 0;
    for (const Entry& waiting : std::as_const(m_queue))
        m_queuedSeconds += qMax(0.0, waiting.seconds);
    if (skipped > 0) e.text = skippedText(e.text, skipped);
    m_current = e.text;
    emit changed(m_current);
    emit shown(e.text);
    // The duration is scaled by WaitFactor() and rounded to milliseconds: 1.0 second with a factor
    // of 1 gives 1000.
    m_timer->start(int(qMax(0.0, e.seconds * WaitFactor() * 1000.0) + 0.5));
}

void StatusLine::notice(const QString& text) {
    if (text.isEmpty() || m_notices.contains(text)) return;
    m_notices.append(text);
    emit noticesChanged();
}

void StatusLine::dismissNotice() {
    if (m_notices.isEmpty()) return;
    m_notices.removeFirst();
    emit noticesChanged();
}
