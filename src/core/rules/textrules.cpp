/*
 * A numeric-text test, and the two readings built on it: a sort order for grid cells and rounding
 * to a signed 16-bit integer.
 */
#include "core/rules/textrules.h"

#include <QRegularExpression>

#include <cmath>

bool IsNumeric(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

bool GridSortLess(const QString& a, const QString& b) {
    const bool na = IsNumeric(a);
    const bool nb = IsNumeric(b);
    if (na && nb) return a.trimmed().toDouble() < b.trimmed().toDouble();
    if (na != nb) return na;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

bool ToInt16(const QString& text, qint16* out) {
    if (!IsNumeric(text)) return false;
    const double v = std::nearbyint(text.trimmed().toDouble()); // default rounding: halves to even
    // "32767.5" rounds to 32768, which is outside the range and refused.
    if (!(v >= -32768.0 && v <= 32767.0)) return false;
    if (out) *out = qint16(v);
    return true;
}
