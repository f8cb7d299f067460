/*
 * Turns the stored skin texts into numbers, file paths and composed background images, and keeps
 * the in-memory copies from state.h in step with the settings store. loadSettings fills
 * SkinPicturePath, SkinTile, SkinPictureAlpha and SkinWindowAlpha from RegKeyBrelvo under the
 * local machine root. saveSetting writes one value and refreshes its copy through memoryCopy,
 * which maps each known value name to its global. The readers turn those texts into settings and
 * fall back to the defaults. compose and composeDefault then paint the picture over a white image
 * of the window's size.
 */
#include "core/rules/skinrules.h"

#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace Skin {

namespace {

// Returns the trimmed text as an int, or `fallback` when toInt fails, as it does for empty text or
// a decimal such as "12.5"; `*ok`, when given, tells which happened.
int numberOr(const QString& text, int fallback, bool* ok = nullptr) {
    bool good = false;
    const int n = text.trimmed().toInt(&good);
    if (ok) *ok = good;
    return good ? n : fallback;
}

// Gives "1" for tiling and the default alphas; the picture path and any unknown name get empty
// text.
QString defaultFor(const QString& valueName) {
    if (valueName == TileValue) return QStringLiteral("1");
    if (valueName == PictureAlphaValue) return QString::number(DefaultPictureAlpha);
    if (valueName == WindowAlphaValue) return QString::number(DefaultWindowAlpha);
    return QString();
}

// Returns nullptr for any name but the four, so saveSetting then updates no copy; loadSettings
// dereferences the result and passes only known names.
QString* memoryCopy(const QString& valueName) {
    if (valueName == PicturePathValue) return &SkinPicturePath;
    if (valueName == TileValue) return &SkinTile;
    if (valueName == PictureAlphaValue) return &SkinPictureAlpha;
    if (valueName == WindowAlphaValue) return &SkinWindowAlpha;
    return nullptr;
}

} // namespace

// The text is compared as a double, so "1", "1.0" and "1e0" all tile, while "0", "2" and "yes"
// stretch.
bool tiles(const QString& tileText) {
    if (tileText.trimmed().isEmpty()) return true;
    bool ok = false;
    const double n = tileText.trimmed().toDouble(&ok);
    return ok && n == 1.0;
}

int pictureAlpha(const QString& text) {
    // For example, "300" gives 255, "-5" gives 0 and "abc" gives 200.
    return qBound(0, numberOr(text, DefaultPictureAlpha), 255);
}

int windowAlpha(const QString& text) {
    // For example, "50" gives 100 and "abc" gives 255.
    return qBound(MinWindowAlpha, numberOr(text, DefaultWindowAlpha), 255);
}

QString framePath(int index) {
    return ProgramFolder::file(QStringLiteral("Skin/%1/frame.jpg").arg(index));
}

QString thumbnailPath(int index) {
    return ProgramFolder::asset(QStringLiteral("Skin/%1/skin.jpg").arg(index));
}

QString pictureFile(const QString& storedPath) {
    const QString path = storedPath.trimmed();
    if (path.isEmpty()) return QString();
    // A stored path that exists as a file is used as it is, inside the skin folder or not.
    if (QFileInfo(path).isFile()) return path;
    // A built-in skin chosen on this desk: the program's own copy when the folder holds none.
    const QString skins = QDir::cleanPath(ProgramFolder::file(QStringLiteral("Skin"))) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    // Both sides are cleaned, so "a//b" and "a/./b" still match the prefix. For example, a stored
    // "<folder>/Skin/3/frame.jpg" tries the asset "Skin/3/frame.jpg".
    if (!ProgramFolder::path().isEmpty() && clean.startsWith(skins)) {
        const QString shipped = ProgramFolder::asset(QStringLiteral("Skin/") + clean.mid(skins.size()));
        if (QFileInfo(shipped).isFile()) return shipped;
    }
    return QString();
}

QImage compose(const QImage& picture, const QSize& size, bool tile) {
    // expandedTo keeps the image at least 1×1, so an empty size still gives a usable image.
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    if (picture.isNull()) return out;
    QPainter p(&out);
    if (tile) {
        // With a 1000-wide window and a 300-wide picture, x takes 0, 300, 600 and 900, and the
        // last copy is clipped at the edge.
        for (int y = 0; y <= out.height(); y += picture.height())
            for (int x = 0; x <= out.width(); x += picture.width())
                p.drawImage(QPoint(x, y), picture);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched over the whole rectangle, and its aspect ratio is not kept.
        p.drawImage(out.rect(), picture);
    }
    return out;
}

QImage composeDefault(const QImage& picture, const QSize& size, int banner, int status) {
    // A picture at least as large as the window in both directions is drawn once at the top left
    // and cropped.
    if (picture.isNull() || (size.width() <= picture.width() && size.height() <= picture.height()))
        return compose(picture, size, true);
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int pw = picture.width(), ph = picture.height();
    // The clamps keep both strips inside the picture and apart: with ph 600, banner 700 and status
    // 50, banner becomes 600 and status 0.
    banner = qBound(0, banner, ph);
    status = qBound(0, status, ph - banner);
    const int w = out.width(), h = out.height();
    // The window may be taller but not wider, or the other way round: each slice keeps its height
    // and only the body takes the window's extra height.
    const int outBanner = qMin(banner, h), outStatus = qMin(status, h - outBanner);
    p.drawImage(QRect(0, 0, w, outBanner), picture, QRect(0, 0, pw, banner));
    p.drawImage(QRect(0, outBanner, w, h - outBanner - outStatus), picture, QRect(0, banner, pw, ph - banner - status));
    p.drawImage(QRect(0, h - outStatus, w, outStatus), picture, QRect(0, ph - status, pw, status));
    return out;
}

void loadSettings() {
    const QString path = ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, PicturePathValue);
    // A path of blanks alone is held as empty text, which means the default picture.
    SkinPicturePath = path.trimmed().isEmpty() ? QString() : path;
    for (const QString& name : {TileValue, PictureAlphaValue, WindowAlphaValue})
        *memoryCopy(name) = ReadRegValueOr(RegRoot::LocalMachine, RegKeyBrelvo, name, defaultFor(name));
}

bool saveSetting(const QString& valueName, const QString& text) {
    const bool saved = WriteRegValue(RegRoot::LocalMachine, RegKeyBrelvo, valueName, REG_SZ, text);
    // The store receives the text as given, but blank text puts the default into memory, so the
    // copy matches what loadSettings would read.
    if (QString* copy = memoryCopy(valueName)) *copy = text.trimmed().isEmpty() ? defaultFor(valueName) : text;
    return saved;
}

} // namespace Skin
