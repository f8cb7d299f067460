#include "clients/newclient.h"

#include "clients/clientform.h"
#include "clients/clientlist.h"
#include "core/rules/textrules.h"
#include "core/stores/clients.h"
#include "core/system/clock.h"
#include "core/system/log.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

frmNewClient::frmNewClient() : QWidget(forms().mainWindow(), Qt::Dialog) {
    setObjectName(QStringLiteral("frmNewClient"));
    setWindowTitle(QStringLiteral("新客户"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(560, 320);

    Label21 = MakeTitle(this, QStringLiteral("客 户 资 料 表"), QStringLiteral("Label21"), QRect(0, 10, width(), 32),
                        18, Qt::AlignCenter);

    m_form = new ClientForm(ClientForm::Kind::New, this);

    cmdOK = MakeButton(this, QStringLiteral("保存客户资料"), QStringLiteral("cmdOK"), QRect(410, 268, 130, 34));
    cmdOK->setAutoDefault(true); // Enter on the button saves, as Enter in the boxes leads to it
    connect(cmdOK, &QPushButton::clicked, this, &frmNewClient::cmdOK_Click);

    m_form->chainTabOrder(cmdOK);

    // A fixed place on the screen, as designed; the change window is the one that centres itself.
    move(180, 160);
    m_form->box(ClientField::Name)->setFocus();
}

void frmNewClient::cmdOK_Click() {
    if (m_saving) return;
    QLineEdit* phoneBox = m_form->box(ClientField::Phone);
    if (!phoneBox->text().isEmpty() && !IsNumeric(phoneBox->text())) {
        MessageBox::show(QStringLiteral(" 包含非数值字符，请检查后重新输入！"), QString(), MessageBox::Buttons::Ok,
                         this);
        phoneBox->clear();
        phoneBox->setFocus();
        return;
    }

    // Type and work unit are kept as typed.
    Client client = m_form->typed();
    client.name = client.name.trimmed();
    client.phone = client.phone.trimmed();
    client.address = client.address.trimmed();
    client.phone2 = client.phone2.trimmed();
    client.remark = client.remark.trimmed();
    client.registered = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const WriteResult saved = Clients::add(client);
    if (!saved) {
        qCWarning(lcData).noquote() << "the new client was not stored:" << saved.error;
        // Nothing was stored: the typed client stays in the boxes for another try.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }

    QPointer<frmNewClient> self(this);
    m_saving = true;
    FlashMessage(QStringLiteral("添加成功！"), 0.6);
    ReloadClientList();
    if (!self) return;
    m_saving = false;
    m_form->clear();
    m_form->box(ClientField::Name)->setFocus();
}
