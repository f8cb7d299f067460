#pragma once

#include <QString>
#include <array>

// The arithmetic of the proportional layout, without widgets.
QString LayoutTag(int left, int top, int width, int height); // "1440 840 750 315 "
std::array<double, 5> ParseLayoutTag(const QString& tag);    // up to five numbers, 0 when missing
double ScaledLeft(double left, double x);                    // a control parked at −75000 stays parked
