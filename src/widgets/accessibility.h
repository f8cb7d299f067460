#pragma once

// What a screen reader and the keyboard need from the hand-placed windows.

#include <QString>

class QWidget;

// What a keyboard-clickable control is to a screen reader: a push button, or a link (opens a page).
enum class ClickRole { Button, Link };

// A picture or label that acts on a click: it takes the keyboard focus with Tab, shows a focus
// frame, acts on Enter and Space as on a click (the same press and release at its centre reach its
// window's handler), and carries `name` for screen readers, to which it is a push button (or a
// link) whose press action clicks it. A press on it never reaches the window below (no drag).
void MakeKeyboardClickable(QWidget* w, const QString& name, ClickRole role = ClickRole::Button);

// A left click at the centre of `w` (press and release), as its handlers expect from the mouse.
void ClickAtCentre(QWidget* w);

// Names every control of `window` that has no accessible name yet: a box gets the caption label
// placed just left of it (or just above it) as its buddy and name; a list gets the heading above
// it; a control with a tool tip gets that. Blanks and the colon are dropped from captions
// ("姓 名：" → "姓名").
void NameControls(QWidget* window);

// From here on every window is named as it is shown (buttons without the caption's decorative
// blanks: "刷 新" reads "刷新"), a window is a frame (the main window) or a dialog to screen readers, and Esc closes a
// small window that has a way to close: its 关闭/退出 button or picture is clicked, else a window with a title bar is
// closed as by its ×. The main window and windows without either are left alone. The program calls this once at
// start-up.
void InstallControlNaming();

// What Esc does in `window`: true when it closed it (or clicked its close button).
bool CloseByEscape(QWidget* window);

// True for the controls a user acts on (buttons, boxes, lists, tabs, keyboard-clickable pictures).
bool IsInteractive(const QWidget* w);

// The caption text as a name: blanks, full-width blanks and a trailing colon removed.
QString CaptionName(const QString& caption);

// A button's or tab's caption as a screen reader should say it: the blanks that space Chinese
// characters out for the eye removed ("刷 新" → "刷新", " 今日预订表  " → "今日预订表"), a blank
// between two Latin words kept, no trailing colon.
QString SpokenName(const QString& caption);
