#include "clients/amendclient.h"

#include "clients/clientlist.h"
#include "clients/clienttypelist.h"
#include "core/rules/phonekeys.h"
#include "core/stores/clients.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

// The character a key press types, as the phone filter judges it; a null character for keys that
// type nothing (arrows, Delete, function keys), which leave the box as it is.
QChar typedChar(const QKeyEvent* ke) {
    // Delete removes a character as Backspace does; it is let through like it.
    if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete)
        return QChar(8);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
        return QChar(13);
    const QString t = ke->text();
    return t.isEmpty() ? QChar() : t.at(0);
}

} // namespace

frmClientAmand::frmClientAmand() : QWidget(forms().mainWindow(), Qt::Dialog) {
    setObjectName(QStringLiteral("frmClientAmand"));
    setWindowTitle(QStringLiteral("客户资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(560, 350);

    Label21 = MakeTitle(this, QStringLiteral("客 户 资 料 "), QStringLiteral("Label21"), QRect(0, 10, width(), 32), 18,
                        Qt::AlignCenter);

    for (int i : {0, 1, 2, 3, 4, 5, 8, 9}) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtClient_%1").arg(i));
        // Enter moves on to the next control; the box still sees the key (the phone filter does).
        InstallEnterAsTab(box, false);
        box->installEventFilter(this);
        txtClient[size_t(i)] = box;
    }
    cboClientType = MakeValueCombo(this, QStringLiteral("cboClientType"));

    MakeLabel(this, QStringLiteral("编 号"), QStringLiteral("Label23"), QRect(20, 60, 70, 26), kCaptionAlignment);
    txtClient[9]->setGeometry(100, 60, 170, 26);
    MakeLabel(this, QStringLiteral("姓 名"), QStringLiteral("Label12"), QRect(290, 60, 70, 26), kCaptionAlignment);
    txtClient[0]->setGeometry(370, 60, 170, 26);
    MakeLabel(this, QStringLiteral("职 务"), QStringLiteral("Label11"), QRect(20, 100, 70, 26), kCaptionAlignment);
    cboClientType->setGeometry(100, 100, 170, 26);
    MakeLabel(this, QStringLiteral("单 位"), QStringLiteral("Label14"), QRect(290, 100, 70, 26), kCaptionAlignment);
    txtClient[5]->setGeometry(370, 100, 170, 26);
    MakeLabel(this, QStringLiteral("地 址"), QStringLiteral("Label13"), QRect(20, 140, 70, 26), kCaptionAlignment);
    txtClient[1]->setGeometry(100, 140, 440, 26);
    MakeLabel(this, QStringLiteral("电 话"), QStringLiteral("Label15_0"), QRect(20, 180, 70, 26), kCaptionAlignment);
    txtClient[2]->setGeometry(100, 180, 170, 26);
    MakeLabel(this, QStringLiteral("电话2"), QStringLiteral("Label15_1"), QRect(290, 180, 70, 26), kCaptionAlignment);
    txtClient[3]->setGeometry(370, 180, 170, 26);
    MakeLabel(this, QStringLiteral("备  注"), QStringLiteral("Label15_5"), QRect(20, 220, 70, 26), kCaptionAlignment);
    txtClient[8]->setGeometry(100, 220, 440, 26);
    MakeLabel(this, QStringLiteral("登记时间"), QStringLiteral("Label15_2"), QRect(20, 260, 70, 26), kCaptionAlignment);
    txtClient[4]->setGeometry(100, 260, 170, 26);
    txtClient[4]->setEnabled(false);

    cmdOK = MakeButton(this, QStringLiteral("修  改"), QStringLiteral("cmdOK"), QRect(410, 300, 130, 34));
    cmdOK->setAutoDefault(true); // Enter on the button saves, as Enter in the boxes leads to it
    cmdOK->setVisible(false);    // shown once the list has filled the window
    connect(cmdOK, &QPushButton::clicked, this, &frmClientAmand::cmdOK_Click);

    setTabOrder(txtClient[9], txtClient[0]);
    setTabOrder(txtClient[0], cboClientType);
    setTabOrder(cboClientType, txtClient[5]);
    setTabOrder(txtClient[5], txtClient[1]);
    setTabOrder(txtClient[1], txtClient[2]);
    setTabOrder(txtClient[2], txtClient[3]);
    setTabOrder(txtClient[3], txtClient[8]);
    setTabOrder(txtClient[8], txtClient[4]);
    setTabOrder(txtClient[4], cmdOK);

    CentreWindow(this);
    LoadClientTypes(cboClientType);
}

bool frmClientAmand::eventFilter(QObject* watched, QEvent* e) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::FocusIn) {
        // The whole text is selected, so typing replaces it; after the box's own focus handling,
        // which would otherwise place the caret.
        QPointer<QLineEdit> target(box);
        QMetaObject::invokeMethod(
            this,
            [target] {
                if (target && target->hasFocus())
                    target->selectAll();
            },
            Qt::QueuedConnection);
        return false;
    }
    const bool phoneBox = box == txtClient[2] || box == txtClient[3];
    if (!phoneBox)
        return false;
    if (e->type() == QEvent::KeyPress) {
        const QChar ch = typedChar(static_cast<QKeyEvent*>(e));
        // The box keeps the state the last typed character gave it.
        if (!ch.isNull())
            box->setReadOnly(!PhoneKeyAllowed(box->text(), ch));
    } else if (e->type() == QEvent::InputMethod) {
        // Characters composed by an input method are judged like typed ones.
        const QString commit = static_cast<QInputMethodEvent*>(e)->commitString();
        for (QChar ch : commit) {
            if (!PhoneKeyAllowed(box->text(), ch)) {
                box->setReadOnly(true);
                return true;
            }
        }
        if (!commit.isEmpty())
            box->setReadOnly(false);
    }
    return false;
}

void frmClientAmand::showClient(const std::optional<Client>& client) {
    if (client) {
        txtClient[0]->setText(client->name);
        txtClient[1]->setText(client->address);
        txtClient[2]->setText(client->phone);
        txtClient[3]->setText(client->phone2);
        txtClient[5]->setText(client->organisation);
        cboClientType->setEditText(client->type);
        txtClient[8]->setText(client->remark);
        txtClient[9]->setText(QString::number(client->key));
        txtClient[4]->setText(client->registered);
    }
    cmdOK->setVisible(true);
    txtClient[9]->setEnabled(false);
}

void frmClientAmand::cmdOK_Click() {
    const QString numberText = txtClient[9]->text().trimmed();
    if (numberText.isEmpty())
        return;
    bool isNumber = false;
    const qlonglong number = numberText.toLongLong(&isNumber);
    if (!isNumber)
        return;

    // The client is found again by its number alone: registration times are shared by clients
    // entered in the same second (or, from the workbench, the same minute).
    Client client;
    client.key = number;
    client.name = txtClient[0]->text();
    client.address = txtClient[1]->text();
    client.organisation = txtClient[5]->text();
    client.type = cboClientType->currentText();
    client.phone = txtClient[2]->text();
    client.phone2 = txtClient[3]->text();
    client.remark = txtClient[8]->text();
    if (!Clients::amend(client)) {
        // Nothing changed: the window stays open with the operator's edits.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    QPointer<frmClientAmand> self(this);
    FlashMessage(QStringLiteral("修改成功！"), 0.6);
    ReloadClientList();
    if (self)
        close();
}
