/*
 * Builds the call-record tab of the workbench: a date range, a recording switch, a grid of calls
 * and a playback button. Choosing the tab resets the range to today and lists today's calls, while
 * 确定 lists the chosen range instead. m_showingToday records which list is on show, so a change to
 * hisTel refreshes only today's list, keeping the highlighted call by its time. Selecting a row
 * looks up the recordings for that call's time, enables playback when any exist and keeps the time
 * for cmdPlayFile_Click.
 */
#include "bookings/calltab.h"
#include "core/db/changefeed.h"

#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/stores/calls.h"
#include "core/system/clock.h"
#include "core/system/settingsstore.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/playback.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {
using Column = RecordColumn<CallRecord>;
// Columns of the call grid: number, call time to the second, phone number, name, address and type,
// all aligned left and top.
RecordModel<CallRecord>::Columns callColumns() {
    const Qt::Alignment a = Qt::AlignLeft | Qt::AlignTop;
    return {
        Column{QStringLiteral("编号"), 600, nullptr, a},
        Column{QStringLiteral("来电时间"), 2000, [](const CallRecord& c) { return c.time; }, a, GridSample::Second},
        Column{QStringLiteral("电话号码"), 1800, [](const CallRecord& c) { return c.number; }, a, GridSample::Phone},
        Column{QStringLiteral("姓名"), 1200, [](const CallRecord& c) { return c.name; }, a},
        Column{QStringLiteral("地址"), 4800, [](const CallRecord& c) { return c.address; }, a},
        Column{QStringLiteral("职务"), 1200, [](const CallRecord& c) { return c.type; }, a, GridSample::Type},
    };
}
} // namespace

CallRecordModel::CallRecordModel(QObject* parent) : RecordModel<CallRecord>(callColumns(), parent) {}

CallRecordTab::CallRecordTab(QWidget* page, QTabWidget* tabs)
    : QWidget(page), m_tabs(tabs), m_player(new RecordingPlayer(this)) {
    setObjectName(QStringLiteral("CallRecordTab"));
    // Calls another desk logged join today's list while it is the list on show.
    connect(&ChangeFeed::program(), &ChangeFeed::tablesChanged, this, [this](const QStringList& tables) {
        // Ignored while a date range is on show, or when the change concerns other tables only.
        if (!m_showingToday || !tables.contains(QStringLiteral("hisTel"))) return;
        // The highlighted call is read before the refill so that its row can be found again
        // afterwards.
        const std::optional<CallRecord> chosen = msgTel->current<CallRecord>();
        // A failed refill, or no highlighted call before it, leaves the highlight as the refill
        // left it.
        if (!ShowTel() || !chosen) return;
        // Matched by time text and the first match wins; grid rows here are one above model rows,
        // hence r + 1.
        for (int r = 0; r < m_calls->rows(); ++r)
            if (m_calls->at(r).time == chosen->time) {
                msgTel->setRow(r + 1);
                break;
            }
    });
    // Placed like the other tab's frame: the workbench scales every control in proportion.
    setGeometry(0, 0, 1006, 296);

    Frame23 = new QFrame(this);
    Frame23->setObjectName(QStringLiteral("Frame23"));
    Frame23->setGeometry(0, 0, 1006, 296);

    Label27 = new QLabel(QStringLiteral("来 电 记 录 一 览 表 "), Frame23);
    Label27->setObjectName(QStringLiteral("Label27"));
    Label27->setGeometry(8, 4, 200, 22);
    Label27->setStyleSheet(QStringLiteral("font-weight: bold; color: #0B3C66;"));

    chkRecord = new QCheckBox(QStringLiteral("来 电 录 音"), Frame23);
    chkRecord->setObjectName(QStringLiteral("chkRecord"));
    chkRecord->setGeometry(230, 4, 110, 22);

    labStart = new QLabel(QStringLiteral("起始时间"), Frame23);
    labStart->setObjectName(QStringLiteral("labStart"));
    labStart->setGeometry(380, 4, 60, 22);
    dtpStart = new QDateTimeEdit(Frame23);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpStart->setGeometry(440, 2, 130, 26);
    labEnd = new QLabel(QStringLiteral("结束时间"), Frame23);
    labEnd->setObjectName(QStringLiteral("labEnd"));
    labEnd->setGeometry(590, 4, 60, 22);
    dtpEnd = new QDateTimeEdit(Frame23);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dtpEnd->setGeometry(650, 2, 130, 26);
    // Both pickers show dates only, with a calendar popup, and start on today.
    for (QDateTimeEdit* d : {dtpStart, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(Clock::today());
    }
    cmdAll = new QPushButton(QStringLiteral("确定"), Frame23);
    cmdAll->setObjectName(QStringLiteral("cmdAll"));
    cmdAll->setGeometry(800, 1, 80, 28);

    m_calls = new CallRecordModel;
    msgTel = new Grid(Frame23, m_calls);
    msgTel->setObjectName(QStringLiteral("msgTel"));
    msgTel->setGeometry(8, 34, 990, 220);

    cmdPlayFile = new QPushButton(QStringLiteral("播放录音"), Frame23);
    cmdPlayFile->setObjectName(QStringLiteral("cmdPlayFile"));
    cmdPlayFile->setGeometry(898, 260, 100, 30);

    ShowTitleTel();

    connect(chkRecord, &QCheckBox::toggled, this, [this](bool on) {
        // The switch holds for this run; a setting that could not be written is lost at restart.
        if (!SaveRecordingSetting(QStringLiteral("是否录音"), on ? QStringLiteral("1") : QStringLiteral("0")))
            MessageBox::show(SettingsSaveFailedText(), QString(), MessageBox::Buttons::Ok, this);
    });
    connect(cmdAll, &QPushButton::clicked, this, &CallRecordTab::cmdAll_Click);
    connect(msgTel, &Grid::gridClicked, this, &CallRecordTab::msgTel_Click);
    connect(msgTel, &Grid::rowChanged, this, &CallRecordTab::msgTel_Click);
    connect(cmdPlayFile, &QPushButton::clicked, this, &CallRecordTab::cmdPlayFile_Click);
    // Without a tab widget, tabChosen() is never called from here and the list is not reset by tab
    // changes.
    if (m_tabs) {
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
            // Only the page holding this widget counts; the page passed in is this widget's
            // parent.
            if (m_tabs->widget(index) == parentWidget()) tabChosen();
        });
        // A click on the tab that is already showing chooses it again.
        connect(m_tabs, &QTabWidget::tabBarClicked, this, [this](int index) {
            if (index >= 0 && index == m_tabs->currentIndex() && m_tabs->widget(index) == parentWidget()) tabChosen();
        });
    }
}

