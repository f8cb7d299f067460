#pragma once

#include "core/frontdesk/frontdesk.h"
#include "widgets/recordmodel.h"

#include <QLabel>
#include <QWidget>

#include <optional>

class Grid;
class QPushButton;

// The latest caller's number; a double-click clears it.
class NowPhoneLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setCaption(const QString& text);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// 业务受理的客户: the callers who rang while the workbench was busy with another caller, newest on
// top. The front desk looks each queued number up among the clients and logs its call; the window
// lists the caller. "业务受理" hands the chosen caller to the workbench and takes it off the list.
// The window stays loaded (hidden or shown) for the whole run, so the list lives as long as the
// program.
class frmWaitClient : public QWidget {
    Q_OBJECT
public:
    frmWaitClient();

    void ShowTitle(); // the list laid out with no caller
    void cmdAcceptOk_Click();

    int waitingCallers() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLabel* Label1;                        // 待处理业务受理客户
    Grid* msgClientOfAccept;               // the waiting callers
    RecordModel<WaitingCaller>* m_callers; // what msgClientOfAccept shows
    QLabel* Label2;                        // 最新来电：
    NowPhoneLabel* labNowPhone;            // the latest number
    QPushButton* cmdAcceptOk;              // 业务受理
    QLabel* imgTitleMinimize;              // hides the window
    QLabel* labTitle;                      // the window's own caption

    // The desk's look-up of a queued number: its caller on top of the list, the number on the label.
    void showListedCaller(const QString& caption, const std::optional<WaitingCaller>& listed);
    void highlightNewCaller();
};
