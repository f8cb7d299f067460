/*
 * Imports an older installation's data. The operator picks a folder, and lookInto inspects its
 * LhData.mdb, its Record folder and any .reg exports, filling one count row per schema table plus
 * rows for recordings and settings. cmdImport_Click asks for confirmation, twice when the current
 * database holds more than two rows. It then replaces the database through
 * LegacyImport::importInto with progress for each table, copies the recordings, carries the
 * settings and reloads them. The collected lines go through summarise. m_running and m_cancelled
 * are shared by the progress callbacks, the cancel button and closeEvent: the callbacks return
 * false once m_cancelled is set.
 */
#include "settings/importwindow.h"

#include "core/db/schema.h"
#include "core/rules/recordings.h"
#include "core/rules/skinrules.h"
#include "core/system/log.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/ports.h"
#include "widgets/windowutils.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// What each table is to the operator.
QString describe(const QString& table) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("Client"), QStringLiteral("客户")},
        {QStringLiteral("ClientType"), QStringLiteral("客户类型")},
        {QStringLiteral("DinnerList"), QStringLiteral("预订")},
        {QStringLiteral("Desk"), QStringLiteral("房间")},
        {QStringLiteral("Room"), QStringLiteral("房间类型")},
        {QStringLiteral("hisTel"), QStringLiteral("来电记录")},
        {QStringLiteral("SetTime"), QStringLiteral("提醒时间")},
        {QStringLiteral("sysUser"), QStringLiteral("操作员")},
        {QStringLiteral("Area"), QStringLiteral("区域")},
        {QStringLiteral("DeliverGroupPnt"), QStringLiteral("分组")},
    };
    // A table missing from the map is shown under its own name.
    return names.value(table, table);
}

