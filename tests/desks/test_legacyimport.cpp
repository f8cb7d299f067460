// An old desk's Access file, recordings and registry export brought into lhdesk. The Jet files are
// the test's own (JetWriter), each read back with mdbtools' mdb-export so the writer is checked by
// a reader that is not this program's.

#include "core/db/database.h"
#include "core/db/legacyimport.h"
#include "core/db/schema.h"
#include "core/stores/clients.h"
#include "core/system/legacyfiles.h"
#include "core/system/password.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "support/jetwriter.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Rows = QList<QVariantList>;
using Type = JetWriter::Type;

// What a fixture file holds. Deleted and moved rows are written besides the live ones.
struct OldDesk {
    JetWriter::Version version = JetWriter::Version::Jet4;
    int clients = 3000;
    bool deletedRows = true;
    bool extraColumn = false; // Client has one column more
    QString missingTable;     // left out of the file
    QString shortTable;       // written with its last column missing
};

struct Table {
    QString name;
    QList<JetWriter::Column> columns;
    Rows rows;        // live, in file order
    Rows deleted;     // flagged deleted
    QList<int> moved; // indexes of live rows written as moved
};

QList<JetWriter::Column> textColumns(const QStringList& names) {
    QList<JetWriter::Column> c;
    for (const QString& n : names)
        c << JetWriter::Column{n, Type::Text};
    return c;
}

