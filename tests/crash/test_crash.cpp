// Killed at any write: each operation runs in a child process (crashchild) that kills itself with
// SIGKILL at its Nth file write (killshim, preloaded), and the program folder it leaves must still be
// one the program starts from, with every action of several rows wholly there or wholly absent, the
// previous backup untouched, a recording playable and the settings file readable.
//
// By default about a hundred points spread over each operation are tried; LHDESK_KILL_POINTS=all
// tries every one.

#include "crashfixture.h"
#include "support/testsupport.h"

#include "app/startup.h"
#include "core/callerid/wavfile.h"
#include "core/db/database.h"
#include "core/rules/housekeeping.h"
#include "core/stores/operators.h"
#include "core/system/clock.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

namespace {

// What a fixture held before the child ran, where the folder alone cannot tell it.
struct Fixture {
    QByteArray previousBackup; // DataBak/LhData.db before the child ran
    QByteArray freshBackup;    // what a backup of the fixture's database holds
    // The number of indexes after the fixture is built. checkPrune requires this count to be
    // unchanged.
    int indexes = 0;
    // The number of Room rows after the fixture adds its five room types. Maintenance must leave
    // this count alone.
    int rooms = 0;
};

// Copies the folder recursively, hidden and system entries included, so every kill run starts from
// identical content. Directories are created with mkpath, and any file that fails to copy aborts
// the test.
void copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(it.filePath(), target))
            qFatal("cannot copy %s", qPrintable(it.filePath()));
    }
}

// Returns an empty array for a file that cannot be opened, so a missing backup compares as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Today's generation of the backup in `folder`.
QString todaysBackup(const QString& folder) {
    // The name comes from BackupGenerationName with Clock::today(), so the parent and child must
    // see the same date for the names to match.
    return folder + QLatin1Char('/') + BackupGenerationName(QStringLiteral("LhData.db"), Clock::today());
}

int count(const QString& sql, const QVariantList& values = {}) {
    return Count(sql, values);
}

// Builds one template per operation. It opens a database in `folder` and aborts if that fails,
// adds five room types and refills the working data. It then adds call records for the two prune
// operations, or two backups for "backup". Finally it writes two settings, records the index and
// room counts, and closes the database so that copies of the folder hold everything.
Fixture makeTemplate(const QString& op, const QString& folder) {
    Fixture fx;
    ProgramFolder::use(folder);
    QString problem;
    if (!OpenProgramDatabase(false, &problem)) qFatal("fixture database: %s", qPrintable(problem));
    for (int i = 0; i < 5; ++i)
        Exec(QStringLiteral("insert into Room values (?)"), {QStringLiteral("房型%1").arg(i)});
    if (!Crash::refillWorkingData()) qFatal("fixture content");
    // "prune" starts with 60 old and 20 kept calls, and "prune-many" with 8000 old and 4000 kept,
    // both taken from the fixture constants.
    if (op == QLatin1String("prune") && !Crash::refillCalls(Crash::kPruneOld, Crash::kPruneKept)) qFatal("fixture");
    if (op == QLatin1String("prune-many") && !Crash::refillCalls(Crash::kManyOld, Crash::kManyKept)) qFatal("fixture");
    // The first backup goes into the folder's own DataBak, and its bytes become previousBackup.
    // After booking 999 changes the database, a second backup into a temporary folder gives
    // freshBackup, which is what a completed backup by the child should match. The two must
    // differ, or checkBackup could not tell them apart.
    if (op == QLatin1String("backup")) {
        if (BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder()) != BackupResult::Done)
            qFatal("fixture backup");
        fx.previousBackup = readAll(todaysBackup(ProgramFolder::backupFolder()));
        // The database moves on after that copy, so the next one differs from it.
        if (!Bookings::addWithClient(Crash::bookingClient(999), Crash::bookingRooms(999))) qFatal("fixture");
        QTemporaryDir fresh;
        if (BackupDatabase(ProgramFolder::databasePath(), fresh.path()) != BackupResult::Done) qFatal("fixture");
        fx.freshBackup = readAll(todaysBackup(fresh.path()));
        if (fx.freshBackup.isEmpty() || fx.freshBackup == fx.previousBackup) qFatal("fixture backups");
    }
    // kSettingsOld is the value checkSettings accepts when the child wrote no settings. The second
    // value, "3", must survive every kill.
    WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, Crash::kSettingsValue, REG_SZ, Crash::kSettingsOld);
    WriteRegValue(RegRoot::LocalMachine, RegKeyBrelvo, Crash::kOtherValue, REG_SZ, QStringLiteral("3"));
    fx.indexes = count(QStringLiteral("select count(*) from sqlite_master where type='index'"));
    fx.rooms = count(QStringLiteral("select count(*) from Room"));
    Db::close();
    return fx;
}

