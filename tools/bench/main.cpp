// lhdesk-bench: a big hotel's ten years, generated at a chosen scale, and the program's own windows
// and stores timed on it beside the same statements run straight through SQLite.
//
//   lhdesk-bench generate --scale S --out FILE    writes the database only
//   lhdesk-bench old-desk --scale S --out FOLDER  writes an old desk's folder of that content (LhData.mdb,
//                                                   Record with some recordings, a registry export) to
//                                                   try 导入旧数据 on
//   lhdesk-bench [--scale S] [--runs N] [--db FILE] generates (into FILE when --db names one that does
//                                                   not exist yet, else into a temporary folder), or
//                                                   reuses FILE when it exists (generated the same day
//                                                   at the same scale), and runs on a copy

#include "app/mainwindow.h"
#include "bookings/bookinggrid.h"
#include "bookings/calltab.h"
#include "bookings/queries.h"
#include "bookings/today.h"
#include "bookings/workbench.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/state.h"
#include "core/stores/calls.h"
#include "core/stores/operators.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/password.h"
#include "core/system/programfolder.h"
#include "operators/login.h"
#include "support/jetwriter.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// Minute-precision text whose fields are fixed-width and zero-padded, so comparing two such
// strings (in SQL `>=`/`<=` or with QString `<=`) orders them the same as the times they hold;
// every booking time, client time and window bound below uses it for that reason.
const char* const kTime = "yyyy-MM-dd HH:mm";
// Call times carry seconds; the pruning limit and the call-tab bounds are written in this same
// format so their text comparisons against hisTel's 来电时间 line up.
const char* const kCallTime = "yyyy-MM-dd HH:mm:ss";

// Every failed check, SQL error or missing widget ends here, so a wrong row count stops the run
// with exit status 1 instead of printing a table built on it.
[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "lhdesk-bench: %s\n", qPrintable(why));
    std::exit(1);
}

// The counts of one scale.
struct Sizes {
    int rooms;
    int clients;
    // The last `today` of these are dated today, so `today` is part of this count and never added
    // to it.
    int bookings; // all of them, today's included
    int today;
    int calls;
};

// Rounds to the nearest count and never goes below the floor. Example at scale 0.001: rooms
// 300×0.001+0.5 = 0.8 → 0 → floor 5; clients 200.5 → 200; bookings 1000; today 0.8 → 0 → 5; calls
// 2000.
Sizes sizesAt(double scale) {
    auto scaled = [scale](double n, int least) { return std::max(least, int(n * scale + 0.5)); };
    return {scaled(300, 5), scaled(200000, 10), scaled(1000000, 50), scaled(300, 5), scaled(2000000, 100)};
}

// A fixed-seed generator whose sequence is the same on every library (splitmix64).
class Random {
public:
    // Each call advances the state by a fixed step and mixes it; because every Random starts from
    // the same seed, two generations at the same scale on the same day write the same rows.
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // `n` must be above zero; the result lies in 0..n-1.
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_state = 20240501;
};

// A thin owner of one raw sqlite3 connection, kept apart from the program's Db, so the "raw
// SQLite" column times the library alone; every error in it ends the process.
class Sqlite {
public:
    explicit Sqlite(const QString& path) {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK) die(QStringLiteral("open ") + path);
    }
    // Callers finalize each statement they prepared through this object before it goes out of
    // scope.
    ~Sqlite() { sqlite3_close(m_db); }
    // sqlite3_exec runs each statement of the text in turn, which oldDeskImport uses for its
    // "delete …; insert …" pairs.
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            die(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), QString::fromUtf8(err)));
    }
    // The caller owns the returned statement and finalizes it; only the first statement of `sql`
    // is compiled.
    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(m_db))));
        return st;
    }
    // Runs `sql` with text values and reads every column of every row as text; the row count.
    int rows(const QString& sql, const QStringList& values) {
        // Values are bound by position from 1, and SQLITE_TRANSIENT makes SQLite copy each one, so
        // the temporary QByteArray may go at the end of its iteration.
        sqlite3_stmt* st = prepare(sql);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values.at(i).toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        int n = 0;
        int rc;
        std::size_t bytes = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Called for its effect: every column is converted to text and its length added
                // up, so the raw timing includes reading each row's values and not just stepping
                // over them.
                sqlite3_column_text(st, c);
                bytes += std::size_t(sqlite3_column_bytes(st, c));
            }
            ++n;
        }
        // Any step result other than SQLITE_DONE ends the run with SQLite's message.
        if (rc != SQLITE_DONE) die(QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(m_db))));
        sqlite3_finalize(st);
        m_bytes += bytes;
        return n;
    }
    // The bytes read by rows() over the whole life of this connection.
    std::size_t bytesRead() const { return m_bytes; }
    // Rows changed by the most recent insert, update or delete on this connection; callPruning
    // reads it right after its delete's step.
    int changes() const { return sqlite3_changes(m_db); }

private:
    sqlite3* m_db = nullptr;
    std::size_t m_bytes = 0;
};

// Resets first, so one prepared insert or update can be run again in a loop with new values; the
// statement must return no rows, since a step that gives SQLITE_ROW also ends the run.
void bindTexts(sqlite3_stmt* st, const QStringList& values) {
    sqlite3_reset(st);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values.at(i).toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE) die(QStringLiteral("insert failed"));
}

const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "勇", "艳", "杰", "军", "强"};
const char* const kTypes[] = {"经理", "主任", "老师", "医生", "职员"};
// 入住 is listed three times out of five, so about three in five past bookings get it and 退订 and 超时
// one in five each.
const char* const kStates[] = {"入住", "入住", "入住", "退订", "超时"};

// A surname and two given characters: 10 × 12 × 12 = 1440 possible names, so names repeat often
// across the generated clients and bookings.
QString personName(Random& r) {
    return QString::fromUtf8(kSurnames[r.below(10)]) + QString::fromUtf8(kGiven[r.below(12)]) +
           QString::fromUtf8(kGiven[r.below(12)]);
}
QString phone(Random& r) {
    // "13" and nine zero-padded digits; the value is below 10^9, so every number has 11
    // characters, e.g. 42 → "13000000042".
    return QStringLiteral("13%1").arg(r.next() % 1000000000ull, 9, 10, QLatin1Char('0'));
}

// The tenth anniversary before `now` to `now`: the span the history covers.
QDateTime historyStart(const QDateTime& now) {
    // Midnight of the same calendar day ten years back; generation, pruning's limit and
    // callPruning's expected count all derive their times from this one start.
    return QDateTime(now.date().addYears(-10), QTime(0, 0));
}

