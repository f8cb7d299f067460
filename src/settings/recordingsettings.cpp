/*
 * Shows the recording settings. Two fields are saved to the registry under RegKeyDeliver and
 * copied into the program-wide RecordingQuota and RecordingKeepDays. A button deletes all
 * recordings and makes sure the record folder exists again. A label shows the space the record
 * folder uses. That label is read when the window opens and again after a deletion; saving a size
 * does not change it.
 */
#include "settings/recordingsettings.h"

#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/delay.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/ports.h"
#include "widgets/windowutils.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

frmRecordset::frmRecordset() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("frmRecordset"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("录音设置"));
    setFixedSize(Px(7200), Px(4500));

    auto label = [this](const QString& text, int leftTwips, int topTwips, int widthTwips) {
        return MakeLabel(this, text, QString(), QRect(Px(leftTwips), Px(topTwips), Px(widthTwips), Px(330)));
    };
    label(QStringLiteral("录音文件夹空间大小设置为：(1-10)"), 600, 840, 3000);
    txt = new QLineEdit(this);
    txt->setObjectName(QStringLiteral("txt"));
    txt->setGeometry(Px(3600), Px(840), Px(900), Px(330));
    label(QStringLiteral("GB"), 4560, 840, 450);
    Command2 = MakeButton(this, QStringLiteral("保存"), QStringLiteral("Command2"),
                          QRect(Px(5070), Px(810), Px(1100), Px(390)));

    label(QStringLiteral("自动保留录音文件天数:(1-365)"), 600, 1440, 3000);
    txt2 = new QLineEdit(this);
    txt2->setObjectName(QStringLiteral("txt2"));
    txt2->setGeometry(Px(3600), Px(1440), Px(900), Px(330));
    label(QStringLiteral("天"), 4560, 1440, 450);
    Command3 = MakeButton(this, QStringLiteral("保存"), QStringLiteral("Command3"),
                          QRect(Px(5040), Px(1410), Px(1100), Px(390)));

    label(QStringLiteral("清空所有录音文件记录，留出录音空间"), 600, 2160, 4300);
    Command1 = MakeButton(this, QStringLiteral("确定"), QStringLiteral("Command1"),
                          QRect(Px(5040), Px(2130), Px(1100), Px(390)));

    label(QStringLiteral("现在使用空间为："), 1020, 2760, 1950);
    Label2 = MakeLabel(this, QString(), QStringLiteral("Label2"), QRect(Px(3000), Px(2760), Px(2400), Px(330)));

    Command4 = MakeButton(this, QStringLiteral("usb口插好录音盒后,点此按钮安装录音盒驱动,然后重新启动软件即可使用。"),
                          QStringLiteral("Command4"), QRect(Px(300), Px(3420), Px(6600), Px(600)));

    connect(Command1, &QPushButton::clicked, this, &frmRecordset::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmRecordset::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmRecordset::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmRecordset::Command4_Click);

    bool isNumber = false;
    // A numeric stored size is shown with two decimals, so "5" shows as "5.00". Text that is not a
    // number is shown exactly as stored.
    const double quota = RecordingQuota.trimmed().toDouble(&isNumber);
    txt->setText(isNumber ? QString::number(quota, 'f', 2) : RecordingQuota);
    txt2->setText(RecordingKeepDays);
    showUsedSpace();
    CentreWindow(this);
}

void frmRecordset::showUsedSpace() {
    // FolderSize gives no value when the folder cannot be measured. The label then keeps its old
    // text, which is empty when the window has just opened.
    if (const std::optional<qint64> bytes = FolderSize(ProgramFolder::recordFolder()))
        Label2->setText(UsedSpaceText(*bytes));
}

void frmRecordset::Command2_Click() {
    // The field's text is written to the registry as typed, while RecordingQuota below takes the
    // trimmed text.
    const bool saved =
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("录音空间"), REG_SZ, txt->text());
    // The workbench's line is redrawn with the size in use until now; the new size shows at the
    // next one-minute refresh.
    if (CallerIdPort* calls = Ports::callerId()) calls->refreshRecordingSpace();
    // Updated even when the write failed, so this run uses the new size and a restart goes back to
    // the stored one.
    RecordingQuota = txt->text().trimmed();
    if (saved)
        FlashMessage(QStringLiteral("录音空间已经保存！"), 0.6);
    else
        MessageBox::show(SettingsSaveFailedText(), QString(), MessageBox::Buttons::Ok, this);
}

void frmRecordset::Command3_Click() {
    const bool saved =
        WriteRegValue(RegRoot::LocalMachine, RegKeyDeliver, QStringLiteral("保留录音天数"), REG_SZ, txt2->text());
    // In effect for this run either way (the shutdown keeps this many days); only a saved value
    // survives a restart, so a failed save is said.
    RecordingKeepDays = txt2->text().trimmed();
    if (saved)
        FlashMessage(QStringLiteral("自动保留录音天数 ！"), 0.6);
    else
        MessageBox::show(SettingsSaveFailedText(), QString(), MessageBox::Buttons::Ok, this);
}

void frmRecordset::Command1_Click() {
    QPointer<frmRecordset> self(this); // the window may be closed while the notice shows
    // The notice deletes itself on close. If it is closed during a pause, the QPointer becomes
    // null and the later steps skip it.
    QPointer<frmExit> notice = new frmExit;
    notice->setAttribute(Qt::WA_DeleteOnClose);
    RoundWindow(notice);
    notice->setText(QStringLiteral("正在删除录音文件....."));
    notice->show();
    // Pauses with the notice up before the deletion starts.
    Delay(0.6);
    DeleteAllRecordings();
    const QString folder = ProgramFolder::recordFolder();
    // The record folder is created again when it is not there after the deletion, so later
    // recordings and the size read below find a folder.
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    if (notice) notice->setText(QStringLiteral("删除录音文件完毕 ！"));
    Delay(0.6);
    if (notice) notice->close();
    // The window may have been closed during the pauses, so the used space is only read again for
    // a live window.
    if (self) showUsedSpace();
}

void frmRecordset::Command4_Click() {
    // On Linux there is no driver to install: the button opens the caller-ID device setup.
    if (NavigationPort* main = Ports::navigation()) main->open(DeskWindow::DeviceSetup);
}
