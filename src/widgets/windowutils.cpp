#include "widgets/windowutils.h"

#include "core/state.h"
#include "core/system/delay.h"
#include "widgets/formregistry.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

frmExit::frmExit(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmExit"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(320, 90);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1F, 0x4E, 0x79));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("正在退出，请稍候......"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setPointSize(12);
    Label1->setFont(f);
    layout->addWidget(Label1);
    CentreWindow(this);
}

namespace {
QStringList g_flashed;
}

void frmExit::setText(const QString& text) {
    Label1->setText(text);
}

QString frmExit::text() const {
    return Label1->text();
}

const QStringList& FlashedTexts() {
    return g_flashed;
}

void ClearFlashedTexts() {
    g_flashed.clear();
}

void FlashMessage(const QString& text, double seconds) {
    g_flashed.append(text);
    QPointer<frmExit> w = new frmExit;
    w->setAttribute(Qt::WA_DeleteOnClose);
    RoundWindow(w);
    w->setText(text);
    w->show();
    Delay(seconds);
    if (w) w->close();
}

void RoundWindow(QWidget* w, int cornerPx) {
    if (!w) return;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w->width(), w->height()), cornerPx / 2.0, cornerPx / 2.0);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void DragWindow(QWidget* w) {
    // Only while the left button is really held: a press made up for a key (Space on a picture) or
    // replayed would hand the pointer to the window manager, which then moves the window with it.
    if (!w || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    QWidget* top = w->window();
    if (QWindow* h = top->windowHandle()) h->startSystemMove();
}

void CentreWindow(QWidget* w) {
    if (!w) return;
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect g = s->geometry();
    w->move(g.x() + (g.width() - w->frameGeometry().width()) / 2,
            g.y() + (g.height() - w->frameGeometry().height()) / 2);
}

namespace {
class EnterAsTabFilter : public QObject {
public:
    EnterAsTabFilter(QObject* parent, bool discard) : QObject(parent), m_discard(discard) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // The numeric keypad's Enter comes with the keypad modifier; it moves on like Enter.
            const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
                if (auto* w = qobject_cast<QWidget*>(watched)) {
                    QWidget* target = w;
                    // An editable combo box's line edit hands the focus on for the combo box.
                    if (w->parentWidget() && w->focusProxy() == nullptr && w->parentWidget()->focusProxy() == w)
                        target = w->parentWidget();
                    QWidget* next = target->nextInFocusChain();
                    // The inner parts of the control (an editable combo box's line edit) are not
                    // the next control.
                    while (next && next != target &&
                           (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !next->isVisible() ||
                            target->isAncestorOf(next)))
                        next = next->nextInFocusChain();
                    if (next && next != target) next->setFocus(Qt::TabFocusReason);
                }
                return m_discard;
            }
        }
        return false;
    }

private:
    bool m_discard;
};
} // namespace

void InstallEnterAsTab(QWidget* editor, bool discardEnter) {
    if (!editor) return;
    editor->installEventFilter(new EnterAsTabFilter(editor, discardEnter));
}

bool DrawImageFile(const QString& path, QPainter& painter, int x, int y) {
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull()) return false;
    painter.drawImage(QPoint(x, y), img);
    return true;
}

void Blend(const QImage& source, QImage& dest, int alpha) {
    if (source.isNull() || dest.isNull()) return;
    QPainter p(&dest);
    p.setOpacity(qBound(0, alpha, 255) / 255.0);
    p.drawImage(dest.rect(), source);
}

void SetWindowAlpha(QWidget* w, int alpha) {
    if (!w || alpha < 0 || alpha > 255) return;
    w->window()->setWindowOpacity(alpha / 255.0);
}

int TaskbarHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 0;
    const QRect g = s->geometry();
    const QRect a = s->availableGeometry();
    return Twips(qMax(0, (g.y() + g.height()) - (a.y() + a.height())));
}

namespace {

// The main window's body when it is smaller than a screen's designed size (a small screen, a large
// scaling): the screen keeps its designed size in that direction and the body scrolls over it,
// so every control stays reachable and no text is squeezed. The screen is clipped to the body
// (its mask); the scroll bars lie along the body's right and bottom edges; the wheel and the
// keyboard focus move the view.
class BodyScroll : public QObject {
public:
    static inline const QString kName = QStringLiteral("lhdesk_bodyScroll");
    static BodyScroll* of(QWidget* main) {
        // Found by its name: a class without its own meta-object cannot be told apart by type.
        QObject* found = main->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return found ? static_cast<BodyScroll*>(found) : new BodyScroll(main);
    }
    static bool exists(QWidget* main) {
        return main->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly) != nullptr;
    }

