/*
 * Shows the stored room types in a one-column list and edits them through two buttons: 新建 asks for
 * a name and adds it, 删除 removes the highlighted row. After a change, an open rooms window
 * rebuilds its type choice, the title is redrawn, queued events run and the list is read again.
 * The list is also read again whenever the Room table changes elsewhere.
 */
#include "settings/roomtypes.h"

#include "core/state.h"
#include "core/stores/rooms.h"
#include "core/system/log.h"
#include "settings/rooms.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QCoreApplication>

namespace {
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");
}

Form11::Form11() : ListWindow(QStringLiteral("Form11"), QStringLiteral("房间类型"), QSize(300, 380)) {
    m_types = new RecordModel<QString>(TextListColumns(QStringLiteral("房间类型"), 2000));
    makeList(this, QStringLiteral("msgRemark"), QRect(12, 12, 276, 310), m_types);
    makeButtons({QStringLiteral("新建"), QStringLiteral("删除")}, QStringLiteral("mcdClientType"),
                QRect(68, 334, 80, 30), 90);

    ShowTitleRemark();
    ShowDataRemark();
    followChanges({QStringLiteral("Room")}, [this] { ShowDataRemark(); });
    CentreWindow(this);
}

void Form11::ShowTitleRemark() {
    showTitle();
}

void Form11::ShowDataRemark() {
    // A read that fails leaves the list as it was.
    const Loaded<QStringList> types = RoomTypes::list();
    if (!types) return;
    m_types->setItems(*types);
}

void Form11::buttonClicked(int index) {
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
    // The answer is trimmed first, so an empty or all-blank answer stores nothing.
    if (answer.isEmpty()) return;
    const UniqueAdd result = RoomTypes::add(answer);
    // A duplicate or a failed write shows its message and returns before any refresh, so the list
    // and the rooms window keep what they showed.
    if (result == UniqueAdd::Duplicate) {
        MessageBox::show(QStringLiteral("该房间类型已经存在，请重新输入！"), QStringLiteral("提示"),
                         MessageBox::Buttons::Ok, this);
        return;
    }
    if (result == UniqueAdd::Failed) {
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
    const std::optional<QString> type = current<QString>();
    if (!type) return;
    // The type is removed by its trimmed text. A failure is logged and shown, but the refresh
    // below still runs, so the list shows what is really stored.
    if (const WriteResult removed = RoomTypes::remove(type->trimmed()); !removed) {
        qCWarning(lcData).noquote() << "the room type" << *type << "was not removed:" << removed.error;
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
    }
    rebuildRoomsTypeList();
    ShowTitleRemark();
    QCoreApplication::processEvents();
    ShowDataRemark();
}
