#pragma once

#include <QObject>
#include <QSet>
#include <QSqlDriver>
#include <QStringList>

#include <chrono>

class QTimer;
class ServerProbe;

// What the other desks changed, for the lists on show here. Every write of the program tells the
// other desks the table it wrote (Db::kChangeChannel); a feed listens on its connection (PostgreSQL
// LISTEN through Qt SQL's notifications) and says which tables another desk changed, a burst of
// changes once. It also watches the connection without ever waiting on the screen's thread: a
// connection of its own, on a thread of its own, asks the server every few seconds (each question
// bounded in time), and the program's connection is only looked at, never asked. A lost server is
// said once; while it is away the program's statements fail at once (Db::serverAway); once it
// answers again the program's connection is opened again and every table counts as changed (what
// happened meanwhile is not known). On the embedded database there are no other desks: the feed
// stays quiet.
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
    // The watch asked the server and had its answer (or none in time).
    void serverProbed(bool answered);

private:
    friend class ServerProbe;
    void onNotification(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);
    void watch();
    bool subscribe();
    void flush();
    void lose(const QString& error);
    void probed(std::chrono::steady_clock::time_point asked, bool answered, const QString& error);
    bool reopen();

    QString m_connection;
    bool m_program = false;
    bool m_listening = false;
    bool m_lost = false;
    bool m_serverAnswers = true;
    std::chrono::steady_clock::time_point m_lostAt;
    int m_generation = 0;
    ServerProbe* m_probe = nullptr;
    QTimer* m_watch = nullptr;
    QTimer* m_coalesce = nullptr;
    QSet<QString> m_pending;
};
