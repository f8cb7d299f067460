// lhdesk-artgen: draws every picture the program ships (menu icons, title strip, logo, overlay,
// backgrounds and skins, settings-page pictures, the hand pointer) and writes them below an assets
// folder. The title strips are written as PNGs to a staging folder, because Qt writes no GIF; the
// README beside this file gives the one ImageMagick command that turns them into the shipped GIFs.
//
// Everything is drawn from code with fixed random seeds, so a second run gives the same pictures.
//
// Usage: lhdesk-artgen ASSETS_DIR STAGE_DIR

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTextStream>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Absolute root for every picture except the title strips. main sets it before any make function
// runs, and the save paths are built by appending to it.
QString g_assets;
// Absolute folder that receives the title strips as button0.png to button10.png.
QString g_stage;
// Each write that save could not complete adds one here. Drawing carries on after a failure, and
// main turns any count above zero into exit status 1.
int g_failures = 0;

// One palette for all icons, so the menu, the settings page and the pointer belong together.
const QColor kNavy(0x1B, 0x4B, 0x78);
const QColor kPaper(0xFB, 0xFC, 0xFE);
const QColor kAmber(0xF0, 0xB4, 0x5A);
const QColor kGreen(0x4D, 0xB3, 0x7E);
const QColor kTeal(0x3E, 0x9C, 0x9A);
const QColor kCoral(0xE5, 0x8B, 0x6B);
const QColor kSky(0xA9, 0xD2, 0xEE);
const QColor kSteel(0x9A, 0xAB, 0xBC);
const QColor kWood(0xC8, 0x96, 0x64);
const QColor kLine(0x9C, 0xC3, 0xE4);

// Creates the parent folder first, so nested targets such as Skin/7/frame.jpg need no setup. A
// null format lets Qt choose the encoder from the file suffix. The default quality of -1 leaves
// the encoder's own setting.
void save(const QImage& img, const QString& path, int quality = -1) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, nullptr, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Takes the colour by value, so the caller's constant keeps its alpha. The alpha argument is on
// the 0 to 1 scale.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// The fill is required because a freshly constructed QImage holds uninitialised memory.
// Premultiplied ARGB is the layout that blur and withShadow read directly as QRgb words.
QImage transparentCanvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Round joins and caps keep the corners of small, thickly stroked icons from growing spikes.
QPen outline(double width, const QColor& c = kNavy) {
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A width of zero or less gives a fill with no outline. Any other width strokes in navy through
// outline's default colour.
void shape(QPainter& p, const QPainterPath& path, const QColor& fill, double width = 2.0) {
    p.setPen(width > 0 ? outline(width) : Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath circle(QPointF c, double r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

// Shoulders of a person: a rounded top with a flat bottom edge.
QPainterPath shoulders(const QRectF& r) {
    // The rounded rectangle is twice the height of r, so its lower rounded corners fall outside r
    // and the clip cuts them off, leaving a flat bottom. For r = 22 × 15 the box becomes 22 × 30
    // with radii 9.24 and 13.5.
    QPainterPath top;
    top.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() * 2), r.width() * 0.42, r.height() * 0.9);
    QPainterPath clip;
    clip.addRect(r);
    return top.intersected(clip);
}

// Builds the body disc, then unites one rounded tooth per step of 360 / teeth degrees, rotated
// about c. The hole is subtracted last and simplified merges the overlapping outlines into one
// contour. For drawGear's 8 teeth, the teeth sit 45° apart and run from radius 20 in to 11.5.
QPainterPath gear(QPointF c, double rOuter, double rBody, int teeth, double toothWidth, double rHole) {
    QPainterPath body = circle(c, rBody);
    for (int i = 0; i < teeth; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(360.0 * i / teeth);
        // The tooth rectangle starts at -rOuter and is rOuter - rBody + 3 tall, so it ends 3 units
        // inside the body circle. The overlap leaves no sliver between tooth and body after the
        // union.
        body = body.united(t.map(rounded(QRectF(-toothWidth / 2, -rOuter, toothWidth, rOuter - rBody + 3), 1.5)));
    }
    return body.subtracted(circle(c, rHole)).simplified();
}

// Separable box blur over all four (premultiplied) channels; a few passes look Gaussian.
void blur(QImage& img, int passes) {
    // Each pass runs a horizontal then a vertical three-tap average. Every pass widens the spread
    // by one pixel on each side, so two passes cover a 5 × 5 footprint. The pixels are read as
    // 32-bit QRgb words, so the image must use a 32-bit format.
    const int w = img.width(), h = img.height();
    for (int pass = 0; pass < passes; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            // Reading from a copy keeps already averaged pixels of this direction out of the sums
            // for their neighbours.
            QImage src = img.copy();
            for (int y = 0; y < h; ++y) {
                auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    int sum[4] = {0, 0, 0, 0}, n = 0;
                    for (int k = -1; k <= 1; ++k) {
                        const int sx = dir == 0 ? x + k : x, sy = dir == 0 ? y : y + k;
                        // At the image border n drops to 2, so edge pixels average only the
                        // neighbours that exist instead of mixing in transparency.
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                        const QRgb v = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
                        sum[0] += qRed(v), sum[1] += qGreen(v), sum[2] += qBlue(v), sum[3] += qAlpha(v);
                        ++n;
                    }
                    // Integer division truncates, so each pass can lower a channel by up to one
                    // step.
                    out[x] = qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
                }
            }
        }
    }
}

// A soft dark shadow under the artwork lifts an icon off a busy banner.
QImage withShadow(const QImage& art, QPointF offset, double opacity) {
    // Draws the art at the offset, then a SourceIn fill recolours every covered pixel in dark
    // blue. Because SourceIn weights the fill by the art's coverage, the shadow's alpha is opacity
    // times the art's alpha. The result is as large as the art, so a shadow pushed past the edge
    // is cut off.
    QImage shadow = transparentCanvas(art.width(), art.height());
    {
        QPainter p(&shadow);
        p.drawImage(offset, art);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), withAlpha(QColor(0x0B, 0x25, 0x40), opacity));
    }
    blur(shadow, 2);
    QPainter p(&shadow);
    // The art goes on last at the origin, so the blurred silhouette shows only where it sticks out
    // below and to the right.
    p.drawImage(0, 0, art);
    p.end();
    return shadow;
}

// Fine grain keeps large gradients from banding once they are saved as JPEG.
void addGrain(QImage& img, int amplitude, quint32 seed) {
    // Adds one offset d, drawn from -amplitude to +amplitude, to red, green and blue alike:
    // bounded(2a + 1) gives 0 to 2a, and amplitude 1 yields -1, 0 or +1. A fixed seed makes the
    // noise repeat exactly on every run.
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int d = int(rng.bounded(2 * amplitude + 1)) - amplitude;
            const QRgb v = line[x];
            // qRgb writes alpha 255, so this grain suits only opaque images such as the RGB32
            // backgrounds and the overlay.
            line[x] = qRgb(qBound(0, qRed(v) + d, 255), qBound(0, qGreen(v) + d, 255), qBound(0, qBlue(v) + d, 255));
        }
    }
}

// ------------------------------------------------------------------ backgrounds and skins

constexpr int kWidth = 1024;
// Together with kWidth this gives a 4:3 frame, which the 120 × 90 thumbnails share.
constexpr int kHeight = 768;
// At 15 twips per pixel (1440 twips per inch at 96 dpi), 1815 twips come to 121 pixels.
constexpr int kBanner = 121; // the main window's menu bar is 1815 twips high

// drawPattern handles each value in its switch. Plain draws nothing, and overlayPattern returns
// before making a layer for it.
enum class Pattern {
    Plain,
    SoftWaves,
    Diagonal,
    Dots,
    Lattice,
    Grain,
    FineGrid,
    Diamonds,
    Wood,
    Leaves,
    Clouds,
    Stars,
    Fibre,
    Bamboo,
    Seigaiha,
    Auspicious,
    Checks,
    Hexagons,
    Rings,
    Weave
};

