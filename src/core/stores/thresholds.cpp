/*
 * Reads and updates the one-row SetTime table, which holds the reminder and timeout thresholds as
 * stored text.
 */
#include "core/stores/thresholds.h"

#include "core/stores/readrows.h"
#include "core/stores/write.h"

namespace Thresholds {

Loaded<std::optional<ThresholdTexts>> read() {
    return ReadRows<std::optional<ThresholdTexts>>(QStringLiteral("select * from SetTime"), {},
                                                   [](std::optional<ThresholdTexts>& pair, Recordset& rs) {
                                                       // Only the first row fills the pair and later rows
                                                       // are ignored. With no row the optional stays empty.
                                                       if (!pair) pair = ThresholdTexts{rs.text(0), rs.text(1)};
                                                   });
}

WriteResult setRemind(const QString& text) {
    // There is no where clause, so every row gets the text; with no row nothing is stored.
    return Write(QStringLiteral("update SetTime set 提醒=?"), {text});
}

WriteResult setTimeout(const QString& text) {
    return Write(QStringLiteral("update SetTime set 超时=?"), {text});
}

} // namespace Thresholds
