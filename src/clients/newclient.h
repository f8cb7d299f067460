#pragma once

#include <QWidget>

class ClientForm;
class QLabel;
class QPushButton;

// "新客户": enters new clients one after another; the window stays open after each save.
// Boxes: txtClient 0 name, 1 phone, 2 address, 3 second phone, 4 remark, 5 work unit.
class frmNewClient : public QWidget {
    Q_OBJECT
public:
    frmNewClient();

private:
    void cmdOK_Click(); // "保存客户资料"

    QLabel* Label21;
    ClientForm* m_form;
    QPushButton* cmdOK;
    bool m_saving = false; // a save is showing its notice; a second click must not store the client twice
};