// The banner and body each get a vertical gradient from the first four colours. strength scales
// only the banner's pattern opacity, giving 12% at the top when it is 1.0. The body pattern uses
// fixed alphas chosen in background.
struct Theme {
    QColor bannerTop, bannerBottom, bodyTop, bodyBottom;
    Pattern pattern;
    double strength; // how strongly the pattern shows on the banner
};

// Draws a shape at x and at x ± the picture width, so a pattern of scattered shapes tiles sideways
// without a seam when the background is tiled across a wide window.
void wrapped(QPainter& p, int width, const std::function<void()>& draw) {
    // A shape that crosses the left or right edge reappears on the other side. save and restore
    // undo the translation and any pen, brush or mode change made inside draw. Random values must
    // be drawn before calling this, so that all three copies match.
    for (int dx : {-width, 0, width}) {
        p.save();
        p.translate(dx, 0);
        draw();
        p.restore();
    }
}

// Two quadratic curves form a pointed lens. A curve's peak reaches half its control offset, so the
// leaf is 0.28 × length wide: a length of 20 gives 2.8 on each side, 5.6 in all. It draws with the
// caller's pen and brush.
void leaf(QPainter& p, QPointF at, double length, double angle) {
    p.save();
    p.translate(at);
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(0, 0);
    path.quadTo(length * 0.5, -length * 0.28, length, 0);
    path.quadTo(length * 0.5, length * 0.28, 0, 0);
    p.drawPath(path);
    p.restore();
}

void cloud(QPainter& p, QPointF at, double size) {
    QPainterPath path = circle(at + QPointF(0, 0), size * 0.5);
    path = path.united(circle(at + QPointF(size * 0.55, -size * 0.3), size * 0.62));
    path = path.united(circle(at + QPointF(size * 1.15, -size * 0.05), size * 0.48));
    path = path.united(rounded(QRectF(at.x() - size * 0.5, at.y() - size * 0.1, size * 2.1, size * 0.6), size * 0.3));
    p.drawPath(path);
}

// The curl of a traditional "auspicious cloud": three lobes and a spiral in the left one.
void auspiciousCloud(QPainter& p, QPointF at, double s) {
    // simplified merges the lobes into one contour, so the stroke in the Auspicious pattern
    // outlines only the outside. arcTo joins each arc to the current point with a straight
    // segment, which links the large 270° turn to the smaller inner one as one spiral.
    QPainterPath lobes = circle(at, 9 * s);
    lobes = lobes.united(circle(at + QPointF(13 * s, -5 * s), 11 * s));
    lobes = lobes.united(circle(at + QPointF(27 * s, 0), 8 * s));
    lobes = lobes.united(rounded(QRectF(at.x() - 4 * s, at.y(), 36 * s, 8 * s), 4 * s));
    p.drawPath(lobes.simplified());
    QPainterPath spiral;
    spiral.arcMoveTo(QRectF(at.x() - 5 * s, at.y() - 5 * s, 10 * s, 10 * s), 0);
    spiral.arcTo(QRectF(at.x() - 5 * s, at.y() - 5 * s, 10 * s, 10 * s), 0, 270);
    spiral.arcTo(QRectF(at.x() - 2.5 * s, at.y() - 5 * s, 5 * s, 5 * s), 270, 270);
    p.drawPath(spiral);
}