// ---------------------------------------------------------------- what the folder must hold

QString checkBookings(bool finished) {
    // Walks the rounds in order. Each booking must be wholly there, meaning one Client row and
    // exactly its rooms, or wholly absent. Once one round is absent, no later round may be
    // present.
    int present = 0;
    bool lost = false;
    for (int i = 1; i <= Crash::kBookingRounds; ++i) {
        const QString name = Crash::bookingClient(i).name;
        const int clients = count(QStringLiteral("select count(*) from Client where 姓名=?"), {name});
        QStringList rooms;
        // Sorting inside the subquery makes the list come out as, for example, "101,102,103". With
        // no rows, SkipEmptyParts leaves the list empty.
        for (const QString& r :
             Scalar(QStringLiteral("select group_concat(房间, ',') from (select 房间 from DinnerList "
                                   "where 姓名=? order by 房间)"),
                    {name})
                 .split(QLatin1Char(','), Qt::SkipEmptyParts))
            rooms << r;
        if (clients == 0 && rooms.isEmpty()) {
            lost = true;
            continue;
        }
        QStringList expected;
        for (const Booking& b : Crash::bookingRooms(i))
            expected << b.room;
        // A kill between the client insert and its rooms would leave 1 client and no rooms, which
        // is reported here as half stored.
        if (clients != 1 || rooms != expected)
            return QStringLiteral("booking %1 half stored: %2 clients, rooms %3")
                .arg(i)
                .arg(clients)
                .arg(rooms.join(','));
        if (lost) return QStringLiteral("booking %1 stored after an earlier one was lost").arg(i);
        ++present;
    }
    if (finished && present != Crash::kBookingRounds)
        return QStringLiteral("only %1 bookings after a full run").arg(present);
    // With 4 bookings present, DinnerList must hold 60 + 4 * 3 = 72 rows and Client 64. Any other
    // total means rows outside the booking rounds changed.
    if (count(QStringLiteral("select count(*) from DinnerList")) !=
            Crash::kRefillRows + present * Crash::kRoomsPerBooking ||
        count(QStringLiteral("select count(*) from Client")) != Crash::kRefillRows + present)
        return QStringLiteral("rows other than the bookings changed");
    return {};
}

QString checkOperator(bool finished) {
    // Replacing an operator must never leave it missing or doubled, so exactly two rows must
    // remain.
    if (count(QStringLiteral("select count(*) from sysUser")) != 2)
        return QStringLiteral("%1 operators").arg(count(QStringLiteral("select count(*) from sysUser")));
    const Loaded<std::optional<Operator>> op = Operators::find(Crash::kOperator);
    if (!op.ok || !op->has_value()) return QStringLiteral("the operator is gone");
    const Operator& o = **op;
    // Both operators were given the same hash in the fixture, so a replacement that keeps the
    // password still matches the administrator's.
    if (o.passwordHash != Scalar(QStringLiteral("select 密码 from sysUser where 用户名='管理员'")))
        return QStringLiteral("the password changed");
    // The fixture values are allowed only when the child was killed before its first replace took
    // effect.
    if (o.description == Crash::kOperatorDescription && o.rights == Crash::kOperatorRights)
        return finished ? QStringLiteral("the operator unchanged after a full run") : QString();
    // Description and rights must come from the same round. After a full run they must come from
    // the last round, kOperatorRounds.
    for (int i = 1; i <= Crash::kOperatorRounds; ++i)
        if (o.description == Crash::operatorDescription(i) && o.rights == Crash::operatorRights(i))
            return finished && i != Crash::kOperatorRounds ? QStringLiteral("not the last replace") : QString();
    return QStringLiteral("a mixed row: %1 %2").arg(o.rights, o.description);
}

