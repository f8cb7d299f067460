#include "widgets/skin.h"

#include "core/rules/skinrules.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "widgets/formregistry.h"
#include "widgets/ports.h"
#include "widgets/windowutils.h"

#include <QImageReader>
#include <QPainter>

namespace {

QImage readPicture(const QString& file) {
    if (file.isEmpty()) return QImage();
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

QImage DefaultBackground() {
    const QImage shipped = readPicture(ProgramFolder::asset(QStringLiteral("image/back.jpg")));
    if (!shipped.isNull()) return shipped;
    // Sky blue over the banner, a pale wash below: quiet behind the working screens.
    QImage img(1024, 768, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(0x2E, 0x6D, 0xA4));
    g.setColorAt(0.16, QColor(0x5B, 0x93, 0xC4));
    g.setColorAt(0.161, QColor(0xE9, 0xF1, 0xF8));
    g.setColorAt(1, QColor(0xD4, 0xE3, 0xF0));
    p.fillRect(img.rect(), g);
    return img;
}

QRect BodyRect(const QSize& window) {
    const int top = Px(1815);
    return QRect(0, top, window.width(), qMax(0, window.height() - top - Px(500)));
}

void PaintBody(QPainter& p, const QRect& body, const QImage& overlay, int alpha) {
    if (overlay.isNull() || body.isEmpty()) return;
    p.save();
    p.setOpacity(qBound(0, alpha, 255) / 255.0);
    p.drawImage(body, overlay);
    p.restore();
}

frmBack::frmBack() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmBack"));
    // Only a drawing surface: it is never meant to be seen.
    setAttribute(Qt::WA_DontShowOnScreen);
    picBack = new QLabel(this);
    picBack->setObjectName(QStringLiteral("picBack"));
    picBack->hide();
    imgDefault = new QLabel(this);
    imgDefault->setObjectName(QStringLiteral("imgDefault"));
    imgDefault->setPixmap(QPixmap::fromImage(DefaultBackground()));
    imgDefault->hide();
}

QImage frmBack::compose(const QSize& size) {
    Skin::loadSettings();
    m_picture = readPicture(Skin::pictureFile(SkinPicturePath));
    const bool builtIn = m_picture.isNull();
    if (builtIn) m_picture = imgDefault->pixmap().toImage();
    picBack->setPixmap(QPixmap::fromImage(m_picture));
    resize(size);
    // The built-in picture is drawn for the designed window: a larger one widens it instead of
    // repeating it (a repeat shows seams and a second banner).
    m_composed = builtIn ? Skin::composeDefault(m_picture, size, Px(1815), Px(500))
                         : Skin::compose(m_picture, size, Skin::tiles(SkinTile));
    return m_composed;
}

void frmBack::SetBack() {
    SkinPort* main = Ports::skin();
    compose(main ? main->widget()->size() : size());
    if (main) main->setBackground(m_composed);
    hide();
}
