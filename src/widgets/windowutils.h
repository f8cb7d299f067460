#pragma once

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

class QPainter;
class QPaintDevice;

// 15 twips are one pixel on the desk's screens; the designed sizes are kept in twips.
inline constexpr int TwipsPerPixel = 15;
inline int Px(double twips) {
    return int(twips / TwipsPerPixel + (twips >= 0 ? 0.5 : -0.5));
}
inline int Twips(int px) {
    return px * TwipsPerPixel;
}

// The small caption-less notice window that FlashMessage and the shutdown use.
class frmExit : public QWidget {
    Q_OBJECT
public:
    explicit frmExit(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* Label1;
};

// Shows `text` in frmExit for `seconds` (the window keeps running meanwhile), then removes it.
void FlashMessage(const QString& text, double seconds);
// Every text FlashMessage showed since the last clear, oldest first (tests read it).
const QStringList& FlashedTexts();
void ClearFlashedTexts();

void RoundWindow(QWidget* w, int cornerPx = 24); // rounded corners (corner ellipse of cornerPx)
void DragWindow(QWidget* w);                     // starts moving a caption-less window with the mouse
void CentreWindow(QWidget* w);                   // centred on its screen
// The square application icon: the desktop theme's "lhdesk" when installed, else the compiled-in
// sizes. The windows and the tray use it.
QIcon ApplicationIcon();

// Enter as Tab: in the given editors Enter moves the focus to the next control in tab order.
// With `discardEnter` the Enter key goes no further; otherwise the editor sees it as well.
void InstallEnterAsTab(QWidget* editor, bool discardEnter = true);

// Draws the picture file at (x, y) at its own size; a missing file draws nothing.
bool DrawImageFile(const QString& path, QPainter& painter, int x, int y);

// Draws the whole `source` stretched over the whole `dest` with constant alpha 0..255.
void Blend(const QImage& source, QImage& dest, int alpha);

// Window transparency 0..255; any other value leaves the window as it was.
void SetWindowAlpha(QWidget* w, int alpha);

// Height of the taskbar (screen height minus the bottom of the work area) in twips.
int TaskbarHeight();

// Places a working screen over the main window's body: below the 1815-twip banner, as wide as the
// main window, ScaleHeight − 2330 twips high. Does nothing while LayoutHold is "1" unless `force`.
void DockToMain(QWidget* screen, bool force = false);

// Opens (loading when needed) a small window and brings it to the front, restoring it when it was
// minimised.
void ShowSettingsWindow(QWidget* w);
