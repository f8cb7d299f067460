#pragma once

// What every test executable shares: a fresh temporary program folder with a new database,
// the fixed clock, shortened waits and answered message boxes.

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestHome {
public:
    // Creates the folder and a new database with its first content; `demo` adds the samples.
    explicit TestHome(bool demo = false);
    ~TestHome();
    QString path() const;
    QString file(const QString& relative) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Puts the process-wide state back, unloads every window, fixes the clock at `now` (when valid),
// shortens every wait to `waitFactor` and switches message boxes to the test mode.
void ResetForTest(const QDateTime& now = QDateTime(), double waitFactor = 0.01);

// Another desk holding the database: a second connection takes an exclusive lock on the file, so
// every statement of the program's own connection fails as "database is locked" once the (shortened)
// busy timeout has passed. Released, and the timeout put back, when it goes out of scope.
class DatabaseLock {
public:
    DatabaseLock();
    ~DatabaseLock();
    bool held() const { return m_held; }
    void release();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

private:
    QString m_name;
    int m_previousTimeout = 0;
    bool m_held = false;
    bool m_released = false;
};

// Runs one SQL statement with values for a fixture; fails the test on error.
void Exec(const QString& sql, const QVariantList& values = {});
// The first column of the first row of a query, or empty.
QString Scalar(const QString& sql, const QVariantList& values = {});
int Count(const QString& sql, const QVariantList& values = {});
