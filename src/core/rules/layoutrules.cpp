/*
 * Turns a control's placement into a text of blank-ended numbers and back, scales a left edge so a
 * parked control stays parked, and centres the main window in a screen's free area. ParseLayoutTag
 * reads only numbers that a blank ends, which is the form LayoutTag writes.
 */
#include "core/rules/layoutrules.h"

QString LayoutTag(int left, int top, int width, int height) {
    return QStringLiteral("%1 %2 %3 %4 ").arg(left).arg(top).arg(width).arg(height);
}

std::array<double, 5> ParseLayoutTag(const QString& tag) {
    std::array<double, 5> n{0, 0, 0, 0, 0};
    qsizetype pos = 0;
    for (int k = 0; k < 5; ++k) {
        const qsizetype blank = tag.indexOf(QLatin1Char(' '), pos);
        // "1440 840 750 315 " gives 1440, 840, 750, 315, 0; a last number with no blank after it
        // reads as 0.
        if (blank < 0) break; // no further blank: this number and the rest are 0
        n[size_t(k)] = tag.mid(pos, blank - pos).toDouble();
        pos = blank + 1;
    }
    return n;
}

double ScaledLeft(double left, double x) {
    // Negative lefts scale by their distance from −75000: −75000 stays −75000, and −74000 at x = 2
    // gives −73000.
    return left >= 0 ? left * x : (left + 75000.0) * x - 75000.0;
}

QRect MainWindowPlacement(const QSize& designed, const QRect& available) {
    if (available.isEmpty()) return QRect(QPoint(0, 0), designed);
    const int w = qMin(designed.width(), available.width());
    const int h = qMin(designed.height(), available.height());
    // Designed 1024 × 768 in an area (0, 0, 800, 600) gives 800 × 600 at (0, 0); w and h never
    // exceed the area, so the offsets are never negative.
    return QRect(available.x() + (available.width() - w) / 2, available.y() + (available.height() - h) / 2, w, h);
}
