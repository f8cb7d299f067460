// The log file: lines with time, level and category, capped in size with older files kept, and no
// password hash ever written.

#include "core/system/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Log::uninstallFile(); }

    void linesByCategoryWithoutHashes() {
        QTemporaryDir dir;
        QVERIFY(Log::installFile(dir.path()));
        QCOMPARE(Log::filePath(), dir.path() + QStringLiteral("/lhdesk.log"));
        qCWarning(lcData) << "SQL failed: insert into sysUser values (?)";
        qCInfo(lcCalls) << "stored $argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA and more";
        Log::uninstallFile();
        QFile f(dir.path() + QStringLiteral("/lhdesk.log"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} W lhdesk\\.data: "))
                .match(lines[0])
                .hasMatch(),
            qPrintable(lines[0]));
        QVERIFY(lines[1].contains(QStringLiteral(" I lhdesk.calls: ")));
        QVERIFY(!lines[1].contains(QStringLiteral("argon2")));
        QVERIFY(lines[1].contains(QStringLiteral("[hash] and more")));
    }

    // Past the cap the file moves to .1, the older ones up, and at most `keep` are kept.
    void rotatesAndKeeps() {
        QTemporaryDir dir;
        QVERIFY(Log::installFile(dir.path(), 2048, 2));
        const QString filler(100, QLatin1Char('x'));
        for (int i = 0; i < 200; ++i)
            qCInfo(lcUi).noquote() << i << filler;
        Log::uninstallFile();
        const QString base = dir.path() + QStringLiteral("/lhdesk.log");
        for (const QString& name : {base, base + QStringLiteral(".1"), base + QStringLiteral(".2")}) {
            QVERIFY2(QFileInfo::exists(name), qPrintable(name));
            QVERIFY(QFileInfo(name).size() <= 2048);
        }
        QVERIFY(!QFileInfo::exists(base + QStringLiteral(".3")));
        QFile last(base);
        QVERIFY(last.open(QIODevice::ReadOnly));
        QVERIFY(last.readAll().contains("199 xxx")); // the newest line is in the current file
    }

    void unwritableFolderIsSaid() { QVERIFY(!Log::installFile(QStringLiteral("/nonexistent/folder"))); }
};

QTEST_MAIN(TestLog)
#include "test_log.moc"
