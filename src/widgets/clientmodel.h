#pragma once

#include "core/stores/clients.h"
#include "widgets/grid.h"
#include "widgets/recordmodel.h"

#include <optional>

// The clients as lists show them: the client directory (its own column order, the client number
// hidden) and the workbench's candidates of a name search.
enum class ClientLayout {
    Directory,  // 客户编号 (hidden) 姓名 职务 单位 地址 电话1 电话 2 备注 登记时间
    Candidates, // 客户编号 姓名 电话 地址 职务 单位 电话2 备注 登记时间
};

// Column 0 is each row's number; a row's key is its client number.
class ClientTableModel : public RecordModel<Client> {
public:
    explicit ClientTableModel(ClientLayout layout, QObject* parent = nullptr);
};

// A list of clients; the current client is the one on the highlighted row.
class ClientView : public Grid {
    Q_OBJECT
public:
    explicit ClientView(ClientLayout layout, QWidget* parent = nullptr);
    ClientTableModel* clients() const { return m_clients; }
    std::optional<Client> currentClient() const { return current<Client>(); }

private:
    ClientTableModel* m_clients;
};

ClientView* MakeClientView(QWidget* parent, const QString& objectName, const QRect& geometry, ClientLayout layout);
