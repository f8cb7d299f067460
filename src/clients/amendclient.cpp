#include "clients/amendclient.h"

#include "clients/clientform.h"
#include "clients/clientlist.h"
#include "core/rules/phonekeys.h"
#include "core/stores/clients.h"
#include "core/system/log.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The character a key press types, as the phone filter judges it; a null character for keys that
// type nothing (arrows, Delete, function keys), which leave the box as it is.
QChar typedChar(const QKeyEvent* ke) {
    // Delete removes a character as Backspace does; it is let through like it.
    if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete) return QChar(8);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) return QChar(13);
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

    m_form = new ClientForm(ClientForm::Kind::Change, this);
    // Every box selects its whole text on focus; the phone boxes take only what a phone number
    // holds.
    for (QLineEdit* box : m_form->boxes())
        box->installEventFilter(this);

    cmdOK = MakeButton(this, QStringLiteral("修  改"), QStringLiteral("cmdOK"), QRect(410, 300, 130, 34));
    cmdOK->setAutoDefault(true); // Enter on the button saves, as Enter in the boxes leads to it
    cmdOK->setVisible(false);    // shown once the list has filled the window
    connect(cmdOK, &QPushButton::clicked, this, &frmClientAmand::cmdOK_Click);

    m_form->chainTabOrder(cmdOK);

    CentreWindow(this);
}

bool frmClientAmand::eventFilter(QObject* watched, QEvent* e) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::FocusIn) {
        // The whole text is selected, so typing replaces it; after the box's own focus handling,
        // which would otherwise place the caret.
        QPointer<QLineEdit> target(box);
        QMetaObject::invokeMethod(
            this,
            [target] {
                if (target && target->hasFocus()) target->selectAll();
            },
            Qt::QueuedConnection);
        return false;
    }
    const bool phoneBox = box == m_form->box(ClientField::Phone) || box == m_form->box(ClientField::Phone2);
    if (!phoneBox) return false;
    if (e->type() == QEvent::KeyPress) {
        const QChar ch = typedChar(static_cast<QKeyEvent*>(e));
        // The box keeps the state the last typed character gave it.
        if (!ch.isNull()) box->setReadOnly(!PhoneKeyAllowed(box->text(), ch));
    } else if (e->type() == QEvent::InputMethod) {
        // Characters composed by an input method are judged like typed ones.
        const QString commit = static_cast<QInputMethodEvent*>(e)->commitString();
        for (QChar ch : commit) {
            if (!PhoneKeyAllowed(box->text(), ch)) {
                box->setReadOnly(true);
                return true;
            }
        }
        if (!commit.isEmpty()) box->setReadOnly(false);
    }
    return false;
}

void frmClientAmand::showClient(const std::optional<Client>& client) {
    m_read = client;
    if (client) m_form->showClient(*client);
    cmdOK->setVisible(true);
    m_form->box(ClientField::Number)->setEnabled(false);
}

void frmClientAmand::cmdOK_Click() {
    const QString numberText = m_form->box(ClientField::Number)->text().trimmed();
    if (numberText.isEmpty()) return;
    bool isNumber = false;
    const qlonglong number = numberText.toLongLong(&isNumber);
    if (!isNumber) return;

    // The client is found again by its number alone: registration times are shared by clients
    // entered in the same second (or, from the workbench, the same minute).
    Client client = m_form->typed(); // as typed, blanks and all
    client.key = number;
    if (m_read && m_read->key == number) {
        // Made against the client as read: another desk's change meanwhile is not overwritten.
        const StoreChange<Client> change = Clients::amendAsRead(*m_read, client);
        if (change.outcome == StoreChange<Client>::Outcome::Changed) {
            MessageBox::show(QStringLiteral("该客户已被其他前台修改，请刷新后再改 ！"), QString(),
                             MessageBox::Buttons::Ok, this);
            showClient(change.current); // the client as it is now
            return;
        }
        if (change.outcome == StoreChange<Client>::Outcome::Gone) {
            MessageBox::show(QStringLiteral("该客户已不存在 ！"), QString(), MessageBox::Buttons::Ok, this);
            ReloadClientList();
            return;
        }
        if (!change.done()) {
            qCWarning(lcData).noquote() << "the client" << number << "was not changed:" << change.error;
            MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
            return;
        }
    } else if (const WriteResult amended = Clients::amend(client); !amended) {
        qCWarning(lcData).noquote() << "the client" << number << "was not changed:" << amended.error;
        // Nothing changed: the window stays open with the operator's edits.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    QPointer<frmClientAmand> self(this);
    FlashMessage(QStringLiteral("修改成功！"), 0.6);
    ReloadClientList();
    if (self) close();
}
