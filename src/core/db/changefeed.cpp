#include "core/db/changefeed.h"

#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/system/log.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {
// Changes arriving this close together are one reload.
constexpr int kCoalesceMs = 150;
} // namespace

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
    m_watch->start();
    return m_listening;
}

void ChangeFeed::stop() {
    m_watch->stop();
    m_coalesce->stop();
    m_pending.clear();
    if (m_listening && QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) db.driver()->unsubscribeFromNotification(Db::kChangeChannel);
    }
    m_listening = false;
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

void ChangeFeed::watch() {
    if (!QSqlDatabase::contains(m_connection)) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    {
        QSqlQuery probe(db);
        if (db.isOpen() && probe.exec(QStringLiteral("select 1"))) {
            if (!m_lost) return;
        } else if (!m_lost) {
            m_lost = true;
            m_listening = false;
            QString error = (db.isOpen() ? probe.lastError().text() : db.lastError().text()).trimmed();
            if (error.isEmpty()) error = QStringLiteral("the server closed the connection");
            qCWarning(lcData).noquote() << "the connection to the database server was lost:" << error;
            emit connectionLost(error);
        }
    }
    if (m_lost) {
        // Opened again; the server may still be away, then the next round tries again.
        QString error;
        bool reopened = false;
        if (m_program) {
            reopened = Db::reconnect(&error);
        } else {
            db.close();
            reopened = db.open();
        }
        if (!reopened) return;
        m_lost = false;
        m_listening = subscribe();
        qCInfo(lcData) << "the connection to the database server is back";
        emit connectionRestored();
        QStringList all;
        for (const Schema::Table& t : Schema::tables())
            all << t.name;
        emit tablesChanged(all);
    }
}
