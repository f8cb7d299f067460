/*
 * Scales a window's controls in proportion to its size. SaveLayout stores each control's geometry
 * in twips in its "Tag" property and puts the window size in the shared BaseScaleWidth/Height,
 * which ResizeControls later divides the current size by. RestoreLayoutBase puts a window's own
 * saved size back into those globals. A separate event filter, attached and detached by name,
 * turns single wheel notches into Page Up/Page Down keys.
 */
#include "widgets/layout.h"

#include "core/state.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace {

// The controls of a window: its named descendants, not the inner parts of Qt's own widgets.
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> out;
    // findChildren searches recursively, so nested controls are scaled too, each placed relative
    // to its own parent.
    const auto all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QString name = w->objectName();
        // Unnamed widgets, Qt's internal "qt_" parts and separate top-level windows are never
        // scaled.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->isWindow()) continue;
        // A widget placed by its parent's Qt layout (a tab page, say) is left to that layout.
        QWidget* parent = w->parentWidget();
        if (parent && parent->layout() && parent->layout()->indexOf(w) >= 0) continue;
        out << w;
    }
    return out;
}

// Found again by its name: a class without its own meta-object cannot be told apart by type.
const QString kWheelPagingName = QStringLiteral("lhdesk_wheelPaging");

// Never consumes the wheel event, so the watched widget may still scroll as well as page.
class WheelPaging : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Wheel) return false;
        auto* we = static_cast<QWheelEvent*>(e);
        if (we->modifiers() != Qt::NoModifier || we->buttons() != Qt::NoButton) return false;
        const int delta = we->angleDelta().y();
        int key = 0;
        // Only a delta of exactly ±120 pages. Finer high-resolution deltas, or two notches batched
        // as 240, post no key.
        if (delta == -120)
            key = Qt::Key_PageDown;
        else if (delta == 120)
            key = Qt::Key_PageUp;
        if (key) {
            // The keys go to whatever has focus, which need not be the widget the filter watches.
            QWidget* target = QApplication::focusWidget();
            if (!target) target = QApplication::activeWindow();
            if (target) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QApplication::sendEvent(target, &press);
                QApplication::sendEvent(target, &release);
            }
        }
        return false; // the wheel message still goes on
    }
};

} // namespace

void SaveLayout(QWidget* window) {
    if (!window) return;
    // Overwrites the process-wide base, so the last window to save sets it for every later
    // ResizeControls call.
    BaseScaleWidth = int(std::lround(double(Twips(window->width()))));
    BaseScaleHeight = int(std::lround(double(Twips(window->height()))));
    // Kept on the window itself so RestoreLayoutBase can bring this window's base back.
    window->setProperty("LayoutBaseWidth", BaseScaleWidth);
    window->setProperty("LayoutBaseHeight", BaseScaleHeight);
    for (QWidget* c : controlsOf(window)) {
        const QRect g = c->geometry();
        c->setProperty("Tag", LayoutTag(Twips(g.x()), Twips(g.y()), Twips(g.width()), Twips(g.height())));
    }
}

void ResizeControls(QWidget* window) {
    // Before any SaveLayout the base is zero, and dividing by it would give infinite ratios.
    if (!window || BaseScaleWidth <= 0 || BaseScaleHeight <= 0) return;
    // With a base of 12000 twips and a window now 15000 twips wide, x = 1.25, so an 800-twip width
    // becomes 1000 twips before Px converts it to pixels.
    const double x = double(Twips(window->width())) / BaseScaleWidth;
    const double y = double(Twips(window->height())) / BaseScaleHeight;
    for (QWidget* c : controlsOf(window)) {
        const QVariant tag = c->property("Tag");
        // Controls created after SaveLayout have no Tag and keep their geometry.
        if (!tag.isValid()) continue;
        const auto n = ParseLayoutTag(tag.toString());
        // The left edge goes through ScaledLeft, while top, width and height are plain products.
        const int left = Px(ScaledLeft(n[0], x));
        const int top = Px(n[1] * y);
        const int width = Px(n[2] * x);
        // A combo box keeps its height.
        const int height = qobject_cast<QComboBox*>(c) ? c->height() : Px(n[3] * y);
        c->setGeometry(left, top, qMax(0, width), qMax(0, height));
    }
}

void RestoreLayoutBase(QWidget* window) {
    if (!window) return;
    const QVariant w = window->property("LayoutBaseWidth");
    const QVariant h = window->property("LayoutBaseHeight");
    if (w.isValid() && h.isValid()) {
        BaseScaleWidth = w.toInt();
        BaseScaleHeight = h.toInt();
    }
}

void InstallWheelPaging(QWidget* w) {
    // Looks only among direct children, so calling this twice still leaves one filter.
    if (!w || w->findChild<QObject*>(kWheelPagingName, Qt::FindDirectChildrenOnly)) return;
    // Parented to the widget, so the filter is deleted with it.
    auto* f = new WheelPaging(w);
    f->setObjectName(kWheelPagingName);
    w->installEventFilter(f);
}

void RemoveWheelPaging(QWidget* w) {
    if (!w) return;
    if (QObject* f = w->findChild<QObject*>(kWheelPagingName, Qt::FindDirectChildrenOnly)) {
        w->removeEventFilter(f);
        delete f;
    }
}
