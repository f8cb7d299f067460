/*
 * Lists client types from ClientTypes and lets the operator add one through an input box or delete
 * the highlighted one. After each change it waits 0.6 seconds through Delay. It then checks
 * through a QPointer that the window still exists before reloading the title and rows.
 * followChanges also reloads the rows when ClientType changes.
 */
#include "settings/clienttypes.h"

#include "core/state.h"
#include "core/stores/clients.h"
#include "core/system/delay.h"
#include "core/system/log.h"
#include "widgets/controls.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QLabel>
#include <QPointer>

namespace {
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");
}

Form8::Form8() : ListWindow(QStringLiteral("Form8"), QStringLiteral("职务设置"), QSize(300, 420)) {
    Label42 = MakeSettingsTitle(this, QStringLiteral("职务设置"), QStringLiteral("Label42"), QRect(12, 8, 276, 28), 16);

    m_types = new RecordModel<QString>(TextListColumns(QStringLiteral("职务"), 1500));
    makeList(this, QStringLiteral("msgClientType"), QRect(12, 40, 276, 322), m_types);
    makeButtons({QStringLiteral("新建"), QStringLiteral("删除")}, QStringLiteral("mcdClientType"),
                QRect(68, 374, 80, 30), 90);

    ShowTitleClientType();
    ShowDataClientType();
    followChanges({QStringLiteral("ClientType")}, [this] { ShowDataClientType(); });
    CentreWindow(this);
}

void Form8::ShowTitleClientType() {
    showTitle();
}

void Form8::ShowDataClientType() {
    // A read that fails leaves the list as it was.
    const Loaded<QStringList> types = ClientTypes::list();
    if (!types) return;
    m_types->setItems(*types);
}

// Any other index is ignored.
void Form8::buttonClicked(int index) {
    if (index == 0)
        addType();
    else if (index == 1)
        deleteType();
}

// The answer is trimmed, so an empty or all-space answer adds nothing. ClientTypes::add reports a
// duplicate and a failure separately, and each gets its own message.
void Form8::addType() {
    const QString answer =
        MessageBox::input(QStringLiteral("用户职务："), QStringLiteral("请输入职务（如:经理）"), QString(), this)
            .trimmed();
    if (answer.isEmpty()) return;
    const UniqueAdd result = ClientTypes::add(answer);
    if (result == UniqueAdd::Duplicate) {
        MessageBox::show(QStringLiteral("该职务已经存在，请重新输入职务！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    if (result == UniqueAdd::Failed) {
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    MessageBox::show(QStringLiteral("添加成功！"), QString(), MessageBox::Buttons::Ok, this);
    QPointer<Form8> self(this); // the window may be closed during the wait
    Delay(0.6);
    // Members are touched only if the window still exists after the wait.
    if (!self) return;
    ShowTitleClientType();
    ShowDataClientType();
}

// The type is trimmed before removal but logged as listed. A failure box appears only after the
// reload. Success shows a 0.6-second flash instead of a box that must be closed.
void Form8::deleteType() {
    // The highlighted row, and nothing when no row is highlighted.
    const std::optional<QString> type = current<QString>();
    if (!type) return;
    const WriteResult removed = ClientTypes::remove(type->trimmed());
    if (!removed) qCWarning(lcData).noquote() << "the client type" << *type << "was not removed:" << removed.error;
    QPointer<Form8> self(this);
    Delay(0.6);
    if (!self) return;
    ShowTitleClientType();
    ShowDataClientType();
    if (!removed)
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
    else
        FlashMessage(QStringLiteral("删除成功！"), 0.6);
}
