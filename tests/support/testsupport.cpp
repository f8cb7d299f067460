/*
 * Holds the helpers every test executable shares. Each TestHome points the program folder at a new
 * temporary directory. On a server run it first empties a per-process PostgreSQL database, which
 * is made once and dropped by a post routine as the application object ends. ResetForTest clears
 * windows, process state, clock, waits and message boxes between tests, and deletes the controls
 * Find kept for missing names. DatabaseLock opens a second connection on its own thread that takes
 * a lock, then sleeps on a condition variable until release() or, in FirstFailure mode, until a
 * message handler sees a warning starting "SQL failed:".
 */
#include "support/testsupport.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/frontdesk/frontdesk.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/programfolder.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

bool TestOnServer() {
    // Any other value, or an unset variable, means the embedded file engine.
    return qEnvironmentVariable("LHDESK_TEST_ENGINE") == QLatin1String("postgresql");
}

QString AppendOrder() {
    return Db::isServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

bool IndexExists(const QString& name) {
    // Both branches count catalogue rows with exactly that name. A missing index and a failed
    // query both count 0, because Scalar then gives an empty text, so the result is false.
    if (Db::isServer()) return Count(QStringLiteral("select count(*) from pg_indexes where indexname=?"), {name}) == 1;
    return Count(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?"), {name}) == 1;
}

void SetSchemaVersion(int version) {
    // SQLite keeps the version in the file header through user_version, so no table is involved.
    if (!Db::isServer()) {
        Exec(QStringLiteral("pragma user_version = %1").arg(version));
        return;
    }
    // On the server the version lives in a one-row table. Dropping it first makes the call
    // repeatable, and version 0 leaves no table at all.
    Exec(QStringLiteral("drop table if exists SchemaVersion"));
    if (version > 0) {
        Exec(QStringLiteral("create table SchemaVersion (version integer not null)"));
        Exec(QStringLiteral("insert into SchemaVersion (version) values (?)"), {version});
    }
}

namespace {
// The test process's own database on the server, made at the first TestHome and dropped at exit.
class ServerDatabase {
public:
    // The function-local static is made on first use. Its database is dropped by dropAtExit,
    // before static destruction.
    static ServerDatabase& get() {
        static ServerDatabase db;
        return db;
    }
    // Empties the database (its tables, indexes and sequences) and names it as this run's database.
    void prepareFresh() {
        // The database is created only once per process; later TestHomes reuse it and only empty
        // it.
        if (m_url.database.isEmpty()) create();
        Db::close();
        QString error;
        {
            // The inner scope destroys db and q before closeOther, because Qt SQL warns when a
            // connection is removed while handles to it are alive.
            QSqlDatabase db = Db::openOther(m_url, QStringLiteral("lhdesk-test-reset"), &error);
            QSqlQuery q(db);
            // Lowering client_min_messages to warning hides the notices the cascading drop emits.
            // Any failing step ends the process with the open error and the query error joined.
            if (!db.isOpen() || !q.exec(QStringLiteral("set client_min_messages = warning")) ||
                !q.exec(QStringLiteral("drop schema public cascade")) ||
                !q.exec(QStringLiteral("create schema public")))
                qFatal("the test database %s could not be emptied: %s", qPrintable(m_url.database),
                       qPrintable(error + q.lastError().text()));
        }
        Db::closeOther(QStringLiteral("lhdesk-test-reset"));
        // The program is pointed at the emptied database through its option, as a URL string.
        SetDatabaseOption(m_url.toString());
    }
    // Run as the application object ends, while Qt SQL is still there.
    static void dropAtExit() {
        ServerDatabase& self = get();
        // An empty name means create() never ran or the drop already happened, so nothing is done.
        if (self.m_url.database.isEmpty()) return;
        Db::close();
        // "with (force)" ends sessions still attached to the database, which a plain drop would
        // fail on.
        self.runOnMaintenance(QStringLiteral("drop database if exists %1 with (force)").arg(self.m_url.database));
        // Clearing the name makes a second call do nothing.
        self.m_url.database.clear();
    }

private:
    void create() {
        const QString address = qEnvironmentVariable("LHDESK_TEST_PG");
        if (address.isEmpty()) {
            fprintf(stderr, "SKIP: no PostgreSQL server for the server run of this test (LHDESK_TEST_PG is not set; "
                            "scripts/test.sh starts one with scripts/pg-cluster.sh)\n");
            std::exit(77);
        }
        QString why;
        // The address must parse and name a server; otherwise the process stops with the parser's
        // reason.
        const std::optional<DatabaseUrl> maintenance = DatabaseUrl::parse(address, &why);
        if (!maintenance || !maintenance->isServer())
            qFatal("LHDESK_TEST_PG is not a server address: %s", qPrintable(why));
        m_maintenance = *maintenance;
        // The test URL keeps everything of the maintenance address and changes only the database
        // name.
        m_url = m_maintenance;
        // The process id keeps test processes running at once on one server apart; pid 4321 gives
        // lhdesk_test_4321.
        m_url.database = QStringLiteral("lhdesk_test_%1").arg(QCoreApplication::applicationPid());
        // A leftover database of the same name is removed first. A failure here is only warned
        // about; the create below decides.
        runOnMaintenance(QStringLiteral("drop database if exists %1 with (force)").arg(m_url.database));
        if (!runOnMaintenance(
                QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(m_url.database)))
            qFatal("the test database could not be made on %s", qPrintable(address));
        // Registered only after the create succeeded, so the drop at exit has a database to
        // remove.
        qAddPostRoutine(&ServerDatabase::dropAtExit);
    }
    bool runOnMaintenance(const QString& sql) {
        // Each statement opens and closes its own named connection, so no maintenance session
        // stays open between statements.
        const QString name = QStringLiteral("lhdesk-test-maintenance");
        bool ok = false;
        QString error;
        {
            QSqlDatabase db = Db::openOther(m_maintenance, name, &error);
            QSqlQuery q(db);
            ok = db.isOpen() && q.exec(sql);
            if (!ok) qWarning().noquote() << "maintenance statement failed:" << sql << error << q.lastError().text();
        }
        Db::closeOther(name);
        return ok;
    }
    DatabaseUrl m_maintenance;
    DatabaseUrl m_url;
};
} // namespace

TestHome::TestHome(bool demo) : m_dir(std::make_unique<QTemporaryDir>()) {
    ProgramFolder::use(m_dir->path());
    // On a server run the shared database is emptied first, so each TestHome starts from an empty
    // public schema.
    if (TestOnServer()) ServerDatabase::get().prepareFresh();
    // Failure ends the whole process, not only the running test.
    if (!OpenProgramDatabase(demo)) qFatal("test database could not be created in %s", qPrintable(m_dir->path()));
}

TestHome::~TestHome() {
    // Windows go before the connection is closed. m_dir is destroyed after this body, so the
    // temporary folder outlives both.
    forms().unloadAll();
    Db::close();
}

QString TestHome::path() const {
    return m_dir->path();
}

QString TestHome::file(const QString& relative) const {
    // relative is appended after one slash, e.g. file("a.ini") gives "<path>/a.ini".
    return m_dir->path() + QLatin1Char('/') + relative;
}

namespace {
// The stand-ins Find returned for missing controls.
std::vector<QPointer<QObject>>& standIns() {
    // QPointer entries become null if the object is deleted elsewhere first, so deleting .data()
    // then deletes null, which does nothing.
    static std::vector<QPointer<QObject>> kept;
    return kept;
}

void deleteStandIns() {
    for (const QPointer<QObject>& o : standIns())
        delete o.data();
    standIns().clear();
}
} // namespace

void FailMissingControl(const QObject* window, const QString& objectName, const char* className) {
    const QString text =
        QStringLiteral("no control %1 of type %2 in %3")
            .arg(objectName, QLatin1String(className), window ? window->objectName() : QStringLiteral("(no window)"));
    // qFail only records the failure against the running test function and does not leave the
    // caller, so Find goes on to return a replacement control.
    QTest::qFail(qPrintable(text), __FILE__, __LINE__);
}

QObject* KeepStandIn(QObject* standIn) {
    // The lambda runs once, at the first kept object, so deleteStandIns is registered as a post
    // routine only once.
    static const bool registered = [] {
        qAddPostRoutine(&deleteStandIns);
        return true;
    }();
    Q_UNUSED(registered);
    standIns().push_back(standIn);
    return standIn;
}

void ResetForTest(const QDateTime& now, double waitFactor) {
    // Controls Find kept during the previous test are deleted before the forms are unloaded.
    deleteStandIns();
    forms().unloadAll();
    ResetProcessState();
    FrontDesk::program().reset();
    // The default, invalid QDateTime puts the real clock back.
    if (now.isValid())
        Clock::set(now);
    else
        Clock::reset();
    SetWaitFactor(waitFactor);
    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    ClearFlashedTexts();
    InstallWorkbenchPort();
}

// Shared by the constructor, release() and the lock thread, and guarded by mutex. changed carries
// both "ready" (thread to constructor) and "stop" (test or handler to thread).
struct DatabaseLock::Holder {
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    bool held = false;
    bool stop = false;
    std::thread thread;
    QtMessageHandler previousHandler = nullptr;
};

namespace {
// The lock that lets go at the program's first failed statement; the database layer reports every
// failed statement as a warning beginning "SQL failed:".
DatabaseLock::Holder* g_untilFailure = nullptr;

void watchForFailure(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    DatabaseLock::Holder* h = g_untilFailure;
    // Only a warning with the failure prefix sets stop. Every message that arrives while a lock
    // watches is then handed on to the previous handler.
    if (h && type == QtWarningMsg && text.startsWith(QLatin1String("SQL failed:"))) {
        {
            // stop is set under the mutex and notified after unlocking, so the thread's wait
            // predicate cannot miss it.
            std::lock_guard<std::mutex> lock(h->mutex);
            h->stop = true;
        }
        h->changed.notify_all();
    }
    if (h && h->previousHandler) h->previousHandler(type, context, text);
}
} // namespace

DatabaseLock::DatabaseLock(Until until, int busyMs) : m_holder(std::make_unique<Holder>()) {
    // The program's busy timeout is saved for release() and shortened, so its statements give up
    // on the lock after busyMs.
    m_previousTimeout = Db::busyTimeout();
    Db::setBusyTimeout(busyMs);
    Holder* h = m_holder.get();
    // The URL is copied into the lambda, because the thread opens a connection of its own; Qt SQL
    // connections belong to the thread that made them.
    const DatabaseUrl url = Db::url();
    h->thread = std::thread([h, url] {
        const QString name = QStringLiteral("lhdesk-test-lock");
        {
            QSqlDatabase other = Db::openOther(url, name);
            bool held = false;
            if (other.isOpen()) {
                QSqlQuery q(other);
                if (url.isServer()) {
                    // Another desk's transaction holding every table: reads and writes wait for
                    // the lock timeout, then fail.
                    QStringList tables;
                    // Only tables listed by Schema::tables() are locked, all in one statement.
                    for (const Schema::Table& t : Schema::tables())
                        tables << t.name;
                    // The locks last as long as this transaction, which stays open until the
                    // ROLLBACK after stop.
                    held = q.exec(QStringLiteral("begin")) &&
                           q.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(tables.join(u',')));
                } else {
                    // BEGIN EXCLUSIVE takes SQLite's exclusive lock at once rather than at the
                    // first write.
                    held = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                }
                if (!held) qWarning().noquote() << "the test lock was not taken:" << q.lastError().text();
            }
            // ready is set even when the lock was not taken, so the constructor never waits
            // forever; held tells it which case happened.
            std::unique_lock<std::mutex> lock(h->mutex);
            h->held = held;
            h->ready = true;
            h->changed.notify_all();
            // The thread then sleeps here, keeping its connection and lock open until stop is set.
            h->changed.wait(lock, [h] { return h->stop; });
            if (held) QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        // Removed only after other's scope has ended, so no handle to the connection is still
        // alive.
        QSqlDatabase::removeDatabase(name);
    });
    {
        std::unique_lock<std::mutex> lock(h->mutex);
        // The constructor returns only after the thread has tried the lock, so the test's next
        // statement already meets it.
        h->changed.wait(lock, [h] { return h->ready; });
        m_held = h->held;
    }
    // The handler is installed only once the lock is in place, so failures from before do not end
    // it.
    if (until == Until::FirstFailure) {
        g_untilFailure = h;
        h->previousHandler = qInstallMessageHandler(watchForFailure);
    }
}

DatabaseLock::~DatabaseLock() {
    release();
}

void DatabaseLock::release() {
    // release() may run from the test and again from the destructor; the flag makes the second
    // call do nothing.
    if (m_released) return;
    m_released = true;
    // The handler is put back only if this lock installed it.
    if (g_untilFailure == m_holder.get()) {
        qInstallMessageHandler(m_holder->previousHandler);
        g_untilFailure = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_holder->mutex);
        m_holder->stop = true;
    }
    m_holder->changed.notify_all();
    // join waits until the thread has rolled back and removed its connection.
    m_holder->thread.join();
    Db::setBusyTimeout(m_previousTimeout);
    m_held = false;
}

PlainUser::PlainUser() {
    // Only root changes identity. seteuid changes only the effective uid, which lets the
    // destructor switch back to 0; m_switched records whether the switch worked.
    if (::geteuid() == 0) m_switched = ::seteuid(65534) == 0;
}

PlainUser::~PlainUser() {
    // Switched back only when the constructor's switch succeeded; the result is discarded.
    if (m_switched) (void)::seteuid(0);
}

void SetMode(const QString& path, int mode) {
    // QFAIL returns from this helper only: the failure is recorded, but the calling test goes on
    // unless it checks.
    if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0)
        QFAIL(qPrintable(QStringLiteral("chmod %1 failed").arg(path)));
}

