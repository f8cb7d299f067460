#include "widgets/accessibility.h"

#include "widgets/formregistry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

namespace {

const char* kClickable = "lhdeskKeyboardClickable";
const char* kStrippedName = "lhdeskStrippedName";

// A keyboard-clickable picture or label as a screen reader sees it: a push button (or a link) with
// its name and a press action that clicks it, besides Qt's focus action.
class ClickableAccessible : public QAccessibleWidget {
public:
    ClickableAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (auto* label = qobject_cast<QLabel*>(widget())) return CaptionName(label->text());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (widget()->isEnabled()) ClickAtCentre(widget());
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// A window or docked screen: its title read as words ("数  据  维  护" is 数据维护).
class WindowAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return SpokenName(widget()->windowTitle());
        return QAccessibleWidget::text(t);
    }
};

// The program's own windows (plain widgets with a title): the main window is a frame, the others
// dialogs. Qt's own dialogs, main windows, menus and tool tips keep Qt's interfaces.
QAccessibleInterface* windowInterface(const QString& className, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || className != QLatin1String(object->metaObject()->className())) return nullptr;
    // A working screen docked into the main window is a panel, named as its menu entry.
    if (!w->isWindow() && w->parentWidget() && w->parentWidget() == forms().mainWindow() && w->inherits("DockedScreen"))
        return new WindowAccessible(w, QAccessible::Pane);
    if (!w->isWindow()) return nullptr;
    if (qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w)) return nullptr;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) return nullptr;
    // Only classes of the program's own (Qt's classes all start with Q).
    if (className.startsWith(QLatin1Char('Q'))) return nullptr;
    return new WindowAccessible(w, w == forms().mainWindow() ? QAccessible::Window : QAccessible::Dialog);
}

// Enter and Space on a keyboard-clickable picture: the press and release its window listens for.
class ClickByKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        // A held key repeats: one click per press of the key.
        if (!static_cast<QKeyEvent*>(e)->isAutoRepeat()) ClickAtCentre(static_cast<QWidget*>(watched));
        return true;
    }
};

class NameOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier && watched->isWidgetType() &&
            !QApplication::activePopupWidget()) {
            // Only once, where the key arrives first: the focused control.
            auto* w = static_cast<QWidget*>(watched);
            if (w == QApplication::focusWidget() || (w->isWindow() && !QApplication::focusWidget()))
                return CloseByEscape(w->window());
        }
        if (e->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
            // Enter on a focused button presses it, as Space does, in every window (Qt does so
            // only in dialogs): a clerk who Tabs to 确 定 or 预 订 presses Enter.
            const auto* key = static_cast<QKeyEvent*>(e);
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button && button->isEnabled() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
                button->click();
                return true;
            }
        }
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // A window, or a screen docked into one.
            if (w->isWindow() || (w->parentWidget() && w->parentWidget()->isWindow())) NameControls(w);
        }
        return false;
    }
};

bool isBox(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w))
        // The line edit inside a combo or spin box is named through its owner.
        return !qobject_cast<const QComboBox*>(w->parentWidget()) &&
               !qobject_cast<const QAbstractSpinBox*>(w->parentWidget());
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

bool hasName(const QWidget* w) {
    if (!w->accessibleName().isEmpty()) return true;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return !CaptionName(b->text()).isEmpty();
    return false;
}

