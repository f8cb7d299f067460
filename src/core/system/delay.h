#pragma once

#include <functional>

class QObject;

// Waits while the window system keeps running: device events, timer ticks and clicks are handled
// inside the wait, so every handler that can run during a Delay must tolerate re-entry.
// The wait is measured on a monotonic clock, so midnight or a clock change is no special case.
void Delay(double seconds);

// Every Delay is multiplied by this factor (tests shorten the waits; 1 in the program).
void SetWaitFactor(double factor);
double WaitFactor();

// Marks a handler's wait (a Delay, a modal dialog) for as long as it lives.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

// How many handlers are waiting right now, one inside the other.
int WaitDepth();

// Runs `fn` once no handler is waiting and control is back in the event loop: at once when nothing
// waits, otherwise after the outermost wait has ended and its handler has returned. Something that
// must not run inside another handler's wait (the shutdown) goes through here. Nothing runs when
// `context` is gone by then.
void AfterWaits(QObject* context, std::function<void()> fn);