// Draws one pattern in a single colour over the whole layer; the caller sets its opacity.
void drawPattern(QImage& layer, Pattern kind, const QColor& c, quint32 seed) {
    // Every random value comes from one generator seeded here, and the cases draw them in a fixed
    // order. Adding or moving a single rnd call therefore shifts every later shape of that
    // pattern. Each case starts from a 1-pixel pen in c with no brush unless it sets its own.
    const int w = layer.width(), h = layer.height();
    QRandomGenerator rng(seed);
    auto rnd = [&rng](double lo, double hi) { return lo + rng.generateDouble() * (hi - lo); };
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.0));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Pattern::Plain:
        break;
    case Pattern::SoftWaves:
        // Lines sit 14 pixels apart with an amplitude of 5. The sine runs exactly three periods
        // across the width, so x = 0 and x = w meet when the picture is tiled sideways. Each
        // line's phase shifts by y0 × 0.09, so neighbouring lines do not run in step.
        for (int y0 = -8; y0 < h + 8; y0 += 14) {
            QPainterPath path;
            for (int x = 0; x <= w; x += 4) {
                const double y = y0 + 5 * qSin(2 * M_PI * x * 3 / w + y0 * 0.09);
                x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
            }
            p.drawPath(path);
        }
        break;
    case Pattern::Diagonal:
        // Starting k at -h lets the 45° lines that begin left of the image still cross its lower
        // left part.
        for (int k = -h; k < w + h; k += 16)
            p.drawLine(QPointF(k, 0), QPointF(k + h, h));
        break;
    case Pattern::Dots:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Rows 16 pixels apart, with odd rows shifted by 8, give a staggered grid. The loops run
        // 16 pixels past the edges, so dots cut by the border still appear in part.
        for (int y = 8, row = 0; y < h + 16; y += 16, ++row)
            for (int x = (row % 2) * 8; x < w + 16; x += 16)
                p.drawEllipse(QPointF(x, y), 1.6, 1.6);
        break;
    case Pattern::Lattice:
        // A 32-pixel grid of 1.5-pixel lines, with a small diamond of half-diagonal 6 at the
        // centre of each cell.
        p.setPen(QPen(c, 1.5));
        for (int x = 0; x <= w; x += 32)
            p.drawLine(x, 0, x, h);
        for (int y = 0; y <= h; y += 32)
            p.drawLine(0, y, w, y);
        p.setPen(QPen(c, 1.0));
        for (int y = 16; y < h + 32; y += 32)
            for (int x = 16; x < w + 32; x += 32) {
                QPolygonF d;
                d << QPointF(x, y - 6) << QPointF(x + 6, y) << QPointF(x, y + 6) << QPointF(x - 6, y);
                p.drawPolygon(d);
            }
        break;
    case Pattern::Grain:
        p.setPen(Qt::NoPen);
        // The count scales with area: the 1024 × 121 banner gets 123904 / 90 = 1376 specks, since
        // integer division drops the fraction.
        for (int i = 0; i < w * h / 90; ++i) {
            p.setBrush(withAlpha(c, rnd(0.3, 1.0)));
            const double x = rnd(0, w), y = rnd(0, h), r = rnd(0.5, 1.3);
            p.drawEllipse(QPointF(x, y), r, r);
        }
        break;
    case Pattern::FineGrid:
        // Half-pixel offsets centre the 1-pixel lines on pixel rows and columns, so they stay
        // sharp under antialiasing. A faint 8-pixel grid goes first, and a full-strength 32-pixel
        // grid is drawn over it.
        p.setPen(QPen(withAlpha(c, 0.45), 1.0));
        for (int x = 0; x <= w; x += 8)
            p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, h));
        for (int y = 0; y <= h; y += 8)
            p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
        p.setPen(QPen(c, 1.0));
        for (int x = 0; x <= w; x += 32)
            p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, h));
        for (int y = 0; y <= h; y += 32)
            p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
        break;
    case Pattern::Diamonds:
        // Two families of 45° lines, 32 pixels apart, cross into diamonds. A staggered scatter of
        // small dots follows on a 16-pixel row spacing.
        for (int k = -h; k < w + h; k += 32) {
            p.drawLine(QPointF(k, 0), QPointF(k + h, h));
            p.drawLine(QPointF(k, 0), QPointF(k - h, h));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int y = 0, row = 0; y < h + 16; y += 16, ++row)
            for (int x = (row % 2) * 16; x < w + 32; x += 32)
                p.drawEllipse(QPointF(x, y), 1.4, 1.4);
        break;
    case Pattern::Wood:
        // Line spacing varies randomly from 3.5 to 7.5 pixels. Each line sums sines of 2 and 7
        // periods across the width, so its two ends meet when tiled. Pen width and alpha also vary
        // per line to mimic grain.
        for (double y0 = -10; y0 < h + 10; y0 += rnd(3.5, 7.5)) {
            const double a1 = rnd(1.5, 4.0), a2 = rnd(0.5, 1.8), f1 = rnd(0, 2 * M_PI), f2 = rnd(0, 2 * M_PI);
            p.setPen(QPen(withAlpha(c, rnd(0.45, 1.0)), rnd(0.7, 1.6)));
            QPainterPath path;
            for (int x = 0; x <= w; x += 4) {
                const double y = y0 + a1 * qSin(2 * M_PI * x * 2 / w + f1) + a2 * qSin(2 * M_PI * x * 7 / w + f2);
                x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
            }
            p.drawPath(path);
        }
        break;
    case Pattern::Leaves:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Leaves may start 10 pixels above or below the layer, so the top and bottom edges are cut
        // like the sides. The count is area / 1500, which is 82 on the banner.
        for (int i = 0; i < w * h / 1500; ++i) {
            const QPointF at(rnd(0, w), rnd(-10, h + 10));
            const double len = rnd(9, 18), angle = rnd(0, 360);
            wrapped(p, w, [&] { leaf(p, at, len, angle); });
        }
        break;
    case Pattern::Clouds:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The count is at least 6. The banner gets 123904 / 9000 = 13 clouds and the 1024 × 647
        // body gets 73. The brush set before the loop is replaced for every cloud with a random
        // alpha.
        for (int i = 0; i < qMax(6, w * h / 9000); ++i) {
            const QPointF at(rnd(0, w), rnd(10, h));
            const double size = rnd(14, 30);
            p.setBrush(withAlpha(c, rnd(0.5, 1.0)));
            wrapped(p, w, [&] { cloud(p, at, size); });
        }
        break;
    case Pattern::Stars:
        p.setPen(Qt::NoPen);
        // Many small dots of random size and alpha come first, then far fewer thin plus-shaped
        // crosses drawn with the full colour.
        for (int i = 0; i < w * h / 260; ++i) {
            const QPointF at(rnd(0, w), rnd(0, h));
            const double r = rnd(0.5, 1.6);
            p.setBrush(withAlpha(c, rnd(0.3, 1.0)));
            p.drawEllipse(at, r, r);
        }
        p.setPen(QPen(c, 1.0));
        for (int i = 0; i < w * h / 6000; ++i) {
            const QPointF at(rnd(0, w), rnd(0, h));
            const double r = rnd(2.5, 4.5);
            p.drawLine(at - QPointF(r, 0), at + QPointF(r, 0));
            p.drawLine(at - QPointF(0, r), at + QPointF(0, r));
        }
        break;
    case Pattern::Fibre:
        // Each fibre is a short quadratic stroke 8 to 28 pixels long. Its control point strays up
        // to 4 pixels from the midpoint, giving a slight bend.
        for (int i = 0; i < w * h / 350; ++i) {
            const QPointF a(rnd(0, w), rnd(0, h));
            const double len = rnd(8, 28), angle = rnd(0, 2 * M_PI);
            const QPointF b = a + QPointF(qCos(angle), qSin(angle)) * len;
            const QPointF mid = (a + b) / 2 + QPointF(rnd(-4, 4), rnd(-4, 4));
            p.setPen(QPen(withAlpha(c, rnd(0.3, 1.0)), rnd(0.4, 0.9)));
            QPainterPath path(a);
            path.quadTo(mid, b);
            wrapped(p, w, [&] { p.drawPath(path); });
        }
        break;
    case Pattern::Bamboo:
        // One stalk per 64-pixel column, which makes 16 stalks on a 1024-wide layer, each shifted
        // by up to 40 pixels. Every random value is taken before wrapped, so all three copies
        // agree.
        for (int i = 0; i < w / 64; ++i) {
            const double x = i * 64 + rnd(0, 40), width = rnd(7, 12), step = rnd(38, 60);
            const double start = rnd(0, step);
            wrapped(p, w, [&] {
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawRect(QRectF(x, 0, width, h));
                for (double y = start; y < h; y += step) {
                    // Clear mode cuts a 1.5-pixel gap through the stalk and anything under it. A
                    // 2.5-pixel ring drawn just below the gap then makes the node.
                    p.setCompositionMode(QPainter::CompositionMode_Clear);
                    p.drawRect(QRectF(x - 1, y, width + 2, 1.5));
                    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                    p.drawRoundedRect(QRectF(x - 1.5, y + 1.5, width + 3, 2.5), 1, 1);
                }
                // Leaves grow from the right side every 2.3 node steps. int(y) % 3 picks an angle
                // of -25°, -13° or -1°.
                for (double y = start + step * 0.5; y < h; y += step * 2.3)
                    leaf(p, QPointF(x + width, y), 26, -25 + (int(y) % 3) * 12);
            });
        }
        break;
    case Pattern::Seigaiha: {
        const double r = 16;
        // Rows are r / 2 = 8 pixels apart, and alternate rows shift by r, so each fan sits between
        // two fans of the row above. Because -1 % 2 is -1 in C++, row -1 takes the shift like any
        // odd row.
        for (int row = -1; row * r / 2 < h + r; ++row) {
            const double y = row * r / 2;
            for (double x = (row % 2 == 0) ? 0 : r; x < w + 2 * r; x += 2 * r) {
                // Clearing a full disc before drawing the rings hides the lower half of the fans
                // above. Drawing from top to bottom makes every later row overlap the earlier one,
                // which gives the scales.
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawEllipse(QPointF(x, y), r, r);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.setPen(QPen(c, 1.0));
                p.setBrush(Qt::NoBrush);
                for (double k : {0.94, 0.68, 0.42})
                    p.drawEllipse(QPointF(x, y), r * k, r * k);
            }
        }
        break;
    }
    case Pattern::Auspicious:
        p.setPen(QPen(c, 1.3));
        // Rows are 56 pixels apart. Clouds repeat every 128 pixels, and odd rows are shifted by
        // 64.
        for (int y = 24, row = 0; y < h + 40; y += 56, ++row)
            for (int x = (row % 2) * 64 + 12; x < w + 64; x += 128) {
                const QPointF at(x, y);
                wrapped(p, w, [&] { auspiciousCloud(p, at, 1.0); });
            }
        break;
    case Pattern::Checks:
        p.setPen(Qt::NoPen);
        for (int x = 0; x < w; x += 64) {
            p.fillRect(QRectF(x + 20, 0, 14, h), withAlpha(c, 0.5));
            p.fillRect(QRectF(x + 40, 0, 2, h), c);
        }
        for (int y = 0; y < h; y += 64) {
            p.fillRect(QRectF(0, y + 20, w, 14), withAlpha(c, 0.5));
            p.fillRect(QRectF(0, y + 40, w, 2), c);
        }
        break;
    case Pattern::Hexagons: {
        // With r = 32 / √3 ≈ 18.48, a pointy-top hexagon is √3 × r = 32 wide, matching the
        // 32-pixel column step. Rows 1.5 r apart, with alternate rows shifted by 16, tile them as
        // a honeycomb. Drawing at r - 2 leaves a gap between neighbours.
        const double r = 32 / qSqrt(3.0);
        for (int row = -1; row * 1.5 * r < h + r; ++row) {
            const double cy = row * 1.5 * r;
            for (double cx = (row % 2 == 0) ? 0 : 16; cx < w + 32; cx += 32) {
                QPolygonF hex;
                for (int k = 0; k < 6; ++k) {
                    // Starting at -90° puts a corner at the top.
                    const double a = qDegreesToRadians(60.0 * k - 90);
                    hex << QPointF(cx + (r - 2) * qCos(a), cy + (r - 2) * qSin(a));
                }
                p.drawPolygon(hex);
            }
        }
        break;
    }
    case Pattern::Rings:
        // Circles of radius 16 on a 32-pixel grid touch their neighbours. A second grid offset by
        // (16, 16) overlaps them into interlocking rings.
        for (int y = 0; y < h + 32; y += 32)
            for (int x = 0; x < w + 32; x += 32) {
                p.drawEllipse(QPointF(x, y), 16, 16);
                p.drawEllipse(QPointF(x + 16, y + 16), 16, 16);
            }
        break;
    case Pattern::Weave:
        // 8 × 8 cells alternate by the parity of i + j. Even cells get three horizontal threads at
        // offsets 1, 4 and 7, odd cells three vertical ones.
        for (int y = 0, j = 0; y < h; y += 8, ++j)
            for (int x = 0, i = 0; x < w; x += 8, ++i)
                for (int k = 1; k < 8; k += 3) {
                    if ((i + j) % 2 == 0)
                        p.drawLine(QPointF(x + 1, y + k + 0.5), QPointF(x + 7, y + k + 0.5));
                    else
                        p.drawLine(QPointF(x + k + 0.5, y + 1), QPointF(x + k + 0.5, y + 7));
                }
        break;
    }
}

