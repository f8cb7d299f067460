#pragma once

// Waits while the window system keeps running: device events, timer ticks and clicks are handled
// inside the wait, so every handler that can run during a Delay must tolerate re-entry.
// The wait is measured on a monotonic clock, so midnight or a clock change is no special case.
void Delay(double seconds);

// Every Delay is multiplied by this factor (tests shorten the waits; 1 in the program).
void SetWaitFactor(double factor);
double WaitFactor();
