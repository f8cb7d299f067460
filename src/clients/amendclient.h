#pragma once

#include "core/stores/clients.h"

#include <QWidget>

#include <optional>

class ClientForm;
class QLabel;
class QPushButton;

// "客户资料": one stored client, filled by the client list, saved back by its client number.
// Boxes: txtClient 0 name, 1 address, 2 phone, 3 second phone, 4 registration time (shown only),
// 5 work unit, 8 remark, 9 client number.
class frmClientAmand : public QWidget {
    Q_OBJECT
public:
    frmClientAmand();

    // Fills the boxes with `client` (none: they stay empty), then offers "修  改" and locks the
    // client number.
    void showClient(const std::optional<Client>& client);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void cmdOK_Click(); // "修  改"

    QLabel* Label21;
    ClientForm* m_form;
    QPushButton* cmdOK;
    // The client as the window read it: the change is made against it.
    std::optional<Client> m_read;
};
