#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>

class Grid;

// The operator list: every operator with his description, and the buttons that open the editor to
// add or change one and that delete one. The operator "管理员" cannot be deleted.
class frmCenterMa : public QWidget {
    Q_OBJECT
public:
    frmCenterMa();

    void ShowTitleSysUser();
    void ShowDataSysUser();

    void cmdUser_Click(int index); // 0 新建, 1 修改, 2 删除

    QLabel* Label44;
    QGroupBox* Frame9;
    Grid* msgUser;
    std::array<QPushButton*, 3> cmdUser{};

private:
    bool currentIsDataRow() const;
    void showEditor();
    void deleteOperator();
};
