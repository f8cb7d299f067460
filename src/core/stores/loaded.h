#pragma once

#include <QString>

// What a store's read returns: the value, or the news that the read failed. A failed read (a
// locked or unreadable database, a lost connection) is never the same as "no rows": `ok` is false
// and `error` holds the engine's text, and whoever decides or writes something from the read checks
// `ok` first.
template <class T> struct Loaded {
    bool ok = false;
    T value{};
    QString error;

    explicit operator bool() const { return ok; }
    const T* operator->() const { return &value; }
    const T& operator*() const { return value; }
};