// Puts a pattern over `target` inside `area`, with an opacity running from `alphaTop` to `alphaBottom`.
void overlayPattern(QImage& target, const QRect& area, Pattern kind, const QColor& c, double alphaTop,
                    double alphaBottom, quint32 seed) {
    // The pattern is drawn on its own layer, with its coordinates starting at the area's top left.
    // Its width is the area width, which is the width that wrapped repeats by. The same seed and
    // area size always give the same layer.
    if (kind == Pattern::Plain) return;
    QImage layer = transparentCanvas(area.width(), area.height());
    drawPattern(layer, kind, c, seed);
    {
        QPainter m(&layer);
        // DestinationIn keeps the layer's pixels and scales their alpha by the gradient. The
        // pattern fades from alphaTop at the top to alphaBottom at the bottom. For example, a
        // banner with strength 1.0 runs from 12% down to 5%.
        m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, area.height());
        fade.setColorAt(0, withAlpha(Qt::black, alphaTop));
        fade.setColorAt(1, withAlpha(Qt::black, alphaBottom));
        m.fillRect(layer.rect(), fade);
    }
    QPainter p(&target);
    p.drawImage(area.topLeft(), layer);
}

// A complete window background: the banner band under the menu on top, a light, quiet body below.
QImage background(const Theme& t, quint32 seed) {
    // The image is opaque RGB32, which addGrain needs. The order is: banner gradient, banner
    // pattern, sheen, edge lines, body gradient, body pattern, shade under the banner, grain.
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Banner: deep enough at the top for the white title, light enough at the bottom for the dark
    // menu captions.
    QLinearGradient banner(0, 0, 0, kBanner);
    banner.setColorAt(0, t.bannerTop);
    // The midpoint stop is only 38% of the way to bannerBottom, so the upper half stays deep for
    // the white title.
    banner.setColorAt(0.5, mix(t.bannerTop, t.bannerBottom, 0.38));
    banner.setColorAt(1, t.bannerBottom);
    p.fillRect(QRect(0, 0, kWidth, kBanner), banner);
    // The painter is ended before each overlayPattern call and begun again after it, because a
    // device takes only one active painter at a time. begin resets the render hints, so
    // antialiasing is set again.
    p.end();
    overlayPattern(img, QRect(0, 0, kWidth, kBanner), t.pattern, Qt::white, 0.12 * t.strength, 0.05 * t.strength, seed);
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A broad soft sheen on the right keeps the band from looking flat.
    QRadialGradient sheen(QPointF(760, -60), 460);
    sheen.setColorAt(0, withAlpha(Qt::white, 0.20));
    sheen.setColorAt(1, withAlpha(Qt::white, 0.0));
    p.fillRect(QRect(0, 0, kWidth, kBanner), sheen);
    // A light row at 119 over a dark row at 120, which is bannerBottom 22% toward black, bevels
    // the banner's lower edge.
    p.fillRect(QRect(0, kBanner - 2, kWidth, 1), withAlpha(Qt::white, 0.35));
    p.fillRect(QRect(0, kBanner - 1, kWidth, 1), mix(t.bannerBottom, Qt::black, 0.22));

    // Body.
    QLinearGradient body(0, kBanner, 0, kHeight);
    body.setColorAt(0, t.bodyTop);
    body.setColorAt(1, t.bodyBottom);
    p.fillRect(QRect(0, kBanner, kWidth, kHeight - kBanner), body);
    p.end();
    // Behind grids the pattern is only a hint; shapes that fill areas show more than lines and are
    // kept fainter still.
    const bool filled = t.pattern == Pattern::Clouds || t.pattern == Pattern::Checks || t.pattern == Pattern::Bamboo ||
                        t.pattern == Pattern::Leaves;
    // Filled shapes show at 1.8% on the body, line patterns at 3.5%. The body uses bannerTop as
    // ink, because white would vanish on the light body. seed + 1 keeps the body pattern from
    // repeating the banner's.
    const double bodyAlpha = filled ? 0.018 : 0.035;
    overlayPattern(img, QRect(0, kBanner, kWidth, kHeight - kBanner), t.pattern, t.bannerTop, bodyAlpha, bodyAlpha,
                   seed + 1);
    p.begin(&img);
    // An 8-pixel gradient from 10% black to clear reads as the banner casting a shadow on the
    // body.
    QLinearGradient shade(0, kBanner, 0, kBanner + 8);
    shade.setColorAt(0, withAlpha(Qt::black, 0.10));
    shade.setColorAt(1, withAlpha(Qt::black, 0.0));
    p.fillRect(QRect(0, kBanner, kWidth, 8), shade);
    p.end();
    addGrain(img, 1, seed + 2);
    return img;
}

QImage thumbnail(const QImage& frame, const QColor& border) {
    // 1024 × 768 and 120 × 90 are both 4:3, so ignoring the aspect ratio does not distort here.
    QImage thumb = frame.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&thumb);
    p.setPen(border);
    // Shrinking the rectangle by one keeps the right and bottom border lines inside the 120 × 90
    // image.
    p.drawRect(thumb.rect().adjusted(0, 0, -1, -1));
    return thumb;
}

