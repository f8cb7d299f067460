/*
 * Lists the local database's backups and restores one. fill lists the files from the backup folder
 * for the database's file name and keeps each full path in its list item. restore asks first,
 * closes the database, replaces the file, then reopens, upgrades and checks the schema, and
 * finally announces every table as changed. A server database gets no list and a disabled button.
 */
#include "settings/restorebackup.h"

#include "core/db/changefeed.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/rules/housekeeping.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/log.h"
#include "core/system/programfolder.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

// Sizes below 1 MiB round up to whole KB, so 1 byte shows "1 KB" and 1,536 bytes "2 KB". From 1
// MiB on, sizes show in MB with one decimal, so 1,572,864 bytes shows "1.5 MB".
QString sizeText(qint64 bytes) {
    return bytes < 1024 * 1024 ? QStringLiteral("%1 KB").arg((bytes + 1023) / 1024)
                               : QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

} // namespace

frmRestoreBackup::frmRestoreBackup() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("frmRestoreBackup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("恢 复 备 份"));
    setFixedSize(460, 340);
    MakeSettingsTitle(this, QStringLiteral("恢 复 备 份"), QStringLiteral("Label33"), QRect(20, 10, 420, 30), 16);
    Label1 = MakeLabel(this, QString(), QStringLiteral("Label1"), QRect(20, 46, 420, 40));
    Label1->setWordWrap(true);
    lstBackups = new QListWidget(this);
    lstBackups->setObjectName(QStringLiteral("lstBackups"));
    lstBackups->setGeometry(20, 90, 420, 190);
    cmdRestore = MakeButton(this, QStringLiteral("恢  复"), QStringLiteral("cmdRestore"), QRect(110, 292, 100, 32));
    cmdCancel = MakeButton(this, QStringLiteral("取  消"), QStringLiteral("cmdCancel"), QRect(250, 292, 100, 32));
    connect(cmdRestore, &QPushButton::clicked, this, &frmRestoreBackup::cmdRestore_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    // A double-click restores the item it lands on, since the first click makes that item current.
    connect(lstBackups, &QListWidget::itemDoubleClicked, this, &frmRestoreBackup::cmdRestore_Click);
    fill();
    CentreWindow(this);
}

void frmRestoreBackup::fill() {
    lstBackups->clear();
    if (Db::isServer()) {
        Label1->setText(QStringLiteral("数据库在服务器上：请用服务器的备份（pg_restore）恢复。"));
        cmdRestore->setEnabled(false);
        return;
    }
    const QString fileName = QFileInfo(Db::url().path).fileName();
    const QList<BackupFile> backups = ListBackups(ProgramFolder::backupFolder(), fileName);
    Label1->setText(
        backups.isEmpty()
            ? QStringLiteral("备份文件夹 %1 中没有备份。").arg(QDir::toNativeSeparators(ProgramFolder::backupFolder()))
            : QStringLiteral("选择要恢复的备份（最新的在最上面）："));
    for (const BackupFile& b : backups) {
        auto* item = new QListWidgetItem(QStringLiteral("%1    %2    %3")
                                             .arg(b.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                                  QFileInfo(b.path).fileName(), sizeText(QFileInfo(b.path).size())),
                                         lstBackups);
        // The full path is kept in the item, since its text shows only the file name.
        item->setData(Qt::UserRole, b.path);
    }
    // Selecting the first row lets 恢  复 work without a click on the list.
    if (lstBackups->count() > 0) lstBackups->setCurrentRow(0);
    cmdRestore->setEnabled(lstBackups->count() > 0);
}

void frmRestoreBackup::cmdRestore_Click() {
    const QListWidgetItem* item = lstBackups->currentItem();
    if (!item) return;
    QPointer<frmRestoreBackup> self(this);
    // restore's message boxes run the event loop, so the window is closed only if it still exists.
    if (restore(item->data(Qt::UserRole).toString()) && self) close();
}

bool frmRestoreBackup::restore(const QString& backup) {
    // The right and the local-database condition are checked here again, because restore is public
    // and can be called without this window's button.
    if (!HasPurview(CurrentOperator, 5) || Db::isServer()) return false;
    const DatabaseUrl url = Db::url();
    const QString question =
        QStringLiteral(
            "用备份 %1 恢复数据库吗？\n此后所做的修改将被备份中的数据代替；当前的数据库保留为 %2.before-restore-时间。")
            .arg(QDir::toNativeSeparators(backup), QFileInfo(url.path).fileName());
    if (MessageBox::ask(question, QStringLiteral("恢复"), QStringLiteral("取消"), this) != MessageBox::Answer::Yes)
        return false;
    // The database is closed before its file is replaced.
    Db::close();
    QString keptAs;
    QString why;
    const bool restored = RestoreDatabase(backup, url.path, QStringLiteral("before-restore"), &keptAs, &why);
    QString problem;
    // The database is reopened whether or not the restore worked, so the program gets a database
    // back either way. The file in place goes through Schema::upgrade and Schema::check before
    // use.
    const bool reopened = Db::open(url, &problem) && Schema::upgrade() && Schema::check(&problem);
    // A failed reopen is reported even when the restore itself worked, and the result is false.
    if (!reopened) {
        qCWarning(lcData).noquote() << "the database could not be opened again after the restore:" << problem;
        MessageBox::show(QStringLiteral("数据库无法重新打开，请重新启动程序：") + problem, QString(),
                         MessageBox::Buttons::Ok, this);
        return false;
    }
    if (!restored) {
        MessageBox::show(QStringLiteral("无法恢复数据库：") + why, QString(), MessageBox::Buttons::Ok, this);
        return false;
    }
    // Every list on show reads its table again.
    QStringList all;
    for (const Schema::Table& t : Schema::tables())
        all << t.name;
    emit ChangeFeed::program().tablesChanged(all);
    MessageBox::show(
        QStringLiteral("数据库已从备份 %1 恢复。%2")
            .arg(QDir::toNativeSeparators(backup),
                 keptAs.isEmpty() ? QString() : QStringLiteral("原数据库保留为 ") + QDir::toNativeSeparators(keptAs)),
        QString(), MessageBox::Buttons::Ok, this);
    return true;
}
