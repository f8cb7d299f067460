#pragma once

#include <QRect>
#include <QString>
#include <array>

// The arithmetic of the proportional layout, without widgets.
QString LayoutTag(int left, int top, int width, int height); // "1440 840 750 315 "
std::array<double, 5> ParseLayoutTag(const QString& tag);    // up to five numbers, 0 when missing
double ScaledLeft(double left, double x);                    // a control parked at −75000 stays parked

// Where the main window goes on a screen: its designed size (`designed`, 1024 × 768 less the taskbar
// at the program's 15 twips a pixel), no larger than the screen's available area (`available`, in
// logical pixels: what is left of the screen after the taskbar and panels, at the desktop's
// scaling), centred in it, and never above or left of it.
QRect MainWindowPlacement(const QSize& designed, const QRect& available);
