#include "core/system/delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {
double g_factor = 1.0;
int g_depth = 0;

struct Pending {
    QPointer<QObject> context;
    std::function<void()> fn;
};
QList<Pending> g_afterWaits;

void runAfterWaits();

void scheduleAfterWaits() {
    // Posted, so it runs from the event loop once the handler that waited has returned.
    QTimer::singleShot(0, QCoreApplication::instance(), runAfterWaits);
}

void runAfterWaits() {
    if (g_depth > 0) return; // waiting again: the end of that wait schedules another try
    const QList<Pending> due = std::exchange(g_afterWaits, {});
    for (const Pending& p : due) {
        if (!p.context) continue;
        if (g_depth > 0) {
            // An earlier one started a wait of its own; the rest wait for its end.
            g_afterWaits.append(p);
            continue;
        }
        p.fn();
    }
}
} // namespace

void SetWaitFactor(double factor) {
    g_factor = factor < 0 ? 0 : factor;
}

double WaitFactor() {
    return g_factor;
}

WaitScope::WaitScope() {
    ++g_depth;
}

WaitScope::~WaitScope() {
    if (--g_depth == 0 && !g_afterWaits.isEmpty()) scheduleAfterWaits();
}

int WaitDepth() {
    return g_depth;
}

void AfterWaits(QObject* context, std::function<void()> fn) {
    if (g_depth == 0) {
        fn();
        return;
    }
    g_afterWaits.append({context, std::move(fn)});
}

void Delay(double seconds) {
    const qint64 ms = qint64(seconds * g_factor * 1000.0 + 0.5);
    QElapsedTimer elapsed;
    elapsed.start();
    WaitScope waiting;
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    while (elapsed.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(int(ms - elapsed.elapsed()) + 1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
