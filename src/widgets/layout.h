#pragma once

#include "core/rules/layoutrules.h"

class QWidget;

// Proportional layout of the working screens. SaveLayout records every control's designed geometry
// (in twips) in its "Tag" property together with the window's size (one size for the whole
// program); ResizeControls moves and sizes every control by the ratio of the window's size now to
// that recorded size. A control parked off screen at −75000 twips stays parked.

// --- on widgets
void SaveLayout(QWidget* window);
void ResizeControls(QWidget* window);
// Makes the size recorded by the window's own SaveLayout the process-wide base size again, as a
// fresh load of that window would (a screen that stays loaded uses it before it lays out again,
// after other windows recorded theirs). Does nothing for a window that never recorded.
void RestoreLayoutBase(QWidget* window);

// One plain wheel notch (±120, no key or button held) sends Page Down / Page Up to the focused
// window; anything else passes unchanged. Install and remove on the widget that should page.
void InstallWheelPaging(QWidget* w);
void RemoveWheelPaging(QWidget* w);
