#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>

class Grid;

// The client types (table ClientType, one column 职务): listed in order, added through an input
// box, the current row deleted. The booking and client windows read the table themselves.
class Form8 : public QWidget {
    Q_OBJECT
public:
    Form8();

    void ShowTitleClientType();
    void ShowDataClientType();

    void mcdClientType_Click(int index); // 0 新建, 1 删除

    QLabel* Label42;
    Grid* msgClientType;
    std::array<QPushButton*, 2> mcdClientType{};

private:
    void addType();
    void deleteType();
};
