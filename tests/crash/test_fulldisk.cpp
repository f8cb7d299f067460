// A full disk and a read-only program folder: every save reports its own failure with the program's
// own text, and nothing stored before is lost.
//
// The full disk is a small tmpfs mounted over the program folder and filled to the last byte, which
// needs root (the test says so and skips otherwise). The read-only folder bites for root too: the
// actions then run with a plain user's file rights (PlainUser).

#include "support/testsupport.h"

#include "app/mainwindow.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "bookings/workbench.h"
#include "clients/newclient.h"
#include "core/callerid/simulateddevice.h"
#include "core/callerid/wavfile.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/rules/housekeeping.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "settings/recordingsettings.h"
#include "support/workbenchboxes.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <variant>

namespace {

// Fixed clock for ResetForTest; the backup made under it is expected as
// DataBak/LhData-2024-03-05.db, which the snapshot check below relies on.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0, 0));
// The text the booking, client and operator actions are expected to show when their database write
// fails.
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");

// The two ways a row of saveFailsAndKeepsWhatWasStored makes the program folder unwritable.
enum class Condition { FullDisk, ReadOnly };

// A missing or unreadable file comes back as an empty array, so it compares equal to an empty
// file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of every table, as text: what "nothing lost" compares.
QString dumpDatabase() {
    QString out;
    for (const Schema::Table& t : Schema::tables()) {
        QSqlQuery q(Db::connection());
        // A table that cannot be read ends the dump at once with its name, so the comparison with
        // the earlier dump fails and names that table.
        if (!q.exec(QStringLiteral("select * from ") + t.name)) return QStringLiteral("unreadable ") + t.name;
        out += t.name + QLatin1Char('\n');
        while (q.next()) {
            // Each cell ends with a bar, so an empty cell still shows and cells cannot run
            // together into the same text.
            for (int c = 0; c < q.record().count(); ++c)
                out += q.value(c).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The files of the folder and their contents, the database and its journal left out.
QMap<QString, QByteArray> folderFiles(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files and subfolders such as the backup and recording folders are included; keys are
    // paths relative to the folder, for example DataBak/LhData-2024-03-05.db.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        // The database and every file whose name starts with its name, such as its journal, are
        // compared row by row through dumpDatabase instead; .log files and the test's own filler
        // are left out too.
        if (name.startsWith(QLatin1String("LhData.db")) || name.endsWith(QLatin1String(".log")) ||
            name == QLatin1String("filler"))
            continue;
        files.insert(name, fileBytes(path));
    }
    return files;
}

// Fills the file system of `folder` to its last byte.
bool fill(const QString& folder) {
    // The filler lives inside the folder, so removing it later gives the space back to the
    // program.
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    const QByteArray block(64 * 1024, 'x');
    // Writes 64 KiB blocks until the disk refuses; each ENOSPC halves the block (65536, 32768, …
    // 1, then 0, which ends the loop), so even the last few bytes are taken. A short write keeps
    // the size, and the next call meets ENOSPC.
    for (qsizetype size = block.size(); size > 0;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(size));
        if (n < 0 && errno == ENOSPC)
            size /= 2;
        else if (n < 0)
            break;
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

// Directories keep their execute bits (0555), so the program can still enter them and read what
// they hold; only writing is taken away. Called again with false to give rights back before the
// final checks.
void setModes(const QString& folder, bool readOnly) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The folder itself goes first, as the iterator lists only what is inside it.
    QStringList entries{folder};
    while (it.hasNext())
        entries << it.next();
    for (const QString& e : entries)
        SetMode(e, QFileInfo(e).isDir() ? (readOnly ? 0555 : 0755) : (readOnly ? 0444 : 0644));
}

} // namespace

// Each data row builds its own program folder under a temporary directory; cleanup closes the
// forms, the database and any tmpfs the row mounted.
class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void saveFailsAndKeepsWhatWasStored_data();
    void saveFailsAndKeepsWhatWasStored();
    void recordingCutShortStaysPlayable_data();
    void recordingCutShortStaysPlayable();
    void cleanup();

private:
    // Returns false without root, which the callers turn into a skip.
    bool mountSmallDisk(const QString& at, const QByteArray& size = "1m");
    // Path of the tmpfs the current row mounted, empty when none; cleared once it is unmounted, so
    // a later row never unmounts it twice.
    QString m_mount;
};

void TestFullDisk::cleanup() {
    forms().unloadAll();
    delete forms().mainWindow();
    // The database is closed before the unmount, so its file on the tmpfs is no longer open when
    // the mount is detached.
    Db::close();
    // MNT_DETACH takes the mount off the path at once, even if a file under it is still open.
    if (!m_mount.isEmpty()) ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
    m_mount.clear();
}

bool TestFullDisk::mountSmallDisk(const QString& at, const QByteArray& size) {
    if (::geteuid() != 0) return false;
    QDir().mkpath(at);
    // mode=0755 on the tmpfs root lets the plain user of the read-only rows enter it; size caps
    // the whole disk, 1 MiB by default.
    const QByteArray options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) != 0) return false;
    m_mount = at;
    return true;
}