// Returns one count per table, in the same order as `tables`.
QList<int> counts(const QStringList& tables) {
    QList<int> n;
    for (const QString& t : tables)
        n << count(QStringLiteral("select count(*) from ") + t);
    return n;
}

// All seven tables must be at their full counts or all at their done counts. "initialise" keeps
// only the administrator and empties the base tables, while "clear" keeps both the base tables and
// both operators. Room and SetTime must be untouched either way.
QString checkMaintenance(bool initialise, bool finished, const Fixture& fx) {
    const QStringList tables = {QStringLiteral("Client"), QStringLiteral("DinnerList"), QStringLiteral("hisTel"),
                                QStringLiteral("Area"),   QStringLiteral("ClientType"), QStringLiteral("Desk"),
                                QStringLiteral("sysUser")};
    const int f = Crash::kRefillRows, b = Crash::kRefillBaseRows;
    const QList<int> full = {f, f, f, b, b, b, 2};
    const QList<int> done = initialise ? QList<int>{0, 0, 0, 0, 0, 0, 1} : QList<int>{0, 0, 0, b, b, b, 2};
    const QList<int> now = counts(tables);
    if (count(QStringLiteral("select count(*) from Room")) != fx.rooms ||
        count(QStringLiteral("select count(*) from SetTime")) != 1)
        return QStringLiteral("room types or thresholds touched");
    // Full counts pass only when the child was killed.
    if (now == full) return finished ? QStringLiteral("still full after a full run") : QString();
    if (now != done) {
        // Lists every table's count, for example "half done: Client=0 DinnerList=60 ...", so the
        // mixed state is visible.
        QStringList parts;
        for (int i = 0; i < tables.size(); ++i)
            parts << QStringLiteral("%1=%2").arg(tables[i]).arg(now[i]);
        return QStringLiteral("half done: ") + parts.join(' ');
    }
    // After "initialise" the single remaining row, with its columns joined, must read exactly as
    // the administrator does once initialised.
    if (initialise &&
        Scalar(QStringLiteral("select 用户名 || 权限 || 描述 from sysUser")) != QStringLiteral("管理员11111不能删除"))
        return QStringLiteral("the administrator is not as initialised");
    return {};
}

// Kept calls must all survive at every point. The old calls and the work rows must both be as in
// the fixture or both gone. A mix counts as half pruned, and so does any change in the index
// count.
QString checkPrune(int old, int kept, bool finished, const Fixture& fx) {
    const QString limit = Crash::pruneLimit();
    // The calls are split at pruneLimit() by text comparison. The 2025 and 2026-03 times written
    // by insertCalls fall on opposite sides of it.
    const int nowOld = count(QStringLiteral("select count(*) from hisTel where 来电时间<?"), {limit});
    const int nowKept = count(QStringLiteral("select count(*) from hisTel where 来电时间>=?"), {limit});
    const int work = count(QStringLiteral("select count(*) from DeliverGroupPnt"));
    if (count(QStringLiteral("select count(*) from sqlite_master where type='index'")) != fx.indexes)
        return QStringLiteral("the call records' indexes changed");
    if (nowKept != kept) return QStringLiteral("%1 kept calls of %2").arg(nowKept).arg(kept);
    if (nowOld == old && work == Crash::kWorkRows)
        return finished ? QStringLiteral("nothing pruned after a full run") : QString();
    if (nowOld == 0 && work == 0) return {};
    return QStringLiteral("half pruned: %1 old calls, %2 work rows").arg(nowOld).arg(work);
}

