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

// Runs one SQL statement with values for a fixture; fails the test on error.
void Exec(const QString& sql, const QVariantList& values = {});
// The first column of the first row of a query, or empty.
QString Scalar(const QString& sql, const QVariantList& values = {});
int Count(const QString& sql, const QVariantList& values = {});
