#pragma once

#include "widgets/listwindow.h"

// The room types (table Room): listed in their stored order, added through an input box, the
// current row deleted. After each change the rooms window's type choice is rebuilt.
class Form11 : public ListWindow {
    Q_OBJECT
public:
    Form11();

private:
    RecordModel<QString>* m_types;
    void ShowTitleRemark();
    void ShowDataRemark();
    void buttonClicked(int index) override; // 0 新建, 1 删除
    void addType();
    void deleteType();
    void rebuildRoomsTypeList();
};