// Today's copy must equal freshBackup, or, only after a kill, previousBackup. A further backup
// must then succeed and leave DataBak holding that one file and nothing else left from the
// interrupted run.
QString checkBackup(bool finished, const Fixture& fx) {
    const QString copy = todaysBackup(ProgramFolder::backupFolder());
    const QByteArray now = readAll(copy);
    // After a full run, even a copy equal to previousBackup fails.
    if (now != fx.freshBackup && (finished || now != fx.previousBackup))
        return QStringLiteral("the copy in DataBak is neither the previous one nor a whole new one (%1 bytes)")
            .arg(now.size());
    // The next backup goes through and clears what the cut-off one left.
    QString why;
    if (BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder(), &why) != BackupResult::Done)
        return QStringLiteral("the next backup failed: ") + why;
    const QStringList left = QDir(ProgramFolder::backupFolder()).entryList(QDir::Files | QDir::Hidden);
    if (left != QStringList{QFileInfo(copy).fileName()}) return QStringLiteral("left in DataBak: ") + left.join(' ');
    return {};
}

// A missing recording is allowed only after a kill. Otherwise the file needs a 44-byte header with
// RIFF, WAVE and fmt, PCM format 1 at offset 20, the expected sample rate at offset 24, and data
// at offset 36.
QString checkRecording(bool finished) {
    const QString path = Crash::recordingPath();
    if (!QFile::exists(path)) return finished ? QStringLiteral("no recording after a full run") : QString();
    const QByteArray wav = readAll(path);
    if (wav.size() < 44) return QStringLiteral("a recording of %1 bytes, without its header").arg(wav.size());
    const char* p = wav.constData();
    const quint32 riff = qFromLittleEndian<quint32>(p + 4), data = qFromLittleEndian<quint32>(p + 40);
    if (memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVEfmt ", 8) != 0 || memcmp(p + 36, "data", 4) != 0 ||
        qFromLittleEndian<quint16>(p + 20) != 1 || qFromLittleEndian<quint32>(p + 24) != WavWriter::kSampleRate)
        return QStringLiteral("a broken header");
    // The RIFF size must equal 36 plus the data size, and the data size must be even and within
    // the file.
    if (riff != 36 + data || data % 2 != 0 || 44 + qint64(data) > wav.size())
        return QStringLiteral("header sizes %1/%2 for a file of %3 bytes").arg(riff).arg(data).arg(wav.size());
    const qint64 block = Crash::kRecordingBlockSamples * 2;
    // At most one block, 400 samples × 2 bytes = 800 bytes, may lie past the size the header
    // records. In other words, the header may lag the written samples by one block at most.
    if (wav.size() - 44 - qint64(data) > block)
        return QStringLiteral("%1 bytes beyond the header's size").arg(wav.size() - 44 - qint64(data));
    // A full run must hold 60 × 800 = 48000 bytes of samples.
    if (finished && data != quint32(Crash::kRecordingBlocks * block)) return QStringLiteral("a short recording");
    // Every sample the header covers, data / 2 of them counted from sample 0, must equal the
    // generated tone.
    const QList<qint16> tone = ToneSamples(0, data / 2);
    for (qint64 i = 0; i < tone.size(); ++i)
        if (qFromLittleEndian<qint16>(p + 44 + 2 * i) != tone[i])
            return QStringLiteral("sample %1 is not what was recorded").arg(i);
    return {};
}

