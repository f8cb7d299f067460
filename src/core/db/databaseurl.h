#pragma once

#include <QString>

#include <optional>

// Where the data lives: the embedded file of one desk, or a PostgreSQL server that several desks
// share.
//
//   sqlite:PATH                                  a database file (relative to the program folder)
//   postgresql://USER@HOST[:PORT]/DBNAME         a server; HOST may be a socket folder written
//                                                with %2F for '/' (postgresql://me@%2Frun%2Fpostgresql/lhdesk)
//   postgresql://USER@HOST/DBNAME?host=/SOCKETDIR  the socket folder as an option, as libpq reads it
//
// A password is never part of the address (it would sit in lhdesk.ini or in the process list):
// the PostgreSQL client's own ways apply (~/.pgpass, PGPASSFILE, PGSERVICE, peer or certificate
// authentication). An address with a password is refused.
struct DatabaseUrl {
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString path; // SQLite: the file
    QString user; // PostgreSQL: empty means the client's default (the login name, PGUSER)
    QString host; // a name, an address, or a socket folder (starts with '/')
    int port = 0; // 0: the client's default (5432, PGPORT)
    QString database;

    bool isServer() const { return engine == Engine::PostgreSQL; }
    // The address as written back (never with a password: there is none).
    QString toString() const;
    // What the messages name: "数据库 lhdesk（主机 db1:5432）" style parts.
    QString hostText() const;
    // libpq's keyword/value connection text (for pg_dump --dbname), values quoted as libpq wants.
    QString connInfo() const;

    // Reads an address; nullopt with the reason in `error` when it is not one of the forms above.
    static std::optional<DatabaseUrl> parse(const QString& text, QString* error = nullptr);
    static DatabaseUrl sqliteFile(const QString& path);
};