// A file or folder of `folder` by its name, found without regard to letter case (the old desk ran
// on Windows).
QString entry(const QString& folder, const QString& name, QDir::Filters filters) {
    // Only the folder's direct entries are searched, hidden ones included. The first
    // case-insensitive match wins, and an empty string means none was found.
    const QDir dir(folder);
    for (const QString& e : dir.entryList(filters | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return QString();
}

} // namespace

ImportWindow::ImportWindow() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("frmImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("导入旧数据"));
    setFixedSize(620, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    auto* title = MakeSettingsTitle(this, QStringLiteral("导 入 旧 数 据"), QStringLiteral("Label1"), QRect(), 18);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(MakeLabel(this, QStringLiteral("旧程序文件夹"), QStringLiteral("Label2"), QRect()));
    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    txtFolder->setPlaceholderText(QStringLiteral("放有 LhData.mdb 的文件夹"));
    // Pressing Enter in the folder box inspects the typed folder, just as picking one does.
    connect(txtFolder, &QLineEdit::returnPressed, this, [this] { lookInto(txtFolder->text().trimmed()); });
    folderRow->addWidget(txtFolder, 1);
    cmdBrowse = MakeButton(this, QStringLiteral("选择…"), QStringLiteral("cmdBrowse"), QRect());
    connect(cmdBrowse, &QPushButton::clicked, this, &ImportWindow::cmdBrowse_Click);
    folderRow->addWidget(cmdBrowse);
    layout->addLayout(folderRow);

    lblProblem = MakeLabel(this, QString(), QStringLiteral("lblProblem"), QRect());
    lblProblem->setStyleSheet(QStringLiteral("color: red;"));
    lblProblem->setWordWrap(true);
    layout->addWidget(lblProblem);

    auto* found = MakeFrame(this, QStringLiteral("Frame1"), QRect());
    auto* grid = new QGridLayout(found);
    grid->setVerticalSpacing(4);
    int row = 0;
    // row is captured by reference and advanced on each call, so captions, counts and bars share
    // one grid row index.
    auto addRow = [&](const QString& caption, bool bar) {
        grid->addWidget(MakeLabel(found, caption, QStringLiteral("lblCaption_%1").arg(row), QRect()), row, 0);
        auto* count = MakeLabel(found, QStringLiteral("—"), QStringLiteral("lblRows_%1").arg(row), QRect(),
                                Qt::AlignRight | Qt::AlignVCenter);
        count->setMinimumWidth(110);
        grid->addWidget(count, row, 1);
        lblRows << count;
        if (bar) {
            auto* b = new QProgressBar(found);
            b->setObjectName(QStringLiteral("barTable_%1").arg(row));
            // A range of 0 to 1 at value 0 shows 0% until real totals arrive.
            b->setRange(0, 1);
            b->setValue(0);
            b->setFormat(QStringLiteral("%p%"));
            grid->addWidget(b, row, 2);
            barTables << b;
        }
        ++row;
    };
    // lblRows and barTables follow Schema::tables() order and then add the recordings row. Index
    // tables().size() of lblRows and barTables.last() therefore belong to the recordings.
    for (const Schema::Table& t : Schema::tables())
        addRow(QStringLiteral("%1（%2）").arg(describe(t.name), t.name), true);
    addRow(QStringLiteral("录音"), true);
    grid->addWidget(MakeLabel(found, QStringLiteral("设置"), QStringLiteral("lblCaption_%1").arg(row), QRect()), row,
                    0);
    lblSettings = MakeLabel(found, QStringLiteral("—"), QStringLiteral("lblSettings"), QRect());
    lblSettings->setWordWrap(true);
    grid->addWidget(lblSettings, row, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addWidget(found);

    txtSummary = new QPlainTextEdit(this);
    txtSummary->setObjectName(QStringLiteral("txtSummary"));
    txtSummary->setReadOnly(true);
    txtSummary->setPlaceholderText(QStringLiteral("导入的结果显示在这里"));
    layout->addWidget(txtSummary, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdImport = MakeButton(this, QStringLiteral("导  入"), QStringLiteral("cmdImport"), QRect());
    cmdCancel = MakeButton(this, QStringLiteral("取  消"), QStringLiteral("cmdCancel"), QRect());
    cmdClose = MakeButton(this, QStringLiteral("关  闭"), QStringLiteral("cmdClose"), QRect());
    for (QPushButton* b : {cmdImport, cmdCancel, cmdClose}) {
        b->setMinimumSize(96, 32);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(cmdImport, &QPushButton::clicked, this, &ImportWindow::cmdImport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &ImportWindow::cmdCancel_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Import stays disabled until lookInto finds a readable database. Cancel is enabled only while
    // an import runs.
    cmdImport->setEnabled(false);
    cmdCancel->setEnabled(false);
    CentreWindow(this);
}

void ImportWindow::cmdBrowse_Click() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("选择旧程序的文件夹"), txtFolder->text().trimmed());
    // A cancelled dialog returns an empty string, which changes nothing.
    if (!folder.isEmpty()) lookInto(folder);
}

// Every earlier finding is reset first, so a folder without a database cannot be imported under
// the previous folder's path.
void ImportWindow::lookInto(const QString& folder) {
    txtFolder->setText(QDir::toNativeSeparators(folder));
    lblProblem->clear();
    txtSummary->clear();
    m_mdb.clear();
    m_recordings.clear();
    m_settings.clear();
    m_rows = 0;
    m_recordingCount = 0;
    for (QLabel* l : std::as_const(lblRows))
        l->setText(QStringLiteral("—"));
    for (QProgressBar* b : std::as_const(barTables)) {
        b->setRange(0, 1);
        b->setValue(0);
    }
    lblSettings->setText(QStringLiteral("—"));
    cmdImport->setEnabled(false);

    QStringList problems;
    const QString mdb = entry(folder, QStringLiteral("LhData.mdb"), QDir::Files);
    if (mdb.isEmpty()) {
        problems << QStringLiteral("这个文件夹中没有 LhData.mdb");
    } else {
        LegacyImport::FileSummary summary;
        QString error;
        if (!LegacyImport::inspect(mdb, &summary, &error)) {
            problems << error;
        } else {
            m_mdb = mdb;
            m_rows = summary.totalRows;
            // The i-th count of summary.rows goes to label i, in table order. Counts use Chinese
            // digit grouping: 12345 shows as "12,345 行".
            for (int i = 0; i < summary.rows.size(); ++i)
                lblRows.at(i)->setText(
                    QStringLiteral("%1 行").arg(QLocale(QLocale::Chinese).toString(summary.rows.at(i).second)));
        }
    }
    const QString record = entry(folder, QStringLiteral("Record"), QDir::Dirs | QDir::NoDotAndDotDot);
    if (!record.isEmpty()) {
        qint64 bytes = 0;
        // bytes is filled by recordingFiles. Dividing by 1048576 gives MB with one decimal:
        // 5767168 bytes show as 5.5 MB.
        m_recordingCount = int(LegacyFiles::recordingFiles(record, &bytes).size());
        m_recordings = record;
        lblRows.at(Schema::tables().size())
            ->setText(QStringLiteral("%1 个（%2 MB）").arg(m_recordingCount).arg(double(bytes) / 1048576.0, 0, 'f', 1));
    } else {
        lblRows.at(Schema::tables().size())->setText(QStringLiteral("没有 Record 文件夹"));
    }
    QStringList settingsFound;
    int unknown = 0;
    // Both spellings are listed because the name filter may match letter case.
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.reg"), QStringLiteral("*.REG")}, QDir::Files)) {
        QList<LegacyFiles::RegistryValue> values;
        QString error;
        // A file that cannot be read adds its error, and the other files are still read.
        if (!LegacyFiles::readRegFile(QDir(folder).filePath(name), &values, &error)) {
            problems << error;
            continue;
        }
        m_settings << values;
    }
    if (!m_settings.isEmpty()) {
        // Passing false only previews which settings would be carried. The import passes true to
        // write them.
        const auto preview = LegacyFiles::carrySettings(m_settings, false);
        settingsFound = preview.carried;
        unknown = int(preview.unknown.size());
        lblSettings->setText(settingsFound.isEmpty()
                                 ? QStringLiteral("没有可导入的设置")
                                 : settingsFound.join(QStringLiteral("，")) +
                                       (unknown ? QStringLiteral("（另有 %1 项不导入）").arg(unknown) : QString()));
    } else {
        lblSettings->setText(QStringLiteral("没有注册表导出文件（.reg）"));
    }
    lblProblem->setText(problems.join(u'\n'));
    // Import is allowed whenever the database was read, even if the recordings or settings
    // reported problems.
    cmdImport->setEnabled(!m_mdb.isEmpty());
}

void ImportWindow::setRunning(bool running) {
    m_running = running;
    txtFolder->setEnabled(!running);
    cmdBrowse->setEnabled(!running);
    // Import becomes clickable again only when a database is known.
    cmdImport->setEnabled(!running && !m_mdb.isEmpty());
    cmdClose->setEnabled(!running);
    cmdCancel->setEnabled(running);
    // Nothing else of the desk is used while its database is being replaced.
    setWindowModality(running ? Qt::ApplicationModal : Qt::NonModal);
}

// After each modal box or callback, self is checked, because the window deletes itself on close
// and a close can happen while a box is open.
void ImportWindow::cmdImport_Click() {
    if (m_mdb.isEmpty() || m_running) return;
    const QString what = QStringLiteral("将从 %1 导入 %2 行数据").arg(QDir::toNativeSeparators(m_mdb)).arg(m_rows) +
                         (m_recordingCount ? QStringLiteral("、%1 个录音").arg(m_recordingCount) : QString()) +
                         (m_settings.isEmpty() ? QString() : QStringLiteral("，以及录音和换肤的设置")) +
                         QStringLiteral("。继续吗？");
    QPointer<ImportWindow> self(this);
    if (MessageBox::show(what, QStringLiteral("导入旧数据"), MessageBox::Buttons::YesNoCancel, this) !=
            MessageBox::Answer::Yes ||
        !self)
        return;
    qint64 current = 0;
    QStringList parts;
    // Only non-negative counts are summed and only positive ones are named: counts 3, -1 and 5
    // give current 8.
    for (const auto& [table, rows] : LegacyImport::rowsInDatabase()) {
        current += std::max<qint64>(rows, 0);
        if (rows > 0) parts << QStringLiteral("%1 %2 行").arg(describe(table)).arg(rows);
    }
    // A new database's own first content (the thresholds and 管理员) is not data to warn about.
    if (current > 2) {
        const QString second = QStringLiteral("当前数据库中的 %1 行数据（%2）将被删除，换成旧数据。确定要替换吗？")
                                   .arg(current)
                                   .arg(parts.join(QStringLiteral("、")));
        if (MessageBox::show(second, QStringLiteral("警告"), MessageBox::Buttons::YesNoCancel, this) !=
                MessageBox::Answer::Yes ||
            !self)
            return;
    }

    setRunning(true);
    m_cancelled = false;
    txtSummary->clear();
    const QList<Schema::Table>& tables = Schema::tables();
    // A table that is not in the schema has no bar, and its progress is not shown.
    auto barOf = [&tables, this](const QString& table) -> QProgressBar* {
        for (int i = 0; i < tables.size(); ++i)
            if (tables.at(i).name == table) return barTables.at(i);
        return nullptr;
    };
    LegacyImport::Result result;
    QString error;
    const bool ok = LegacyImport::importInto(
        m_mdb, true,
        [&](const QString& table, qint64 done, qint64 total) {
            if (QProgressBar* b = barOf(table)) {
                // The maximum is the largest of total, done and 1, so a zero total still gives a
                // valid range.
                b->setRange(0, int(std::max<qint64>({total, done, 1})));
                b->setValue(int(done));
            }
            // Processing events lets the cancel button and a close request be handled. Returning
            // false asks importInto to stop.
            QCoreApplication::processEvents();
            return self && !m_cancelled;
        },
        &result, &error);
    if (!self) return;
    // Every table bar is filled on success. The last bar belongs to the recordings and is left for
    // the copy.
    if (ok)
        for (QProgressBar* b : std::as_const(barTables))
            if (b != barTables.last()) b->setValue(b->maximum());
    QStringList lines;
    // On failure or cancel, neither recordings nor settings are touched.
    if (!ok) {
        lines << (result.cancelled ? QStringLiteral("导入已取消，数据库保持原样。")
                                   : QStringLiteral("导入失败，数据库保持原样：") + error);
        setRunning(false);
        summarise(lines, false);
        return;
    }
    lines << QStringLiteral("数据库：") << result.lines;
    if (!m_recordings.isEmpty()) {
        QProgressBar* bar = barTables.last();
        const auto r =
            LegacyFiles::copyRecordings(m_recordings, ProgramFolder::recordFolder(), [&](int done, int total) {
                bar->setRange(0, std::max(total, 1));
                bar->setValue(done);
                QCoreApplication::processEvents();
                return self && !m_cancelled;
            });
        if (!self) return;
        lines << QStringLiteral("录音：复制 %1 个文件，跳过 %2 个").arg(r.copied).arg(r.skipped.size());
        if (m_cancelled) lines << QStringLiteral("录音的复制已取消（数据库的导入已完成）");
        for (const QString& s : r.skipped)
            lines << QStringLiteral("  ") + s;
        // The caller-ID port, if present, is asked to recount the space used by recordings.
        if (CallerIdPort* calls = Ports::callerId()) calls->refreshRecordingSpace();
    }
    if (!m_settings.isEmpty()) {
        // Passing true writes the settings. Recording and skin settings are then reloaded and the
        // skin relaid out, so they apply at once.
        const auto r = LegacyFiles::carrySettings(m_settings, true);
        for (const QString& s : r.carried)
            lines << QStringLiteral("设置：") + s;
        for (const QString& s : r.unknown)
            lines << QStringLiteral("未导入的设置：") + s;
        if (!r.written) lines << SettingsSaveFailedText();
        LoadRecordingSettings();
        Skin::loadSettings();
        if (SkinPort* skin = Ports::skin()) skin->relayout();
    }
    setRunning(false);
    summarise(lines, true);
}

// A failure shows its first line in the box, which is the cancel or failure sentence.
void ImportWindow::summarise(const QStringList& lines, bool ok) {
    txtSummary->setPlainText(lines.join(u'\n'));
    for (const QString& l : lines)
        qCInfo(lcData).noquote() << "导入旧数据:" << l;
    MessageBox::show(ok ? QStringLiteral("旧数据导入完毕！") : lines.value(0), QString(), MessageBox::Buttons::Ok,
                     this);
}

// The flag is only read at the next progress callback, so the work stops at that point.
void ImportWindow::cmdCancel_Click() {
    m_cancelled = true;
}

void ImportWindow::closeEvent(QCloseEvent* event) {
    // Closing while it runs asks it to stop; the window goes once the database is back as it was.
    if (m_running) {
        m_cancelled = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
