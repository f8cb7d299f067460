#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

// The operator editor: adds an operator (EditorMode 1) or changes the one the list handed over
// (EditorMode 0, the name in EditorUserName). The mode is read when the window loads and again
// when "确  定" is pressed.
//
// Passwords are stored as hashes, so in change mode the password boxes start empty and, left
// empty, keep the stored password; a new password typed in both boxes replaces it.
class frmUser : public QWidget {
    Q_OBJECT
public:
    frmUser();

private:
    void cmdOk_Click();
    void cmdExit_Click();

    std::array<QLineEdit*, 4> Text1{}; // name, password, password again, description
    std::array<QCheckBox*, 5> chkPurview{};
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QGroupBox* Frame2;
    QPushButton* cmdOk;
    QPushButton* cmdExit;

    void loadOperator();
    QString permissionString() const;
    void clearFields();
    bool passwordsDiffer();
    void addOperator(const QString& purview);
    void changeOperator(const QString& purview);
};