void makeBackgrounds() {
    // The default look: lake blue with soft wave lines.
    const Theme standard{QColor(0x24, 0x63, 0x9C), QColor(0x8F, 0xBC, 0xE3), QColor(0xF1, 0xF6, 0xFB),
                         QColor(0xDD, 0xE8, 0xF2), Pattern::SoftWaves,       1.0};
    // Seed 100 is used only for the default look, so it never meets the skin seeds from 1000 up.
    save(background(standard, 100), g_assets + "/image/back.jpg", 90);

    // Folder numbers follow array order: entry i is written to Skin/i+1/.
    const Theme skins[18] = {
        // 1 lake blue
        {QColor(0x1E, 0x5F, 0x99), QColor(0x8C, 0xBC, 0xE4), QColor(0xEF, 0xF5, 0xFB), QColor(0xDC, 0xE7, 0xF2),
         Pattern::Diagonal, 0.9},
        // 2 teal
        {QColor(0x17, 0x69, 0x6F), QColor(0x86, 0xC6, 0xC2), QColor(0xEE, 0xF7, 0xF6), QColor(0xD9, 0xEB, 0xE8),
         Pattern::Dots, 1.1},
        // 3 jade
        {QColor(0x2B, 0x71, 0x55), QColor(0x95, 0xCD, 0xB1), QColor(0xEF, 0xF7, 0xF2), QColor(0xDB, 0xED, 0xE2),
         Pattern::Lattice, 0.9},
        // 4 sand
        {QColor(0x86, 0x66, 0x3F), QColor(0xDC, 0xC6, 0xA2), QColor(0xFA, 0xF6, 0xEE), QColor(0xEF, 0xE6, 0xD6),
         Pattern::Grain, 1.3},
        // 5 slate
        {QColor(0x3C, 0x4A, 0x5C), QColor(0xA9, 0xB6, 0xC6), QColor(0xF2, 0xF4, 0xF7), QColor(0xE0, 0xE5, 0xEB),
         Pattern::FineGrid, 0.8},
        // 6 lavender
        {QColor(0x58, 0x56, 0x89), QColor(0xBB, 0xB8, 0xDF), QColor(0xF6, 0xF5, 0xFB), QColor(0xE6, 0xE4, 0xF2),
         Pattern::Diamonds, 0.9},
        // 7 wood
        {QColor(0x6B, 0x49, 0x30), QColor(0xCB, 0xA8, 0x86), QColor(0xF9, 0xF4, 0xEC), QColor(0xED, 0xE2, 0xD3),
         Pattern::Wood, 1.0},
        // 8 tea green
        {QColor(0x5A, 0x6D, 0x3D), QColor(0xC3, 0xD2, 0x9D), QColor(0xF6, 0xF8, 0xEE), QColor(0xE8, 0xED, 0xD8),
         Pattern::Leaves, 1.0},
        // 9 sky
        {QColor(0x2A, 0x7C, 0xC0), QColor(0xAC, 0xD5, 0xF3), QColor(0xF0, 0xF7, 0xFD), QColor(0xDD, 0xEB, 0xF7),
         Pattern::Clouds, 1.2},
        // 10 dusk
        {QColor(0x35, 0x3A, 0x66), QColor(0xD2, 0xA7, 0x8E), QColor(0xFA, 0xF5, 0xF1), QColor(0xEE, 0xE3, 0xDC),
         Pattern::Stars, 1.6},
        // 11 paper
        {QColor(0x7A, 0x71, 0x64), QColor(0xD8, 0xD0, 0xC2), QColor(0xFB, 0xF9, 0xF4), QColor(0xF0, 0xEC, 0xE3),
         Pattern::Fibre, 1.2},
        // 12 bamboo
        {QColor(0x3C, 0x69, 0x44), QColor(0xAA, 0xCB, 0x9C), QColor(0xF3, 0xF8, 0xF0), QColor(0xE2, 0xED, 0xDC),
         Pattern::Bamboo, 0.8},
        // 13 waves
        {QColor(0x1B, 0x58, 0x81), QColor(0x8F, 0xC2, 0xDE), QColor(0xEF, 0xF6, 0xFA), QColor(0xDB, 0xEA, 0xF2),
         Pattern::Seigaiha, 1.0},
        // 14 auspicious clouds
        {QColor(0x48, 0x67, 0x8C), QColor(0xB7, 0xCA, 0xDF), QColor(0xF3, 0xF6, 0xF9), QColor(0xE2, 0xE9, 0xF1),
         Pattern::Auspicious, 1.2},
        // 15 rose beige
        {QColor(0x87, 0x57, 0x57), QColor(0xE2, 0xC2, 0xB6), QColor(0xFB, 0xF6, 0xF4), QColor(0xF0, 0xE4, 0xDF),
         Pattern::Checks, 0.6},
        // 16 turquoise
        {QColor(0x2A, 0x64, 0x61), QColor(0xA1, 0xD0, 0xC4), QColor(0xF0, 0xF8, 0xF6), QColor(0xDD, 0xEE, 0xE9),
         Pattern::Hexagons, 0.9},
        // 17 moon white
        {QColor(0x4C, 0x6A, 0x83), QColor(0xC4, 0xD5, 0xE2), QColor(0xF5, 0xF8, 0xFA), QColor(0xE4, 0xEB, 0xF1),
         Pattern::Rings, 0.9},
        // 18 warm grey
        {QColor(0x5B, 0x57, 0x52), QColor(0xBE, 0xB7, 0xAD), QColor(0xF7, 0xF5, 0xF2), QColor(0xE9, 0xE5, 0xDF),
         Pattern::Weave, 0.9},
    };
    // The loop bound must stay equal to the array size of 18. Seeds step by 10 per skin, so a
    // skin's seed + 1 and seed + 2 never match another skin's seeds.
    for (int i = 0; i < 18; ++i) {
        const QImage frame = background(skins[i], 1000 + 10 * quint32(i));
        const QString dir = g_assets + QStringLiteral("/Skin/%1/").arg(i + 1);
        save(frame, dir + "frame.jpg", 90);
        // The border is bannerTop a quarter of the way toward white, so each thumbnail is edged in
        // a lighter tone of its own banner.
        save(thumbnail(frame, mix(skins[i].bannerTop, Qt::white, 0.25)), dir + "skin.jpg", 92);
    }
}

// ------------------------------------------------------------------ overlay

void makeOverlay() {
    // An opaque 256 × 256 tile that lightens from white at the top left to pale blue at the bottom
    // right.
    QImage img(256, 256, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(0, 0, 256, 256);
    base.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    base.setColorAt(1, QColor(0xEC, 0xF2, 0xF8));
    p.fillRect(img.rect(), base);
    // Gentle low-frequency mottling: a few random values smoothly enlarged.
    QImage cloudy(8, 8, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(7);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cloudy.setPixelColor(x, y, withAlpha(Qt::white, 0.15 + 0.5 * rng.generateDouble()));
    p.drawImage(img.rect(), cloudy.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QRadialGradient sheen(QPointF(70, 50), 210);
    sheen.setColorAt(0, withAlpha(Qt::white, 0.8));
    sheen.setColorAt(1, withAlpha(Qt::white, 0.0));
    p.fillRect(img.rect(), sheen);
    p.end();
    addGrain(img, 1, 8);
    save(img, g_assets + "/image/overlay.png");
}

// ------------------------------------------------------------------ menu icons (48 x 48)

QPainterPath check(QPointF c, double s) {
    // An open three-point path scaled by s about c. It must be stroked with no brush, as
    // drawBooking does.
    QPainterPath path;
    path.moveTo(c + QPointF(-4.2, 0.2) * s);
    path.lineTo(c + QPointF(-1.2, 3.2) * s);
    path.lineTo(c + QPointF(4.4, -3.0) * s);
    return path;
}

// Draws the paper face, a teal ring 2.6 s inside the rim, a long hand straight up and a short hand
// toward the lower right, then a navy centre cap over the hand ends.
void drawClock(QPainter& p, QPointF c, double r, double s) {
    shape(p, circle(c, r), kPaper, 2.0 * s);
    p.setPen(outline(2.2 * s, kTeal));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r - 2.6 * s, r - 2.6 * s);
    p.setPen(outline(2.0 * s));
    p.drawLine(c, c + QPointF(0, -(r - 5 * s)));
    p.drawLine(c, c + QPointF(r - 6 * s, r * 0.15));
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(c, 1.4 * s, 1.4 * s);
}

void drawBooking(QPainter& p) {
    // Calendar with a green check: a booking made.
    const QRectF page(6, 9, 31, 30);
    shape(p, rounded(page, 4), kPaper);
    // Intersecting the page with its top 9 pixels keeps the page's rounded upper corners on the
    // coral header but gives it a square lower edge.
    QPainterPath band = rounded(page, 4).intersected(rounded(QRectF(6, 9, 31, 9), 0));
    shape(p, band, kCoral);
    p.setPen(outline(2));
    p.setBrush(Qt::NoBrush);
    // The page outline is stroked again because the header was drawn over its top part.
    p.drawPath(rounded(page, 4));
    for (double x : {14.0, 29.0})
        shape(p, rounded(QRectF(x - 2, 5, 4, 8), 2), kSky, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(kLine);
    // Two rows of four day cells, with the last cell left out where the check badge covers the
    // corner.
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 4; ++col)
            if (!(r == 1 && col == 3)) p.drawRoundedRect(QRectF(10 + col * 6.2, 22 + r * 6.5, 4, 4), 1, 1);
    // The badge is drawn after the page, so it overlaps the lower right corner.
    shape(p, circle(QPointF(35, 35), 9.5), kGreen, 2.0);
    p.setPen(outline(2.8, Qt::white));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check(QPointF(35, 35), 1.0));
}

void drawTodayOps(QPainter& p) {
    // Clipboard with a clock: today's bookings to act on.
    shape(p, rounded(QRectF(7, 8, 28, 35), 4), kWood);
    shape(p, rounded(QRectF(10.5, 12, 21, 27.5), 2), kPaper, 1.6);
    shape(p, rounded(QRectF(14, 5, 14, 7), 2.5), kSteel);
    p.setPen(outline(2.0, kLine));
    // Odd lines end at 23 and even lines at 27, so the text lines alternate in length.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(14, 18 + i * 5), QPointF(i % 2 ? 23 : 27, 18 + i * 5));
    drawClock(p, QPointF(34.5, 34.5), 10.5, 1.0);
}

void drawClients(QPainter& p) {
    // Two people: the desk's clients.
    shape(p, circle(QPointF(31.5, 14.5), 6.5), kSky);
    shape(p, shoulders(QRectF(21, 23, 22, 15)), kSky);
    shape(p, circle(QPointF(18.5, 19), 7.5), kPaper);
    shape(p, shoulders(QRectF(5, 29, 27, 14)), kPaper);
    QPainterPath collar;
    collar.moveTo(15, 30);
    collar.lineTo(18.5, 35);
    collar.lineTo(22, 30);
    p.setPen(outline(1.8));
    p.setBrush(kAmber);
    p.drawPath(collar);
}

void drawQueries(QPainter& p) {
    // A list under a magnifier: looking bookings up.
    shape(p, rounded(QRectF(5, 5, 27, 35), 3), kPaper);
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(10.5, 12 + i * 6.5), 1.8, 1.8);
        p.setPen(outline(2.0, kLine));
        p.drawLine(QPointF(15, 12 + i * 6.5), QPointF(i % 2 ? 22 : 26, 12 + i * 6.5));
    }
    // Handle first, then the glass over its end.
    p.save();
    // The handle is turned 45° about (36, 36). The glass drawn after it hides the handle's inner
    // end.
    p.translate(36, 36);
    p.rotate(45);
    shape(p, rounded(QRectF(-2, -3.5, 14, 7), 3.5), kAmber, 2.0);
    p.restore();
    QColor glass = kSky.lighter(112);
    // At 85% opacity the glass lets the list lines beneath show faintly.
    glass.setAlphaF(0.85f);
    shape(p, circle(QPointF(29, 29), 9.5), glass, 3.0);
    p.setPen(outline(1.8, Qt::white));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree and run counter-clockwise from three o'clock. This
    // 70° arc from 100° is a glint on the upper left of the glass.
    p.drawArc(QRectF(23, 23, 12, 12), 100 * 16, 70 * 16);
}

