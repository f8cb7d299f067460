#pragma once

// Builders for the plain controls the windows place by hand: each creates the control on `parent`,
// names it (the tests find controls by name) and puts it at its designed geometry.

#include <QRect>
#include <QString>
#include <Qt>

class Grid;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Captions to the left of their box end next to it.
inline constexpr Qt::Alignment kCaptionAlignment = Qt::AlignRight | Qt::AlignVCenter;

// A text label; the default alignment is a label's own.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The bold dark-blue heading of the working screens and the client windows; `fontPx` 0 keeps the
// font's size.
QLabel* MakeTitle(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry,
                  int fontPx = 0, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The same heading in the lighter blue of the settings windows.
QLabel* MakeSettingsTitle(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry,
                          int fontPx = 0);

QPushButton* MakeButton(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry);

// A frame with the styled panel border.
QFrame* MakeFrame(QWidget* parent, const QString& objectName, const QRect& geometry);

Grid* MakeGrid(QWidget* parent, const QString& objectName, const QRect& geometry);

// An editable combo box whose text is a value in its own right (a client or room type, a number of
// persons): what the operator types stays as typed, never completed to a listed entry, and is not
// added to the list. An empty geometry leaves the placing to the caller.
QComboBox* MakeValueCombo(QWidget* parent, const QString& objectName, const QRect& geometry = QRect());

// A password box: every character shows as "*", whatever the platform's own mask is.
void MaskAsPassword(QLineEdit* box);

// A date or date-and-time box with the calendar drop-down.
QDateTimeEdit* MakePicker(QWidget* parent, const QString& objectName, const QRect& geometry,
                          const QString& displayFormat);
