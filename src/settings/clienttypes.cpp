#include "settings/clienttypes.h"

#include "core/db/database.h"
#include "settings/listlayout.h"
#include "widgets/controls.h"
#include "core/system/delay.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "core/state.h"
#include "widgets/windowutils.h"

#include <QPointer>

namespace {
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");
}

Form8::Form8() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("Form8"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("职务设置"));
    setFixedSize(300, 420);

    Label42 = MakeSettingsTitle(this, QStringLiteral("职务设置"), QStringLiteral("Label42"), QRect(12, 8, 276, 28), 16);

    msgClientType = MakeGrid(this, QStringLiteral("msgClientType"), QRect(12, 40, 276, 322));

    const QStringList captions = {QStringLiteral("新建"), QStringLiteral("删除")};
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = MakeButton(this, captions.at(i), QStringLiteral("mcdClientType_%1").arg(i),
                                    QRect(68 + i * 90, 374, 80, 30));
        connect(b, &QPushButton::clicked, this, [this, i] { mcdClientType_Click(i); });
        mcdClientType[size_t(i)] = b;
    }

    ShowTitleClientType();
    ShowDataClientType();
    CentreWindow(this);
}

void Form8::ShowTitleClientType() {
    ShowTitleSettingsList(msgClientType, {QString(), QStringLiteral("职务")}, {450, 1500});
}

void Form8::ShowDataClientType() {
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from clientType order by 职务"), msg);
    FillSettingsList(msgClientType, rs);
}

void Form8::mcdClientType_Click(int index) {
    if (index == 0)
        addType();
    else if (index == 1)
        deleteType();
}

void Form8::addType() {
    const QString answer =
        MessageBox::input(QStringLiteral("用户职务："), QStringLiteral("请输入职务（如:经理）"), QString(), this)
            .trimmed();
    if (answer.isEmpty()) return;
    const AppendResult result = AppendUniqueFirstColumn(QStringLiteral("select * from clienttype "), answer);
    if (result == AppendResult::Duplicate) {
        MessageBox::show(QStringLiteral("该职务已经存在，请重新输入职务！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    if (result == AppendResult::Failed) {
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    MessageBox::show(QStringLiteral("添加成功！"), QString(), MessageBox::Buttons::Ok, this);
    QPointer<Form8> self(this); // the window may be closed during the wait
    Delay(0.6);
    if (!self) return;
    ShowTitleClientType();
    ShowDataClientType();
}

void Form8::deleteType() {
    // The highlighted row, and nothing when no row is highlighted.
    if (msgClientType->Row() < 1) return;
    SelectedRow = qint16(msgClientType->Row());
    const QString type = msgClientType->TextMatrix(SelectedRow, 1).trimmed();
    SqlMessage msg;
    RunSql(QStringLiteral("delete from clienttype where 职务=?"), msg, {type});
    const bool failed = msg.failed();
    QPointer<Form8> self(this);
    Delay(0.6);
    if (!self) return;
    ShowTitleClientType();
    ShowDataClientType();
    if (failed)
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
    else
        FlashMessage(QStringLiteral("删除成功！"), 0.6);
}
