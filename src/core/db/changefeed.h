#pragma once

#include <QObject>
#include <QSet>
#include <QSqlDriver>
#include <QStringList>

class QTimer;

// What the other desks changed, for the lists on show here. Every write of the program tells the
// other desks the table it wrote (Db::kChangeChannel); a feed listens on its connection (PostgreSQL
// LISTEN through Qt SQL's notifications) and says which tables another desk changed, a burst of
// changes once. It also watches the connection: a lost server is said once, the connection is
// opened again every few seconds, and once it is back every table counts as changed (what happened
// meanwhile is not known). On the embedded database there are no other desks: the feed stays quiet.
class ChangeFeed : public QObject {
    Q_OBJECT
public:
    // The program's feed, on this thread's connection (Db::connection()).
    static ChangeFeed& program();

    // A feed on the named connection (a second desk in a test); the program's uses Db's own.
    explicit ChangeFeed(const QString& connectionName, QObject* parent = nullptr);
    ~ChangeFeed() override;

    // Listens and watches when the connection is a server's; false when listening failed.
    bool start();
    void stop();
    bool listening() const { return m_listening; }
    bool connectionLostNow() const { return m_lost; }

    // How often the connection is checked (ms; 2000 unless set).
    void setWatchInterval(int milliseconds);

signals:
    void tablesChanged(const QStringList& tables); // changed by another desk, in Schema's spelling
    void connectionLost(const QString& error);
    void connectionRestored();

private:
    void onNotification(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);
    void watch();
    bool subscribe();
    void flush();

    QString m_connection;
    bool m_program = false;
    bool m_listening = false;
    bool m_lost = false;
    QTimer* m_watch = nullptr;
    QTimer* m_coalesce = nullptr;
    QSet<QString> m_pending;
};
