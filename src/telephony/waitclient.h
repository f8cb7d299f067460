#pragma once

#include <QLabel>
#include <QWidget>

class Grid;
class QPushButton;

// The latest caller's number. Every change of its caption starts the waiting window's look-up; a
// caption set to what it already shows changes nothing (that ends the clearing chain).
class NowPhoneLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setCaption(const QString& text);

signals:
    void captionChanged();
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// 业务受理的客户: the callers who rang while the workbench was busy with another caller, newest on
// top. Each arriving number is looked up among the clients, logged as a call and listed;
// "业务受理" hands the chosen caller to the workbench and takes it off the list. The window stays
// loaded (hidden or shown) for the whole run, so the list lives as long as the program.
class frmWaitClient : public QWidget {
    Q_OBJECT
public:
    frmWaitClient();

    void ShowTitle(); // the list laid out with no caller
    void cmdAcceptOk_Click();

    // A caller's number handed over by the call handling. Also a repeat of the number already on
    // the label is looked up and listed: a second call from the same number is a call of its own.
    void setNowPhone(const QString& number);

    int waitingCallers() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLabel* Label1;             // 待处理业务受理客户
    Grid* msgClientOfAccept;    // the waiting callers
    QLabel* Label2;             // 最新来电：
    NowPhoneLabel* labNowPhone; // the latest number
    QPushButton* cmdAcceptOk;   // 业务受理
    QLabel* imgTitleMinimize;   // hides the window
    QLabel* labTitle;           // the window's own caption

    void labNowPhone_Change();
    void renumber();
    void highlightNewCaller();
};