    // Where the screen of `size` goes in the body `body`, and the part of it that shows (in the
    // screen's own coordinates; empty when the whole screen shows).
    QRect place(const QRect& body, const QSize& size, QRect* visible) {
        const int bar = m_vertical->sizeHint().width();
        bool tall = size.height() > body.height();
        const bool wide = size.width() > body.width() - (tall ? bar : 0);
        tall = size.height() > body.height() - (wide ? bar : 0);
        const QRect view(body.topLeft(), QSize(body.width() - (tall ? bar : 0), body.height() - (wide ? bar : 0)));
        m_updating = true;
        m_vertical->setVisible(tall);
        m_horizontal->setVisible(wide);
        m_vertical->setGeometry(view.right() + 1, view.top(), bar, view.height());
        m_horizontal->setGeometry(view.left(), view.bottom() + 1, view.width(), bar);
        m_vertical->setRange(0, qMax(0, size.height() - view.height()));
        m_vertical->setPageStep(view.height());
        m_vertical->setSingleStep(20);
        m_horizontal->setRange(0, qMax(0, size.width() - view.width()));
        m_horizontal->setPageStep(view.width());
        m_horizontal->setSingleStep(20);
        m_vertical->raise();
        m_horizontal->raise();
        m_updating = false;
        m_view = view;
        const QPoint offset(wide ? m_horizontal->value() : 0, tall ? m_vertical->value() : 0);
        *visible = (tall || wide) ? QRect(offset, view.size()) : QRect();
        return QRect(view.topLeft() - offset, size);
    }

private:
    explicit BodyScroll(QWidget* main) : QObject(main), m_main(main) {
        setObjectName(kName);
        m_vertical = new QScrollBar(Qt::Vertical, main);
        m_vertical->setObjectName(QStringLiteral("bodyScrollV"));
        m_horizontal = new QScrollBar(Qt::Horizontal, main);
        m_horizontal->setObjectName(QStringLiteral("bodyScrollH"));
        for (QScrollBar* b : {m_vertical, m_horizontal}) {
            b->hide();
            // The keyboard moves the view by moving the focus; the bars are for the mouse.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QScrollBar::valueChanged, this, [this] {
                if (!m_updating) redock();
            });
        }
        main->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    void redock() {
        for (QWidget* w : m_main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->property("LayoutBaseWidth").isValid()) DockToMain(w, true);
    }

    // The control that took the focus is brought into view.
    void follow(QWidget* now) {
        if (!now || (!m_vertical->isVisible() && !m_horizontal->isVisible())) return;
        QWidget* screen = now;
        while (screen && screen->parentWidget() != m_main)
            screen = screen->parentWidget();
        if (!screen || screen == now || !screen->property("LayoutBaseWidth").isValid()) return;
        const QRect r(now->mapTo(m_main, QPoint(0, 0)), now->size());
        auto bring = [](QScrollBar* bar, int start, int end, int viewStart, int viewEnd) {
            if (!bar->isVisible()) return;
            if (end > viewEnd)
                bar->setValue(bar->value() + qMin(end - viewEnd, start - viewStart));
            else if (start < viewStart)
                bar->setValue(bar->value() - (viewStart - start));
        };
        bring(m_vertical, r.top(), r.bottom(), m_view.top(), m_view.bottom());
        bring(m_horizontal, r.left(), r.right(), m_view.left(), m_view.right());
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // A wheel turned over the body (not taken by a list or a box) scrolls it.
        if (watched == m_main && e->type() == QEvent::Wheel && m_vertical->isVisible()) {
            QCoreApplication::sendEvent(m_vertical, e);
            return true;
        }
        return false;
    }

    QWidget* m_main;
    QScrollBar* m_vertical;
    QScrollBar* m_horizontal;
    QRect m_view;
    bool m_updating = false;
};

} // namespace

void DockToMain(QWidget* screen, bool force) {
    if (!screen || (!force && LayoutHold == QLatin1String("1"))) return;
    QWidget* main = forms().mainWindow();
    if (!main) return;
    // The screens are children of the main window, so its body is at banner height in its own
    // coordinates; the rule's numbers stay in twips as designed.
    const int top = Px(1815);
    const int height = qMax(0, main->height() - Px(2330));
    QRect target(0, top, main->width(), height);
    if (screen->parentWidget() == main) {
        // Never smaller than designed: a body smaller than that scrolls (above).
        const QVariant designedWidth = screen->property("LayoutBaseWidth");
        const QVariant designedHeight = screen->property("LayoutBaseHeight");
        QRect visible;
        if (designedWidth.isValid() && designedHeight.isValid()) {
            const QSize size(qMax(target.width(), Px(designedWidth.toInt())),
                             qMax(target.height(), Px(designedHeight.toInt())));
            if (size != target.size() || BodyScroll::exists(main))
                target = BodyScroll::of(main)->place(target, size, &visible);
        }
        if (screen->geometry() != target) screen->setGeometry(target);
        if (visible.isEmpty())
            screen->clearMask();
        else if (screen->mask() != QRegion(visible))
            screen->setMask(visible);
    } else {
        const QRect g(main->geometry().topLeft() + target.topLeft(), target.size());
        if (screen->geometry() != g) screen->setGeometry(g);
    }
}

void ShowSettingsWindow(QWidget* w) {
    if (!w) return;
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

QIcon ApplicationIcon() {
    QIcon compiled;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        compiled.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/lhdesk.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("lhdesk"), compiled);
}
