#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

// "新客户": enters new clients one after another; the window stays open after each save.
// Boxes: txtClient 0 name, 1 phone, 2 address, 3 second phone, 4 remark, 5 work unit.
class frmNewClient : public QWidget {
    Q_OBJECT
public:
    frmNewClient();

private:
    void cmdOK_Click(); // "保存客户资料"

    std::array<QLineEdit*, 6> txtClient{};
    QComboBox* cboClientType;
    QPushButton* cmdOK;
    QLabel* Label21;
    bool m_saving = false; // a save is showing its notice; a second click must not store the client twice
};
