#pragma once

#include "core/stores/loaded.h"
#include "core/stores/writeresult.h"

#include <QString>

#include <optional>

// The two reminder thresholds (table SetTime, one row): minutes before a booking's time when it is
// marked 提示 (提醒) and minutes after it when it is marked 超时 (超时), each as the text stored.
struct ThresholdTexts {
    QString remind;  // 提醒
    QString timeout; // 超时
};

namespace Thresholds {

// The stored pair; no value when the table holds no row.
Loaded<std::optional<ThresholdTexts>> read();

// Store one threshold's text in every row.
WriteResult setRemind(const QString& text);
WriteResult setTimeout(const QString& text);

} // namespace Thresholds
