#pragma once

// What every test executable shares: a fresh temporary program folder with a new database,
// the fixed clock, shortened waits and answered message boxes.

#include "widgets/ports.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <type_traits>

// The engine the database tests run on: the embedded file, or (LHDESK_TEST_ENGINE=postgresql) the
// PostgreSQL server whose maintenance database LHDESK_TEST_PG names (scripts/pg-cluster.sh prints
// it; scripts/test.sh starts one). On a server every TestHome gets a fresh, empty database of the
// test process's own. Without a server such a run ends at the first TestHome as skipped (77), with
// a line that says so.
bool TestOnServer();
// "rowid" on SQLite, "ctid" on PostgreSQL: the order rows were appended in, for tables without a key.
QString AppendOrder();
// Whether the open database has an index of that name.
bool IndexExists(const QString& name);
// Makes the open database record `version` as its schema version (0: none recorded, as before
// versions were recorded).
void SetSchemaVersion(int version);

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

// Another desk writing: a connection of its own, on a thread of its own, holds an exclusive lock on
// the database file, and the program's own statements wait `busyMs` for it and then fail as
// "database is locked". Until::Released holds it until release() or the end of the scope;
// Until::FirstFailure lets go as soon as the first statement of the program has failed on it, so
// whatever the program runs next succeeds: what a read that decides a write meets when another
// desk's write ends just after the read. The busy timeout is put back on release.
class DatabaseLock {
public:
    enum class Until { Released, FirstFailure };
    explicit DatabaseLock(Until until = Until::Released, int busyMs = 50);
    ~DatabaseLock();
    bool held() const { return m_held; }
    void release(); // ends the hold and waits for the other connection to let go
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    struct Holder; // the other connection's thread and its state

private:
    std::unique_ptr<Holder> m_holder;
    int m_previousTimeout = 0;
    bool m_held = false;
    bool m_released = false;
};

// Root may write anywhere: while a PlainUser lives, a test run as root has file rights checked as
// for a plain user (effective uid "nobody"), so a read-only file or folder is read-only to it.
// Other users stay who they are. Files the test then needs must be open to everyone.
class PlainUser {
public:
    PlainUser();
    ~PlainUser();
    PlainUser(const PlainUser&) = delete;
    PlainUser& operator=(const PlainUser&) = delete;

private:
    bool m_switched = false;
};

// chmod, failing the test when it cannot be done.
void SetMode(const QString& path, int mode);

// Stands in for the main window where a screen is tested on its own: it records what the screen
// asks of it (the windows it opens, the status texts) and installs itself behind the four ports of
// the main window's side for its lifetime.
class FakeMainWindow : public StatusPort, public NavigationPort, public SkinPort, public CallerIdPort {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;
    QWidget* widget() override { return &m_widget; }
    void showStatus(const QString& text, double) override { statusTexts << text; }
    bool isHiddenToTray() const override { return hiddenToTray; }
    void open(DeskWindow which) override { opened << which; }
    void refreshRecordingSpace() override { ++spaceRefreshes; }
    void setBackground(const QImage&) override {}
    QImage overlay() const override;
    void repaintBanner() override {}
    void relayout() override {}
    void restartCallerId() override { ++callerIdRestarts; }
    void pauseCallerId(bool paused) override { callerIdPauses << paused; }

    QList<DeskWindow> opened;
    int callerIdRestarts = 0;
    QList<bool> callerIdPauses;
    QStringList statusTexts;
    int spaceRefreshes = 0;
    bool hiddenToTray = false;

private:
    QWidget m_widget;
};

// What Find does when there is no such control: fails the running test (the executable goes on with
// the next test), and keeps the stand-in it returns until the next ResetForTest.
void FailMissingControl(const QObject* window, const QString& objectName, const char* className);
QObject* KeepStandIn(QObject* standIn);

// A window's control by its object name (windows keep their controls private; tests find them as a
// user would find them by their place on screen). When there is none the running test fails, and a
// new control of the type stands in for it (null for a type that cannot be made so), so the test
// function ends at its next check instead of ending every test of the executable.
template <class T = QWidget> T* Find(const QObject* window, const QString& objectName) {
    T* w = window ? window->findChild<T*>(objectName) : nullptr;
    if (w) return w;
    FailMissingControl(window, objectName, T::staticMetaObject.className());
    if constexpr (std::is_default_constructible_v<T>)
        return static_cast<T*>(KeepStandIn(new T));
    else
        return nullptr;
}

class Grid;
// Clicks a grid's cell (data row `row` from 1, column `col`) as the operator would, scrolled into view.
void ClickCell(Grid* grid, int row, int col);
// Clicks the header of a grid's column `col`, as the operator sorts a list.
void ClickHeader(Grid* grid, int col);

// Runs one SQL statement with values for a fixture; fails the test on error.
void Exec(const QString& sql, const QVariantList& values = {});
// The first column of the first row of a query, or empty.
QString Scalar(const QString& sql, const QVariantList& values = {});
int Count(const QString& sql, const QVariantList& values = {});
// The first column of every row of a query, in the query's order.
QStringList Column(const QString& sql, const QVariantList& values = {});
// Another program's rule on the database refusing a statement: `event` ("insert", "update" or
// "delete") on `table` fails from now on, when `condition` (in terms of new.COLUMN or old.COLUMN;
// empty: always) holds. Works on both engines.
void RefuseWrites(const QString& event, const QString& table, const QString& condition = QString());
