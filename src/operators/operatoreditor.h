#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <optional>

// The operator editor: adds an operator, or changes the one the operator list names. It is opened
// for one or the other (open); the fields are set up when the window loads, and what "确  定" does
// follows the last opening.
//
// Passwords are stored as hashes, so in change mode the password boxes start empty and, left
// empty, keep the stored password; a new password typed in both boxes replaces it.
class frmUser : public QWidget {
    Q_OBJECT
public:
    frmUser();
    // False when the operator to change could not be read: the editor must not be used then
    // (its boxes would read as an operator with every right).
    bool loaded() const { return m_loaded; }

    // Opens the editor for adding an operator (no name) or for changing the operator `changing`.
    // An editor that is already open only comes forward with its fields as they are.
    static frmUser* open(const std::optional<QString>& changing);
    // The operator being changed; none while the editor adds.
    const std::optional<QString>& changing() const { return m_changing; }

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

    void setUpFields();
    bool loadOperator();
    bool m_loaded = true;
    QString permissionString() const;
    void clearFields();
    bool passwordsDiffer();
    void addOperator(const QString& purview);
    void changeOperator(const QString& purview);

    std::optional<QString> m_changing;
};
