#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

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

// The running copy's door: the copy that holds the lock listens on a local socket of the program
// folder (only this user may connect), and a second start knocks there, so that the running copy
// comes forward instead of only being told about.
class InstanceDoor : public QObject {
    Q_OBJECT
public:
    explicit InstanceDoor(const QString& folder, QObject* parent = nullptr);
    bool listening() const;
    // Knocks at the door of the copy running in `folder`; true when it answered.
    static bool knock(const QString& folder, int timeoutMs = 1000);

signals:
    void knocked();

private:
    QLocalServer* m_server;
};