// Each setting must be readable and hold a value that was actually written. The other setting must
// still be "3", and after a full "settings" run the value must be the last round's. A new write
// must then succeed within 2 s.
QString checkSettings(bool finished, bool written) {
    // The program starts again more than a second after it was killed: what it finds then is a lock
    // file that old.
    const QString lock = ProgramFolder::settingsPath() + QStringLiteral(".lock");
    if (QFile::exists(lock)) {
        QFile f(lock);
        if (!f.open(QIODevice::ReadWrite) ||
            !f.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime))
            return QStringLiteral("cannot age the lock file");
    }
    QSettings s(ProgramFolder::settingsPath(), QSettings::IniFormat);
    // Reads every key so that status() reports a file that does not parse.
    s.allKeys();
    if (s.status() != QSettings::NoError) return QStringLiteral("the settings file does not read");
    if (ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, Crash::kOtherValue) != QStringLiteral("3"))
        return QStringLiteral("another setting was lost");
    const QString v = ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, Crash::kSettingsValue);
    bool known = v == Crash::kSettingsOld;
    // The loop runs only for the "settings" operation. Every other operation must leave
    // kSettingsOld in place.
    for (int i = 1; written && i <= Crash::kSettingsRounds; ++i)
        known = known || v == Crash::settingsValue(i);
    if (!known) return QStringLiteral("the setting holds \"%1\"").arg(v);
    if (finished && written && v != Crash::settingsValue(Crash::kSettingsRounds))
        return QStringLiteral("not the last value");
    // And the next write goes through at once (no lock left behind that holds it up).
    QElapsedTimer waited;
    waited.start();
    if (!WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, Crash::kSettingsValue, REG_SZ, QStringLiteral("7")) ||
        ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, Crash::kSettingsValue) != QStringLiteral("7"))
        return QStringLiteral("the settings cannot be written again");
    // A wait of more than 2000 ms means the write was held up by a stale lock.
    if (waited.elapsed() > 2000)
        return QStringLiteral("the next settings write waited %1 ms for a lock left behind").arg(waited.elapsed());
    return {};
}

// The folder as the program finds it at its next start.
QString checkFolder(const QString& op, const QString& folder, bool finished, const Fixture& fx) {
    ProgramFolder::use(folder);
    QString problem;
    if (!OpenProgramDatabase(false, &problem)) return QStringLiteral("the program does not start: ") + problem;
    QString result;
    const QString integrity = Scalar(QStringLiteral("pragma integrity_check"));
    if (integrity != QStringLiteral("ok"))
        result = QStringLiteral("integrity_check: ") + integrity;
    else if (op == QLatin1String("booking"))
        result = checkBookings(finished);
    else if (op == QLatin1String("operator"))
        result = checkOperator(finished);
    else if (op == QLatin1String("clear") || op == QLatin1String("initialise"))
        result = checkMaintenance(op == QLatin1String("initialise"), finished, fx);
    else if (op == QLatin1String("prune"))
        result = checkPrune(Crash::kPruneOld, Crash::kPruneKept, finished, fx);
    else if (op == QLatin1String("prune-many"))
        result = checkPrune(Crash::kManyOld, Crash::kManyKept, finished, fx);
    else if (op == QLatin1String("backup"))
        result = checkBackup(finished, fx);
    else if (op == QLatin1String("recording"))
        result = checkRecording(finished);
    if (result.isEmpty()) result = checkSettings(finished, op == QLatin1String("settings"));
    Db::close();
    return result;
}

// ---------------------------------------------------------------- the child

struct Run {
    // True only for a crash exit whose code is SIGKILL. Qt reports the signal number as the exit
    // code of a crash exit.
    bool killed = false; // by SIGKILL
    bool finished = false;
    QString text;
};

// Starts crashchild with the operation and folder and killshim preloaded. killAt = 0 sets no
// LHDESK_KILL_AT, so the child runs to its end. After 120 s the child is killed and both flags
// stay false.
Run runChild(const QString& op, const QString& folder, qint64 killAt, const QString& countFile = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LHDESK_KILLSHIM));
    if (killAt > 0) env.insert(QStringLiteral("LHDESK_KILL_AT"), QString::number(killAt));
    if (!countFile.isEmpty()) env.insert(QStringLiteral("LHDESK_COUNT_WRITES"), countFile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(LHDESK_CRASHCHILD), {op, folder});
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.text = QStringLiteral("the child did not end");
        return r;
    }
    r.killed = p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGKILL;
    r.finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.text = QString::fromLocal8Bit(p.readAll()).trimmed() +
             QStringLiteral(" (exit status %1, code %2)").arg(int(p.exitStatus())).arg(p.exitCode());
    return r;
}

