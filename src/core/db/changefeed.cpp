#include "core/db/changefeed.h"

#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/system/log.h"

#include "core/db/serverwait.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Changes arriving this close together are one reload.
constexpr int kCoalesceMs = 150;

QStringList allTables() {
    QStringList all;
    for (const Schema::Table& t : Schema::tables())
        all << t.name;
    return all;
}
} // namespace

// Asks the server "select 1" every interval on a connection and a thread of its own, each question
// bounded by the server wait limit, and hands every answer to the feed on the feed's thread.
class ServerProbe {
public:
    ServerProbe(ChangeFeed* feed, const DatabaseUrl& url, int intervalMs) : m_feed(feed), m_interval(intervalMs) {
        m_thread = std::thread([this, url] { run(url); });
    }
    ~ServerProbe() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_feed = nullptr;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ServerProbe(const ServerProbe&) = delete;
    ServerProbe& operator=(const ServerProbe&) = delete;

    void setInterval(int milliseconds) {
        {
            std::lock_guard lock(m_mutex);
            m_interval = milliseconds;
        }
        m_wake.notify_all();
    }

    // Asks at once instead of at the end of the interval.
    void askNow() {
        {
            std::lock_guard lock(m_mutex);
            m_askNow = true;
        }
        m_wake.notify_all();
    }

private:
    void run(const DatabaseUrl& url) {
        const QString name = QStringLiteral("lhdesk-probe-%1").arg(reinterpret_cast<quintptr>(this));
        {
            QString error;
            QSqlDatabase db = Db::openOther(url, name, &error);
            for (;;) {
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait_for(lock, std::chrono::milliseconds(m_interval), [this] { return m_stop || m_askNow; });
                    if (m_stop) break;
                    m_askNow = false;
                }
                const auto asked = std::chrono::steady_clock::now();
                bool answered = false;
                if (!db.isOpen() && !db.open()) {
                    error = db.lastError().text();
                } else {
                    QSqlQuery q(db);
                    {
                        Db::ServerWait wait(db);
                        answered = q.exec(QStringLiteral("select 1"));
                    }
                    if (!answered) {
                        error = q.lastError().text();
                        db.close();
                    }
                }
                std::lock_guard lock(m_mutex);
                if (m_feed)
                    QMetaObject::invokeMethod(
                        m_feed,
                        [feed = m_feed, asked, answered, error] { feed->probed(asked, answered, error.trimmed()); },
                        Qt::QueuedConnection);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    ChangeFeed* m_feed;
    int m_interval;
    bool m_stop = false;
    bool m_askNow = false;
    std::thread m_thread;
};

ChangeFeed& ChangeFeed::program() {
    static ChangeFeed* feed = [] {
        auto* f = new ChangeFeed(Db::connectionName());
        f->m_program = true;
        return f;
    }();
    return *feed;
}

ChangeFeed::ChangeFeed(const QString& connectionName, QObject* parent)
    : QObject(parent), m_connection(connectionName), m_watch(new QTimer(this)), m_coalesce(new QTimer(this)) {
    m_watch->setInterval(2000);
    connect(m_watch, &QTimer::timeout, this, &ChangeFeed::watch);
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(kCoalesceMs);
    connect(m_coalesce, &QTimer::timeout, this, &ChangeFeed::flush);
}

ChangeFeed::~ChangeFeed() {
    stop();
}

void ChangeFeed::setWatchInterval(int milliseconds) {
    m_watch->setInterval(milliseconds);
    if (m_probe) m_probe->setInterval(milliseconds);
}

bool ChangeFeed::subscribe() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen() || db.driverName() != QLatin1String("QPSQL")) return false;
    QSqlDriver* driver = db.driver();
    // One connection to the driver's signal: disconnected first, as a reopened connection keeps
    // its driver.
    disconnect(driver, &QSqlDriver::notification, this, nullptr);
    connect(driver, &QSqlDriver::notification, this, &ChangeFeed::onNotification);
    if (!driver->subscribedToNotifications().contains(Db::kChangeChannel) &&
        !driver->subscribeToNotification(Db::kChangeChannel)) {
        qCWarning(lcData).noquote() << "cannot listen for the other desks' changes:" << driver->lastError().text();
        return false;
    }
    return true;
}

