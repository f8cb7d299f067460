#include "clients/newclient.h"

#include "clients/clientlist.h"
#include "clients/clienttypelist.h"
#include "core/rules/textrules.h"
#include "core/stores/clients.h"
#include "core/system/clock.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QPointer>

frmNewClient::frmNewClient() : QWidget(forms().mainWindow(), Qt::Dialog) {
    setObjectName(QStringLiteral("frmNewClient"));
    setWindowTitle(QStringLiteral("新客户"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(560, 320);

    Label21 = MakeTitle(this, QStringLiteral("客 户 资 料 表"), QStringLiteral("Label21"), QRect(0, 10, width(), 32),
                        18, Qt::AlignCenter);

    for (int i = 0; i < int(txtClient.size()); ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtClient_%1").arg(i));
        // Enter moves on to the next box and goes no further.
        InstallEnterAsTab(box, true);
        txtClient[size_t(i)] = box;
    }
    cboClientType = MakeValueCombo(this, QStringLiteral("cboClientType"));

    MakeLabel(this, QStringLiteral("姓 名"), QStringLiteral("Label12"), QRect(20, 60, 70, 26), kCaptionAlignment);
    txtClient[0]->setGeometry(100, 60, 170, 26);
    MakeLabel(this, QStringLiteral("职务"), QStringLiteral("Label11"), QRect(290, 60, 70, 26), kCaptionAlignment);
    cboClientType->setGeometry(370, 60, 170, 26);
    MakeLabel(this, QStringLiteral("单位"), QStringLiteral("Label14"), QRect(20, 100, 70, 26), kCaptionAlignment);
    txtClient[5]->setGeometry(100, 100, 440, 26);
    MakeLabel(this, QStringLiteral("地 址"), QStringLiteral("Label13"), QRect(20, 140, 70, 26), kCaptionAlignment);
    txtClient[2]->setGeometry(100, 140, 440, 26);
    MakeLabel(this, QStringLiteral("电话号码"), QStringLiteral("Label15_0"), QRect(20, 180, 70, 26), kCaptionAlignment);
    txtClient[1]->setGeometry(100, 180, 170, 26);
    txtClient[1]->setMaxLength(100);
    MakeLabel(this, QStringLiteral("电话号码2"), QStringLiteral("Label15_1"), QRect(290, 180, 70, 26),
              kCaptionAlignment);
    txtClient[3]->setGeometry(370, 180, 170, 26);
    MakeLabel(this, QStringLiteral("备 注"), QStringLiteral("Label15_5"), QRect(20, 220, 70, 26), kCaptionAlignment);
    txtClient[4]->setGeometry(100, 220, 440, 26);
    txtClient[4]->setMaxLength(100);

    cmdOK = MakeButton(this, QStringLiteral("保存客户资料"), QStringLiteral("cmdOK"), QRect(410, 268, 130, 34));
    cmdOK->setAutoDefault(true); // Enter on the button saves, as Enter in the boxes leads to it
    connect(cmdOK, &QPushButton::clicked, this, &frmNewClient::cmdOK_Click);

    setTabOrder(txtClient[0], cboClientType);
    setTabOrder(cboClientType, txtClient[5]);
    setTabOrder(txtClient[5], txtClient[2]);
    setTabOrder(txtClient[2], txtClient[1]);
    setTabOrder(txtClient[1], txtClient[3]);
    setTabOrder(txtClient[3], txtClient[4]);
    setTabOrder(txtClient[4], cmdOK);

    // A fixed place on the screen, as designed; the change window is the one that centres itself.
    move(180, 160);
    LoadClientTypes(cboClientType);
    txtClient[0]->setFocus();
}

void frmNewClient::cmdOK_Click() {
    if (m_saving)
        return;
    QLineEdit* phoneBox = txtClient[1];
    if (!phoneBox->text().isEmpty() && !IsNumeric(phoneBox->text())) {
        MessageBox::show(QStringLiteral(" 包含非数值字符，请检查后重新输入！"), QString(), MessageBox::Buttons::Ok,
                         this);
        phoneBox->clear();
        phoneBox->setFocus();
        return;
    }

    Client client;
    client.name = txtClient[0]->text().trimmed();
    client.phone = phoneBox->text().trimmed();
    client.address = txtClient[2]->text().trimmed();
    client.type = cboClientType->currentText(); // type and work unit are kept as typed
    client.organisation = txtClient[5]->text();
    client.phone2 = txtClient[3]->text().trimmed();
    client.remark = txtClient[4]->text().trimmed();
    client.registered = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool saved = Clients::add(client);
    if (!saved) {
        // Nothing was stored: the typed client stays in the boxes for another try.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }

    QPointer<frmNewClient> self(this);
    m_saving = true;
    FlashMessage(QStringLiteral("添加成功！"), 0.6);
    ReloadClientList();
    if (!self)
        return;
    m_saving = false;
    for (int i = 0; i <= 4; ++i)
        txtClient[size_t(i)]->clear();
    cboClientType->setEditText(QString());
    txtClient[5]->clear();
    txtClient[0]->setFocus();
}