void CallRecordTab::tabChosen() {
    dtpStart->setDate(Clock::today());
    dtpEnd->setDate(Clock::today());
    // When the stored value differs from the box, setChecked fires toggled, which writes that
    // value back through SaveRecordingSetting.
    chkRecord->setChecked(RecordingSwitchOn());
    ShowTitleTel();
    ShowTel();
    // Set even when the read in ShowTel failed, so later changes from the feed still retry today's
    // list.
    m_showingToday = true;
}

void CallRecordTab::ShowTitleTel() {
    msgTel->layOut(false);
}

// A failed read leaves the rows as they were and gives false, so callers can report it instead of
// showing an empty list.
bool CallRecordTab::fill(const Loaded<QList<CallRecord>>& calls) {
    if (!calls.ok) return false;
    m_calls->setItems(calls.value);
    return true;
}

bool CallRecordTab::ShowTel() {
    // Today runs from just after midnight: a call logged at 00:00:00 itself is left to the range list.
    const QDateTime now = Clock::now();
    // Both bounds take the current day's date with fixed clock times.
    return fill(Calls::after(now.toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                             now.toString(QStringLiteral("yyyy-MM-dd 23:59:59"))));
}

bool CallRecordTab::ShowTel2() {
    // Whole days from 00:00:00 of the start date through 23:59:59 of the end date; an end before
    // the start is passed on as it is.
    return fill(Calls::between(dtpStart->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
                               dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")));
}

void CallRecordTab::cmdAll_Click() {
    // Cleared first, so the change feed stops replacing the range list with today's calls.
    m_showingToday = false;
    ShowTitleTel();
    if (!ShowTel2()) MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
}

void CallRecordTab::msgTel_Click() {
    const std::optional<CallRecord> call = msgTel->current<CallRecord>();
    // No highlighted row gives an empty time.
    const QString callTime = call ? call->time.trimmed() : QString();
    // PlaybackFile holds a single file; the play button uses the whole list found for m_callTime.
    PlaybackFile = RecordingFileForCallTime(callTime);
    // A call may have several recordings (the guest called back under the same stamp); they play
    // one after another.
    m_callTime = callTime;
    // The button is enabled only when at least one recording exists for that time.
    cmdPlayFile->setEnabled(!RecordingFilesOfCall(callTime).isEmpty());
}

void CallRecordTab::cmdPlayFile_Click() {
    // Plays the recordings of the last selected call in the order RecordingFilesOfCall gives them.
    m_player->play(RecordingFilesOfCall(m_callTime));
}