QList<Table> content(const OldDesk& d) {
    const bool jet3 = d.version == JetWriter::Version::Jet3;
    QList<Table> all;
    Table client{QStringLiteral("Client"), {{QStringLiteral("客户编号"), Type::Long}}, {}, {}, {}};
    client.columns << textColumns({QStringLiteral("姓名"), QStringLiteral("电话1"), QStringLiteral("地址"),
                                   QStringLiteral("职务"), QStringLiteral("单位"), QStringLiteral("电话2")})
                   << JetWriter::Column{QStringLiteral("备注"), Type::Memo}
                   << JetWriter::Column{QStringLiteral("登记时间"), Type::Text};
    if (d.extraColumn) client.columns << JetWriter::Column{QStringLiteral("会员卡"), Type::Text};
    for (int i = 1; i <= d.clients; ++i) {
        // Numbers with gaps, as years of deleted clients leave them.
        QVariantList r = {
            qlonglong(i * 3 + 7), i % 5 == 0 ? QStringLiteral("O'Neil “%1”").arg(i) : QStringLiteral("张三%1").arg(i),
            QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
            i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("北京市\"海淀\"区%1号").arg(i)), QStringLiteral("经理"),
            i % 11 == 0 ? QVariant(QString(QLatin1String(""))) : QVariant(QStringLiteral("岚衡公司")), QVariant(),
            // One remark longer than a page (Jet 3 keeps its rows short, not its memos).
            i == 17 ? QVariant(QString(jet3 ? 2500 : 5000, QChar(0x5907)) + QStringLiteral("尾"))
                    : QVariant(QStringLiteral("常客 %1").arg(i)),
            // Same-minute registrations.
            QStringLiteral("2024-03-%1 10:%2")
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(i % 3, 2, 10, QLatin1Char('0'))};
        if (d.extraColumn) r << QStringLiteral("VIP%1").arg(i);
        client.rows << r;
        if (d.deletedRows && i % 97 == 0) {
            QVariantList gone = r;
            gone[0] = qlonglong(900000 + i);
            gone[1] = QStringLiteral("已删除%1").arg(i);
            client.deleted << gone;
        }
        if (d.deletedRows && i % 301 == 0) client.moved << int(client.rows.size() - 1);
    }
    all << client;
    all << Table{QStringLiteral("ClientType"),
                 textColumns({QStringLiteral("职务")}),
                 {{QStringLiteral("经理")}, {QStringLiteral("散客")}},
                 {},
                 {}};
    Table bookings{
        QStringLiteral("DinnerList"),
        textColumns({QStringLiteral("姓名"), QStringLiteral("电话1"), QStringLiteral("地址"), QStringLiteral("职务"),
                     QStringLiteral("单位"), QStringLiteral("人数"), QStringLiteral("房间"), QStringLiteral("时间"),
                     QStringLiteral("预订备注"), QStringLiteral("登记时间"), QStringLiteral("登记人"),
                     QStringLiteral("状态"), QStringLiteral("状态备注")}),
        {},
        {},
        {}};
    const QStringList states = {QStringLiteral("预订"), QStringLiteral("入住"), QStringLiteral("退订"),
                                QStringLiteral("超时"), QStringLiteral("提示")};
    for (int i = 0; i < 300; ++i) {
        bookings.rows << QVariantList{QStringLiteral("客人%1").arg(i),
                                      QStringLiteral("1390000%1").arg(i),
                                      QVariant(),
                                      QStringLiteral("散客"),
                                      QString(QLatin1String("")),
                                      QString::number(1 + i % 15),
                                      QStringLiteral("10%1").arg(i % 9),
                                      QStringLiteral("2024-05-%1 18:30").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                      i % 4 ? QStringLiteral("靠窗") : QStringLiteral("it's \"quiet\""),
                                      QStringLiteral("2024-04-01 09:00"),
                                      QStringLiteral("张三"),
                                      states.at(i % 5),
                                      i % 5 == 1 ? QStringLiteral("2024-05-01 18:40") : QString()};
        if (d.deletedRows && i % 50 == 0) bookings.deleted << bookings.rows.last();
    }
    all << bookings;
    all << Table{QStringLiteral("Desk"),
                 textColumns({QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("容纳人数"),
                              QStringLiteral("备注")}),
                 {{QStringLiteral("101"), QStringLiteral("包间"), QStringLiteral("10"), QVariant()},
                  {QStringLiteral("102"), QStringLiteral("大厅"), QStringLiteral("4"), QStringLiteral("靠窗")}},
                 {},
                 {}};
    all << Table{QStringLiteral("Room"),
                 textColumns({QStringLiteral("房间类型")}),
                 {{QStringLiteral("包间")}, {QStringLiteral("大厅")}},
                 {},
                 {}};
    // The old desk spells this one with a capital H in places; the file may too.
    Table calls{QStringLiteral("HisTel"),
                textColumns({QStringLiteral("来电时间"), QStringLiteral("电话号码"), QStringLiteral("姓名"),
                             QStringLiteral("地址"), QStringLiteral("职务")}),
                {},
                {},
                {}};
    for (int i = 0; i < 400; ++i) {
        calls.rows << QVariantList{QStringLiteral("2024-03-05 09:%1:%2")
                                       .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                       .arg(i % 60, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("1380000%1").arg(i % 50, 4, 10, QLatin1Char('0')),
                                   i % 3 ? QVariant() : QVariant(QStringLiteral("张三")), QVariant(), QVariant()};
        // The old desk's pruning of calls leaves many deleted rows.
        if (d.deletedRows && i % 3 == 0) calls.deleted << calls.rows.last();
    }
    all << calls;
    all << Table{QStringLiteral("SetTime"),
                 textColumns({QStringLiteral("提醒"), QStringLiteral("超时")}),
                 {{QStringLiteral("15"), QStringLiteral("45")}},
                 {},
                 {}};
    all << Table{
        QStringLiteral("sysUser"),
        textColumns({QStringLiteral("用户名"), QStringLiteral("密码"), QStringLiteral("权限"), QStringLiteral("描述")}),
        {{QStringLiteral("管理员"), QVariant(), QStringLiteral("11111"), QStringLiteral("不能删除")},
         {QStringLiteral("李四"), QStringLiteral("li'4\""), QStringLiteral("11000"), QStringLiteral("前台")}},
        {},
        {}};
    all << Table{QStringLiteral("Area"), textColumns({QStringLiteral("名称")}), {}, {}, {}};
    all << Table{QStringLiteral("DeliverGroupPnt"),
                 textColumns({QStringLiteral("名称"), QStringLiteral("备注")}),
                 {{QStringLiteral("一组"), QVariant()}},
                 {},
                 {}};
    for (Table& t : all)
        if (t.name == d.shortTable) {
            t.columns.removeLast();
            for (QVariantList& r : t.rows)
                r.removeLast();
            for (QVariantList& r : t.deleted)
                r.removeLast();
        }
    all.removeIf([&d](const Table& t) { return t.name == d.missingTable; });
    return all;
}

