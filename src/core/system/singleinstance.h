#pragma once

#include <QString>

class QLockFile;

// One running copy per program folder. The lock of a crashed run is recognised as stale (its
// process is gone) and taken over, so it never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const QString& folder);
    ~SingleInstance();
    bool acquired() const { return m_acquired; }
    // Not acquired because another running copy holds the lock (not because the lock file could
    // not be written).
    bool heldByAnother() const { return m_heldByAnother; }
    QString lockPath() const;

private:
    QLockFile* m_lock;
    bool m_acquired = false;
    bool m_heldByAnother = false;
};
