/*
 * Puts each global of state.h back to the value its declaration starts with, so no test case sees
 * the previous case's settings or operator.
 */
#include "core/state.h"

void ResetProcessState() {
    PlaybackFile.clear();
    CallerIdBackend.clear();
    RecordingOn = QStringLiteral("0");
    RecordingQuota = QStringLiteral("3");
    RecordingKeepDays = QStringLiteral("30");
    SkinPicturePath.clear();
    SkinTile.clear();
    SkinPictureAlpha = QStringLiteral("200");
    SkinWindowAlpha = QStringLiteral("255");
    LayoutHold = QStringLiteral("0");
    BaseScaleWidth = 0;
    BaseScaleHeight = 0;
    LastBookingTime.clear();
    CurrentOperator = OperatorRecord{};
}