void write(const QString& path, const OldDesk& d) {
    JetWriter w(path, d.version);
    for (const Table& t : content(d)) {
        w.beginTable(t.name, t.columns);
        int deleted = 0;
        for (int i = 0; i < t.rows.size(); ++i) {
            if (t.moved.contains(i))
                w.addMovedRow(t.rows.at(i));
            else
                w.addRow(t.rows.at(i));
            // Deleted rows between live ones, as the old desk leaves them.
            if (deleted < t.deleted.size() && (i % 3 == 1 || i + 1 == t.rows.size())) {
                w.addDeletedRow(t.deleted.at(deleted++));
                while (i + 1 == t.rows.size() && deleted < t.deleted.size())
                    w.addDeletedRow(t.deleted.at(deleted++));
            }
        }
        while (deleted < t.deleted.size())
            w.addDeletedRow(t.deleted.at(deleted++));
        w.endTable();
    }
    QVERIFY(w.finish());
}

QString cell(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// mdb-export's rows of a table, each as its cells joined by '|'.
QStringList exported(const QString& file, const QString& table, bool jet3) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (jet3) env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP936"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("mdb-export"), {QStringLiteral("-H"), file, table});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // CSV with "" inside quotes; a NULL and an empty text both come out as nothing.
    QStringList rows;
    QStringList cells;
    QString current;
    bool inQuotes = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                current += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',') {
            cells << current;
            current.clear();
        } else if (c == u'\n') {
            cells << current;
            rows << cells.join(u'|');
            cells.clear();
            current.clear();
        } else {
            current += c;
        }
    }
    return rows;
}

QString joined(const QVariantList& r) {
    QStringList cells;
    for (const QVariant& v : r)
        cells << cell(v);
    return cells.join(u'|');
}

// The rows of a program table as text, in key order where there is one.
QStringList stored(const QString& table, int columns, const QString& order = QString()) {
    QSqlQuery q(Db::connection());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from %1%2")
                    .arg(table, order.isEmpty() ? QString() : QStringLiteral(" order by ") + order)))
        return {QStringLiteral("unreadable")};
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << q.value(c).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList everything() {
    QStringList out;
    for (const Schema::Table& t : Schema::tables()) {
        QStringList rows = stored(t.name, int(t.columns.size()));
        rows.sort();
        for (const QString& r : rows)
            out << t.name + u':' + r;
    }
    return out;
}

