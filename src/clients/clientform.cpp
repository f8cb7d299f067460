/*
 * Lays out one client's boxes, their captions and the type combo box from a fixed row table chosen
 * by Kind, then gives the window access to them by ClientField. The constructor builds everything
 * in three passes: the line edits in order of their box number, then the type box, then the
 * captions with each control placed in row order. That row order also fills m_fields, which box(),
 * boxes(), chainTabOrder(), typed() and showClient() all walk. A row whose box is kNoBox stands
 * for the type combo box.
 */
#include "clients/clientform.h"

#include "clients/clienttypelist.h"
#include "widgets/controls.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>

#include <algorithm>

namespace {

// One field in its window: the box "txtClient_<box>" (the type box has none), its caption to the
// left, the place in window coordinates.
struct Row {
    // Which client field this row shows; box() and the read and write helpers find the control by
    // it.
    ClientField field;
    // The n of the object name "txtClient_<n>", or kNoBox for the type combo box.
    int box;
    const char* caption;
    const char* label;
    // Window coordinates: the constructor subtracts kTop to place the control inside the band.
    int x, y, width;
    int maxLength; // 0: a box's own
};

// Sorts before every real box number, so the sorted creation pass meets it first and skips it.
constexpr int kNoBox = -1;
constexpr int kRowHeight = 26;
constexpr int kTop = 50; // the band starts below the window's title

// In tab order.
const Row kNewRows[] = {
    {ClientField::Name, 0, "姓 名", "Label12", 100, 60, 170, 0},
    {ClientField::Type, kNoBox, "职务", "Label11", 370, 60, 170, 0},
    {ClientField::Organisation, 5, "单位", "Label14", 100, 100, 440, 0},
    {ClientField::Address, 2, "地 址", "Label13", 100, 140, 440, 0},
    {ClientField::Phone, 1, "电话号码", "Label15_0", 100, 180, 170, 100},
    {ClientField::Phone2, 3, "电话号码2", "Label15_1", 370, 180, 170, 0},
    {ClientField::Remark, 4, "备 注", "Label15_5", 100, 220, 440, 100},
};

const Row kChangeRows[] = {
    {ClientField::Number, 9, "编 号", "Label23", 100, 60, 170, 0},
    {ClientField::Name, 0, "姓 名", "Label12", 370, 60, 170, 0},
    {ClientField::Type, kNoBox, "职 务", "Label11", 100, 100, 170, 0},
    {ClientField::Organisation, 5, "单 位", "Label14", 370, 100, 170, 0},
    {ClientField::Address, 1, "地 址", "Label13", 100, 140, 440, 0},
    {ClientField::Phone, 2, "电 话", "Label15_0", 100, 180, 170, 0},
    {ClientField::Phone2, 3, "电话2", "Label15_1", 370, 180, 170, 0},
    {ClientField::Remark, 8, "备  注", "Label15_5", 100, 220, 440, 0},
    {ClientField::Registered, 4, "登记时间", "Label15_2", 100, 260, 170, 0},
};

} // namespace

