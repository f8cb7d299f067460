#include "support/testsupport.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/db/database.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/programfolder.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

TestHome::TestHome(bool demo) : m_dir(std::make_unique<QTemporaryDir>()) {
    ProgramFolder::use(m_dir->path());
    if (!OpenProgramDatabase(demo)) qFatal("test database could not be created in %s", qPrintable(m_dir->path()));
}

TestHome::~TestHome() {
    forms().unloadAll();
    Db::close();
}

QString TestHome::path() const {
    return m_dir->path();
}

QString TestHome::file(const QString& relative) const {
    return m_dir->path() + QLatin1Char('/') + relative;
}

void ResetForTest(const QDateTime& now, double waitFactor) {
    forms().unloadAll();
    ResetProcessState();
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
    if (h && type == QtWarningMsg && text.startsWith(QLatin1String("SQL failed:"))) {
        {
            std::lock_guard<std::mutex> lock(h->mutex);
            h->stop = true;
        }
        h->changed.notify_all();
    }
    if (h && h->previousHandler) h->previousHandler(type, context, text);
}
} // namespace

DatabaseLock::DatabaseLock(Until until, int busyMs) : m_holder(std::make_unique<Holder>()) {
    m_previousTimeout = Db::busyTimeout();
    Db::setBusyTimeout(busyMs);
    Holder* h = m_holder.get();
    const QString path = Db::path();
    h->thread = std::thread([h, path] {
        const QString name = QStringLiteral("lhdesk-test-lock");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(path);
            bool held = false;
            if (other.open()) {
                QSqlQuery q(other);
                held = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                if (!held) qWarning().noquote() << "the test lock was not taken:" << q.lastError().text();
            }
            std::unique_lock<std::mutex> lock(h->mutex);
            h->held = held;
            h->ready = true;
            h->changed.notify_all();
            h->changed.wait(lock, [h] { return h->stop; });
            if (held) QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    {
        std::unique_lock<std::mutex> lock(h->mutex);
        h->changed.wait(lock, [h] { return h->ready; });
        m_held = h->held;
    }
    if (until == Until::FirstFailure) {
        g_untilFailure = h;
        h->previousHandler = qInstallMessageHandler(watchForFailure);
    }
}

DatabaseLock::~DatabaseLock() {
    release();
}

void DatabaseLock::release() {
    if (m_released) return;
    m_released = true;
    if (g_untilFailure == m_holder.get()) {
        qInstallMessageHandler(m_holder->previousHandler);
        g_untilFailure = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_holder->mutex);
        m_holder->stop = true;
    }
    m_holder->changed.notify_all();
    m_holder->thread.join();
    Db::setBusyTimeout(m_previousTimeout);
    m_held = false;
}

PlainUser::PlainUser() {
    if (::geteuid() == 0) m_switched = ::seteuid(65534) == 0;
}

PlainUser::~PlainUser() {
    if (m_switched) (void)::seteuid(0);
}

void SetMode(const QString& path, int mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0)
        QFAIL(qPrintable(QStringLiteral("chmod %1 failed").arg(path)));
}

void Exec(const QString& sql, const QVariantList& values) {
    SqlMessage m;
    if (!ExecSql(sql, values, &m))
        QFAIL(qPrintable(QStringLiteral("fixture statement failed: %1 -- %2").arg(sql, m.text())));
}

QString Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q(Db::connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) return QString();
    return q.value(0).toString();
}

int Count(const QString& sql, const QVariantList& values) {
    return Scalar(sql, values).toInt();
}

FakeMainWindow::FakeMainWindow() {
    Ports::setMainWindow(this);
}

FakeMainWindow::~FakeMainWindow() {
    if (Ports::mainWindow() == this) Ports::setMainWindow(nullptr);
}

QImage FakeMainWindow::overlay() const {
    return {};
}