void drawGear(QPainter& p) {
    // A gear: basic settings.
    shape(p, gear(QPointF(24, 24), 20, 14.5, 8, 7, 6), kPaper, 2.0);
    p.setPen(outline(2.5, kTeal));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24, 24), 10, 10);
    shape(p, circle(QPointF(24, 24), 3.5), kAmber, 1.6);
}

void makeMenuIcons() {
    // Array position sets the file name: the booking icon becomes 1.png and the gear becomes
    // 5.png.
    const std::function<void(QPainter&)> icons[5] = {drawBooking, drawTodayOps, drawClients, drawQueries, drawGear};
    for (int i = 0; i < 5; ++i) {
        QImage art = transparentCanvas(48, 48);
        {
            QPainter p(&art);
            p.setRenderHint(QPainter::Antialiasing);
            icons[i](p);
        }
        save(withShadow(art, QPointF(0.8, 1.6), 0.45), g_assets + QStringLiteral("/image/%1.png").arg(i + 1));
    }
}

// ------------------------------------------------------------------ title strip (113 x 28)

// GIF keeps one bit of transparency: every pixel is made fully clear or fully opaque here, so the
// staged PNG already looks exactly like the GIF that is made from it.
void hardenAlpha(QImage& img) {
    // Converting to straight ARGB first undoes premultiplication, so forcing alpha to 255 keeps
    // each pixel's true colour instead of a darkened one.
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000u);
    }
}

// The cell widths add up to the 113-pixel strip, with centres at 14, 42, 70 and 98.5. A hovered
// value of -1 matches no cell, so no cell is highlighted.
QImage titleStrip(int hovered, bool maximised) {
    // Cells: 换肤, 最小化, 最大化/还原, 关闭 — under the four title labels of the main window.
    const int cellLeft[4] = {0, 28, 56, 84};
    const int cellWidth[4] = {28, 28, 28, 29};
    QImage img = transparentCanvas(113, 28);
    QPainter p(&img);
    for (int i = 0; i < 4; ++i) {
        const double cx = cellLeft[i] + cellWidth[i] / 2.0;
        QColor ink = Qt::white;
        if (i == hovered) {
            // The hovered close cell gets a red back with white ink, and any other hovered cell a
            // pale blue back with navy ink.
            const QColor back = i == 3 ? QColor(0xCF, 0x55, 0x55) : QColor(0xDD, 0xEB, 0xF7);
            ink = i == 3 ? Qt::white : kNavy;
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawRoundedRect(QRectF(cellLeft[i] + 2, 2, cellWidth[i] - 4, 24), 5, 5);
        }
        // Straight glyphs on whole pixels stay crisp with one-bit transparency.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Whole-pixel glyphs use int(cx), so the close cell's centre of 98.5 becomes 98 for them.
        const int x = int(cx);
        switch (i) {
        case 0: {
            // A shirt: a change of clothes for the window.
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shirt;
            shirt.moveTo(cx - 3, 7);
            shirt.quadTo(cx, 10, cx + 3, 7);
            shirt.lineTo(cx + 8, 9.5);
            shirt.lineTo(cx + 6.5, 14);
            shirt.lineTo(cx + 4.5, 13);
            shirt.lineTo(cx + 4.5, 21);
            shirt.lineTo(cx - 4.5, 21);
            shirt.lineTo(cx - 4.5, 13);
            shirt.lineTo(cx - 6.5, 14);
            shirt.lineTo(cx - 8, 9.5);
            shirt.closeSubpath();
            p.drawPath(shirt);
            break;
        }
        case 1:
            // The minimise bar is 12 × 2 on rows 17 and 18.
            p.fillRect(QRect(x - 6, 17, 12, 2), ink);
            break;
        case 2:
            if (!maximised) {
                // Maximise is a 12 × 12 square outline built from four 2-pixel bars.
                p.fillRect(QRect(x - 6, 8, 12, 2), ink);
                p.fillRect(QRect(x - 6, 18, 12, 2), ink);
                p.fillRect(QRect(x - 6, 8, 2, 12), ink);
                p.fillRect(QRect(x + 4, 8, 2, 12), ink);
            } else {
                // Restore: the front window with the back one peeking out above and to the right.
                p.fillRect(QRect(x - 3, 6, 10, 2), ink);
                p.fillRect(QRect(x + 5, 6, 2, 10), ink);
                p.fillRect(QRect(x - 3, 6, 2, 4), ink);
                p.fillRect(QRect(x + 3, 14, 4, 2), ink);
                p.fillRect(QRect(x - 7, 10, 10, 2), ink);
                p.fillRect(QRect(x - 7, 18, 10, 2), ink);
                p.fillRect(QRect(x - 7, 10, 2, 10), ink);
                p.fillRect(QRect(x + 1, 10, 2, 10), ink);
            }
            break;
        case 3:
            p.setRenderHint(QPainter::Antialiasing);
            // Flat caps keep the ends of the two crossing strokes square.
            p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(cx - 5, 9), QPointF(cx + 5, 19));
            p.drawLine(QPointF(cx + 5, 9), QPointF(cx - 5, 19));
            break;
        }
    }
    p.end();
    hardenAlpha(img);
    return img;
}

void makeTitleStrips() {
    // Index: picture number; value: hovered cell (-1 none) and whether the window is maximised.
    struct Look {
        int hovered;
        bool maximised;
    };
    // Entries 5 and 9 are both unhovered and maximised, so button5.png and button9.png come out
    // identical.
    const Look looks[11] = {{-1, false}, {1, false}, {2, false}, {3, false}, {0, false}, {-1, true},
                            {1, true},   {2, true},  {3, true},  {-1, true}, {0, true}};
    for (int n = 0; n < 11; ++n)
        save(titleStrip(looks[n].hovered, looks[n].maximised), g_stage + QStringLiteral("/button%1.png").arg(n));
}

// ------------------------------------------------------------------ logo (120 x 40)

