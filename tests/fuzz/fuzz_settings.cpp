// The settings file lhdesk.ini as anyone may have edited it, and the readers that turn its texts
// into numbers and choices: each gives a number in its range or its default, never a crash.

#include "fuzzcheck.h"

#include "core/callerid/device.h"
#include "core/rules/eventrecord.h"
#include "core/rules/recordings.h"
#include "core/rules/skinrules.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kRecordingValues[] = {QStringLiteral("录音空间"), QStringLiteral("保留录音天数"),
                                    QStringLiteral("是否录音")};
const QString kSkinValues[] = {Skin::PicturePathValue, Skin::TileValue, Skin::PictureAlphaValue,
                               Skin::WindowAlphaValue};

// The number readers over one text.
void checkNumbers(const QString& text) {
    bool isInt = false;
    const int n = text.trimmed().toInt(&isInt);
    FUZZ_CHECK(Skin::pictureAlpha(text) == (isInt ? qBound(0, n, 255) : Skin::DefaultPictureAlpha));
    FUZZ_CHECK(Skin::windowAlpha(text) == (isInt ? qBound(Skin::MinWindowAlpha, n, 255) : Skin::DefaultWindowAlpha));
    if (Skin::tiles(text)) FUZZ_CHECK(text.trimmed().isEmpty() || text.trimmed().toDouble() == 1.0);
    const int keep = RecordingKeepDaysValue(text);
    FUZZ_CHECK(keep >= 0 && keep <= 1000000000);
}

// What the settings file says through every reader of it.
void checkReaders() {
    const int channels = SimulatedChannelCount();
    FUZZ_CHECK(channels >= 1 && channels <= 64);
    const DeviceSettings s = LoadDeviceSettings();
    FUZZ_CHECK(!s.backend.isEmpty() && s.backend == s.backend.toLower());
    FUZZ_CHECK(s.baud > 0);
    FUZZ_CHECK(s.silence >= 1 && s.silence <= 3600);
    FUZZ_CHECK(s.ncidPort >= 1 && s.ncidPort <= 65535);
    const QString kind = ChosenDeviceKind();
    FUZZ_CHECK(kind == QLatin1String("none") || kind == QLatin1String("sim") || kind == QLatin1String("modem") ||
               kind == QLatin1String("ncid"));
    for (const QString& name : kRecordingValues) {
        const QString v = ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, name);
        FUZZ_CHECK(!v.contains(QChar(0)) && ToAnsi(v).size() < 1024);
        checkNumbers(v);
    }
    for (const QString& name : kSkinValues) {
        const QString v = ReadRegValueOr(RegRoot::LocalMachine, RegKeyBrelvo, name, QStringLiteral("200"));
        FUZZ_CHECK(!v.contains(QChar(0)) && !v.trimmed().isEmpty());
        checkNumbers(v);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // The folder in memory where there is one: every input writes the file.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/lhdesk-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/lhdesk-fuzz-XXXXXX"));
    static const bool ready = folder.isValid() && ProgramFolder::use(folder.path());
    // The readers' warnings about odd values are expected here by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    FUZZ_CHECK(ready);
    const QByteArray bytes = FuzzBytes(data, size);
    checkNumbers(QString::fromUtf8(bytes));

    // The bytes as the whole settings file.
    QFile ini(ProgramFolder::settingsPath());
    FUZZ_CHECK(ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(bytes) == bytes.size());
    ini.close();
    checkReaders();

    // The bytes as one value the program writes and reads back: the text up to a zero, or nothing
    // when it does not fit the value's 1024 bytes.
    if (size <= 2048) {
        const QString text = QString::fromUtf8(bytes);
        FUZZ_CHECK(WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, kRecordingValues[1], REG_SZ, text));
        const QString back = ReadRegValue(RegRoot::LocalMachine, RegKeyDeliver, kRecordingValues[1]);
        const QString cut = text.left(text.indexOf(QChar(0)));
        FUZZ_CHECK(back == (ToAnsi(text).size() + 1 >= 1024 ? QString() : cut));
        checkReaders();
    }
    return 0;
}