QByteArray wav(int samples) {
    QByteArray b("RIFF");
    auto u32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
    };
    auto u16 = [&b](quint16 v) {
        b.append(char(v));
        b.append(char(v >> 8));
    };
    u32(36 + quint32(samples) * 2);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    b.append("data");
    u32(quint32(samples) * 2);
    b.append(QByteArray(samples * 2, '\x10'));
    return b;
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestLegacyImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void init() { ResetForTest(); }

    // Each fixture read back by mdb-export: the live rows, plus the rows flagged deleted that
    // libmdb's own fetch shows again, minus the moved rows it loses.
    void writerAgreesWithMdbExport_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("Jet 4") << int(JetWriter::Version::Jet4);
        QTest::newRow("Jet 3, code page 936") << int(JetWriter::Version::Jet3);
    }
    void writerAgreesWithMdbExport() {
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdb-export (Debian package mdbtools) is not installed; scripts/test.sh installs it");
        QFETCH(int, version);
        OldDesk d;
        d.version = JetWriter::Version(version);
        const QString path = file(QStringLiteral("export.mdb"));
        write(path, d);
        for (const Table& t : content(d)) {
            QStringList expected;
            for (int i = 0; i < t.rows.size(); ++i)
                if (!t.moved.contains(i)) expected << joined(t.rows.at(i));
            for (const QVariantList& r : t.deleted)
                expected << joined(r);
            QStringList got = exported(path, t.name, d.version == JetWriter::Version::Jet3);
            expected.sort();
            got.sort();
            QCOMPARE(got, expected);
        }
    }

    // One table of files and what the import makes of them.
    void outcomes_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("extraColumn");
        QTest::addColumn<QString>("missingTable");
        QTest::addColumn<QString>("shortTable");
        QTest::addColumn<int>("cutTo"); // bytes kept of the file (0: all; -1: not a Jet file at all)
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("line");
        const int jet4 = int(JetWriter::Version::Jet4);
        const int jet3 = int(JetWriter::Version::Jet3);
        QTest::newRow("Jet 4, every table") << jet4 << false << ""
                                            << "" << 0 << ""
                                            << "Client：3000 行";
        QTest::newRow("Jet 3, code page 936") << jet3 << false << ""
                                              << "" << 0 << ""
                                              << "DinnerList：300 行";
        QTest::newRow("extra column") << jet4 << true << ""
                                      << "" << 0 << ""
                                      << "Client：多出的列 会员卡 未导入";
        QTest::newRow("missing table") << jet4 << false << "Desk"
                                       << "" << 0 << "缺少数据表 Desk"
                                       << "";
        QTest::newRow("too few columns") << jet4 << false << ""
                                         << "HisTel" << 0 << "数据表 HisTel 只有 4 列"
                                         << "";
        QTest::newRow("cut short mid-page") << jet4 << false << ""
                                            << "" << 200000 << "文件不完整"
                                            << "";
        QTest::newRow("cut short at a page") << jet4 << false << ""
                                             << "" << 4096 * 40 << "文件不完整"
                                             << "";
        QTest::newRow("not a Jet file") << jet4 << false << ""
                                        << "" << -1 << "不是 Access（Jet）数据库文件"
                                        << "";
    }
    void outcomes() {
        QFETCH(int, version);
        QFETCH(bool, extraColumn);
        QFETCH(QString, missingTable);
        QFETCH(QString, shortTable);
        QFETCH(int, cutTo);
        QFETCH(QString, refusal);
        QFETCH(QString, line);
        OldDesk d;
        d.version = JetWriter::Version(version);
        d.extraColumn = extraColumn;
        d.missingTable = missingTable;
        d.shortTable = shortTable;
        const QString path = file(QStringLiteral("LhData.mdb"));
        write(path, d);
        if (cutTo > 0) QVERIFY(QFile::resize(path, cutTo));
        if (cutTo < 0) put(path, "Standard Jet DB? no, a note someone saved as LhData.mdb\n");

        TestHome home;
        // The desk already holds something of its own: replaced on success, kept on failure.
        QVERIFY(ExecSql(QStringLiteral("insert into Room (房间类型) values (?)"), {QStringLiteral("旧的")}));
        const QStringList before = everything();
        LegacyImport::Result result;
        QString error;
        const bool ok = LegacyImport::importInto(path, true, {}, &result, &error);
        if (!refusal.isEmpty()) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(refusal) && error.contains(u"LhData.mdb") && !error.contains(u'\n'),
                     qPrintable(error));
            QCOMPARE(everything(), before);
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(result.lines.contains(line), qPrintable(result.lines.join(u'\n')));

        // Every live row, moved ones included, deleted ones not; NULL as ''; in the file's order.
        for (const Table& t : content(d)) {
            const Schema::Table& schema =
                *std::find_if(Schema::tables().begin(), Schema::tables().end(), [&t](const Schema::Table& s) {
                    return s.name.compare(t.name, Qt::CaseInsensitive) == 0;
                });
            const bool bookings = schema.name == QLatin1String("DinnerList");
            const bool operators = schema.name == QLatin1String("sysUser");
            QStringList expected;
            for (const QVariantList& r : t.rows) {
                QVariantList kept = r.mid(0, bookings ? 13 : int(schema.columns.size()));
                if (operators) kept[1] = QString(); // compared below, through its hash
                expected << joined(kept);
            }
            const QString order = schema.name == QLatin1String("Client") ? QStringLiteral("客户编号")
                                  : bookings                             ? Schema::BookingKey
                                                                         : QString();
            QStringList got = stored(schema.name, bookings ? 13 : int(schema.columns.size()), order);
            if (operators)
                for (QString& r : got)
                    r = r.section(u'|', 0, 0) + QStringLiteral("||") + r.section(u'|', 2);
            if (order.isEmpty()) {
                expected.sort();
                got.sort();
            }
            QCOMPARE(got, expected);
        }
        // The long remark came over whole.
        QSqlQuery q(Db::connection());
        QVERIFY(q.exec(QStringLiteral("select 备注 from Client where 客户编号 = 58")) && q.next());
        QVERIFY(q.value(0).toString().endsWith(u"尾"));
        QCOMPARE(q.value(0).toString().size(), (version == int(JetWriter::Version::Jet3) ? 2500 : 5000) + 1);

        // Operators sign in with the password they had; it is nowhere in the clear.
        QVERIFY(q.exec(QStringLiteral("select 用户名, 密码 from sysUser")));
        int operators = 0;
        while (q.next()) {
            const QString stored = q.value(1).toString();
            const QString plain =
                q.value(0).toString() == QStringLiteral("李四") ? QStringLiteral("li'4\"") : QString();
            QVERIFY(Password::verify(plain, stored));
            QVERIFY(!Password::verify(QStringLiteral("wrong"), stored));
            QVERIFY(stored != plain);
            ++operators;
        }
        QCOMPARE(operators, 2);

        // A new client is numbered after the largest number the file had.
        Client c;
        c.name = QStringLiteral("新客");
        c.phone = QStringLiteral("1");
        QVERIFY(Clients::add(c));
        QVERIFY(q.exec(QStringLiteral("select max(客户编号) from Client")) && q.next());
        QCOMPARE(q.value(0).toLongLong(), qlonglong(3000 * 3 + 7 + 1));
    }

    // A refused import: the desk holding data and no --replace.
    void holdingDataNeedsReplace() {
        OldDesk d;
        d.clients = 10;
        const QString path = file(QStringLiteral("small.mdb"));
        write(path, d);
        TestHome home;
        QVERIFY(ExecSql(QStringLiteral("insert into Room (房间类型) values (?)"), {QStringLiteral("旧的")}));
        const QStringList before = everything();
        QString error;
        QVERIFY(!LegacyImport::importInto(path, false, {}, nullptr, &error));
        QVERIFY2(error.contains(u"--replace"), qPrintable(error));
        QCOMPARE(everything(), before);
    }

    // 取消 partway leaves the database as it was.
    void cancelLeavesDatabase() {
        OldDesk d;
        const QString path = file(QStringLiteral("cancel.mdb"));
        write(path, d);
        TestHome home;
        const QStringList before = everything();
        int calls = 0;
        LegacyImport::Result result;
        QVERIFY(!LegacyImport::importInto(
            path, true, [&calls](const QString&, qint64, qint64) { return ++calls < 2; }, &result, nullptr));
        QVERIFY(result.cancelled);
        QCOMPARE(everything(), before);
    }

    void recordings() {
        const QString old = file(QStringLiteral("Record"));
        QDir().mkpath(old);
        put(old + QStringLiteral("/2024-03-05 090730.wav"), wav(800));
        put(old + QStringLiteral("/2024-03-05 100000.wav"), wav(400));
        put(old + QStringLiteral("/2024-03-05 110000.WAV"), wav(10));
        put(old + QStringLiteral("/broken.wav"), "RIFF....WAVE but nothing after it, long enough to be read wholly");
        put(old + QStringLiteral("/notes.txt"), "left by someone");
        QFile stamp(old + QStringLiteral("/2024-03-05 090730.wav"));
        QVERIFY(stamp.open(QIODevice::ReadWrite));
        const QDateTime written = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30));
        QVERIFY(stamp.setFileTime(written, QFileDevice::FileModificationTime));
        stamp.close();

        const QString target = file(QStringLiteral("new/Record"));
        QDir().mkpath(target);
        put(target + QStringLiteral("/2024-03-05 100000.wav"), wav(5)); // a name already taken
        const auto r = LegacyFiles::copyRecordings(old, target);
        QCOMPARE(r.copied, 2);
        QCOMPARE(r.skipped.size(), 3);
        QVERIFY(r.skipped.filter(u"2024-03-05 100000.wav：").value(0).contains(u"同名"));
        QVERIFY(!r.skipped.filter(u"broken.wav：").isEmpty());
        QVERIFY(!r.skipped.filter(u"notes.txt：").isEmpty());
        QFile kept(target + QStringLiteral("/2024-03-05 100000.wav"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), wav(5)); // never overwritten
        QCOMPARE(QFileInfo(target + QStringLiteral("/2024-03-05 090730.wav")).lastModified(), written);
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/2024-03-05 110000.WAV")));
    }

    void registry_data() {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("regedit 5, UTF-16 with BOM") << "utf16";
        QTest::newRow("REGEDIT4, code page 936") << "gbk";
    }
    void registry() {
        QFETCH(QString, encoding);
        TestHome home;
        const bool utf16 = encoding == QLatin1String("utf16");
        QString text =
            QStringLiteral("%1\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\岚衡软件]\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\岚衡软件\\deliver]\r\n"
                           "\"录音空间\"=\"5\"\r\n"
                           "\"保留录音天数\"=\"60\"\r\n"
                           "\"是否录音\"=\"1\"\r\n"
                           "\"自动升级\"=dword:00000001\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\岚衡软件\\brelvo]\r\n"
                           "\"图片路径\"=\"C:\\\\Program Files\\\\岚衡\\\\Skin\\\\3\\\\frame.jpg\"\r\n"
                           "\"是否平铺\"=\"0\"\r\n"
                           "\"图片透明度\"=hex(2):31,00,38,00,\\\r\n  30,00,00,00\r\n"
                           "\"背景透明度\"=\"230\"\r\n")
                .arg(utf16 ? QStringLiteral("Windows Registry Editor Version 5.00") : QStringLiteral("REGEDIT4"));
        QByteArray bytes;
        if (utf16) {
            bytes =
                QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        } else {
            QStringEncoder gbk("GBK");
            bytes = gbk.encode(text);
        }
        const QString reg = file(QStringLiteral("old.reg"));
        put(reg, bytes);
        QList<LegacyFiles::RegistryValue> values;
        QString error;
        QVERIFY2(LegacyFiles::readRegFile(reg, &values, &error), qPrintable(error));
        const auto preview = LegacyFiles::carrySettings(values, false);
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QString());
        const auto r = LegacyFiles::carrySettings(values, true);
        QCOMPARE(r.carried, preview.carried);
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间")), QStringLiteral("5"));
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数")),
                 QStringLiteral("60"));
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("是否录音")), QStringLiteral("1"));
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("图片路径")),
                 ProgramFolder::path() + QStringLiteral("/Skin/3/frame.jpg"));
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("是否平铺")), QStringLiteral("0"));
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("背景透明度")),
                 QStringLiteral("230"));
        // Listed, not guessed: a value the program does not know, and a known one of another type.
        QCOMPARE(r.unknown.size(), 2);
        QVERIFY(r.unknown.filter(u"自动升级").size() == 1);
        QVERIFY(r.unknown.filter(u"图片透明度").size() == 1);
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("图片透明度")), QString());
    }

    void registryRefusals() {
        TestHome home;
        const QString reg = file(QStringLiteral("bad.reg"));
        put(reg, "just some text\n");
        QList<LegacyFiles::RegistryValue> values;
        QString error;
        QVERIFY(!LegacyFiles::readRegFile(reg, &values, &error));
        QVERIFY(error.contains(u"bad.reg"));
        // A picture of the old computer's own is not carried.
        values = {{QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\岚衡软件\\brelvo"),
                   QStringLiteral("图片路径"), QStringLiteral("D:\\照片\\店面.jpg"), true}};
        const auto r = LegacyFiles::carrySettings(values, true);
        QVERIFY(r.carried.isEmpty());
        QCOMPARE(r.unknown.size(), 1);
        QCOMPARE(ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, QStringLiteral("图片路径")), QString());
    }

    // The command line: database, recordings and settings in one run; a refusal is one line.
    void commandLine() {
        const QString home = file(QStringLiteral("cli"));
        QDir().mkpath(home + QStringLiteral("/old/Record"));
        OldDesk d;
        d.clients = 50;
        write(home + QStringLiteral("/old/LhData.mdb"), d);
        put(home + QStringLiteral("/old/Record/2024-03-05 090730.wav"), wav(100));
        QStringEncoder gbk("GBK");
        put(home + QStringLiteral("/old/old.reg"),
            gbk.encode(QStringLiteral(
                "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\岚衡软件\\deliver]\r\n\"是否录音\"=\"1\"\r\n")));
        QProcess p;
        p.start(QStringLiteral(LHDESK_BIN), {QStringLiteral("--home"), home, QStringLiteral("--copy-database"),
                                             QStringLiteral("mdb:old/LhData.mdb"), QStringLiteral("sqlite:LhData.db"),
                                             QStringLiteral("--recordings"), home + QStringLiteral("/old/Record"),
                                             QStringLiteral("--registry"), home + QStringLiteral("/old/old.reg")});
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
        QVERIFY2(out.contains(u"Client：50 行") && out.contains(u"录音：复制 1 个文件") &&
                     out.contains(u"是否录音 = 1"),
                 qPrintable(out));
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/Record/2024-03-05 090730.wav")));
        QVERIFY(!out.contains(u"li'4"));

        // Again without --replace: refused in one line naming nothing secret, the file unchanged.
        const QByteArray dbBefore = [&] {
            QFile f(home + QStringLiteral("/LhData.db"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        p.start(QStringLiteral(LHDESK_BIN),
                {QStringLiteral("--home"), home, QStringLiteral("--copy-database"),
                 QStringLiteral("mdb:old/missing.mdb"), QStringLiteral("sqlite:LhData.db")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        QVERIFY2(!err.contains(u'\n') && err.contains(u"missing.mdb") && err.contains(u"文件不存在"), qPrintable(err));
        QFile f(home + QStringLiteral("/LhData.db"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), dbBefore);
    }
};

QTEST_MAIN(TestLegacyImport)
#include "test_legacyimport.moc"
