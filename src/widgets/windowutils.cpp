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
    if (!w) return;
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

void DockToMain(QWidget* screen, bool force) {
    if (!screen || (!force && LayoutHold == QLatin1String("1"))) return;
    QWidget* main = forms().mainWindow();
    if (!main) return;
    // The screens are children of the main window, so its body is at banner height in its own
    // coordinates; the rule's numbers stay in twips as designed.
    const int top = Px(1815);
    const int height = qMax(0, main->height() - Px(2330));
    const QRect target(0, top, main->width(), height);
    if (screen->parentWidget() == main) {
        if (screen->geometry() != target) screen->setGeometry(target);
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
