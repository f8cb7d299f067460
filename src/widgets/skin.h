#pragma once

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPainter;

// The hidden window that composes the main window's background from the skin settings: the chosen
// picture (or the built-in default one) tiled or stretched to the main window's size.
class frmBack : public QWidget {
    Q_OBJECT
public:
    frmBack();

    // Reads the four skin settings into their process-wide copies and composes the background for a
    // window of `size`. A missing or unreadable picture file gives the default picture; the setting
    // itself is left as it is.
    QImage compose(const QSize& size);
    QImage composed() const { return m_composed; }
    QImage picture() const { return m_picture; }

    // Composes for the main window and hands the result to it (body, banner and menu bar).
    void SetBack();

private:
    QLabel* picBack;    // the picture the background is made of
    QLabel* imgDefault; // the built-in default picture
    QImage m_picture;
    QImage m_composed;
};

// The default background: the shipped image/back.jpg, or a calm picture drawn here when even that
// cannot be read.
QImage DefaultBackground();

// The part of the main window below its banner and above its status strip.
QRect BodyRect(const QSize& window);

// The body's look: the overlay picture stretched over `body` with the picture alpha 0..255. The
// main window and the skin dialog's preview draw it the same way.
void PaintBody(QPainter& p, const QRect& body, const QImage& overlay, int alpha);