// The caption label nearest to the left on the same row, else nearest above, in window coordinates.
QLabel* captionFor(QWidget* window, QWidget* w, const QList<QLabel*>& labels, bool forList) {
    const QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
    QLabel* best = nullptr;
    int bestDistance = 1 << 30;
    for (QLabel* l : labels) {
        if (l->text().trimmed().isEmpty() || l->buddy()) continue;
        const QRect r(l->mapTo(window, QPoint(0, 0)), l->size());
        int distance = -1;
        if (!forList && r.right() <= box.left() + 6 && qAbs(r.center().y() - box.center().y()) <= box.height() / 2 + 2)
            distance = box.left() - r.right();
        else if (r.bottom() <= box.top() + 4 && r.right() >= box.left() && r.left() <= box.right())
            distance = (box.top() - r.bottom()) * (forList ? 1 : 3);
        // A list's heading may also stand left of its top rows ("选 择" beside the room list).
        if (forList && distance < 0 && r.right() <= box.left() + 6 && r.center().y() >= box.top() - 4 &&
            r.center().y() <= box.top() + 40)
            distance = box.left() - r.right();
        if (distance >= 0 && distance < (forList ? 60 : 160) && distance < bestDistance) {
            best = l;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

QString CaptionName(const QString& caption) {
    QString text = caption;
    text.remove(QLatin1Char('&'));
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

QString SpokenName(const QString& caption) {
    // A blank between two words of a Latin script stays; one beside a Chinese character or a sign
    // is spacing for the eye.
    const auto latinWordChar = [](QChar c) { return c.isLetterOrNumber() && c.script() != QChar::Script_Han; };
    QString text = caption;
    text.remove(QLatin1Char('&'));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSpace()) {
            out += text.at(i);
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        if (!out.isEmpty() && j < text.size() && latinWordChar(out.back()) && latinWordChar(text.at(j)))
            out += QLatin1Char(' ');
        i = j - 1;
    }
    while (out.endsWith(QLatin1Char(':')) || out.endsWith(QChar(0xFF1A)))
        out.chop(1);
    return out;
}

bool IsInteractive(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || isBox(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTabBar*>(w) || w->property(kClickable).toBool();
}

void ClickAtCentre(QWidget* w) {
    if (!w) return;
    const QPointF local = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QPointer<QWidget> alive(w);
    QCoreApplication::sendEvent(w, &press);
    if (alive) QCoreApplication::sendEvent(w, &release);
}

void MakeKeyboardClickable(QWidget* w, const QString& name, ClickRole role) {
    if (!w) return;
    w->setProperty(kClickable, true);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setAccessibleName(name);
    // A press here is the control's own: it never reaches the window, whose background drags it.
    w->setAttribute(Qt::WA_NoMousePropagation);
    // Registered for the widget itself, so it is found before Qt's interface for a label or a plain
    // widget (the cache is asked first and forgets it with the widget).
    QAccessible::registerAccessibleInterface(
        new ClickableAccessible(w, role == ClickRole::Link ? QAccessible::Link : QAccessible::Button));
    if (w->toolTip().isEmpty()) w->setToolTip(name);
    w->installEventFilter(new ClickByKey(w));
    // A thin frame shows where the keyboard is; the picture is otherwise as drawn.
    if (qobject_cast<QLabel*>(w) && !w->styleSheet().contains(QStringLiteral(":focus"))) {
        QString sheet = w->styleSheet().trimmed();
        if (!sheet.isEmpty() && !sheet.contains(QLatin1Char('{'))) sheet = QStringLiteral("QLabel { %1 }").arg(sheet);
        w->setStyleSheet(sheet + QStringLiteral(" QLabel:focus { border: 1px dotted #1f4e8c; }"));
    }
}

void NameControls(QWidget* window) {
    if (!window) return;
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    // A caption spaced out for the eye ("刷 新", " 今日预订表  ") is read as the word it is. The
    // screen keeps its text; a name set here follows a later change of the caption.
    for (QWidget* w : all) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString stripped = SpokenName(b->text());
            const QString current = b->accessibleName();
            const bool ours = current.isEmpty() || current == b->property(kStrippedName).toString();
            if (ours && stripped != b->text()) {
                b->setAccessibleName(stripped);
                b->setProperty(kStrippedName, stripped);
            }
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // A heading or caption spaced out character by character ("客 户 资 料 一 览 表").
            static const QRegularExpression spaced(QStringLiteral("^\\s*(\\p{Han}[\\s\\x{3000}]+)+\\p{Han}[\\s:：]*$"));
            const QString current = label->accessibleName();
            const bool ours = current.isEmpty() || current == label->property(kStrippedName).toString();
            if (ours && spaced.match(label->text()).hasMatch()) {
                label->setAccessibleName(CaptionName(label->text()));
                label->setProperty(kStrippedName, label->accessibleName());
            } else if (ours && !current.isEmpty()) {
                label->setAccessibleName(QString()); // the caption changed: its own text again
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setAccessibleTabName(i, SpokenName(tabs->tabText(i)));
        }
    }
    for (QWidget* w : all) {
        if (!IsInteractive(w) || hasName(w)) continue;
        const bool list = qobject_cast<QAbstractItemView*>(w) != nullptr;
        if (QLabel* caption = captionFor(window, w, labels, list)) {
            if (!list) caption->setBuddy(w);
            w->setAccessibleName(CaptionName(caption->text()));
        } else if (!w->toolTip().isEmpty()) {
            w->setAccessibleName(CaptionName(w->toolTip()));
        } else if (list && !CaptionName(window->windowTitle()).isEmpty()) {
            // A list without a heading of its own is the list of its window ("房间类型").
            w->setAccessibleName(CaptionName(window->windowTitle()));
        }
    }
}

bool CloseByEscape(QWidget* window) {
    // Esc never ends the program: the main window is left alone (and the login, frameless and
    // without a 关闭/退出 control, finds nothing below).
    if (!window || !window->isWindow() || window == forms().mainWindow()) return false;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        const QString name = CaptionName(b->text());
        if (b->isVisible() && b->isEnabled() &&
            (name == QStringLiteral("关闭") || name == QStringLiteral("退出") ||
             b->objectName() == QLatin1String("cmdClose") || b->objectName() == QLatin1String("cmdExit"))) {
            b->click();
            return true;
        }
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (l->isVisible() && l->toolTip() == QStringLiteral("关闭")) {
            const QPointF local = QRectF(l->rect()).center();
            QMouseEvent press(QEvent::MouseButtonPress, local, l->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, local, l->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QPointer<QLabel> alive(l);
            QCoreApplication::sendEvent(l, &press);
            if (alive) QCoreApplication::sendEvent(l, &release);
            return true;
        }
    }
    if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
        window->close();
        return true;
    }
    return false;
}

void InstallControlNaming() {
    static QObject* installed = nullptr;
    if (installed || !qApp) return;
    installed = new NameOnShow(qApp);
    qApp->installEventFilter(installed);
    QAccessible::installFactory(windowInterface);
}