void makeLogo() {
    QImage art = transparentCanvas(120, 40);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        // The mark: a front-desk bell on a white disc.
        QRadialGradient disc(QPointF(15, 12), 24);
        disc.setColorAt(0, Qt::white);
        disc.setColorAt(1, QColor(0xDC, 0xEA, 0xF6));
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QPointF(20, 20), 17, 17);
        // The dome is a closed cubic from (9, 25) to (31, 25) standing on the 26-wide base plate
        // below it, with an amber knob on top and a half-white glint on its left.
        QPainterPath dome;
        dome.moveTo(9, 25);
        dome.cubicTo(9, 14, 31, 14, 31, 25);
        dome.closeSubpath();
        p.setBrush(QColor(0x2E, 0x6D, 0xA4));
        p.drawPath(dome);
        p.drawRoundedRect(QRectF(7, 25.5, 26, 3.5), 1.5, 1.5);
        p.setBrush(kAmber);
        p.drawEllipse(QPointF(20, 12.5), 2.4, 2.4);
        p.setBrush(withAlpha(Qt::white, 0.55));
        QPainterPath glint;
        glint.moveTo(13, 22.5);
        glint.cubicTo(13.5, 18.5, 16, 17.5, 18, 17.3);
        glint.lineTo(18, 18.6);
        glint.cubicTo(16.5, 18.9, 15, 20, 14.6, 22.5);
        glint.closeSubpath();
        p.drawPath(glint);

        // "LH" in plain strokes, so it needs no font.
        p.setBrush(Qt::white);
        // L is a stroke at x 48 with a foot from 48 to 67 on rows 26 to 32. H has strokes at 74
        // and 94 and a bar on rows 17 to 23 spanning 74 to 100, which is the right edge of its
        // second stroke.
        const double top = 8, height = 24, stroke = 6;
        p.drawRoundedRect(QRectF(48, top, stroke, height), 1.5, 1.5);
        p.drawRoundedRect(QRectF(48, top + height - stroke, 19, stroke), 1.5, 1.5);
        p.drawRoundedRect(QRectF(74, top, stroke, height), 1.5, 1.5);
        p.drawRoundedRect(QRectF(94, top, stroke, height), 1.5, 1.5);
        p.drawRoundedRect(QRectF(74, top + height / 2 - stroke / 2, 26, stroke), 1.5, 1.5);
        p.setBrush(kAmber);
        // The amber rule spans 48 to 100, exactly the width of the letters above it.
        p.drawRoundedRect(QRectF(48, 35, 52, 2.2), 1.1, 1.1);
    }
    save(withShadow(art, QPointF(0.8, 1.2), 0.45), g_assets + "/image/logo.png");
}

// ------------------------------------------------------------------ settings page (108 x 108, on white)