bool ChangeFeed::start() {
    if (m_program) m_connection = Db::connectionName();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.driverName() != QLatin1String("QPSQL")) return false;
    m_listening = subscribe();
    m_lost = false;
    m_serverAnswers = true;
    m_generation = Db::connectionGeneration();
    if (!m_probe) m_probe = new ServerProbe(this, Db::url(), m_watch->interval());
    m_watch->start();
    return m_listening;
}

void ChangeFeed::stop() {
    m_watch->stop();
    m_coalesce->stop();
    delete m_probe;
    m_probe = nullptr;
    m_pending.clear();
    if (m_listening && QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) db.driver()->unsubscribeFromNotification(Db::kChangeChannel);
    }
    m_listening = false;
    if (m_program && m_lost) Db::setServerAway(false);
    m_lost = false;
}

void ChangeFeed::onNotification(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload) {
    // This desk's own writes: its lists were brought up to date by the action itself.
    if (name != Db::kChangeChannel || source == QSqlDriver::SelfSource) return;
    const QString table = payload.toString();
    if (table.isEmpty()) return;
    m_pending.insert(table);
    if (!m_coalesce->isActive()) m_coalesce->start();
}

void ChangeFeed::flush() {
    if (m_pending.isEmpty()) return;
    QStringList tables(m_pending.begin(), m_pending.end());
    tables.sort();
    m_pending.clear();
    emit tablesChanged(tables);
}

void ChangeFeed::lose(const QString& error) {
    m_lost = true;
    m_lostAt = std::chrono::steady_clock::now();
    m_listening = false;
    // Opened again only once the server has answered since: opening a connection to a server that
    // hangs would wait on the screen's thread.
    m_serverAnswers = false;
    const QString said = error.isEmpty() ? QStringLiteral("the server closed the connection") : error;
    qCWarning(lcData).noquote() << "the connection to the database server was lost:" << said;
    emit connectionLost(said);
}

// Looks at the connection without asking the server anything: a connection the server ended shows
// in its state at once.
void ChangeFeed::watch() {
    if (!QSqlDatabase::contains(m_connection)) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!m_lost) {
        if (!Db::pollIdleConnection(db)) {
            lose(db.lastError().text().trimmed());
            // The server itself is asked at once: when it answers, the connection is opened again.
            if (m_probe) m_probe->askNow();
        } else if (m_program && m_generation != Db::connectionGeneration()) {
            // A statement found the connection ended and opened it again: listening starts anew,
            // and what the other desks changed meanwhile is not known.
            m_generation = Db::connectionGeneration();
            m_listening = subscribe();
            emit tablesChanged(allTables());
        }
        return;
    }
    if (m_serverAnswers) reopen();
}

void ChangeFeed::probed(std::chrono::steady_clock::time_point asked, bool answered, const QString& error) {
    emit serverProbed(answered);
    // An answer to a question asked before the connection was found lost says nothing of now.
    if (m_lost && asked < m_lostAt) return;
    m_serverAnswers = answered;
    if (!answered) {
        if (m_program) Db::setServerAway(true);
        if (!m_lost) lose(error);
        return;
    }
    if (m_lost) reopen();
}

bool ChangeFeed::reopen() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    bool reopened = false;
    if (m_program) {
        reopened = Db::reconnect();
    } else {
        db.close();
        reopened = db.open();
    }
    // The server went away again: the next answer of the probe tries again.
    if (!reopened) return false;
    m_lost = false;
    if (m_program) Db::setServerAway(false);
    m_generation = Db::connectionGeneration();
    m_listening = subscribe();
    qCInfo(lcData) << "the connection to the database server is back";
    emit connectionRestored();
    emit tablesChanged(allTables());
    return true;
}
