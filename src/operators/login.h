#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The sign-in window: the operator picks his name, types his password, and on success the main
// window opens (the `signedIn` signal) and this window hides for the rest of the run.
class frmLogin : public QWidget {
    Q_OBJECT
public:
    frmLogin();

signals:
    void signedIn();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadOperators(); // the name list, in the order the rows come, as stored
    void cmdOK_Click();   // signing in

    QComboBox* cboUser = nullptr;
    QLineEdit* txtPsw = nullptr;
    QPushButton* cmdOK = nullptr;
    QLabel* labshow = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image2 = nullptr;
};