// Writes the database: the program's own tables and indexes, then the rows in one transaction.
void generate(const QString& path, double scale, const QDateTime& now) {
    // Any earlier file is deleted so the schema is created into an empty database.
    QFile::remove(path);
    QString error;
    // Tables and indexes come from the program's own Schema through its Db, and that connection is
    // closed before the raw connection writes rows, so the two never hold the file together.
    if (!Db::open(path, &error) || !Schema::createAll()) die(QStringLiteral("schema: ") + error);
    Db::close();
    const Sizes n = sizesAt(scale);
    Random r;
    Sqlite db(path);
    // All rows go in one transaction; without it SQLite would commit each of the millions of
    // inserts on its own.
    db.exec("begin");
    sqlite3_stmt* room =
        db.prepare(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, ?, ?, ?)"));
    QStringList rooms;
    for (int i = 0; i < n.rooms; ++i) {
        // Thirty rooms per floor: i = 0 → "101", i = 29 → "130", i = 30 → "201".
        rooms << QString::number((i / 30 + 1) * 100 + i % 30 + 1);
        // Every third room (i % 3 == 0) is a 套房, the others 标准间; each holds 2 and has an empty
        // remark.
        bindTexts(room, {rooms.last(), i % 3 ? QStringLiteral("标准间") : QStringLiteral("套房"), QStringLiteral("2"),
                         QString()});
    }
    sqlite3_finalize(room);
    const QDateTime start = historyStart(now);
    // Seconds from the start to today's midnight, so client registrations and past bookings all
    // fall before today.
    const qint64 span = start.secsTo(QDateTime(now.date(), QTime(0, 0)));
    sqlite3_stmt* client = db.prepare(QStringLiteral(
        "insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < n.clients; ++i)
        bindTexts(client, {personName(r), phone(r), QStringLiteral("北京市朝阳区%1号").arg(r.below(999)),
                           QString::fromUtf8(kTypes[r.below(5)]), QStringLiteral("东方公司"), QString(), QString(),
                           start.addSecs(qint64(r.next() % quint64(span))).toString(QLatin1String(kTime))});
    sqlite3_finalize(client);
    sqlite3_stmt* booking = db.prepare(
        QStringLiteral("insert into DinnerList (姓名, 电话1, 地址, 职务, 单位, 人数, 房间, 时间, 预订备注, 登记时间, "
                       "登记人, 状态, 状态备注) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < n.bookings; ++i) {
        // Today's bookings are the last ones inserted, after the whole history.
        const bool today = i >= n.bookings - n.today;
        // Today's arrivals from the start of the day to its end, the rest before today.
        const QDateTime time = today ? QDateTime(now.date(), QTime(0, 0)).addSecs(60 + qint64(r.below(23 * 60)) * 60)
                                     : start.addSecs(qint64(r.next() % quint64(span)) / 60 * 60);
        // Registration is 1 to 10 days before arrival (addDays(-1 - 0..9)); today's rows start as
        // 预订, past ones take a state from kStates.
        bindTexts(booking, {personName(r), phone(r), QStringLiteral("上海浦东%1号").arg(r.below(999)),
                            QString::fromUtf8(kTypes[r.below(5)]), QStringLiteral("东方公司"), QStringLiteral("2"),
                            rooms.at(r.below(int(rooms.size()))), time.toString(QLatin1String(kTime)), QString(),
                            time.addDays(-1 - r.below(10)).toString(QLatin1String(kTime)), QStringLiteral("管理员"),
                            today ? QStringLiteral("预订") : QString::fromUtf8(kStates[r.below(5)]), QString()});
    }
    sqlite3_finalize(booking);
    // Calls in time order over the ten years up to now.
    sqlite3_stmt* call =
        db.prepare(QStringLiteral("insert into hisTel (来电时间, 电话号码, 姓名, 地址, 职务) values (?, ?, ?, ?, ?)"));
    // Calls run up to now (noon), not to midnight, so the latest calls fall on today's morning.
    const qint64 callSpan = start.secsTo(now);
    // Call i is at start + callSpan·i/calls: evenly spaced and rising, so insertion order is time
    // order. With 2000 calls, call 1000 lands halfway; callSpan is about 3.2e8 s, so callSpan·i
    // stays well inside qint64 even at 2 million calls.
    for (int i = 0; i < n.calls; ++i)
        bindTexts(call, {start.addSecs(callSpan * i / n.calls).toString(QLatin1String(kCallTime)), phone(r),
                         personName(r), QString(), QString()});
    sqlite3_finalize(call);
    db.exec("commit");
}

qint64 rssMb() {
    // Linux only: VmRSS is given in kB, so "VmRSS:  123456 kB" gives 123456/1024 = 120 MB; -1 when
    // the file or the line is not there.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// Takes the vector by value, so sorting leaves the caller's untouched. With an even count it picks
// the upper middle ({1,2,3,4} → 3); empty gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One row of the printed table: a timing of -1 prints as "—" (see ms), `rows` is what both sides
// must agree on and `rss` is in MB.
struct Result {
    QString operation;
    double program = -1;
    double raw = -1;
    int rows = 0;
    qint64 rss = 0;
};

// The median of `runs` timings of `run`, each after `prepare` (untimed); the rows it returns must be
// the same every time. `count`, when given, tells the rows after the timing instead.
double timed(int runs, const QString& what, const std::function<void()>& prepare, const std::function<int()>& run,
             int* rows, const std::function<int()>& count = nullptr) {
    // Only run() sits inside the timer; prepare before it and count after it are untimed. The
    // first run sets *rows, whatever it held before; any later run with a different count ends the
    // process.
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        QElapsedTimer t;
        t.start();
        int n = run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // Used where the timed step returns nothing useful (pruning, saving), so its effect is
        // counted afterwards, outside the timing.
        if (count) n = count();
        if (i > 0 && n != *rows) die(QStringLiteral("%1: %2 rows, then %3").arg(what).arg(*rows).arg(n));
        *rows = n;
    }
    return median(ms);
}

// The program's rows must be SQLite's, and there must be some unless `none` says nothing is to change.
void check(const Result& r, int expected, bool none = false) {
    // Either the program and SQLite disagree, or the agreed count is 0 where changes were due, or
    // non-zero where `none` says none were.
    if (r.rows != expected)
        die(QStringLiteral("%1: the program gave %2 rows, SQLite %3").arg(r.operation).arg(r.rows).arg(expected));
    if (none ? expected != 0 : expected <= 0)
        die(QStringLiteral("%1: %2 rows where %3 were due").arg(r.operation).arg(expected).arg(none ? "none" : "some"));
}

int gridRows(const QWidget* window, const char* name) {
    // findChild searches every level under the window by object name.
    const Grid* g = window->findChild<Grid*>(QString::fromLatin1(name));
    if (!g) die(QStringLiteral("no grid %1").arg(QString::fromLatin1(name)));
    // Rows() counts the header row as well, hence the minus one.
    return g->Rows() - 1; // the header row
}

template <class T> T* control(const QWidget* window, const char* name) {
    T* c = window->findChild<T*>(QString::fromLatin1(name));
    // A renamed or missing widget stops the run here instead of being dereferenced as null.
    if (!c) die(QStringLiteral("no control %1").arg(QString::fromLatin1(name)));
    return c;
}

// The query window's arrival-time search from `from` to `to`.
// The whole result (the program's rows arrive in parts, without a click, until the last) and, as a
// second result, the first screenful: the click until its rows are on the screen.
QList<Result> arrivalQuery(const QString& label, const QString& dbPath, int runs, const QDateTime& from,
                           const QDateTime& to) {
    Result r;
    r.operation = label;
    Result first;
    first.operation = label + QStringLiteral(", first screenful");
    // The window comes from the form registry, so forms().unloadAll() later drops it and the next
    // get builds a new one.
    Form6* f = forms().get<Form6>();
    f->show();
    // Clicked once, before any timing, so every run searches in the same mode.
    control<QRadioButton>(f, "Option2")->click();
    // Sets the two date boxes in the untimed prepare step before each run.
    auto period = [&] {
        control<QDateTimeEdit>(f, "dtpStart2")->setDateTime(from);
        control<QDateTimeEdit>(f, "dtpEnd2")->setDateTime(to);
    };
    Grid* list = control<Grid>(f, "msgList");
    // The first screenful is timed before the whole result; the count is whatever the grid holds
    // when the click returns, which must be the same on every run.
    first.program = timed(
        runs, first.operation, period,
        [&] {
            control<QPushButton>(f, "Command1")->click();
            // Forces the drawing at once, so the timing includes painting the visible rows.
            list->viewport()->repaint(); // the screenful drawn, as the window shows it next
            return gridRows(f, "msgList");
        },
        &first.rows);
    r.program = timed(
        runs, label, period,
        [&] {
            control<QPushButton>(f, "Command1")->click();
            // do-while processes events at least once and keeps going while the window reports
            // loading, so the parts that arrive without a click are inside the timing.
            do
                QApplication::processEvents();
            while (f->loading());
            return gridRows(f, "msgList");
        },
        &r.rows);
    // Read after the last run, with the full result still held by the window.
    r.rss = first.rss = rssMb();
    forms().unloadAll();
    Sqlite db(dbPath);
    int raw = 0;
    r.raw = timed(
        runs, label, nullptr,
        [&] {
            // The same statement the window's search is compared with; both bounds are kTime text,
            // so the comparison is textual in time order.
            return db.rows(QStringLiteral("select * from DinnerList where  时间 >=? and 时间 <=? order by 时间 "),
                           {from.toString(QLatin1String(kTime)), to.toString(QLatin1String(kTime))});
        },
        &raw);
    check(r, raw);
    // The screenful must hold some rows and never more than the whole result.
    if (first.rows <= 0 || first.rows > raw)
        die(QStringLiteral("%1: %2 rows of %3").arg(first.operation).arg(first.rows).arg(raw));
    return {r, first};
}

Result workbenchOpen(const QString& dbPath, int runs, const QDateTime& now) {
    Result r;
    r.operation = QStringLiteral("workbench first open (rooms, today's bookings)");
    int raw = 0;
    r.program = timed(
        runs, r.operation, [] { forms().unloadAll(); },
        [] {
            Form3* bench = forms().get<Form3>();
            bench->show();
            // A single pass of events before the list is counted.
            QApplication::processEvents();
            return gridRows(bench, "msgList");
        },
        &r.rows);
    r.rss = rssMb();
    forms().unloadAll();
    Sqlite db(dbPath);
    const QString d = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // A fresh workbench is loaded for this check only: its room list must hold exactly as many
    // rows as Desk, then it is unloaded again.
    if (gridRows(forms().get<Form3>(), "msgTitle") != db.rows(QStringLiteral("select 1 from Desk"), {}))
        die(QStringLiteral("the workbench's room list does not hold every room"));
    forms().unloadAll();
    r.raw = timed(
        runs, r.operation, nullptr,
        [&] {
            db.rows(QStringLiteral("select * from Desk"), {});
            // The raw side reads the rooms and then today's bookings but returns only the booking
            // count, which is what msgList's rows are compared with.
            return db.rows(QStringLiteral("select * from DinnerList where  时间 >? and 时间 <=? order by 房间"),
                           {d + QStringLiteral(" 00:00"), d + QStringLiteral(" 23:59")});
        },
        &raw);
    check(r, raw);
    return r;
}

// The workbench's call-record tab over the last month (its two date boxes and its 全部 button).
Result callTab(const QString& dbPath, int runs, const QDateTime& now) {
    Result r;
    r.operation = QStringLiteral("call-record tab, one month");
    Form3* bench = forms().get<Form3>();
    bench->show();
    // Index 1 makes the call-record page the current one before its widget is looked up by type.
    control<QTabWidget>(bench, "sstData")->setCurrentIndex(1);
    CallRecordTab* tab = bench->findChild<CallRecordTab*>();
    if (!tab) die(QStringLiteral("no call-record tab"));
    // Thirty days back to today; both dates are set in the untimed prepare step of each run.
    const QDate from = now.date().addDays(-30);
    r.program = timed(
        runs, r.operation,
        [&] {
            control<QDateTimeEdit>(tab, "dtpStart")->setDate(from);
            control<QDateTimeEdit>(tab, "dtpEnd")->setDate(now.date());
        },
        [&] {
            // One pass of events after 全部, then the grid is counted.
            control<QPushButton>(tab, "cmdAll")->click();
            QApplication::processEvents();
            return gridRows(tab, "msgTel");
        },
        &r.rows);
    r.rss = rssMb();
    forms().unloadAll();
    Sqlite db(dbPath);
    int raw = 0;
    r.raw = timed(
        runs, r.operation, nullptr,
        [&] {
            return db.rows(
                QStringLiteral("select * from hisTel where 来电时间>=? and 来电时间<=? order by 来电时间 desc"),
                {from.toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                 now.date().toString(QStringLiteral("yyyy-MM-dd 23:59:59"))});
        },
        &raw);
    check(r, raw);
    return r;
}

// The workbench's room marks (every 10 s while it shows): no raw counterpart, it reads nothing.
Result roomMarks(int runs) {
    Result r;
    r.operation = QStringLiteral("workbench room marks (rooms)");
    Form3* bench = forms().get<Form3>();
    bench->show();
    QApplication::processEvents();
    r.program = timed(
        runs, r.operation, nullptr,
        [bench] {
            // The timer's handler is called directly, so each run does one marking without waiting
            // out its interval.
            bench->Timer1_Timer();
            return gridRows(bench, "msgTitle");
        },
        &r.rows);
    r.rss = rssMb();
    // A workbench with no rooms would time nothing, so the row is refused.
    if (r.rows <= 0) die(QStringLiteral("no rooms to mark"));
    forms().unloadAll();
    return r;
}

// Today's bookings back to 预订, as before the first pass of the day.
void resetToday(const QString& dbPath, const QDateTime& now) {
    Sqlite db(dbPath);
    const QString d = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    sqlite3_stmt* st =
        db.prepare(QStringLiteral("update DinnerList set 状态='预订', 状态备注='' where 时间 >? and 时间 <=?"));
    bindTexts(st, {d + QStringLiteral(" 00:00"), d + QStringLiteral(" 23:59")});
    sqlite3_finalize(st);
}

// The reminder pass of today's window: the first of the day marks the bookings due (提示 within the
// reminder threshold, 超时 past the timeout), the next one finds nothing to change.
QList<Result> reminderPass(const QString& dbPath, int runs, const QDateTime& now) {
    Result first;
    first.operation = QStringLiteral("reminder pass, first of the day (rows change)");
    Result again;
    again.operation = QStringLiteral("reminder pass again (nothing changes)");
    Form4* f = forms().get<Form4>();
    f->show();
    // Counts grid rows, from row 1 past the header, whose state is no longer 预订, i.e. those a pass
    // has marked.
    auto marked = [f] {
        const Grid* g = f->findChild<Grid*>(QStringLiteral("msgList"));
        int n = 0;
        for (int row = 1; row < g->Rows(); ++row)
            n += g->TextMatrix(row, BookingColumn::State) != QStringLiteral("预订");
        return n;
    };
    first.program = timed(
        runs, first.operation,
        [&] {
            resetToday(dbPath, now);
            if (!f->ReloadList()) die(QStringLiteral("today's list could not be read"));
        },
        [&] {
            f->Timer1_Timer();
            return marked();
        },
        &first.rows);
    first.rss = rssMb();
    int before = 0;
    again.program = timed(
        runs, again.operation, [&] { before = marked(); },
        [&] {
            f->Timer1_Timer();
            return marked() - before;
        },
        &again.rows);
    again.rss = rssMb();
    forms().unloadAll();
    // The same updates straight through SQLite, in one transaction: the thresholds are the
    // program's first ones (30 minutes each).
    const QString d = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // With now at 12:00: remindBy is 12:30 and timeoutBy 11:30. A booking at 09:00 (预订 or 提示)
    // becomes 超时; one at 12:15 still 预订 becomes 提示; one at 12:15 already 提示 stays. On a second
    // pass everything up to 11:30 is 超时 and excluded, so nothing changes.
    const QString remindBy = now.addSecs(30 * 60).toString(QLatin1String(kTime));
    const QString timeoutBy = now.addSecs(-30 * 60).toString(QLatin1String(kTime));
    const QString remark = now.toString(QLatin1String(kTime));
    // Opens its own connection on each call, so the raw timing includes opening the file, as the
    // window's pass works through the program's open connection.
    auto rawPass = [&] {
        Sqlite db(dbPath);
        db.exec("begin");
        sqlite3_stmt* due = db.prepare(QStringLiteral(
            "select 预订编号, 时间, 状态 from DinnerList where 时间 >? and 时间 <=? and 状态 in ('预订', '提示')"));
        const QByteArray from = (d + QStringLiteral(" 00:00")).toUtf8();
        const QByteArray to = (d + QStringLiteral(" 23:59")).toUtf8();
        sqlite3_bind_text(due, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(due, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        // Changes are gathered while the select steps and written only after it is finalized, so
        // the updates never touch rows the open select is still walking.
        QList<std::pair<QString, QString>> changes; // key, new state
        while (sqlite3_step(due) == SQLITE_ROW) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(due, 0)));
            const QString time = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(due, 1)));
            const QString state = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(due, 2)));
            // Textual comparison of kTime strings, in time order.
            if (time <= timeoutBy)
                changes.append({key, QStringLiteral("超时")});
            else if (state == QStringLiteral("预订") && time <= remindBy)
                changes.append({key, QStringLiteral("提示")});
        }
        sqlite3_finalize(due);
        sqlite3_stmt* late =
            db.prepare(QStringLiteral("update DinnerList set 状态='超时',状态备注=? where 预订编号=?"));
        sqlite3_stmt* soon = db.prepare(QStringLiteral("update DinnerList set 状态='提示' where 预订编号=?"));
        for (const auto& [key, state] : changes) {
            if (state == QStringLiteral("超时"))
                bindTexts(late, {remark, key});
            else
                bindTexts(soon, {key});
        }
        sqlite3_finalize(late);
        sqlite3_finalize(soon);
        db.exec("commit");
        // The number of rows changed, compared with the program's count of marked rows.
        return int(changes.size());
    };
    int raw = 0;
    first.raw = timed(
        runs, first.operation, [&] { resetToday(dbPath, now); }, rawPass, &raw);
    check(first, raw);
    int rawAgain = 0;
    // No reset here: after the first pass's last run nothing is due, so every run must change 0
    // rows.
    again.raw = timed(runs, again.operation, nullptr, rawPass, &rawAgain);
    check(again, rawAgain, true);
    // Leaves today's bookings as generated for the rows that follow.
    resetToday(dbPath, now);
    return {first, again};
}

