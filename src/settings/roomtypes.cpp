#include "settings/roomtypes.h"

#include "core/db/database.h"
#include "settings/listlayout.h"
#include "settings/rooms.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "core/state.h"
#include "widgets/windowutils.h"

#include <QCoreApplication>

namespace {
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");
}

Form11::Form11() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("Form11"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("房间类型"));
    setFixedSize(300, 380);

    msgRemark = MakeGrid(this, QStringLiteral("msgRemark"), QRect(12, 12, 276, 310));

    const QStringList captions = {QStringLiteral("新建"), QStringLiteral("删除")};
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = MakeButton(this, captions.at(i), QStringLiteral("mcdClientType_%1").arg(i),
                                    QRect(68 + i * 90, 334, 80, 30));
        connect(b, &QPushButton::clicked, this, [this, i] { mcdClientType_Click(i); });
        mcdClientType[size_t(i)] = b;
    }

    ShowTitleRemark();
    ShowDataRemark();
    CentreWindow(this);
}

void Form11::ShowTitleRemark() {
    ShowTitleSettingsList(msgRemark, {QString(), QStringLiteral("房间类型")}, {450, 2000});
}

void Form11::ShowDataRemark() {
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from Room "), msg);
    FillSettingsList(msgRemark, rs);
}

void Form11::mcdClientType_Click(int index) {
    if (index == 0)
        addType();
    else if (index == 1)
        deleteType();
}

void Form11::rebuildRoomsTypeList() {
    // The rooms window fills its choice when it loads, so a closed one needs nothing.
    if (Form9* rooms = forms().peek<Form9>()) rooms->FillTypeList();
}

void Form11::addType() {
    const QString answer =
        MessageBox::input(QStringLiteral("房间类型："), QStringLiteral("请输入房间类型"), QString(), this).trimmed();
    if (answer.isEmpty()) return;
    const AppendResult result = AppendUniqueFirstColumn(QStringLiteral("select * from Room "), answer);
    if (result == AppendResult::Duplicate) {
        MessageBox::show(QStringLiteral("该房间类型已经存在，请重新输入！"), QStringLiteral("提示"),
                         MessageBox::Buttons::Ok, this);
        return;
    }
    if (result == AppendResult::Failed) {
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    MessageBox::show(QStringLiteral("添加成功！"), QString(), MessageBox::Buttons::Ok, this);
    rebuildRoomsTypeList();
    ShowTitleRemark();
    QCoreApplication::processEvents();
    ShowDataRemark();
}

void Form11::deleteType() {
    // The highlighted row, and nothing when no row is highlighted.
    if (msgRemark->Row() < 1) return;
    SelectedRow = qint16(msgRemark->Row());
    const QString type = msgRemark->TextMatrix(SelectedRow, 1).trimmed();
    SqlMessage msg;
    RunSql(QStringLiteral("delete from Room where 房间类型=?"), msg, {type});
    if (msg.failed()) MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
    rebuildRoomsTypeList();
    ShowTitleRemark();
    QCoreApplication::processEvents();
    ShowDataRemark();
}
