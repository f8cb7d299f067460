#pragma once

#include <QPushButton>
#include <QWidget>

#include <array>

class Grid;

// The room types (table Room): listed in their stored order, added through an input box, the
// current row deleted. After each change the rooms window's type choice is rebuilt.
class Form11 : public QWidget {
    Q_OBJECT
public:
    Form11();

    void ShowTitleRemark();
    void ShowDataRemark();

    void mcdClientType_Click(int index); // 0 新建, 1 删除

    Grid* msgRemark;
    std::array<QPushButton*, 2> mcdClientType{};

private:
    void addType();
    void deleteType();
    void rebuildRoomsTypeList();
};
