#pragma once

#include <QString>

#include <optional>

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

// What a change made against a row as a desk read it returns. Another desk (or a reminder pass) may
// have changed or deleted the row since: the change is then not made, `ok` is false with no engine
// text, and `outcome` says which it was; a changed row comes back as it is now in `current`.
template <class T> struct StoreChange : WriteResult {
    enum class Outcome { Done, Changed, Gone, Failed };
    Outcome outcome = Outcome::Failed;
    std::optional<T> current; // Changed: the row as it is now

    bool done() const { return outcome == Outcome::Done; }

    static StoreChange made() {
        StoreChange c;
        c.ok = true;
        c.outcome = Outcome::Done;
        return c;
    }
    static StoreChange refused(const QString& why) {
        StoreChange c;
        c.error = why;
        return c;
    }
    // Not made: the row is `now` (changed since it was read), or gone when there is none.
    static StoreChange stale(std::optional<T> now) {
        StoreChange c;
        c.outcome = now ? Outcome::Changed : Outcome::Gone;
        c.current = std::move(now);
        return c;
    }
};
