/*
 * Filters typed keys for a phone box: a point is judged by the trimmed text already there, every
 * other key by its code alone.
 */
#include "core/rules/phonekeys.h"

bool PhoneKeyAllowed(const QString& text, QChar ch) {
    if (ch == QLatin1Char('.')) {
        const QString t = text.trimmed();
        return !t.isEmpty() && !t.contains(QLatin1Char('.'));
    }
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return true;
    return ch == QChar(8) || ch == QLatin1Char('-');
}