// The shutdown's pruning of the calls older than the newest twentieth, each run on a fresh copy.
Result callPruning(const QString& dbPath, int runs, const Sizes& n, const QDateTime& now) {
    Result r;
    r.operation = QStringLiteral("shutdown's call pruning (old calls of a long history)");
    const QDateTime start = historyStart(now);
    // Example with 2000 calls: keep = 100 and the limit is start + span·1900/2000, the very time
    // of call 1900 (same integer expression as in generate). Calls 0..1899 are strictly older, so
    // 1900 rows go and call 1900 itself stays.
    const int keep = n.calls / 20;
    const QString limit =
        start.addSecs(start.secsTo(now) * (n.calls - keep) / n.calls).toString(QLatin1String(kCallTime));
    const QString copy = dbPath + QStringLiteral(".prune");
    int expected = 0;
    {
        Sqlite db(dbPath);
        sqlite3_stmt* st = db.prepare(QStringLiteral("select count(*) from hisTel where 来电时间<?"));
        const QByteArray v = limit.toUtf8();
        sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        expected = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    auto fresh = [&] {
        QFile::remove(copy);
        if (!QFile::copy(dbPath, copy)) die(QStringLiteral("cannot copy the database"));
    };
    auto remaining = [&] {
        Sqlite db(copy);
        return db.rows(QStringLiteral("select 1 from hisTel"), {});
    };
    // The program's current database, reopened once the timed runs are over.
    const QString kept = Db::path();
    r.program = timed(
        runs, r.operation,
        [&] {
            // Untimed: the program's connection is closed, a new copy made and the program
            // reopened on it, so each run prunes the same full table.
            Db::close();
            fresh();
            if (!Db::open(copy)) die(QStringLiteral("cannot open the copy"));
        },
        [&] {
            if (!Calls::prune(limit)) die(QStringLiteral("Calls::prune failed"));
            return 0;
        },
        &r.rows,
        [&] {
            // The program's connection is closed before a separate connection counts what is left;
            // removed = n.calls − remaining, which holds when hisTel has exactly n.calls rows, as
            // generated.
            Db::close();
            return n.calls - remaining();
        });
    r.rss = rssMb();
    if (!Db::open(kept)) die(QStringLiteral("cannot open the database again"));
    int raw = 0;
    r.raw = timed(
        runs, r.operation, fresh,
        [&] {
            Sqlite db(copy);
            sqlite3_stmt* st = db.prepare(QStringLiteral("delete from hisTel where 来电时间<?"));
            db.exec("begin");
            bindTexts(st, {limit});
            // Read right after the delete's step (inside bindTexts), before anything else runs on
            // this connection.
            const int deleted = db.changes();
            sqlite3_finalize(st);
            db.exec("commit");
            return deleted;
        },
        &raw);
    QFile::remove(copy);
    check(r, raw);
    // Both sides must also match the count taken on the original before pruning.
    if (raw != expected) die(QStringLiteral("pruning removed %1 rows, %2 were older").arg(raw).arg(expected));
    return r;
}

// Declared ahead because writeOldDeskFolder, defined first, calls it.
qint64 writeOldDesk(const QString& dbPath, const QString& mdb);

// An old desk's program folder to try 导入旧数据 on: LhData.mdb of a generated database, Record with
// a recording of each of the last calls, and a registry export of its settings (UTF-16, as regedit
// writes it).
void writeOldDeskFolder(const QString& folder, double scale, const QDateTime& now) {
    // mkpath creates the folder and its Record subfolder in one call.
    QDir().mkpath(folder + QStringLiteral("/Record"));
    // A temporary generated database inside the folder, deleted once the Access file and the
    // recordings are written.
    const QString db = folder + QStringLiteral("/generated.db");
    generate(db, scale, now);
    writeOldDesk(db, folder + QStringLiteral("/LhData.mdb"));
    {
        Sqlite sql(db);
        // The twelve newest calls, newest first.
        sqlite3_stmt* st = sql.prepare(QStringLiteral("select 来电时间 from hisTel order by 来电时间 desc limit 12"));
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString time = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            // Named after the call time: the date part, a space, then the time without colons,
            // e.g. "08:30:15" → "083015.wav".
            QFile wav(folder + QStringLiteral("/Record/") + time.left(10) + u' ' + time.mid(11).remove(u':') +
                      QStringLiteral(".wav"));
            if (!wav.open(QIODevice::WriteOnly)) die(QStringLiteral("cannot write ") + wav.fileName());
            // One second of a 440 Hz tone, 8 kHz, 16-bit mono.
            QByteArray data;
            // 8000 samples make one second at 8 kHz; each sample is written low byte first.
            for (int i = 0; i < 8000; ++i) {
                const auto v = qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
                data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
            }
            QByteArray head("RIFF");
            // Appends a 32-bit value low byte first.
            auto u32 = [&head](quint32 v) {
                for (int k = 0; k < 4; ++k)
                    head.append(char(v >> (8 * k)));
            };
            u32(36 + quint32(data.size()));
            head.append("WAVEfmt ");
            u32(16);
            head.append(QByteArray("\x01\x00\x01\x00", 4));
            u32(8000);
            u32(16000);
            head.append(QByteArray("\x02\x00\x10\x00", 4));
            head.append("data");
            u32(quint32(data.size()));
            wav.write(head + data);
        }
        sqlite3_finalize(st);
    }
    // Only the old desk's files stay in the folder.
    QFile::remove(db);
    // Lines end in CRLF, as in a registry export.
    const QString reg = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\岚衡软件\\deliver]\r\n"
                                       "\"录音空间\"=\"5\"\r\n\"保留录音天数\"=\"60\"\r\n\"是否录音\"=\"1\"\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\岚衡软件\\brelvo]\r\n"
                                       "\"图片路径\"=\"C:\\\\Program Files\\\\岚衡软件\\\\Skin\\\\7\\\\frame.jpg\"\r\n"
                                       "\"是否平铺\"=\"1\"\r\n\"图片透明度\"=\"200\"\r\n\"背景透明度\"=\"255\"\r\n"
                                       "\"窗口位置\"=dword:00000064\r\n");
    QFile f(folder + QStringLiteral("/岚衡设置.reg"));
    if (!f.open(QIODevice::WriteOnly)) die(QStringLiteral("cannot write ") + f.fileName());
    // A byte-order mark, then the string's UTF-16 units as they lie in memory; reg.size() counts
    // units, so ×2 gives the byte count.
    f.write(QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(reg.utf16()), reg.size() * 2));
}