void Exec(const QString& sql, const QVariantList& values) {
    SqlMessage m;
    // As in SetMode, QFAIL leaves only Exec, so the calling test function continues after the
    // failure is recorded.
    if (!ExecSql(sql, values, &m))
        QFAIL(qPrintable(QStringLiteral("fixture statement failed: %1 -- %2").arg(sql, m.text())));
}

QString Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q(Db::connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed query and a query with no rows both give an empty string, which Count turns into 0.
    if (!q.exec() || !q.next()) return QString();
    return q.value(0).toString();
}

int Count(const QString& sql, const QVariantList& values) {
    return Scalar(sql, values).toInt();
}

void ClickHeader(Grid* grid, int col) {
    QHeaderView* h = grid->horizontalHeader();
    // The click lands 4 pixels into the column's section, halfway down the header;
    // sectionViewportPosition follows horizontal scrolling.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 4, h->height() / 2));
}

void ClickCell(Grid* grid, int row, int col) {
    // Callers count rows from 1 and the model from 0, so row 1 is model row 0. A failed QVERIFY2
    // leaves only this helper.
    const QModelIndex cell = grid->model()->index(row - 1, col);
    QVERIFY2(cell.isValid(), "no such cell");
    grid->scrollTo(cell);
    // Scrolled first, so visualRect gives a rectangle inside the viewport.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

QStringList Column(const QString& sql, const QVariantList& values) {
    QSqlQuery q(Db::connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QStringList out;
    // Unlike Exec, a failing query only warns and gives an empty list, which the test's own
    // comparison then reports.
    if (!q.exec()) {
        qWarning().noquote() << "Column():" << sql << q.lastError().text();
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void RefuseWrites(const QString& event, const QString& table, const QString& condition) {
    // The counter gives each trigger of the process its own name, e.g. refuse_1, then refuse_2; it
    // is not reset between tests.
    static int serial = 0;
    const QString name = QStringLiteral("refuse_%1").arg(++serial);
    if (Db::isServer()) {
        // One function serves every trigger, hence "create or replace".
        Exec(QStringLiteral("create or replace function lhdesk_refuse() returns trigger language plpgsql as "
                            "$$ begin raise exception 'refused'; end $$"));
        // PostgreSQL needs "for each row" and parentheses around the condition: "new.x = 1"
        // becomes "when (new.x = 1)".
        Exec(
            QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function lhdesk_refuse()")
                .arg(name, event, table, condition.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(condition)));
    } else {
        // SQLite's trigger takes the condition without parentheses; raise(abort, …) fails the
        // statement that fired it.
        Exec(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, 'refused'); end")
                 .arg(name, event, table, condition.isEmpty() ? QString() : QStringLiteral("when %1").arg(condition)));
    }
}

FakeMainWindow::FakeMainWindow() {
    // This one object is installed behind all four ports.
    Ports::install({this, this, this, this});
}

FakeMainWindow::~FakeMainWindow() {
    // Uninstalls only while it is still the navigation port, so a later FakeMainWindow's
    // installation is not undone.
    if (Ports::installed().navigation == this) Ports::install({});
}

QImage FakeMainWindow::overlay() const {
    return {};
}
