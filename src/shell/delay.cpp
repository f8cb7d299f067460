/*
 * Delay waits the given seconds times a shared factor, which SetWaitFactor clamps at zero. It runs
 * nested event loops until a monotonic timer shows the time has passed.
 */
#include "shell/delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
double g_factor = 1.0;
}

void SetWaitFactor(double factor) { g_factor = factor < 0 ? 0 : factor; }

double WaitFactor() { return g_factor; }

void Delay(double seconds) {
    const qint64 ms = qint64(seconds * g_factor * 1000.0 + 0.5);
    QElapsedTimer elapsed;
    elapsed.start();
    // A wait that rounds to zero still processes pending events once.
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
