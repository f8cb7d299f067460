#pragma once

// What the crash test's child does and what its parent expects, in one place: the rounds of each
// operation, the rows they write, and the fixture content both sides rebuild.

#include "core/stores/bookings.h"
#include "core/stores/clients.h"

#include <QList>
#include <QString>

#include <optional>

namespace Crash {

// Rounds of each operation, enough for at least a hundred points at which the child can be killed.
inline constexpr int kBookingRounds = 10;
inline constexpr int kRoomsPerBooking = 3;
inline constexpr int kOperatorRounds = 10;
inline constexpr int kClearRounds = 3;
inline constexpr int kInitialiseRounds = 2;
inline constexpr int kPruneRounds = 4;
inline constexpr int kBackupRounds = 4;
inline constexpr int kSettingsRounds = 20;
inline constexpr int kRecordingBlocks = 60;
inline constexpr int kRecordingBlockSamples = 400; // 50 ms, as the simulated line writes them

// The working data a refill puts in (clients, bookings and calls each), and the base tables'.
inline constexpr int kRefillRows = 60;
inline constexpr int kRefillBaseRows = 8;
// The small pruning: old calls and kept calls per round; the large one, from the fixture.
inline constexpr int kPruneOld = 60;
inline constexpr int kPruneKept = 20;
inline constexpr int kManyOld = 8000;
inline constexpr int kManyKept = 4000;
inline constexpr int kWorkRows = 3; // DeliverGroupPnt

inline const QString kOperator = QStringLiteral("前台");
inline const QString kOperatorDescription = QStringLiteral("夜班");
inline const QString kOperatorRights = QStringLiteral("10100");
inline const QString kSettingsValue = QStringLiteral("录音空间");
inline const QString kSettingsOld = QStringLiteral("500");
inline const QString kOtherValue = QStringLiteral("皮肤");

Client bookingClient(int round);
QList<Booking> bookingRooms(int round);
QString operatorRights(int round);
QString operatorDescription(int round);
QString settingsValue(int round);
QString pruneLimit();
QString recordingPath();

// Each in one transaction: the working data and the base tables the maintenance empties are set
// to their full content (the operators 管理员 and kOperator); the call records to `old` calls before
// pruneLimit(), `kept` after it, and kWorkRows rows of DeliverGroupPnt.
bool refillWorkingData();
bool refillCalls(int old, int kept);

} // namespace Crash