// Tries every point when LHDESK_KILL_POINTS is "all" or total ≤ 150. Otherwise it picks 100 points
// spread evenly from 1 to total: for total = 1000, k = 1 gives 11 and k = 2 gives 21.
QList<qint64> killPoints(qint64 total) {
    QList<qint64> points;
    if (qEnvironmentVariable("LHDESK_KILL_POINTS") == QLatin1String("all") || total <= 150) {
        for (qint64 i = 1; i <= total; ++i)
            points << i;
    } else {
        for (qint64 k = 0; k < 100; ++k)
            points << 1 + k * (total - 1) / 99;
    }
    // At total + 1 the kill is never reached, so this run must finish and pass the full-run
    // checks.
    points << total + 1; // past the last write: the run finishes
    return points;
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    // An empty LHDESK_KILLSHIM means no shim was built, so there is nothing to preload.
    void initTestCase() {
        if (QStringLiteral(LHDESK_KILLSHIM).isEmpty())
            QSKIP("the crash test preloads a library into its child, which the sanitizer build cannot do; "
                  "it runs in the normal build");
    }

    void killedAtAnyWrite_data() {
        QTest::addColumn<QString>("op");
        for (const char* op :
             {"booking", "operator", "clear", "initialise", "prune", "prune-many", "backup", "recording", "settings"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    // For each operation, a first unkilled run in a copy of the template counts the points and
    // must pass the full-run checks. Each kill point then gets a fresh copy of the template, a
    // child that must be killed (or must finish, past the end), and a folder check. A failing
    // folder is kept for inspection.
    void killedAtAnyWrite() {
        QFETCH(QString, op);
        QTemporaryDir templ;
        const Fixture fx = makeTemplate(op, templ.path());

        // The whole run, counting its points.
        QTemporaryDir counted;
        copyFolder(templ.path(), counted.path());
        // The count file sits beside the copied folder, not inside it, so it does not change what
        // the folder checks see.
        const QString countFile = counted.path() + QStringLiteral(".count");
        const Run whole = runChild(op, counted.path(), 0, countFile);
        QVERIFY2(whole.finished, qPrintable(whole.text));
        // killshim writes this count when the child exits.
        const qint64 total = readAll(countFile).trimmed().toLongLong();
        QFile::remove(countFile);
        // Fewer than 100 points would mean the operation writes less than the rounds constants are
        // sized for.
        QVERIFY2(total >= 100, qPrintable(QStringLiteral("only %1 kill points").arg(total)));
        const QString afterWhole = checkFolder(op, counted.path(), true, fx);
        QVERIFY2(afterWhole.isEmpty(), qPrintable(QStringLiteral("after a full run: ") + afterWhole));

        const QList<qint64> points = killPoints(total);
        for (qint64 at : points) {
            QTemporaryDir dir;
            copyFolder(templ.path(), dir.path());
            const Run run = runChild(op, dir.path(), at);
            const bool pastEnd = at > total;
            const QString where = QStringLiteral("%1, point %2 of %3: ").arg(op).arg(at).arg(total);
            if (pastEnd ? !run.finished : !run.killed) {
                dir.setAutoRemove(false);
                QFAIL(qPrintable(where + QStringLiteral("the child was not killed: ") + run.text));
            }
            const QString problem = checkFolder(op, dir.path(), pastEnd, fx);
            if (!problem.isEmpty()) {
                dir.setAutoRemove(false);
                QFAIL(qPrintable(where + problem + QStringLiteral(" (folder kept: %1)").arg(dir.path())));
            }
        }
        // The count of points tried excludes the extra run past the end.
        qInfo("%s: %lld kill points, %lld tried", qPrintable(op), total, qint64(points.size() - 1));
    }
};

QTEST_GUILESS_MAIN(CrashTest)
#include "test_crash.moc"
