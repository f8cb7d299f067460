#pragma once

#include "core/stores/calls.h"
#include "widgets/recordmodel.h"

#include <QWidget>

class Grid;
class QCheckBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class RecordingPlayer;

// The calls of the tab's list: 编号 (the row number), 来电时间, 电话号码, 姓名, 地址, 职务.
class CallRecordModel : public RecordModel<CallRecord> {
public:
    explicit CallRecordModel(QObject* parent = nullptr);
};

// The workbench's call-record tab ("  来电记录  "): the calls logged today or over a range of days,
// playback of a chosen call's recording, and the switch that turns call recording on and off.
// Built into Form3::callTabPage; the list is rebuilt whenever the tab is chosen and on "确定".
class CallRecordTab : public QWidget {
    Q_OBJECT
public:
    // Fills `page`, the page of `tabs` that lists the calls.
    CallRecordTab(QWidget* page, QTabWidget* tabs);

    void ShowTitleTel(); // the list laid out with no call
    // Both give false when the calls could not be read; the list then keeps what it showed.
    bool ShowTel();  // today's calls, newest first
    bool ShowTel2(); // the calls of the days chosen in the two pickers

    void tabChosen(); // the tab was chosen: today's date, the switch, today's calls
    void cmdAll_Click();
    void msgTel_Click(); // a call was chosen: playback only when its recording exists
    void cmdPlayFile_Click();

    RecordingPlayer* player() const { return m_player; }

private:
    QFrame* Frame23;
    QLabel* Label27;      // 来 电 记 录 一 览 表
    QCheckBox* chkRecord; // 来 电 录 音
    QLabel* labStart;     // 起始时间
    QDateTimeEdit* dtpStart;
    QLabel* labEnd; // 结束时间
    QDateTimeEdit* dtpEnd;
    QPushButton* cmdAll;         // 确定
    Grid* msgTel;                // the calls
    CallRecordModel* m_calls;    // what msgTel shows
    bool m_showingToday = false; // today's calls are on show (not a range the operator asked for)
    QPushButton* cmdPlayFile;    // 播放录音

    bool fill(const Loaded<QList<CallRecord>>& calls);

    QTabWidget* m_tabs;
    RecordingPlayer* m_player;
    QString m_callTime; // the call last chosen in the list
};