// The old desk's Access file (Jet 4) of a generated database: the program's tables, by position,
// with the operators' passwords in the clear as the old desk keeps them. The row count.
qint64 writeOldDesk(const QString& dbPath, const QString& mdb) {
    qint64 total = 0;
    // Tables are written in Schema::tables() order, each with its columns in schema order.
    JetWriter w(mdb, JetWriter::Version::Jet4);
    Sqlite db(dbPath);
    for (const Schema::Table& t : Schema::tables()) {
        QList<JetWriter::Column> columns;
        QStringList names;
        for (const QString& c : t.columns) {
            // The booking key column is left out of both lists; key columns become Long, every
            // other column Text.
            if (c == Schema::BookingKey) continue;
            columns << JetWriter::Column{c, Schema::isKey(t.name, c) ? JetWriter::Type::Long : JetWriter::Type::Text};
            names << c;
        }
        w.beginTable(t.name, columns);
        // sysUser's rows are not copied: two fixed operators are written instead and counted as 2.
        if (t.name == QLatin1String("sysUser")) {
            w.addRow({QStringLiteral("管理员"), QString(), QStringLiteral("11111"), QStringLiteral("不能删除")});
            w.addRow({QStringLiteral("张三"), QStringLiteral("1234"), QStringLiteral("11110"), QStringLiteral("前台")});
            total += 2;
            w.endTable();
            continue;
        }
        // The select names the columns in the same order as `columns`, so result column c matches
        // Jet column c even with the key left out.
        sqlite3_stmt* st = db.prepare(QStringLiteral("select %1 from %2").arg(names.join(u','), t.name));
        QVariantList row;
        while (sqlite3_step(st) == SQLITE_ROW) {
            row.clear();
            for (int c = 0; c < int(columns.size()); ++c) {
                // Long columns are read as 64-bit integers, text columns with their byte length.
                if (columns.at(c).type == JetWriter::Type::Long)
                    row << qlonglong(sqlite3_column_int64(st, c));
                else
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                             sqlite3_column_bytes(st, c));
            }
            w.addRow(row);
            ++total;
        }
        sqlite3_finalize(st);
        w.endTable();
    }
    // The Access file is only complete after finish; a failure here ends the run.
    if (!w.finish()) die(QStringLiteral("cannot write ") + mdb);
    return total;
}