void TestFullDisk::saveFailsAndKeepsWhatWasStored_data() {
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<QString>("action");
    // Six actions times two conditions give twelve rows.
    for (const char* action : {"booking", "client", "operator", "recording", "settings", "backup"}) {
        QTest::addRow("full disk, %s", action) << Condition::FullDisk << QString::fromLatin1(action);
        QTest::addRow("read-only folder, %s", action) << Condition::ReadOnly << QString::fromLatin1(action);
    }
}

void TestFullDisk::saveFailsAndKeepsWhatWasStored() {
    QFETCH(Condition, condition);
    QFETCH(QString, action);
    QTemporaryDir base;
    // QTemporaryDir makes its folder for its owner only, so without this the plain user would stop
    // at base before reaching home.
    SetMode(base.path(), 0755); // a plain user reaches the folder
    const QString home = base.path() + QStringLiteral("/home");
    // The tmpfs must be mounted before ProgramFolder::use, so the database, settings and every
    // folder the program makes land on the small disk.
    if (condition == Condition::FullDisk && !mountSmallDisk(home))
        QSKIP("a full disk is a small tmpfs mounted over the program folder, which needs root");
    QVERIFY(ProgramFolder::use(home));
    QVERIFY(OpenProgramDatabase(false));
    ResetForTest(kNow);

    // What is stored before: a client, rooms, an operator, a setting, a backup and a recording.
    Exec(QStringLiteral("insert into ClientType (职务) values ('会员')"));
    // Two rooms; the booking action later clicks the first cell of the room grid.
    for (const char* r : {"101", "102"})
        Exec(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values (?, '标准间', '2', '')"),
             {QString::fromUtf8(r)});
    Exec(QStringLiteral("insert into Client (姓名, 电话1, 地址, 职务, 单位, 电话2, 备注, 登记时间) "
                        "values ('张伟', '13800138000', '北京', '会员', '', '', '', '2024-01-01 08:00')"));
    // 张三 is the operator the operator action looks up in the grid and edits.
    Exec(QStringLiteral("insert into sysUser values ('张三', ?, '10100', '前台')"), {QStringLiteral("hash")});
    QVERIFY(
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), REG_SZ, QStringLiteral("3")));
    // A backup made now, while the disk can still be written, so the folder snapshot holds it and
    // the backup action has an earlier file to keep.
    QCOMPARE(BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder()), BackupResult::Done);
    {
        // The writer sits in its own scope, so the file is finished and closed before the folder
        // snapshot reads it.
        WavWriter wav;
        QVERIFY(wav.open(ProgramFolder::recordFolder() + QStringLiteral("/13800138000_20240305090000.wav")));
        const QList<qint16> tone = ToneSamples(0, 800);
        wav.append(tone.constData(), tone.size());
    }

    // The window is open before the disk fills or the folder turns read-only.
    QWidget* window = nullptr;
    Form1* main = nullptr;
    // Every window is created and shown while the folder can still be written, so only the save
    // itself meets the full disk or the read-only folder.
    if (action == QLatin1String("booking")) {
        window = forms().get<Form3>();
    } else if (action == QLatin1String("client")) {
        window = forms().get<frmNewClient>();
    } else if (action == QLatin1String("operator")) {
        // The operator editor is reached as a user would: select 张三 in the operator grid, then
        // press cmdUser_1, which is expected to open frmUser for that row.
        auto* list = forms().get<frmCenterMa>();
        list->show();
        auto* users = Find<Grid>(list, QStringLiteral("msgUser"));
        for (int r = 1; r < users->Rows(); ++r)
            if (users->TextMatrix(r, 1) == QStringLiteral("张三")) users->setRow(r);
        QTest::mouseClick(Find<QPushButton>(list, QStringLiteral("cmdUser_1")), Qt::LeftButton);
        window = forms().peek<frmUser>();
        QVERIFY(window);
    } else if (action == QLatin1String("settings")) {
        window = forms().get<frmRecordset>();
    } else if (action == QLatin1String("backup")) {
        // Only the backup action needs a main window; the shutdown sequence below takes it as its
        // parent.
        main = new Form1;
    }
    if (window) window->show();

    // Both snapshots are taken after the windows open and before the disk fills, so whatever
    // opening a window writes is part of what must survive.
    const QString before = dumpDatabase();
    const QMap<QString, QByteArray> filesBefore = folderFiles(home);
    QVERIFY(filesBefore.contains(QStringLiteral("DataBak/LhData-2024-03-05.db")));
    QVERIFY(filesBefore.contains(QStringLiteral("lhdesk.ini")));
    // Filling is checked; setModes reports nothing.
    if (condition == Condition::FullDisk)
        QVERIFY(fill(home));
    else
        setModes(home, true);

    QStringList notices;
    bool recorded = true;
    {
        // Root ignores file modes, so the read-only rows run their actions with PlainUser's
        // rights; the optional ends with the block, before setModes gives write rights back.
        std::optional<PlainUser> plain;
        if (condition == Condition::ReadOnly) plain.emplace();
        if (action == QLatin1String("booking")) {
            // ClientBox 1 gets the phone and 0 the name; then a room cell is picked and Command2
            // and cmdOK are pressed, the same steps as the booking test in test_hostiletext.
            ClientBox(window, 1)->setText(QStringLiteral("13911112222"));
            ClientBox(window, 0)->setText(QStringLiteral("李四"));
            auto* rooms = Find<Grid>(window, QStringLiteral("msgTitle"));
            ClickCell(rooms, 1, 1);
            Find<QPushButton>(window, QStringLiteral("Command2"))->click();
            Find<QPushButton>(window, QStringLiteral("cmdOK"))->click();
        } else if (action == QLatin1String("client")) {
            Find<QLineEdit>(window, QStringLiteral("txtClient_0"))->setText(QStringLiteral("李四"));
            Find<QLineEdit>(window, QStringLiteral("txtClient_1"))->setText(QStringLiteral("13911112222"));
            QTest::mouseClick(Find<QPushButton>(window, QStringLiteral("cmdOK")), Qt::LeftButton);
        } else if (action == QLatin1String("operator")) {
            Find<QLineEdit>(window, QStringLiteral("Text1_3"))->setText(QStringLiteral("夜班"));
            QTest::mouseClick(Find<QPushButton>(window, QStringLiteral("cmdOk")), Qt::LeftButton);
        } else if (action == QLatin1String("recording")) {
            WavWriter wav;
            recorded = wav.open(ProgramFolder::recordFolder() + QStringLiteral("/13911112222_20240305100000.wav"));
        } else if (action == QLatin1String("settings")) {
            Find<QLineEdit>(window, QStringLiteral("txt"))->setText(QStringLiteral("5"));
            QTest::mouseClick(Find<QPushButton>(window, QStringLiteral("Command2")), Qt::LeftButton);
        } else if (action == QLatin1String("backup")) {
            // The backup runs as part of the shutdown sequence; every notice it shows is kept, so
            // the last one can be compared with the backup failure text.
            auto* sequence = new ShutdownSequence(main);
            connect(sequence, &ShutdownSequence::noticeShown, this, [&](const QString& t) { notices << t; });
            // An empty callback: only the notices matter here, not what follows shutdown.
            sequence->run([] {});
        }
    }

    // Space and rights come back before the checks, so the integrity check and both dumps read the
    // folder with the rights the program normally has.
    if (condition == Condition::FullDisk)
        QVERIFY(QFile::remove(home + QStringLiteral("/filler")));
    else
        setModes(home, false);

    // The failure is said in the program's own words.
    if (action == QLatin1String("booking"))
        QCOMPARE(FlashedTexts(), QStringList{kDbFailed});
    else if (action == QLatin1String("client") || action == QLatin1String("operator"))
        QCOMPARE(MessageBox::lastText(), kDbFailed);
    else if (action == QLatin1String("recording"))
        QVERIFY(!recorded);
    else if (action == QLatin1String("settings"))
        QCOMPARE(MessageBox::lastText(), SettingsSaveFailedText());
    else if (action == QLatin1String("backup"))
        QCOMPARE(notices.value(notices.size() - 1), QStringLiteral("数据备份失败 ！"));

    // Nothing stored before is lost, and nothing half-written is left.
    QCOMPARE(Scalar(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // The same rows as before the failed save: no partial insert or update stayed behind.
    QCOMPARE(dumpDatabase(), before);
    // The same files with the same bytes: nothing was truncated, replaced or added, not even an
    // empty recording or a half-written backup.
    QCOMPARE(folderFiles(home), filesBefore);
}

namespace {

// What a WAV reader makes of the file: the samples when the header is at the head and its sizes
// agree with the file, else the reason it is unreadable.
std::variant<QList<qint16>, QString> readWav(const QString& path) {
    // A missing file reads as 0 bytes and is reported as having no header.
    const QByteArray wav = fileBytes(path);
    if (wav.size() < 44) return QStringLiteral("%1 bytes, no header").arg(wav.size());
    const char* p = wav.constData();
    // Only the plain 44-byte layout is accepted: RIFF at 0, WAVEfmt and a space at 8, data at 36;
    // a file with other chunks between them is reported unreadable.
    if (memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVEfmt ", 8) != 0 || memcmp(p + 36, "data", 4) != 0)
        return QStringLiteral("no WAV header at the head of the file");
    const quint32 data = qFromLittleEndian<quint32>(p + 40);
    // Both sizes must fit the real file: with 20000 data bytes the RIFF size must be 20036 and the
    // file 20044 bytes long, so a header that was never brought up to date fails here.
    if (qFromLittleEndian<quint32>(p + 4) != 36 + data || 44 + qint64(data) != wav.size())
        return QStringLiteral("sizes %1/%2 for a file of %3 bytes")
            .arg(qFromLittleEndian<quint32>(p + 4))
            .arg(data)
            .arg(wav.size());
    QList<qint16> samples;
    // 16-bit little-endian samples from byte 44 on; a trailing odd byte is left out.
    for (qint64 i = 44; i + 1 < wav.size(); i += 2)
        samples << qFromLittleEndian<qint16>(p + i);
    return samples;
}

// The two ways recordingCutShortStaysPlayable cuts a recording short.
enum class Cut { FullDisk, FileSizeLimit };

} // namespace

// Needed so QTest can carry Cut through its data table and QFETCH.
Q_DECLARE_METATYPE(Cut)

void TestFullDisk::recordingCutShortStaysPlayable_data() {
    QTest::addColumn<Cut>("cut");
    QTest::newRow("a disk that fills up") << Cut::FullDisk;
    QTest::newRow("a write refused (file size limit)") << Cut::FileSizeLimit;
}

void TestFullDisk::recordingCutShortStaysPlayable() {
    QFETCH(Cut, cut);
    QTemporaryDir base;
    const QString home = base.path() + QStringLiteral("/home");
    // A 3 MiB disk instead of the 1 MiB default; the filler below then takes all of it but kRoom.
    if (cut == Cut::FullDisk && !mountSmallDisk(home, "3m"))
        QSKIP("a full disk is a small tmpfs mounted over the program folder, which needs root");
    // Unmounts when the test function returns, whether it passed or failed; the path is cleared so
    // cleanup does not unmount again.
    auto unmount = qScopeGuard([this] {
        if (!m_mount.isEmpty()) ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
        m_mount.clear();
    });
    QVERIFY(ProgramFolder::use(home));
    QDir().mkpath(ProgramFolder::recordFolder());
    // 48 KB left for the recording: three seconds of sound.
    constexpr qint64 kRoom = 48 * 1024;
    // The file-size limit in force before, put back on every way out of the test.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the test
    // process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
    });
    if (cut == Cut::FullDisk) {
        QVERIFY(fill(home));
        // Shrinking the filler by kRoom frees exactly that many bytes on the otherwise full disk.
        QVERIFY(QFile::resize(home + QStringLiteral("/filler"),
                              QFileInfo(home + QStringLiteral("/filler")).size() - kRoom));
    } else {
        // Only the soft limit changes, so putting the saved values back needs no extra rights; any
        // write that would grow a file past 48 KiB then fails with EFBIG.
        struct rlimit limit = before;
        limit.rlim_cur = kRoom;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }

    // The simulated box records in real time; its writer meets the end of the room and stops.
    SimulatedDevice box(home, 1);
    QVERIFY(box.QNV_OpenDevice(0, 0, QString()) > 0);
    // The spy exists before the recording starts, so a failure signalled at once is still caught.
    QSignalSpy failed(&box, &CallerIdDevice::recordingFailed);
    const QString path = ProgramFolder::recordFolder() + QStringLiteral("/2024-03-05 100000.wav");
    const qint32 handle = box.QNV_RecordFile(0, DeviceCall::RecordStart, 0, DeviceCall::RecordFormat, path);
    QVERIFY(handle >= 1);
    // Up to 8 seconds: with three seconds of room the failure should come well before that.
    QVERIFY(failed.wait(8000));
    QCOMPARE(failed.size(), 1);
    // The signal carries the channel, the handle RecordStart returned, the file path and the errno
    // of the failed write, in that order.
    QCOMPARE(failed.at(0).at(0).value<qint16>(), qint16(0));
    QCOMPARE(failed.at(0).at(1).toInt(), handle);
    QCOMPARE(failed.at(0).at(2).toString(), path);
    const int error = failed.at(0).at(3).toInt();
    // ENOSPC when the disk is full, EFBIG when the size limit refuses the write.
    QCOMPARE(error, cut == Cut::FullDisk ? ENOSPC : EFBIG);
    QCOMPARE(box.runningRecordings(), 0);
    QCOMPARE(box.QNV_RecordFile(0, DeviceCall::RecordStop, handle, 0, QString()), 0); // already stopped
    if (cut == Cut::FullDisk) QCOMPARE(RecordingFailedText(path, error), QStringLiteral("录音失败：磁盘已满 ") + path);
    // The guard is dismissed and the limit and signal handler are restored here, before the device
    // closes and the file is read, so neither step runs under the 48 KiB limit.
    restore.dismiss();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    box.QNV_CloseDevice(DeviceCall::CloseAll, 0);

    // Every sample written before the failure, behind a header that says how many there are.
    const auto read = readWav(path);
    // The reason readWav gives becomes the failure message.
    if (const QString* unreadable = std::get_if<QString>(&read)) QFAIL(qPrintable(*unreadable));
    const QList<qint16> samples = std::get<QList<qint16>>(read);
    // More samples than WavWriter::kSampleRate means more than one second of sound was kept.
    QVERIFY2(samples.size() > WavWriter::kSampleRate, qPrintable(QString::number(samples.size())));
    // Two bytes per sample plus the header stay within the room that was left.
    QVERIFY(samples.size() * 2 + 44 <= kRoom);
    // The samples are the tone's first ones in order, so none were lost, doubled or garbled before
    // the cut.
    QCOMPARE(samples, ToneSamples(0, samples.size()));
}

// Builds the application the windows need and runs each slot once per data row.
QTEST_MAIN(TestFullDisk)
#include "test_fulldisk.moc"
