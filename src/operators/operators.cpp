#include "operators/operators.h"

#include "core/db/database.h"
#include "operators/operatoreditor.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "core/state.h"
#include "widgets/windowutils.h"

frmCenterMa::frmCenterMa() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("frmCenterMa"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("操作员"));
    setFixedSize(330, 420);

    Label44 = MakeSettingsTitle(this, QStringLiteral("操 作 员"), QStringLiteral("Label44"), QRect(14, 8, 300, 28), 16);

    Frame9 = new QGroupBox(this);
    Frame9->setObjectName(QStringLiteral("Frame9"));
    Frame9->setGeometry(8, 36, 314, 326);
    msgUser = MakeGrid(Frame9, QStringLiteral("msgUser"), QRect(8, 10, 298, 308));

    const QStringList captions = {QStringLiteral("新建"), QStringLiteral("修改"), QStringLiteral("删除")};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b =
            MakeButton(this, captions.at(i), QStringLiteral("cmdUser_%1").arg(i), QRect(24 + i * 98, 374, 86, 30));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdUser_Click(i); });
        cmdUser[size_t(i)] = b;
    }

    ShowTitleSysUser();
    ShowDataSysUser();
    CentreWindow(this);
}

void frmCenterMa::ShowTitleSysUser() {
    msgUser->setCols(5);
    msgUser->setHeaders({QString(), QStringLiteral("姓名"), QString(), QString(), QStringLiteral("描述")});
    msgUser->setRows(2);
    for (int c = 0; c < 5; ++c) {
        msgUser->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);
        msgUser->setCellAlignment(0, c, Qt::AlignCenter);
        msgUser->setCellAlignment(1, c, Qt::AlignCenter);
    }
    const int widths[] = {450, 800, 0, 0, 2200};
    for (int c = 0; c < 5; ++c)
        msgUser->setColWidthTwips(c, widths[c]);
    msgUser->setRows(1);
}

void frmCenterMa::ShowDataSysUser() {
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from sysUser order by 用户名"), msg);
    msgUser->setRows(1);
    if (!rs) return;
    for (; !rs->isEOF(); rs->MoveNext()) {
        const int r = msgUser->Rows();
        // The stored password is a hash and is of no use on screen: its hidden column stays empty.
        msgUser->addRow({QString::number(r), rs->text(0), QString(), rs->text(2), rs->text(3)});
        for (int c = 0; c < 5; ++c)
            msgUser->setCellAlignment(r, c, Qt::AlignLeft | Qt::AlignTop);
    }
    rs->Close();
}

bool frmCenterMa::currentIsDataRow() const {
    return msgUser->Rows() > 1 && msgUser->Row() >= 1 && msgUser->Row() < msgUser->Rows();
}

void frmCenterMa::showEditor() {
    // An editor that is already open only comes forward; its fields are set up when it loads.
    frmUser* editor = forms().get<frmUser>();
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void frmCenterMa::cmdUser_Click(int index) {
    switch (index) {
    case 0:
        EditorMode = 1;
        showEditor();
        break;
    case 1:
        if (!currentIsDataRow()) return;
        EditorUserName = msgUser->TextMatrix(msgUser->Row(), 1).trimmed();
        EditorMode = 0;
        showEditor();
        break;
    case 2:
        deleteOperator();
        break;
    default:
        break;
    }
}

void frmCenterMa::deleteOperator() {
    if (!currentIsDataRow()) return;
    if (MessageBox::show(QStringLiteral("真的要删除这个操作员吗？"), QStringLiteral("警告"),
                         MessageBox::Buttons::YesNoCancel, this) != MessageBox::Answer::Yes)
        return;
    const QString name = msgUser->TextMatrix(msgUser->Row(), 1).trimmed();
    if (name == QStringLiteral("管理员")) {
        MessageBox::show(QStringLiteral("这是管理员不能删除！"), QStringLiteral("警告"),
                         MessageBox::Buttons::AbortRetryIgnore, this);
        return;
    }
    SqlMessage msg;
    RunSql(QStringLiteral("delete from sysUser where 用户名=?"), msg, {name});
    ShowTitleSysUser();
    ShowDataSysUser();
    if (msg.failed()) // the reloaded list still shows him; say why
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
}
