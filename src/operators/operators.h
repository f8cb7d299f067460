#pragma once

#include "core/stores/operators.h"
#include "widgets/listwindow.h"

class QGroupBox;
class QLabel;

// The operator list: every operator with his description, and the buttons that open the editor to
// add or change one and that delete one. The operator "管理员" cannot be deleted.
class frmCenterMa : public ListWindow {
    Q_OBJECT
public:
    frmCenterMa();

    // The list reloaded (the editor calls these after a change).
    void ShowTitleSysUser();
    void ShowDataSysUser();

private:
    RecordModel<Operator>* m_operators;
    void buttonClicked(int index) override; // 0 新建, 1 修改, 2 删除
    void deleteOperator();

    QLabel* Label44;
    QGroupBox* Frame9;
};
