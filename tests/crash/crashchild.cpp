// The child of the crash test: opens the program folder the test prepared and runs one operation
// through the program's own code, over and over, until it is done or killed (tests/crash/killshim).
//
//   crashchild OPERATION FOLDER
//
// Exit 0 when every round finished, 2 on a bad command line, 3 when the folder could not be opened,
// 4 when an operation reported a failure (a fault on its own: nothing should fail here).

#include "crashfixture.h"

#include "core/callerid/wavfile.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/rules/housekeeping.h"
#include "core/stores/bookings.h"
#include "core/stores/calls.h"
#include "core/stores/maintenance.h"
#include "core/stores/operators.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

bool saveBookings() {
    for (int i = 1; i <= Crash::kBookingRounds; ++i)
        if (!Bookings::addWithClient(Crash::bookingClient(i), Crash::bookingRooms(i))) return false;
    return true;
}

bool replaceOperator() {
    for (int i = 1; i <= Crash::kOperatorRounds; ++i)
        if (!Operators::replace(Crash::kOperator, QString(), Crash::operatorRights(i), Crash::operatorDescription(i)))
            return false;
    return true;
}

// Each round calls refillWorkingData and then ClearWorkingData; the || short-circuits, so if the
// refill fails the clear is skipped and the loop ends with false.
bool clearWorkingData() {
    for (int i = 1; i <= Crash::kClearRounds; ++i)
        if (!Crash::refillWorkingData() || !DataMaintenance::ClearWorkingData()) return false;
    return true;
}

bool initialiseSystem() {
    for (int i = 1; i <= Crash::kInitialiseRounds; ++i)
        if (!Crash::refillWorkingData() || !DataMaintenance::InitialiseSystem()) return false;
    return true;
}

// Before each prune, refillCalls is passed kPruneOld and kPruneKept, so every round prunes against
// the same refilled call set.
bool pruneCalls() {
    for (int i = 1; i <= Crash::kPruneRounds; ++i)
        if (!Crash::refillCalls(Crash::kPruneOld, Crash::kPruneKept) || !Calls::prune(Crash::pruneLimit()))
            return false;
    return true;
}

// Unlike pruneCalls, this runs one prune with no refill and reads only the ok member of the
// result.
bool pruneManyCalls() {
    return Calls::prune(Crash::pruneLimit()).ok;
}

// Backs up the database kBackupRounds times; any result other than BackupResult::Done ends the run
// as a failure.
bool backUp() {
    for (int i = 1; i <= Crash::kBackupRounds; ++i)
        if (BackupDatabase(ProgramFolder::databasePath(), ProgramFolder::backupFolder()) != BackupResult::Done)
            return false;
    return true;
}

bool record() {
    WavWriter wav;
    if (!wav.open(Crash::recordingPath())) return false;
    // Each block starts at the current samplesWritten, so the tone carries on across blocks
    // instead of restarting at zero.
    for (int i = 0; i < Crash::kRecordingBlocks; ++i) {
        const QList<qint16> block = ToneSamples(wav.samplesWritten(), Crash::kRecordingBlockSamples);
        // The return value of append is not checked here; the count test after close decides
        // success.
        wav.append(block.constData(), block.size());
    }
    wav.close();
    // The qint64 cast makes the product 64-bit, so a large block count times block size cannot
    // overflow int; for example, 4 blocks of 100 samples must leave exactly 400 written.
    return wav.samplesWritten() == qint64(Crash::kRecordingBlocks) * Crash::kRecordingBlockSamples;
}

// Every round writes the same value name under the same key as a REG_SZ string, with content that
// changes with i.
bool writeSettings() {
    for (int i = 1; i <= Crash::kSettingsRounds; ++i)
        if (!WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, Crash::kSettingsValue, REG_SZ,
                           Crash::settingsValue(i)))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    // The arguments are the program name, the operation and the folder, so anything other than
    // three is a usage error.
    if (args.size() != 3) {
        err << "usage: crashchild OPERATION FOLDER\n";
        return 2;
    }
    const QString operation = args.at(1);
    QString problem;
    // The order matters: the folder must be chosen before databasePath is asked for, and the
    // database opened before the schema is checked; the first failing step leaves its message in
    // problem.
    if (!ProgramFolder::use(args.at(2), &problem) || !Db::open(ProgramFolder::databasePath(), &problem) ||
        !Schema::check(&problem)) {
        err << "cannot open " << args.at(2) << ": " << problem << "\n";
        return 3;
    }
    bool ok = false;
    if (operation == QLatin1String("booking"))
        ok = saveBookings();
    else if (operation == QLatin1String("operator"))
        ok = replaceOperator();
    else if (operation == QLatin1String("clear"))
        ok = clearWorkingData();
    else if (operation == QLatin1String("initialise"))
        ok = initialiseSystem();
    else if (operation == QLatin1String("prune"))
        ok = pruneCalls();
    else if (operation == QLatin1String("prune-many"))
        ok = pruneManyCalls();
    else if (operation == QLatin1String("backup"))
        ok = backUp();
    else if (operation == QLatin1String("recording"))
        ok = record();
    else if (operation == QLatin1String("settings"))
        ok = writeSettings();
    else {
        err << "unknown operation " << operation << "\n";
        return 2;
    }
    // Reached for every known operation, successful or not, so the database is closed before the
    // exit code is chosen; the earlier returns for codes 2 and 3 skip it.
    Db::close();
    if (!ok) {
        err << operation << " failed\n";
        return 4;
    }
    return 0;
}
