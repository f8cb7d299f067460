/*
 * Lists every operator in a ListWindow and handles its three buttons: 新建 and 修改 open frmUser, and
 * 删除 removes the highlighted operator after confirmation. ShowDataSysUser reloads the RecordModel
 * from Operators::list. It runs at construction, when followChanges reports the sysUser table, and
 * when the editor calls it after a save.
 */
#include "operators/operators.h"

#include "core/state.h"
#include "core/stores/operators.h"
#include "core/system/log.h"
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
    using Column = RecordColumn<Operator>;
    // The stored password is a hash and is of no use on screen: its hidden column stays empty.
    m_operators = new RecordModel<Operator>({
        Column{QString(), 450},
        Column{QStringLiteral("姓名"), 800, [](const Operator& o) { return o.name; }},
        Column{QString(), 0, [](const Operator&) { return QString(); }},
        Column{QString(), 0, [](const Operator& o) { return o.rights; }},
        Column{QStringLiteral("描述"), 2200, [](const Operator& o) { return o.description; }},
    });
    // The model's five columns follow the Operator row layout. The password and rights columns
    // have width 0, so they stay hidden while the rights value is still carried in the model.
    makeList(Frame9, QStringLiteral("msgUser"), QRect(8, 10, 298, 308), m_operators);

    makeButtons({QStringLiteral("新建"), QStringLiteral("修改"), QStringLiteral("删除")}, QStringLiteral("cmdUser"),
                QRect(24, 374, 86, 30), 98);

    ShowTitleSysUser();
    ShowDataSysUser();
    // Changes to sysUser reported through followChanges reload the rows without reopening the
    // window.
    followChanges({QStringLiteral("sysUser")}, [this] { ShowDataSysUser(); });
    CentreWindow(this);
}

void frmCenterMa::ShowTitleSysUser() {
    showTitle(false);
}

void frmCenterMa::ShowDataSysUser() {
    // A read that fails leaves the list empty.
    const Loaded<QList<Operator>> operators = Operators::list();
    m_operators->setItems(operators ? *operators : QList<Operator>());
}

void frmCenterMa::buttonClicked(int index) {
    switch (index) {
    case 0:
        frmUser::open(std::nullopt);
        break;
    case 1:
        // 修改 needs a highlighted row. Its trimmed name becomes the editor's m_changing, and a
        // nullptr return from open() needs nothing more here.
        if (const std::optional<Operator> op = current<Operator>()) frmUser::open(op->name.trimmed());
        break;
    case 2:
        deleteOperator();
        break;
    default:
        break;
    }
}

// The confirmation comes before the name test, so the operator is asked first and only then
// refused for 管理员.
void frmCenterMa::deleteOperator() {
    const std::optional<Operator> op = current<Operator>();
    if (!op) return;
    if (!confirm(QStringLiteral("真的要删除这个操作员吗？"), QStringLiteral("警告"))) return;
    const QString name = op->name.trimmed();
    if (name == QStringLiteral("管理员")) {
        MessageBox::show(QStringLiteral("这是管理员不能删除！"), QStringLiteral("警告"),
                         MessageBox::Buttons::AbortRetryIgnore, this);
        return;
    }
    // The list is reloaded whether or not the removal worked; only the message differs.
    const WriteResult removed = Operators::remove(name);
    if (!removed) qCWarning(lcData).noquote() << "the operator" << name << "was not removed:" << removed.error;
    ShowTitleSysUser();
    ShowDataSysUser();
    if (!removed) // the reloaded list still shows him; say why
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
}
