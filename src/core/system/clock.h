#pragma once

#include <QDateTime>

// The one clock of the program. Tests fix it; everything else reads it.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void set(const QDateTime& fixed); // from then on now() is `fixed` (plus advance())
    static void advance(qint64 seconds);
    static void reset(); // back to the system clock
    static bool isFixed();
};
