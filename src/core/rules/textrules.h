#pragma once

#include <QString>

// The numeric test the data-entry windows use: surrounding blanks, an optional sign, digits with an
// optional decimal point, and an optional exponent ("12", " -3.5 ", "1e3"; not "", "1-2", "12a").
bool IsNumeric(const QString& text);

// The order of the list grids' generic sort: a cell that reads as a number compares by value, any
// other cell as text; numbers come before text.
bool GridSortLess(const QString& a, const QString& b);

// Rounds to a signed 16-bit integer as the reminder thresholds are held (halves to even).
// Returns false when the text is not numeric or lies outside -32768..32767.
bool ToInt16(const QString& text, qint16* out);
