#include "settings/rooms.h"

#include "core/state.h"
#include "core/stores/rooms.h"
#include "core/system/log.h"
#include "settings/roomtypes.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
const QString kDbFailed = QStringLiteral("数据库操作失败 ！");
}

Form9::Form9() : ListWindow(QStringLiteral("Form9"), QStringLiteral("房 间 设 置"), QSize(792, 470)) {
    using Column = RecordColumn<Room>;
    const Qt::Alignment centre = Qt::AlignCenter;
    m_rooms = new RecordModel<Room>({
        Column{QString(), 450, nullptr, centre},
        Column{QStringLiteral("房间名称"), 1800, [](const Room& r) { return r.name; }, centre},
        Column{QStringLiteral("类型"), 1200, [](const Room& r) { return r.type; }, centre},
        Column{QStringLiteral("容纳人数"), 1200, [](const Room& r) { return r.capacity; }, centre},
        Column{QStringLiteral("备注"), 2000, [](const Room& r) { return r.remark; }, centre},
    });
    Label1 =
        MakeSettingsTitle(this, QStringLiteral("房 间 设 置"), QStringLiteral("Label1"), QRect(20, 12, 300, 30), 18);

    const QStringList captions = {QStringLiteral("房间名称"), QStringLiteral("类型"), QStringLiteral("容纳人数"),
                                  QStringLiteral("备注")};
    for (int i = 0; i < 4; ++i)
        MakeLabel(this, captions.at(i), QStringLiteral("Label2_%1").arg(i), QRect(20, 58 + i * 36, 70, 26));
    for (int i = 0; i < 3; ++i) {
        txt[size_t(i)] = new QLineEdit(this);
        txt[size_t(i)]->setObjectName(QStringLiteral("txt_%1").arg(i));
    }
    txt[0]->setGeometry(92, 58, 190, 26);
    cboType = MakeValueCombo(this, QStringLiteral("cboType"), QRect(92, 94, 158, 26));
    cmdUnit = MakeButton(this, QStringLiteral("+"), QStringLiteral("cmdUnit"), QRect(254, 94, 28, 26));
    cmdUnit->setToolTip(QStringLiteral("建立单位"));
    txt[1]->setGeometry(92, 130, 190, 26);
    txt[2]->setGeometry(92, 166, 190, 26);

    Command1 = MakeButton(this, QStringLiteral("删  除"), QStringLiteral("Command1"), QRect(92, 208, 90, 30));
    cmdOk = MakeButton(this, QStringLiteral("保   存"), QStringLiteral("cmdOk"), QRect(192, 208, 90, 30));

    Label41 =
        MakeSettingsTitle(this, QStringLiteral("房 间 列 表"), QStringLiteral("Label41"), QRect(300, 30, 478, 24));
    // The five columns fit without scrolling.
    makeList(this, QStringLiteral("msgTitle"), QRect(300, 58, 478, 396), m_rooms);

    setTabOrder(txt[0], cboType);
    setTabOrder(cboType, txt[1]);
    setTabOrder(txt[1], txt[2]);
    setTabOrder(txt[2], cmdOk);
    setTabOrder(cmdOk, Command1);
    setTabOrder(Command1, cmdUnit);
    for (QLineEdit* t : txt)
        InstallEnterAsTab(t);
    InstallEnterAsTab(cboType);
    if (cboType->lineEdit()) InstallEnterAsTab(cboType->lineEdit());

    connect(cmdOk, &QPushButton::clicked, this, &Form9::cmdOk_Click);
    connect(Command1, &QPushButton::clicked, this, &Form9::Command1_Click);
    connect(cmdUnit, &QPushButton::clicked, this, &Form9::cmdUnit_Click);

    ShowTitle();
    ShowData();
    FillTypeList();
    // The type choice is not refilled under the clerk's hands (refilling empties what was typed).
    followChanges({QStringLiteral("Desk")}, [this] { ShowData(); });
    CentreWindow(this);
}

void Form9::ShowTitle() {
    showTitle();
}

void Form9::ShowData() {
    // A read that fails leaves the list as it was.
    const Loaded<QList<Room>> rooms = Rooms::list(Rooms::Order::NameDescending);
    if (!rooms) return;
    m_rooms->setItems(*rooms);
}

void Form9::FillTypeList() {
    // Emptying the list empties the typed text too; a read that fails offers the types read until
    // then (none when the table is missing).
    cboType->clear();
    const Loaded<QStringList> types = RoomTypes::list();
    cboType->addItems(types.value);
    cboType->setCurrentIndex(-1);
    cboType->setEditText(QString());
}

void Form9::cmdOk_Click() {
    const QString name = txt[0]->text().trimmed();
    // A check that failed is no "not there": storing the room then could store it twice.
    const Loaded<QList<Room>> found = Rooms::findByName(name);
    if (!found) {
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    if (!found->isEmpty()) {
        MessageBox::show(QStringLiteral("该房间名称已经存在 ！"), QString(), MessageBox::Buttons::Ok, this);
        txt[0]->clear();
        return;
    }
    if (const WriteResult added =
            Rooms::add({name, cboType->currentText(), txt[1]->text().trimmed(), txt[2]->text().trimmed()});
        !added) {
        qCWarning(lcData).noquote() << "the room" << name << "was not added:" << added.error;
        // The fields stay as typed so the operator can try again.
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    QPointer<Form9> self(this); // the window may be closed while the notice shows
    FlashMessage(QStringLiteral("添加成功！"), 0.6);
    if (!self) return;
    ShowTitle();
    ShowData();
    for (QLineEdit* t : txt)
        t->clear();
    activateWindow(); // the notice window may have taken the activation
    txt[0]->setFocus();
}

void Form9::Command1_Click() {
    // The highlighted row, and nothing when no row is highlighted.
    const std::optional<Room> room = current<Room>();
    if (!room) return;
    if (const WriteResult removed = Rooms::removeByName(room->name.trimmed()); !removed) {
        qCWarning(lcData).noquote() << "the room" << room->name << "was not removed:" << removed.error;
        MessageBox::show(kDbFailed, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    QPointer<Form9> self(this);
    FlashMessage(QStringLiteral("删除成功！"), 0.6);
    if (!self) return;
    ShowTitle();
    ShowData();
}

void Form9::cmdUnit_Click() {
    Form11* types = forms().get<Form11>();
    types->show();
    types->raise();
    types->activateWindow();
}