// The old desk's Access file of the same content (written once, untimed), imported by the lhdesk
// program itself (--copy-database mdb:… into a new file) as a hotel moving over would; its memory is
// the child's peak. Beside it SQLite copies the same rows from one file into the program's new
// tables (what the inserts cost at the least).
Result oldDeskImport(const QString& dbPath, const QString& folder) {
    Result r;
    r.operation = QStringLiteral("import an old desk's LhData.mdb (--copy-database mdb:)");
    const QString mdb = folder + QStringLiteral("/LhData.mdb");
    // Written before the timer starts, so only the child's import is timed.
    const qint64 total = writeOldDesk(dbPath, mdb);
    const QString target = folder + QStringLiteral("/imported.db");
    QFile::remove(target);
    QElapsedTimer t;
    t.start();
    QProcess p;
    // LHDESK_BIN is given at build time; the child reads the Access file and writes a new SQLite
    // file.
    p.start(QStringLiteral(LHDESK_BIN),
            {QStringLiteral("--copy-database"), QStringLiteral("mdb:") + mdb, QStringLiteral("sqlite:") + target});
    // Waits with no time limit; a crash, a failed start or a non-zero exit ends the run with the
    // child's stderr.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        die(QStringLiteral("the import failed: ") + QString::fromUtf8(p.readAllStandardError()));
    r.program = double(t.nsecsElapsed()) / 1e6;
    rusage usage{};
    // On Linux ru_maxrss is in kB and covers the largest waited-for child, here the one import,
    // hence /1024 for MB.
    getrusage(RUSAGE_CHILDREN, &usage);
    r.rss = usage.ru_maxrss / 1024;
    {
        Sqlite db(target);
        // Every table of the imported file is counted, sysUser included.
        for (const Schema::Table& table : Schema::tables())
            r.rows += db.rows(QStringLiteral("select 1 from %1").arg(table.name), {});
    }
    // SQLite alone: the same rows from the generated file into a new database of the program.
    const QString raw = folder + QStringLiteral("/raw.db");
    QFile::remove(raw);
    // The raw target gets the program's own schema, closed again before the raw connection fills
    // it.
    if (!Db::open(raw) || !Schema::createAll()) die(QStringLiteral("cannot make ") + raw);
    Db::close();
    t.restart();
    {
        Sqlite db(raw);
        // The generated file is attached as `old`; its path sits inside single quotes in the SQL
        // text.
        db.exec(QStringLiteral("attach '%1' as old").arg(dbPath).toUtf8().constData());
        db.exec("begin");
        for (const Schema::Table& table : Schema::tables())
            db.exec(QStringLiteral("delete from %1; insert into %1 select * from old.%1")
                        .arg(table.name)
                        .toUtf8()
                        .constData());
        // The old file's two operators, as writeOldDesk gives them.
        db.exec("delete from sysUser; insert into sysUser values ('管理员', '', '11111', '不能删除'), "
                "('张三', '1234', '11110', '前台')");
        db.exec("commit");
    }
    r.raw = double(t.nsecsElapsed()) / 1e6;
    int rawRows = 0;
    {
        Sqlite db(raw);
        for (const Schema::Table& table : Schema::tables())
            rawRows += db.rows(QStringLiteral("select 1 from %1").arg(table.name), {});
    }
    // The import must hold exactly the rows written into the Access file, and then as many as
    // SQLite copied.
    if (qint64(r.rows) != total) die(QStringLiteral("the import gave %1 rows of %2").arg(r.rows).arg(total));
    check(r, rawRows);
    QFile::remove(mdb);
    QFile::remove(target);
    QFile::remove(raw);
    return r;
}

