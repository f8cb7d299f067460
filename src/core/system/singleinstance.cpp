#include "core/system/singleinstance.h"

#include <QLockFile>

SingleInstance::SingleInstance(const QString& folder)
    : m_lock(new QLockFile(folder + QStringLiteral("/lhdesk.lock"))) {
    // 0: never judge a lock stale by age alone; a lock whose process is gone is stale at once.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    if (!m_acquired && m_lock->error() == QLockFile::LockFailedError) {
        m_lock->removeStaleLockFile();
        m_acquired = m_lock->tryLock(0);
    }
    m_heldByAnother = !m_acquired && m_lock->error() == QLockFile::LockFailedError;
}

QString SingleInstance::lockPath() const {
    return m_lock->fileName();
}

SingleInstance::~SingleInstance() {
    if (m_acquired)
        m_lock->unlock();
    delete m_lock;
}
