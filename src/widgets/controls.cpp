/*
 * Creates plain Qt controls on a parent, setting each one's object name and geometry before
 * returning it, with the parent owning it. The two heading builders share makeHeading, which puts
 * a bold style sheet with a colour and an optional pixel size on a label made by MakeLabel. The
 * combo, password and picker builders add behaviour on top: free-text editable combos, a fixed
 * mask character and a calendar drop-down.
 */
#include "widgets/controls.h"

#include "widgets/grid.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel* makeHeading(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry,
                    const QString& colour, int fontPx, Qt::Alignment alignment) {
    QLabel* l = MakeLabel(parent, text, objectName, geometry, alignment);
    // A fontPx of zero or less adds no size rule. With 14, the sheet reads "color: #0B3C66;
    // font-size: 14px; font-weight: bold;".
    const QString size = fontPx > 0 ? QStringLiteral(" font-size: %1px;").arg(fontPx) : QString();
    // This replaces any style sheet the label already had.
    l->setStyleSheet(QStringLiteral("color: %1;%2 font-weight: bold;").arg(colour, size));
    return l;
}

} // namespace

QLabel* MakeLabel(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry,
                  Qt::Alignment alignment) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    return l;
}

QLabel* MakeTitle(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry, int fontPx,
                  Qt::Alignment alignment) {
    return makeHeading(parent, text, objectName, geometry, QStringLiteral("#0B3C66"), fontPx, alignment);
}

QLabel* MakeSettingsTitle(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry,
                          int fontPx) {
    return makeHeading(parent, text, objectName, geometry, QStringLiteral("rgb(0, 95, 162)"), fontPx,
                       Qt::AlignLeft | Qt::AlignVCenter);
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QString& objectName, const QRect& geometry) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setGeometry(geometry);
    return b;
}

QFrame* MakeFrame(QWidget* parent, const QString& objectName, const QRect& geometry) {
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setGeometry(geometry);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

Grid* MakeGrid(QWidget* parent, const QString& objectName, const QRect& geometry) {
    auto* g = new Grid(parent);
    g->setObjectName(objectName);
    g->setGeometry(geometry);
    return g;
}

QComboBox* MakeValueCombo(QWidget* parent, const QString& objectName, const QRect& geometry) {
    auto* c = new QComboBox(parent);
    c->setObjectName(objectName);
    c->setEditable(true);
    // NoInsert keeps typed text out of the item list, and removing the completer stops typing from
    // being filled out to a listed entry.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    // A default QRect() is invalid, so the combo keeps whatever geometry the caller gives it
    // later.
    if (geometry.isValid()) c->setGeometry(geometry);
    return c;
}

void MaskAsPassword(QLineEdit* box) {
    box->setEchoMode(QLineEdit::Password);
    // The rule is appended to the existing sheet so that earlier rules stay in force; 42 is the
    // character code of "*".
    box->setStyleSheet(box->styleSheet() + QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
}

QDateTimeEdit* MakePicker(QWidget* parent, const QString& objectName, const QRect& geometry,
                          const QString& displayFormat) {
    auto* d = new QDateTimeEdit(parent);
    d->setObjectName(objectName);
    d->setGeometry(geometry);
    d->setCalendarPopup(true);
    d->setDisplayFormat(displayFormat);
    return d;
}
