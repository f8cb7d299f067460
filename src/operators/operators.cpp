#include "operators/operators.h"

#include "core/state.h"
#include "core/stores/operators.h"
#include "operators/operatoreditor.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QGroupBox>
#include <QLabel>

frmCenterMa::frmCenterMa() : ListWindow(QStringLiteral("frmCenterMa"), QStringLiteral("操作员"), QSize(330, 420)) {
    Label44 = MakeSettingsTitle(this, QStringLiteral("操 作 员"), QStringLiteral("Label44"), QRect(14, 8, 300, 28), 16);

    Frame9 = new QGroupBox(this);
    Frame9->setObjectName(QStringLiteral("Frame9"));
    Frame9->setGeometry(8, 36, 314, 326);
    makeList(Frame9, QStringLiteral("msgUser"), QRect(8, 10, 298, 308));

    makeButtons({QStringLiteral("新建"), QStringLiteral("修改"), QStringLiteral("删除")}, QStringLiteral("cmdUser"),
                QRect(24, 374, 86, 30), 98);

    ShowTitleSysUser();
    ShowDataSysUser();
    CentreWindow(this);
}

void frmCenterMa::ShowTitleSysUser() {
    showHeaders({QString(), QStringLiteral("姓名"), QString(), QString(), QStringLiteral("描述")},
                {450, 800, 0, 0, 2200});
    list()->setRows(1);
}

void frmCenterMa::ShowDataSysUser() {
    // A read that fails leaves the list empty.
    const Loaded<QList<Operator>> operators = Operators::list();
    QList<QStringList> rows;
    if (operators) {
        // The stored password is a hash and is of no use on screen: its hidden column stays empty.
        for (const Operator& op : *operators)
            rows << QStringList{op.name, QString(), op.rights, op.description};
    }
    showRows(rows);
}

void frmCenterMa::buttonClicked(int index) {
    switch (index) {
    case 0:
        frmUser::open(std::nullopt);
        break;
    case 1:
        if (currentRow() < 1) return;
        frmUser::open(currentText(1));
        break;
    case 2:
        deleteOperator();
        break;
    default:
        break;
    }
}

void frmCenterMa::deleteOperator() {
    if (currentRow() < 1) return;
    if (!confirm(QStringLiteral("真的要删除这个操作员吗？"), QStringLiteral("警告"))) return;
    const QString name = currentText(1);
    if (name == QStringLiteral("管理员")) {
        MessageBox::show(QStringLiteral("这是管理员不能删除！"), QStringLiteral("警告"),
                         MessageBox::Buttons::AbortRetryIgnore, this);
        return;
    }
    const bool removed = Operators::remove(name);
    ShowTitleSysUser();
    ShowDataSysUser();
    if (!removed) // the reloaded list still shows him; say why
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
}
