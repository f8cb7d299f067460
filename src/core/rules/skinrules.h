#pragma once

// The skin settings and how the background is composed from them. No windows here: frmBack and
// the skin dialog (widgets/skin.h, settings/skindialog.h) use these.

#include <QImage>
#include <QSize>
#include <QString>

namespace Skin {

// Value names under RegKeyBrelvo. An empty value means the default.
inline const QString PicturePathValue = QStringLiteral("图片路径");    // full path; empty: the default picture
inline const QString TileValue = QStringLiteral("是否平铺");           // "1" tile, "0" stretch; empty: tile
inline const QString PictureAlphaValue = QStringLiteral("图片透明度"); // overlay alpha 0..255; empty: 200
inline const QString WindowAlphaValue = QStringLiteral("背景透明度");  // window alpha 100..255; empty: 255

inline constexpr int SkinCount = 18;
inline constexpr int DefaultPictureAlpha = 200;
inline constexpr int DefaultWindowAlpha = 255;
inline constexpr int MinWindowAlpha = 100; // below this the main window could vanish

// Empty text or the number 1 tiles; any other value stretches.
bool tiles(const QString& tileText);

// The alphas as numbers: empty or not a number gives the default; the window alpha never goes
// below MinWindowAlpha, so a hand-edited setting cannot make the main window invisible.
int pictureAlpha(const QString& text);
int windowAlpha(const QString& text);

// Program folder + "/Skin/" + index + "/frame.jpg": the picture a thumbnail stands for.
QString framePath(int index);
QString thumbnailPath(int index); // the shipped "Skin/N/skin.jpg"

// The file to load for the stored picture path, or empty text when there is none and the default
// picture is to be shown. A built-in skin's path finds the shipped picture even when the program
// folder holds no copy of it.
QString pictureFile(const QString& storedPath);

// The background for a window of `size`: the picture repeated from the top left corner at its own
// size (tile), or stretched over the whole window.
QImage compose(const QImage& picture, const QSize& size, bool tile);

// The built-in background for a window of `size`: at its own size where the window is not larger;
// on a larger window the picture's banner (its top `banner` rows) and status strip (its bottom
// `status` rows) are widened and the body between them is stretched over the rest, so the picture
// shows neither seams nor a second banner.
QImage composeDefault(const QImage& picture, const QSize& size, int banner, int status);

// Reads the four values (the defaults for empty ones) into SkinPicturePath, SkinTile,
// SkinPictureAlpha and SkinWindowAlpha.
void loadSettings();

// Writes one value and its in-memory copy (the copy changes for this run even when the settings
// file could not be written; the result tells).
bool saveSetting(const QString& valueName, const QString& text);

} // namespace Skin
