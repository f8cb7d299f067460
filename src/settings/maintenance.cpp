/*
 * Runs one of two data-maintenance actions, chosen by the exact combo text, and opens the
 * restore-backup and import windows. The busy label is shown and painted before the blocking
 * action runs. A QPointer guards the label afterwards, because the message box runs an event loop
 * in which the window can be closed and deleted.
 */
#include "settings/maintenance.h"

#include "core/rules/purview.h"
#include "core/state.h"
#include "core/stores/maintenance.h"
#include "core/system/log.h"
#include "settings/importwindow.h"
#include "settings/restorebackup.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
const QString kClear = QStringLiteral("清除全部数据,保留基本设置.");
const QString kInitialise = QStringLiteral("对系统进行初始化");
} // namespace

Form25::Form25() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("Form25"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("数  据  维  护"));
    setFixedSize(420, 262);

    Label33 = MakeSettingsTitle(this, QStringLiteral("数  据  维  护"), QStringLiteral("Label33"),
                                QRect(20, 14, 380, 30), 18);

    Label1 = MakeLabel(this, QStringLiteral("维护内容"), QStringLiteral("Label1"), QRect(30, 70, 70, 28));
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->setEditable(true);
    cboType->setInsertPolicy(QComboBox::NoInsert);
    cboType->setGeometry(104, 70, 280, 28);

    cmdSenderOk = MakeButton(this, QStringLiteral("确  定"), QStringLiteral("cmdSenderOk"), QRect(164, 120, 96, 32));
    connect(cmdSenderOk, &QPushButton::clicked, this, &Form25::cmdSenderOk_Click);

    // Restoring a backup: a window of its own.
    cmdRestoreBackup =
        MakeButton(this, QStringLiteral("恢复备份..."), QStringLiteral("cmdRestoreBackup"), QRect(280, 214, 120, 32));
    connect(cmdRestoreBackup, &QPushButton::clicked, this, [] { ShowSettingsWindow(forms().get<frmRestoreBackup>()); });

    Label3 = MakeLabel(this, QStringLiteral("数据维护中，请等待．．．．．．"), QStringLiteral("Label3"),
                       QRect(20, 172, 380, 26), Qt::AlignCenter);
    Label3->setStyleSheet(QStringLiteral("color: red;"));
    Label3->hide();

    cmdImport = MakeButton(this, QStringLiteral("导入旧数据"), QStringLiteral("cmdImport"), QRect(20, 214, 120, 32));
    connect(cmdImport, &QPushButton::clicked, this, &Form25::cmdImport_Click);

    cboType->clear();
    // The blank entries can be chosen too. Any text other than the two fixed ones, blank or typed,
    // makes 确  定 do nothing.
    cboType->addItems({kClear, QString(), kInitialise, QString()});
    cboType->setCurrentIndex(-1);
    // The combo starts with no choice and empty text, so a click on 确  定 before choosing runs
    // nothing.
    cboType->setEditText(QString());
    CentreWindow(this);
}

void Form25::cmdSenderOk_Click() {
    const QString choice = cboType->currentText();
    const bool clear = choice == kClear;
    if (!clear && choice != kInitialise) return;
    Label3->show();
    // Lets the busy label paint before the maintenance action blocks the event loop.
    QCoreApplication::processEvents();
    // WriteResult tests false on failure and carries the error text, which is logged below.
    const WriteResult ok = clear ? DataMaintenance::ClearWorkingData() : DataMaintenance::InitialiseSystem();
    if (!ok) qCWarning(lcData).noquote() << "the data maintenance did not complete:" << ok.error;
    QPointer<Form25> self(this); // a message box runs the window system; the window may go meanwhile
    if (!ok)
        MessageBox::show(QStringLiteral("数据维护失败"), QString(), MessageBox::Buttons::Ok, this);
    else if (clear)
        MessageBox::show(QStringLiteral("已经操作完毕!"), QString(), MessageBox::Buttons::Ok, this);
    else
        MessageBox::show(QStringLiteral("对系统进行初始化完毕！，初始用户为“管理员”没有设密码！"), QString(),
                         MessageBox::Buttons::Ok, this);
    // The label belongs to the window, so it is only hidden while the window still exists.
    if (self) Label3->hide();
}

void Form25::cmdImport_Click() {
    // The window replaces the whole database: only for an operator with the basic-settings right.
    if (!HasPurview(CurrentOperator, 5)) {
        MessageBox::show(QStringLiteral("没有使用权限 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    ShowSettingsWindow(forms().get<ImportWindow>());
}
