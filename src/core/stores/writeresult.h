#pragma once

#include <QString>

// What a store's write returns: whether the engine took it and, when it did not, the engine's own
// text (a locked or full database, a lost connection, a row another program's rule refused). A
// caller that only asks whether it worked tests it as a bool; a window shows the program's own
// failure text and puts `error` in the log.
struct WriteResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
    static WriteResult done() { return {true, QString()}; }
    static WriteResult failed(const QString& why) { return {false, why}; }
};
