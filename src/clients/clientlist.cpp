/*
 * Shows the client directory: a list of stored clients with buttons to reload it, open the
 * new-client and search windows, change the selected client and delete it. Each path that alters
 * or refreshes the list lays it out again with ShowTitleClient and then fills it with
 * ShowDataClient1. Notices from the change feed about the Client table, and ReloadClientList calls
 * from other windows, take the same route.
 */
#include "clients/clientlist.h"
#include "core/db/changefeed.h"
#include "core/system/log.h"
#include "widgets/keeprow.h"

#include "clients/amendclient.h"
#include "clients/clientsearch.h"
#include "clients/newclient.h"
#include "core/state.h"
#include "widgets/clientmodel.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/headersort.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QPointer>

Form5::Form5() {
    setObjectName(QStringLiteral("Form5"));
    // Clients another desk added, amended or deleted.
    connect(&ChangeFeed::program(), &ChangeFeed::tablesChanged, this, [this](const QStringList& tables) {
        // Changes to other tables are ignored, so the list is not reloaded for them.
        if (!tables.contains(QStringLiteral("Client"))) return;
        ReloadKeepingRow(msgClient, [this] {
            ShowTitleClient();
            ShowDataClient1();
        });
    });
    setWindowTitle(QStringLiteral("客户管理"));
    // Designed at the size of the main window's body.
    resize(1024, 613);

    Label36 = MakeTitle(this, QStringLiteral("客 户 资 料 一 览 表"), QStringLiteral("Label36"), QRect(0, 8, 1024, 36),
                        20, Qt::AlignCenter);

    Frame12 = MakeFrame(this, QStringLiteral("Frame12"), QRect(10, 50, 1004, 500));

    msgClient = MakeClientView(Frame12, QStringLiteral("msgClient"), QRect(4, 4, 996, 492), ClientLayout::Directory);
    msgClient->setToolTip(QStringLiteral("显示最近登记的20个客户资料，全部资料请 刷新"));
    connect(msgClient, &Grid::gridClicked, this, &Form5::msgClient_Click);

    const int y = 564;
    // Five 96-pixel buttons with four 24-pixel gaps: (1024 - 480 - 96) / 2 = 224, so the row runs
    // from 224 to 800 and leaves 224 on each side.
    int x = (1024 - 5 * 96 - 4 * 24) / 2;
    cmdRes = MakeButton(this, QStringLiteral("刷  新"), QStringLiteral("cmdRes"), QRect(x, y, 96, 32));
    x += 120;
    cmdNewClient = MakeButton(this, QStringLiteral(" 新 建 "), QStringLiteral("cmdNewClient"), QRect(x, y, 96, 32));
    x += 120;
    cmdSearchCli = MakeButton(this, QStringLiteral("查  询"), QStringLiteral("cmdSearchCli"), QRect(x, y, 96, 32));
    x += 120;
    cmdClientAmond = MakeButton(this, QStringLiteral("修  改"), QStringLiteral("cmdClientAmond"), QRect(x, y, 96, 32));
    x += 120;
    cmdClientDel = MakeButton(this, QStringLiteral("删  除"), QStringLiteral("cmdClientDel"), QRect(x, y, 96, 32));
    connect(cmdRes, &QPushButton::clicked, this, &Form5::cmdRes_Click);
    connect(cmdNewClient, &QPushButton::clicked, this, &Form5::cmdNewClient_Click);
    connect(cmdSearchCli, &QPushButton::clicked, this, &Form5::cmdSearchCli_Click);
    connect(cmdClientAmond, &QPushButton::clicked, this, &Form5::cmdClientAmond_Click);
    connect(cmdClientDel, &QPushButton::clicked, this, &Form5::cmdClientDel_Click);

    // The list follows the main window's body even while the layout is held.
    setResizeIgnoresHold(true);
    // When loading does not finish, the list stays without rows.
    if (!finishLoad()) return;
    ShowTitleClient();
    ShowDataClient1();
}

void Form5::ShowTitleClient() {
    msgClient->layOut(true);
}

bool Form5::ShowDataClient1() {
    return FillClientRows(Clients::newest());
}

void Form5::clearList() {
    ShowTitleClient();
}

bool Form5::FillClientRows(const Loaded<QList<Client>>& clients) {
    // A failed read leaves the model's items as they were and reports false; cmdRes_Click turns
    // that into a notice.
    if (!clients.ok) return false;
    msgClient->clients()->setItems(clients.value);
    return true;
}

void Form5::msgClient_Click() {
    // A click on the list only sorts it by the clicked header.
    HeaderSort(msgClient);
}

void Form5::cmdRes_Click() {
    ShowTitleClient();
    if (!ShowDataClient1())
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
}

void Form5::cmdNewClient_Click() {
    auto* w = forms().get<frmNewClient>();
    w->show();
    w->raise();
    w->activateWindow();
}

void Form5::cmdSearchCli_Click() {
    auto* w = forms().get<frmClientSearch>();
    w->show();
    w->raise();
    w->activateWindow();
}

void Form5::cmdClientDel_Click() {
    const std::optional<Client> client = msgClient->currentClient();
    if (!client) return;
    QPointer<Form5> self(this);
    // The store removes by the client number as text.
    if (const WriteResult removed = Clients::remove(QString::number(client->key)); !removed) {
        qCWarning(lcData).noquote() << "the client" << client->key << "was not removed:" << removed.error;
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
    } else
        FlashMessage(QStringLiteral("删除成功！"), 0.6);
    // The notice waits in an event loop; the list may have been closed meanwhile.
    if (!self) return;
    // The list is reloaded whether or not the removal succeeded.
    ShowTitleClient();
    ShowDataClient1();
}

void Form5::cmdClientAmond_Click() {
    const std::optional<Client> client = msgClient->currentClient();
    if (!client) return;
    const QString phone = client->phone.trimmed();

    // The change window is filled from a lookup by the row's trimmed first phone, not from the row
    // itself.
    const Loaded<std::optional<Client>> found = Clients::findByFirstPhone(phone);
    if (!found.ok) {
        // Empty boxes would read as a client without details.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    // Unloading first discards any open change window, so the new one starts with empty boxes and
    // no client read yet.
    forms().unload<frmClientAmand>();
    auto* w = forms().get<frmClientAmand>();
    w->show();
    w->raise();
    w->activateWindow();
    // The first client with that phone; none found leaves every box empty.
    w->showClient(*found);
}

void ReloadClientList() {
    // peek creates no list: when none is loaded, nothing happens.
    if (Form5* list = forms().peek<Form5>()) {
        list->ShowTitleClient();
        list->ShowDataClient1();
    }
}