QImage pageCanvas(const QColor& tint) {
    // The opaque white fill means the later conversion to RGB32 loses nothing. The tinted disc of
    // radius 50 sits centred on the 108 square.
    QImage img(108, 108, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(QPointF(54, 54), 50, 50);
    return img;
}

void drawOperator(QPainter& p) {
    // A member of staff with the desk's key.
    shape(p, shoulders(QRectF(16, 60, 60, 34)), QColor(0x3F, 0x7C, 0xB5), 2.5);
    QPainterPath shirt;
    shirt.moveTo(38, 60.5);
    shirt.lineTo(46, 76);
    shirt.lineTo(54, 60.5);
    shirt.closeSubpath();
    shape(p, shirt, kPaper, 2.0);
    QPainterPath tie;
    tie.moveTo(44, 63);
    tie.lineTo(48, 63);
    tie.lineTo(49, 72);
    tie.lineTo(46, 75.5);
    tie.lineTo(43, 72);
    tie.closeSubpath();
    shape(p, tie, kAmber, 1.5);
    shape(p, circle(QPointF(46, 40), 15), QColor(0xF6, 0xDA, 0xBF), 2.5);
    // The hair is the head disc clipped to a top band and a left strip. It is filled with no
    // outline, and the head outline is stroked again over it.
    QPainterPath hair = circle(QPointF(46, 40), 15).intersected(rounded(QRectF(28, 22, 36, 11), 0));
    hair = hair.united(circle(QPointF(46, 40), 15).intersected(rounded(QRectF(28, 22, 9, 16), 0)));
    shape(p, hair, QColor(0x4A, 0x5B, 0x70), 0);
    p.setPen(outline(2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(46, 40), 15, 15);

    // The key, hanging at the right.
    p.save();
    // Everything in the key is built about a local origin and turned 18° about (80, 60). The bow
    // of radius 11 has a hole at (0, -2), and two bits stick out to the right of the shaft's end.
    p.translate(80, 60);
    p.rotate(18);
    QPainterPath key = circle(QPointF(0, 0), 11);
    key = key.united(rounded(QRectF(-3.2, 8, 6.4, 28), 2));
    key = key.united(rounded(QRectF(0, 26, 9, 4.5), 1.5));
    key = key.united(rounded(QRectF(0, 32, 7, 4), 1.5));
    key = key.subtracted(circle(QPointF(0, -2), 4));
    shape(p, key.simplified(), kAmber, 2.5);
    p.restore();
}

void drawClientTypes(QPainter& p) {
    // Member cards with a rosette: the kinds of clients.
    p.save();
    p.translate(54, 48);
    p.rotate(-9);
    // The back card is turned -9° about (54, 48). The front card covers most of it, leaving only a
    // tilted edge showing.
    shape(p, rounded(QRectF(-30, -20, 60, 40), 5), QColor(0xBF, 0xE0, 0xD2), 2.5);
    p.restore();
    const QRectF card(20, 42, 64, 42);
    shape(p, rounded(card, 5), kPaper, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    // Like the calendar header, the teal band is the card cut to its top 10 pixels, and the card
    // outline is stroked again over it.
    p.drawPath(rounded(card, 5).intersected(rounded(QRectF(20, 42, 64, 10), 0)));
    p.setPen(outline(2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(card, 5));
    shape(p, circle(QPointF(35, 67), 7.5), kSky, 2.0);
    p.setPen(outline(3.0, kLine));
    p.drawLine(QPointF(48, 62), QPointF(74, 62));
    p.drawLine(QPointF(48, 69), QPointF(68, 69));
    p.drawLine(QPointF(48, 76), QPointF(72, 76));
    // Rosette.
    QPainterPath ribbon;
    // Two mirrored tails cross under the badge and share the notch point at (79, 54).
    ribbon.moveTo(76, 34);
    ribbon.lineTo(71, 52);
    ribbon.lineTo(76, 49);
    ribbon.lineTo(79, 54);
    ribbon.lineTo(82, 36);
    ribbon.closeSubpath();
    shape(p, ribbon, kCoral, 2.0);
    QPainterPath ribbon2;
    ribbon2.moveTo(82, 34);
    ribbon2.lineTo(87, 52);
    ribbon2.lineTo(82, 49);
    ribbon2.lineTo(79, 54);
    ribbon2.lineTo(76, 36);
    ribbon2.closeSubpath();
    shape(p, ribbon2, kCoral, 2.0);
    // Twelve short teeth on a 10.5 body give a scalloped badge. The hole of radius 0.01 leaves
    // practically none.
    shape(p, gear(QPointF(79, 30), 12.5, 10.5, 12, 5, 0.01), kAmber, 2.0);
    p.setPen(outline(1.8, QColor(0xFF, 0xF3, 0xD6)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(79, 30), 6, 6);
}

void drawRooms(QPainter& p) {
    // A made bed: the hotel's rooms.
    const QColor woodDark(0xA8, 0x7A, 0x4E);
    // The headboard is drawn first, then the frame, the foot post and the mattress. The pillow and
    // blanket go over them.
    shape(p, rounded(QRectF(14, 34, 14, 58), 4), woodDark, 2.5);
    shape(p, rounded(QRectF(20, 70, 76, 14), 3), kWood, 2.5);
    shape(p, rounded(QRectF(86, 76, 8, 16), 2), woodDark, 2.0);
    shape(p, rounded(QRectF(28, 56, 64, 16), 4), kPaper, 2.5);
    shape(p, rounded(QRectF(31, 46, 20, 12), 5), kPaper, 2.5);
    QPainterPath blanket;
    blanket.addRoundedRect(QRectF(48, 52, 46, 22), 5, 5);
    shape(p, blanket, QColor(0x6F, 0xA8, 0xDC), 2.5);
    p.setPen(outline(3.0, QColor(0xDD, 0xEB, 0xF7)));
    p.drawLine(QPointF(56, 56), QPointF(56, 70));
    // A little star above: a room ready for a guest.
    QPainterPath star;
    // Ten points alternate between radius 7.5 and 3.2 every 36°. Starting at -90° puts a tip at
    // the top.
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? 3.2 : 7.5;
        const double a = qDegreesToRadians(-90.0 + 36 * k);
        const QPointF pt(74 + r * qCos(a), 30 + r * qSin(a));
        k == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    shape(p, star, kAmber, 2.0);
}

void drawRecording(QPainter& p) {
    // A desk microphone with sound going out: call recording.
    p.setPen(outline(3.0));
    p.setBrush(Qt::NoBrush);
    // Starting at 180° and sweeping 180° counter-clockwise passes through the bottom, giving a
    // U-shaped cradle. The capsule drawn later sits inside it.
    p.drawArc(QRectF(32, 30, 36, 40), 180 * 16, 180 * 16);
    p.drawLine(QPointF(50, 70), QPointF(50, 84));
    shape(p, rounded(QRectF(34, 83, 32, 7), 3), kSteel, 2.5);
    shape(p, rounded(QRectF(38, 14, 24, 44), 12), kSteel, 2.5);
    p.setPen(outline(2.0, QColor(0xE8, 0xEE, 0xF4)));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(44, 24 + i * 7), QPointF(56, 24 + i * 7));
    p.setPen(outline(3.0, kTeal));
    // Two arcs centred on 0°, from -50° to +50°, fan out to the right of the capsule. The coral
    // dot after them sits at the upper left.
    p.drawArc(QRectF(62, 26, 16, 24), -50 * 16, 100 * 16);
    p.drawArc(QRectF(60, 18, 30, 40), -50 * 16, 100 * 16);
    shape(p, circle(QPointF(24, 26), 6.5), kCoral, 2.0);
}

void drawMaintenance(QPainter& p) {
    // A database with a wrench: keeping the data in order.
    const QColor body(0x7F, 0xB2, 0xDF), top(0xB8, 0xD8, 0xF1);
    const double cx = 46, rx = 27, ry = 9;
    QPainterPath cylinder;
    // The body path runs down the left side and along the lower half of the bottom ellipse to the
    // right side. closeSubpath then draws a straight top edge, which the top ellipse drawn last
    // covers.
    cylinder.moveTo(cx - rx, 26);
    cylinder.lineTo(cx - rx, 78);
    cylinder.arcTo(QRectF(cx - rx, 78 - ry, 2 * rx, 2 * ry), 180, 180);
    cylinder.lineTo(cx + rx, 26);
    cylinder.closeSubpath();
    shape(p, cylinder, body, 2.5);
    p.setPen(outline(2.5));
    p.setBrush(Qt::NoBrush);
    // Lower-half arcs at 43 and 60 mark the bands between stacked discs.
    for (double y : {43.0, 60.0})
        p.drawArc(QRectF(cx - rx, y - ry, 2 * rx, 2 * ry), 180 * 16, 180 * 16);
    // The lambda is called at once, because QPainterPath has no constructor that builds an
    // ellipse.
    shape(p, QPainterPath([&] {
              QPainterPath e;
              e.addEllipse(QPointF(cx, 26), rx, ry);
              return e;
          }()),
          top, 2.5);

    p.save();
    // The wrench is turned -45° about (76, 74). The head circle spans y -17 to 5, and the slot
    // from -20 to -6 cuts its top open into jaws.
    p.translate(76, 74);
    p.rotate(-45);
    QPainterPath wrench = rounded(QRectF(-4.5, -2, 9, 30), 4);
    wrench = wrench.united(circle(QPointF(0, -6), 11));
    wrench = wrench.subtracted(rounded(QRectF(-4, -20, 8, 14), 1.5));
    shape(p, wrench.simplified(), kAmber, 2.5);
    p.restore();
}

void makePagePictures() {
    struct Page {
        const char* file;
        QColor tint;
        std::function<void(QPainter&)> draw;
    };
    const Page pages[5] = {
        {"page_operator", QColor(0xE4, 0xEF, 0xFA), drawOperator},
        {"page_clienttype", QColor(0xE4, 0xF3, 0xEC), drawClientTypes},
        {"page_rooms", QColor(0xF5, 0xEE, 0xE4), drawRooms},
        {"page_recording", QColor(0xEC, 0xEA, 0xF6), drawRecording},
        {"page_maintenance", QColor(0xE4, 0xEF, 0xFA), drawMaintenance},
    };
    for (const Page& page : pages) {
        QImage art = transparentCanvas(108, 108);
        {
            QPainter p(&art);
            p.setRenderHint(QPainter::Antialiasing);
            // The art is drawn on a transparent canvas so withShadow can take its silhouette. The
            // painter ends before that happens.
            page.draw(p);
        }
        QImage img = pageCanvas(page.tint);
        {
            QPainter p(&img);
            // The shadow opacity of 0.22 is half that of the menu icons, because these pictures
            // sit on a light page.
            p.drawImage(0, 0, withShadow(art, QPointF(1.0, 2.0), 0.22));
        }
        // Converting to RGB32 drops the alpha channel, so the PNG is opaque.
        save(img.convertToFormat(QImage::Format_RGB32), g_assets + "/image/" + page.file + ".png");
    }
}

// ------------------------------------------------------------------ hand pointer (32 x 32, hotspot 8,1)

void makePointer() {
    // Index finger up with its tip at the hotspot (11, 1); the thumb rests to the left.
    QPainterPath hand = rounded(QRectF(8.5, 1, 5.5, 18), 2.75);
    hand = hand.united(rounded(QRectF(13.5, 9, 5, 11), 2.5));       // middle
    hand = hand.united(rounded(QRectF(18, 10, 5, 10.5), 2.5));      // ring
    hand = hand.united(rounded(QRectF(22.5, 11.5, 4.5, 9.5), 2.2)); // little
    hand = hand.united(rounded(QRectF(8.5, 15, 18.5, 11), 4));      // palm
    hand = hand.united(rounded(QRectF(11, 22, 14, 8), 2));          // wrist
    // The thumb is built about its own base and turned -50° about (9.5, 21), so it leans out to
    // the left.
    QTransform thumb;
    thumb.translate(9.5, 21);
    thumb.rotate(-50);
    hand = hand.united(thumb.map(rounded(QRectF(-2.4, -8.5, 4.8, 10), 2.4)));
    // simplified merges the overlapping parts into one outline, so the black pen strokes only the
    // hand's outside.
    hand = hand.simplified();

    QImage img = transparentCanvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.0, Qt::SolidLine, Qt::RoundCap));
    // Grey lines between the fingers mark where they part.
    p.drawLine(QPointF(13.7, 12), QPointF(13.7, 17.5));
    p.drawLine(QPointF(18.2, 12.5), QPointF(18.2, 18));
    p.drawLine(QPointF(22.7, 14), QPointF(22.7, 18.5));
    // A blue cuff fills the wrist's lower band.
    p.fillRect(QRectF(11.7, 27.2, 12.6, 2.4), QColor(0x6F, 0xA8, 0xDC));
    p.end();
    save(img, g_assets + "/image/pointer.png");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program needs exactly two arguments after the program name. Anything else prints the
    // usage and exits with status 2.
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: lhdesk-artgen ASSETS_DIR STAGE_DIR\n"
                               "  writes the pictures below ASSETS_DIR and the title strips as PNG into STAGE_DIR\n";
        return 2;
    }
    // Relative paths are resolved once against the current folder.
    g_assets = QDir(args.at(1)).absolutePath();
    g_stage = QDir(args.at(2)).absolutePath();
    // The assets folders are made per file by save, but the staging folder is made here up front.
    QDir().mkpath(g_stage);

    // Each make function writes its own files. The only state they share is g_failures, so their
    // order changes no picture.
    makeMenuIcons();
    makeTitleStrips();
    makeLogo();
    makeOverlay();
    makeBackgrounds();
    makePagePictures();
    makePointer();
    // Status 0 means every file was written. Status 1 means at least one save failed.
    return g_failures == 0 ? 0 : 1;
}