ClientForm::ClientForm(Kind kind, QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("clientForm"));
    QList<Row> rows;
    if (kind == Kind::New)
        rows = QList<Row>(std::begin(kNewRows), std::end(kNewRows));
    else
        rows = QList<Row>(std::begin(kChangeRows), std::end(kChangeRows));
    // Height from the lowest row: New's last row at y 220 gives bottom 246 and a band of 246 + 4 -
    // 50 = 200; Change's row at 260 gives 240.
    int bottom = 0;
    for (const Row& r : rows)
        bottom = std::max(bottom, r.y + kRowHeight);
    setGeometry(0, kTop, window->width(), bottom + 4 - kTop);

    // The boxes are made in the order of their numbers, then the type box, then the captions.
    QList<Row> byNumber = rows;
    // A stable sort keeps rows with equal numbers in table order; kNoBox (-1) comes first and is
    // skipped.
    std::stable_sort(byNumber.begin(), byNumber.end(), [](const Row& a, const Row& b) { return a.box < b.box; });
    QHash<int, QLineEdit*> made;
    for (const Row& r : byNumber) {
        if (r.box == kNoBox) continue;
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtClient_%1").arg(r.box));
        // New: Enter moves on to the next box and goes no further. Change: Enter moves on and the box
        // still sees the key (the change window's phone filter does).
        InstallEnterAsTab(box, kind == Kind::New);
        // Kept by number, so the placing pass in row order can find each box again.
        made.insert(r.box, box);
    }
    m_type = MakeValueCombo(this, QStringLiteral("cboClientType"));
    // The type box moves on with Enter like the boxes beside it (the key reaches its line edit).
    InstallEnterAsTab(m_type, true);
    if (m_type->lineEdit()) InstallEnterAsTab(m_type->lineEdit(), true);

    // Row order is tab order, so m_fields is appended here and not in the creation loop.
    for (const Row& r : rows) {
        // The caption takes 70 of the 80 pixels to the left of its control, leaving a 10-pixel
        // gap.
        MakeLabel(this, QString::fromUtf8(r.caption), QString::fromUtf8(r.label),
                  QRect(r.x - 80, r.y - kTop, 70, kRowHeight), kCaptionAlignment);
        QWidget* control = r.box == kNoBox ? static_cast<QWidget*>(m_type) : made.value(r.box);
        control->setGeometry(r.x, r.y - kTop, r.width, kRowHeight);
        // The cast assumes a line edit, so the type row must keep maxLength 0.
        if (r.maxLength > 0) static_cast<QLineEdit*>(control)->setMaxLength(r.maxLength);
        m_fields.append({r.field, control});
    }
    // Only Change has this row, so under New the lookup is null and nothing is disabled.
    if (QLineEdit* registered = box(ClientField::Registered)) registered->setEnabled(false);

    LoadClientTypes(m_type);
}

QLineEdit* ClientForm::box(ClientField field) const {
    for (const Placed& p : m_fields)
        if (p.field == field) return qobject_cast<QLineEdit*>(p.control);
    return nullptr;
}

QList<QLineEdit*> ClientForm::boxes() const {
    QList<QLineEdit*> all;
    for (const Placed& p : m_fields)
        if (auto* b = qobject_cast<QLineEdit*>(p.control)) all << b;
    return all;
}

void ClientForm::chainTabOrder(QWidget* after) {
    for (int i = 0; i + 1 < m_fields.size(); ++i)
        setTabOrder(m_fields.at(i).control, m_fields.at(i + 1).control);
    // m_fields.last() needs at least one field; both row tables have several.
    setTabOrder(m_fields.last().control, after);
}

QString ClientForm::text(ClientField field) const {
    QLineEdit* b = box(field);
    return b ? b->text() : QString();
}

void ClientForm::setText(ClientField field, const QString& text) {
    if (QLineEdit* b = box(field)) b->setText(text);
}

Client ClientForm::typed() const {
    Client c;
    c.name = text(ClientField::Name);
    c.phone = text(ClientField::Phone);
    c.address = text(ClientField::Address);
    // The combo box's current text, whether picked from the list or typed freely.
    c.type = m_type->currentText();
    c.organisation = text(ClientField::Organisation);
    c.phone2 = text(ClientField::Phone2);
    c.remark = text(ClientField::Remark);
    c.registered = text(ClientField::Registered);
    return c;
}

void ClientForm::showClient(const Client& c) {
    setText(ClientField::Name, c.name);
    setText(ClientField::Address, c.address);
    setText(ClientField::Phone, c.phone);
    setText(ClientField::Phone2, c.phone2);
    setText(ClientField::Organisation, c.organisation);
    m_type->setEditText(c.type);
    setText(ClientField::Remark, c.remark);
    // The number box exists only under Change; under New setText finds no box and does nothing.
    setText(ClientField::Number, QString::number(c.key));
    setText(ClientField::Registered, c.registered);
}

void ClientForm::clear() {
    for (QLineEdit* b : boxes())
        b->clear();
    m_type->setEditText(QString());
}
