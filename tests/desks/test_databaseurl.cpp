// The database address: the forms it takes, what it refuses (a password above all), and the
// connection text pg_dump gets from it.

#include "core/db/databaseurl.h"

#include <QTest>

class TestDatabaseUrl : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("path");
        QTest::newRow("file") << "sqlite:/srv/desk/LhData.db" << true << ""
                              << "" << 0 << ""
                              << "/srv/desk/LhData.db";
        QTest::newRow("relative file") << "sqlite:LhData.db" << true << ""
                                       << "" << 0 << ""
                                       << "LhData.db";
        QTest::newRow("server") << "postgresql://desk@db1/lhdesk" << true << "desk"
                                << "db1" << 0 << "lhdesk"
                                << "";
        QTest::newRow("port") << "postgresql://desk@10.0.0.5:5433/hotel" << true << "desk"
                              << "10.0.0.5" << 5433 << "hotel"
                              << "";
        QTest::newRow("ipv6") << "postgresql://desk@[::1]:5432/h" << true << "desk"
                              << "::1" << 5432 << "h"
                              << "";
        QTest::newRow("socket folder") << "postgresql://desk@%2Frun%2Fpostgresql/lhdesk" << true << "desk"
                                       << "/run/postgresql" << 0 << "lhdesk"
                                       << "";
        QTest::newRow("socket option") << "postgresql://desk@/lhdesk?host=/tmp/pg" << true << "desk"
                                       << "/tmp/pg" << 0 << "lhdesk"
                                       << "";
        QTest::newRow("no user") << "postgres://db1/lhdesk" << true << ""
                                 << "db1" << 0 << "lhdesk"
                                 << "";
        QTest::newRow("password") << "postgresql://desk:secret@db1/lhdesk" << false << ""
                                  << "" << 0 << ""
                                  << "";
        QTest::newRow("password option") << "postgresql://desk@db1/lhdesk?password=x" << false << ""
                                         << "" << 0 << ""
                                         << "";
        QTest::newRow("no database") << "postgresql://desk@db1" << false << ""
                                     << "" << 0 << ""
                                     << "";
        QTest::newRow("empty database") << "postgresql://desk@db1/" << false << ""
                                        << "" << 0 << ""
                                        << "";
        QTest::newRow("port out of range") << "postgresql://desk@db1:70000/x" << false << ""
                                           << "" << 0 << ""
                                           << "";
        QTest::newRow("port missing") << "postgresql://desk@db1:/x" << false << ""
                                      << "" << 0 << ""
                                      << "";
        QTest::newRow("quote in name") << "postgresql://desk@db1/x'y" << false << ""
                                       << "" << 0 << ""
                                       << "";
        QTest::newRow("blank in host") << "postgresql://desk@db%201/x" << false << ""
                                       << "" << 0 << ""
                                       << "";
        QTest::newRow("unknown option") << "postgresql://desk@db1/x?sslmode=disable" << false << ""
                                        << "" << 0 << ""
                                        << "";
        QTest::newRow("host with a slash") << "postgresql://desk@/x?host=ql://d" << false << ""
                                           << "" << 0 << ""
                                           << "";
        QTest::newRow("other engine") << "mysql://desk@db1/x" << false << ""
                                      << "" << 0 << ""
                                      << "";
        QTest::newRow("empty file") << "sqlite:" << false << ""
                                    << "" << 0 << ""
                                    << "";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QString error;
        const std::optional<DatabaseUrl> url = DatabaseUrl::parse(text, &error);
        QCOMPARE(url.has_value(), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            QVERIFY2(!error.contains(QLatin1String("secret")), "the reason never repeats a password");
            return;
        }
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, path);
        QCOMPARE(url->user, user);
        QCOMPARE(url->host, host);
        QCOMPARE(url->port, port);
        QCOMPARE(url->database, database);
        QCOMPARE(url->path, path);
        // Written back, it reads as the same address.
        const std::optional<DatabaseUrl> again = DatabaseUrl::parse(url->toString());
        QVERIFY2(again.has_value(), qPrintable(url->toString()));
        QCOMPARE(again->host, url->host);
        QCOMPARE(again->database, url->database);
        QCOMPARE(again->port, url->port);
    }

    void connInfoForPgDump() {
        const auto url = DatabaseUrl::parse(QStringLiteral("postgresql://desk@%2Ftmp%2Fpg:5433/lhdesk"));
        QVERIFY(url);
        QCOMPARE(url->connInfo(), QStringLiteral("host='/tmp/pg' port=5433 user='desk' dbname='lhdesk'"));
    }
};

QTEST_MAIN(TestDatabaseUrl)
#include "test_databaseurl.moc"