QString ms(double v) {
    // Negative prints "—" (a row with no raw side); below 10 two decimals, e.g. 3.14159 → "3.14",
    // else whole milliseconds, e.g. 153.4 → "153".
    return v < 0 ? QStringLiteral("—") : QString::number(v, 'f', v < 10 ? 2 : 0);
}

// The workbench's 预 订 for a new client and three rooms: the client's boxes, the time and three rooms
// of the room list filled (untimed), then the button, until the lists are read again. The save's
// pause before that reading is left out (no waits in this row). Beside it SQLite runs the same
// look-up and inserts in one transaction.
Result saveBooking(const QString& dbPath, int runs, const QDateTime& now) {
    Result r;
    r.operation = QStringLiteral("save a three-room booking (new client)");
    Form3* bench = forms().get<Form3>();
    bench->show();
    QApplication::processEvents();
    // The wait factor is saved and set to 0 so the save's pause costs nothing in the timing; it is
    // restored after the program's runs.
    const double wait = WaitFactor();
    SetWaitFactor(0);
    Grid* rooms = control<Grid>(bench, "msgTitle");
    QPushButton* add = control<QPushButton>(bench, "Command2");
    int run = 0;
    // Prefix and run number padded to five digits: ("199", 7) → "19900007". Program runs use 199
    // and raw runs 198, so their rows never mix, and generated phones start with 13.
    auto phoneOf = [](const char* prefix, int n) {
        return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n, 5, 10, QLatin1Char('0'));
    };
    // What a booking stored: its client and its bookings, by the run's own phone.
    auto stored = [&](const QString& phone) {
        Sqlite db(dbPath);
        return db.rows(QStringLiteral("select 1 from Client where 电话1=?"), {phone}) +
               db.rows(QStringLiteral("select 1 from DinnerList where 电话1=?"), {phone});
    };
    // Three hours after noon, i.e. 15:00 today.
    const QDateTime at = now.addSecs(3 * 3600);
    r.program = timed(
        runs, r.operation,
        [&] {
            // A new run number each time, so every run books for a client not yet stored.
            ++run;
            control<QLineEdit>(bench, "txtClient_1")->setText(phoneOf("199", run));
            control<QLineEdit>(bench, "txtClient_0")->setText(QStringLiteral("测试%1").arg(run));
            control<QLineEdit>(bench, "txtClient_2")->setText(QStringLiteral("南京路%1号").arg(run));
            control<QLineEdit>(bench, "txtClient_6")->setText(QStringLiteral("东方公司"));
            control<QDateTimeEdit>(bench, "dtpStartTime")->setDateTime(at);
            // Rows 1 to 3 of the room list are picked and added one by one; the chosen list must
            // then hold its header and three rooms, 4 rows.
            for (int row = 1; row <= 3; ++row) {
                rooms->setRow(row);
                add->click();
            }
            if (control<Grid>(bench, "msgTitle1")->Rows() != 4) die(QStringLiteral("three rooms were not chosen"));
        },
        [&] {
            // Only the 预 订 click is timed; the stored rows are counted afterwards, outside the
            // timing.
            control<QPushButton>(bench, "cmdOK")->click();
            return 0;
        },
        &r.rows, [&] { return stored(phoneOf("199", run)); });
    r.rss = rssMb();
    SetWaitFactor(wait);
    // Column 1 of the first three room rows, read before the window is unloaded, gives the rooms
    // the raw inserts use.
    const QStringList chosen = {rooms->TextMatrix(1, 1), rooms->TextMatrix(2, 1), rooms->TextMatrix(3, 1)};
    forms().unloadAll();
    Sqlite db(dbPath);
    sqlite3_stmt* client = db.prepare(QStringLiteral(
        "insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    sqlite3_stmt* booking = db.prepare(
        QStringLiteral("insert into DinnerList (姓名, 电话1, 地址, 职务, 单位, 人数, 房间, 时间, 预订备注, 登记时间, "
                       "登记人, 状态, 状态备注) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString time = at.toString(QLatin1String(kTime));
    const QString taken = now.toString(QLatin1String(kTime));
    int rawRun = 0;
    int raw = 0;
    // Each raw run is one transaction: the look-up by either phone, the client insert and one
    // booking per room.
    r.raw = timed(
        runs, r.operation, [&] { ++rawRun; },
        [&] {
            const QString phone = phoneOf("198", rawRun);
            const QString name = QStringLiteral("测试%1").arg(rawRun);
            const QString address = QStringLiteral("南京路%1号").arg(rawRun);
            db.exec("begin");
            if (db.rows(QStringLiteral("select * from Client where 电话1=? or 电话2=?"), {phone, phone}) != 0)
                die(QStringLiteral("the raw booking's phone is taken"));
            bindTexts(client,
                      {name, phone, address, QString(), QStringLiteral("东方公司"), QString(), QString(), taken});
            for (const QString& room : chosen)
                bindTexts(booking, {name, phone, address, QString(), QStringLiteral("东方公司"), QStringLiteral("1"),
                                    room, time, QString(), taken, QString(), QStringLiteral("预订"), QString()});
            db.exec("commit");
            return 0;
        },
        &raw, [&] { return stored(phoneOf("198", rawRun)); });
    sqlite3_finalize(client);
    sqlite3_finalize(booking);
    check(r, raw);
    // Besides agreeing with the program, each side must have stored exactly one client and three
    // bookings.
    if (raw != 4) die(QStringLiteral("a three-room booking of a new client stored %1 rows, not 4").arg(raw));
    return r;
}

// From constructing the sign-in window to the main window shown, the simulated box running: the
// administrator picked, his password typed and 确 定 pressed. The password check is a deliberately
// slow hash: it is timed on its own, and for the row the administrator's hash is one of the least
// cost (restored afterwards). Beside it SQLite reads what the sign-in reads.
Result loginToMainWindow(const QString& dbPath, int runs) {
    Result r;
    const Loaded<std::optional<Operator>> admin = Operators::find(QStringLiteral("管理员"));
    // Both the read and the administrator's presence are required.
    if (!admin.ok || !admin->has_value()) die(QStringLiteral("no administrator to sign in"));
    const QString hash = (*admin)->passwordHash;
    int verified = 0;
    // The password check is timed on its own with the stored hash and an empty password, which
    // must verify (1) on every run.
    const double hashing = timed(
        runs, QStringLiteral("password check"), nullptr, [&] { return Password::verify(QString(), hash) ? 1 : 0; },
        &verified);
    if (verified != 1) die(QStringLiteral("the administrator's empty password does not verify"));
    char cheap[crypto_pwhash_STRBYTES];
    // sodium_init runs before hashing; the empty password is hashed with libsodium's lowest
    // operation and memory limits.
    if (sodium_init() < 0 ||
        crypto_pwhash_str(cheap, "", 0, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0)
        die(QStringLiteral("no password hash"));
    auto storeHash = [&](const QString& h) {
        Sqlite db(dbPath);
        sqlite3_stmt* st = db.prepare(QStringLiteral("update sysUser set 密码=? where 用户名=?"));
        bindTexts(st, {h, QStringLiteral("管理员")});
        sqlite3_finalize(st);
    };
    // Stored in place of the administrator's hash so the sign-in's check costs as little as it
    // can; the saved hash goes back after the runs.
    storeHash(QString::fromLatin1(cheap));
    r.operation =
        QStringLiteral("login → main window (simulated box; the password check, %1 ms, left out)").arg(ms(hashing));
    // Makes the main window run the simulated caller-ID box; cleared again after the runs.
    CallerIdBackend = QStringLiteral("sim");
    Form1* shown = nullptr;
    // Used as the untimed prepare step and once at the end: the previous main window is deleted,
    // every form unloaded and pending events handled, so each run signs in from scratch.
    auto closeMain = [&] {
        delete shown;
        shown = nullptr;
        forms().unloadAll();
        QApplication::processEvents();
    };
    r.program = timed(
        runs, r.operation, closeMain,
        [&] {
            // A new sign-in window on each run; when it signals, a main window is built and shown,
            // and with delete-on-close off closeMain's delete is its only deletion.
            frmLogin login;
            QObject::connect(&login, &frmLogin::signedIn, [&] {
                shown = new Form1;
                shown->setAttribute(Qt::WA_DeleteOnClose, false);
                shown->show();
            });
            login.show();
            control<QComboBox>(&login, "cboUser")->setEditText(QStringLiteral("管理员"));
            control<QLineEdit>(&login, "txtPsw")->setText(QString());
            control<QPushButton>(&login, "cmdOK")->click();
            QApplication::processEvents();
            // 1 only when the main window shows and the sign-in window has gone.
            return shown && shown->isVisible() && !login.isVisible() ? 1 : 0;
        },
        &r.rows);
    r.rss = rssMb();
    closeMain();
    storeHash(hash);
    CallerIdBackend.clear();
    Sqlite db(dbPath);
    int raw = 0;
    r.raw = timed(
        runs, r.operation, nullptr,
        [&] {
            // Both reads are timed, but only the administrator's row is returned, which must be 1
            // like the program's result.
            db.rows(QStringLiteral("select * from sysUser"), {});
            return db.rows(QStringLiteral("select * from sysUser where 用户名=?"), {QStringLiteral("管理员")});
        },
        &raw);
    check(r, raw);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is already chosen, so the windows run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    // The subcommand is only recognised as the first word; the options after it are the same for
    // every mode.
    const bool generateOnly = !args.isEmpty() && args.first() == QLatin1String("generate");
    if (generateOnly) args.removeFirst();
    const bool oldDeskOnly = !args.isEmpty() && args.first() == QLatin1String("old-desk");
    if (oldDeskOnly) args.removeFirst();
    double scale = 1.0;
    int runs = 5;
    QString out;
    // Each option takes the next word; a missing value is an empty string, so its number fails to
    // parse and the usage message ends the run. --out and --db fill the same variable.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        bool ok = true;
        if (a == QLatin1String("--scale"))
            scale = value.toDouble(&ok), ++i;
        else if (a == QLatin1String("--runs"))
            runs = value.toInt(&ok), ++i;
        else if (a == QLatin1String("--out") || a == QLatin1String("--db"))
            out = value, ++i;
        else
            ok = false;
        if (!ok || scale <= 0 || runs < 1)
            die(QStringLiteral("usage: lhdesk-bench [generate | old-desk] [--scale S] [--runs N] [--out FILE]"));
    }
    // Today at noon, fixed for the whole run.
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    if (generateOnly) {
        if (out.isEmpty()) die(QStringLiteral("generate needs --out FILE"));
        generate(out, scale, now);
        return 0;
    }
    if (oldDeskOnly) {
        if (out.isEmpty()) die(QStringLiteral("old-desk needs --out FOLDER"));
        writeOldDeskFolder(out, scale, now);
        return 0;
    }
    // The temporary folder becomes the program folder, so the database and the import's files live
    // there and go when it is removed.
    QTemporaryDir home;
    ProgramFolder::use(home.path());
    const QString path = ProgramFolder::databasePath();
    QElapsedTimer made;
    made.start();
    // A database named with --db is generated once and then reused; the run works on a copy of it.
    const bool reused = !out.isEmpty() && QFile::exists(out);
    if (out.isEmpty()) {
        generate(path, scale, now);
    } else {
        if (!reused) generate(out, scale, now);
        // The runs work on a copy, so their writes never reach the named file.
        QFile::remove(path);
        if (!QFile::copy(out, path)) die(QStringLiteral("cannot copy ") + out);
    }
    const Sizes n = sizesAt(scale);
    QTextStream cout(stdout);
    // %8 comes first in the text but takes the last argument, the generated or reused note.
    cout << QStringLiteral("%8 scale %1 (%2 rooms, %3 clients, %4 bookings, %5 today, %6 calls) in %7 ms\n\n")
                .arg(scale)
                .arg(n.rooms)
                .arg(n.clients)
                .arg(n.bookings)
                .arg(n.today)
                .arg(n.calls)
                .arg(made.elapsed())
                .arg(reused ? QStringLiteral("reused %1 of").arg(out) : QStringLiteral("generated"));
    cout.flush();

    QString error;
    // The program's connection stays open through every row up to the import; its clock is fixed
    // at the same noon the data was generated around.
    if (!Db::open(path, &error)) die(error);
    forms().unloadAll();
    ResetProcessState();
    Clock::set(now);
    MessageBox::setTestMode(true);
    InstallWorkbenchPort();

    QList<Result> results;
    // The order matters: the booking saves add rows only after every row that counts today's
    // bookings has run, and each row that changes data restores what the later ones depend on.
    results += arrivalQuery(QStringLiteral("query by arrival time, one year"), path, runs, now.addDays(-365), now);
    results += arrivalQuery(QStringLiteral("query by arrival time, one month"), path, runs, now.addDays(-30), now);
    results << callTab(path, runs, now);
    results << workbenchOpen(path, runs, now);
    results << reminderPass(path, runs, now);
    results << roomMarks(runs);
    results << saveBooking(path, runs, now);
    results << loginToMainWindow(path, runs);
    results << callPruning(path, runs, n, now);
    // The program's connection is closed before the child process imports and SQLite attaches the
    // generated file.
    forms().unloadAll();
    Db::close();
    results << oldDeskImport(path, home.path());

    cout << QStringLiteral(
                "| operation (scale %1, median of %2) | lhdesk ms | raw SQLite ms | ratio | rows | RSS MB |\n")
                .arg(scale)
                .arg(runs);
    cout << "|---|---|---|---|---|---|\n";
    // The ratio is printed only when the raw side has a positive time, "—" otherwise.
    for (const Result& r : results)
        cout << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                    .arg(r.operation, ms(r.program), ms(r.raw),
                         r.raw > 0 ? QString::number(r.program / r.raw, 'f', 1) + QStringLiteral("×")
                                   : QStringLiteral("—"))
                    .arg(r.rows)
                    .arg(r.rss);
    return 0;
}
