#include "telephony/callevents.h"

#include "bookings/workbench.h"
#include "shell/clock.h"
#include "shell/formregistry.h"
#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/state.h"
#include "telephony/callstatus.h"
#include "telephony/eventrecord.h"
#include "telephony/recordings.h"
#include "telephony/waitclient.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// ---------------------------------------------------------------- the route

CallEventRoute::CallEventRoute(Form1* main) : QObject(main), m_main(main) {
    setObjectName(QStringLiteral("CallEventRoute"));
}

CallEventRoute::~CallEventRoute() {
    unhook();
    if (m_device) m_device->QNV_CloseDevice(DeviceCall::CloseAll, 0);
}

CallEventRoute* CallEventRoute::of(const QObject* main) {
    return main ? main->findChild<CallEventRoute*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CallEventRoute::setDevice(std::unique_ptr<CallerIdDevice> device) {
    m_device = std::move(device);
}

void CallEventRoute::hook() {
    if (m_hooked || !m_main) return;
    m_watched = m_main.data();
    m_watched->installEventFilter(this);
    m_hooked = true;
}

void CallEventRoute::unhook() {
    if (!m_hooked) return;
    if (m_watched) m_watched->removeEventFilter(this);
    m_hooked = false;
    m_waiting.clear();
}

bool CallEventRoute::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_watched || e->type() != DeviceEvent::eventType()) return QObject::eventFilter(watched, e);
    accept(static_cast<DeviceEvent*>(e)->record());
    return true;
}

void CallEventRoute::accept(const QByteArray& record) {
    if (m_depth >= kMaxNesting || (m_depth > 0 && !m_waiting.isEmpty())) {
        m_waiting.enqueue(record);
        return;
    }
    if (m_depth > 0) {
        // Inside another event's hold: handled now, as the box's events always were.
        run(record);
        return;
    }
    run(record);
    // The outermost handler works off whatever arrived meanwhile, oldest first.
    while (m_hooked && !m_waiting.isEmpty())
        run(m_waiting.dequeue());
}

void CallEventRoute::run(const QByteArray& record) {
    QPointer<CallEventRoute> self(this);
    QPointer<Form1> main = m_main;
    if (!main) return;
    ++m_depth;
    m_deepest = qMax(m_deepest, m_depth);
    main->ProcEvent(record);
    if (self) --m_depth;
}

// ---------------------------------------------------------------- start-up and shutdown

void StartCallerIdDevice(Form1* main, std::unique_ptr<CallerIdDevice> device) {
    if (!main) return;
    CallEventRoute* route = CallEventRoute::of(main);
    if (!route) route = new CallEventRoute(main);
    if (device)
        route->setDevice(std::move(device));
    else if (!route->device())
        route->setDevice(MakeCallerIdDevice(ChosenDeviceKind()));
    CallerIdDevice* dev = route->device();

    dev->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    route->unhook();
    if (dev->QNV_OpenDevice(0, 0, QString()) <= 0) return;
    const int channels = qMax(0, dev->QNV_DevInfo(0, DeviceCall::ChannelCount));
    main->ShowMsg(DeviceReadyText(channels));
    main->ComboChannel->clear();
    for (int i = 0; i < channels; ++i) {
        main->ComboChannel->addItem(LeadingBlank(i + 1));
        if (i < int(ChannelState.size())) ChannelState[size_t(i)].RecordHandle = 0;
        dev->QNV_Event(qint16(i), DeviceCall::EventWindow, main, QStringLiteral("0"), QStringLiteral("0"), 0);
    }
    main->ComboChannel->setCurrentIndex(0);
    route->hook();
}

void CloseCallerIdDevice() {
    CallEventRoute* route = CallEventRoute::of(forms().mainWindow());
    if (!route) return;
    if (route->device()) route->device()->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    QCoreApplication::processEvents();
    route->unhook();
    QCoreApplication::processEvents();
}

void RefreshRecordingSpace() {
    Form3* bench = forms().peek<Form3>();
    if (!bench) return;
    const std::optional<qint64> used = FolderSize(ProgramFolder::recordFolder());
    if (!used) return;
    bench->LabRecord->setText(RecordingSpaceLine(RecordingQuota, *used));
}

bool RecordingSwitchOn() {
    bool ok = false;
    const double v = RecordingOn.trimmed().toDouble(&ok);
    return ok && v == 1.0;
}

// ---------------------------------------------------------------- Form1's part of the call handling

void Form1::ProcEvent(const QByteArray& record) {
    const std::optional<CallEvent> decoded = DecodeEventRecord(record);
    if (!decoded) {
        qWarning("lhdesk: a caller-ID event of %lld bytes was ignored", qlonglong(record.size()));
        return;
    }
    const CallEvent e = *decoded;
    const QString prefix = ChannelPrefix(e.channel);
    QPointer<Form1> self(this);
    CallEventRoute* route = CallEventRoute::of(this);
    // Only channels 0 to 64 have a place for their recording; an event of any other channel is
    // shown but starts or stops nothing.
    const bool channelListed = e.channel >= 0 && e.channel < qint16(ChannelState.size());

    switch (e.type) {
    case CallEventType::OffHook: {
        ShowMsg(prefix + EventStatusText(e));
        if (!self) return;
        CallLogPending = 1;
        if (!RecordingSwitchOn()) return;
        CallerIdDevice* dev = route ? route->device() : nullptr;
        if (!channelListed || !dev) return;
        RecordingActive = 1;
        ChannelRecord& channel = ChannelState[size_t(e.channel)];
        dev->QNV_RecordFile(e.channel, DeviceCall::RecordStop, channel.RecordHandle, 0, QString());
        // Named after the last logged call; without a proper call stamp no file is named at all.
        const QString name = RecordingFileName(CurrentCallDate, CurrentCallTime);
        const QString path = RecordingPath(name);
        channel.RecordHandle =
            path.isEmpty() ? 0
                           : dev->QNV_RecordFile(e.channel, DeviceCall::RecordStart, 0, DeviceCall::RecordFormat, path);
        const QString shown =
            QDir::toNativeSeparators(path.isEmpty() ? ProgramFolder::recordFolder() + QLatin1Char('/') : path);
        ShowMsg(prefix +
                (channel.RecordHandle >= 1 ? QStringLiteral("开始文件录音: ") : QStringLiteral("开始文件录音失败: ")) +
                shown);
        return;
    }
    case CallEventType::OnHook: {
        if (RecordingSwitchOn() && RecordingActive == 1) {
            // The handle is taken before the text's hold: a receiver lifted again during the hold
            // starts a new recording that this put-down must leave running.
            qint32 handle = 0;
            if (channelListed) {
                handle = ChannelState[size_t(e.channel)].RecordHandle;
                ChannelState[size_t(e.channel)].RecordHandle = 0;
            }
            ShowMsg(prefix + EventStatusText(e));
            if (!self) return;
            CallEventRoute* now = CallEventRoute::of(this);
            if (channelListed && now && now->device())
                now->device()->QNV_RecordFile(e.channel, DeviceCall::RecordStop, handle, 0, QString());
        }
        RecordingActive = 0;
        return;
    }
    case CallEventType::Ringing: {
        const quint64 numbersBefore = route ? route->numbersHandled() : 0;
        ShowMsg(LeadingBlank(qint64(e.channel) + 1));
        if (!self) return;
        QCoreApplication::processEvents();
        if (!self) return;
        ShowMsg(prefix + EventStatusText(e));
        if (!self) return;
        // When the caller's number was already handled while the ring was on the status line, the
        // call is logged (or queued) and the ring must not mark it as pending again: the next
        // change of the phone box would be logged as a call that never came.
        CallEventRoute* now = CallEventRoute::of(this);
        if (!now || now->numbersHandled() == numbersBefore) CallLogPending = 1;
        return;
    }
    case CallEventType::CallerId: {
        if (route) route->noteNumber();
        ShowMsg(prefix + EventStatusText(e));
        if (!self) return;
        CallLogPending = 1;
        QPointer<Form3> bench = forms().get<Form3>();
        if (bench->isMinimisedToTray()) {
            restoreFromTray();
            if (!bench) return;
            bench->showNormal();
            bench->show();
            LayoutHold = QStringLiteral("0");
            Picture4_MouseDown(1);
            if (!bench) return;
            bench->show();
            LayoutHold = QStringLiteral("0");
        }
        if (!bench->txtClient[1]->text().isEmpty()) {
            CallLogPending = 0;
            frmWaitClient* waiting = forms().get<frmWaitClient>();
            waiting->show();
            waiting->raise();
            // The button first: the look-up below waits, and the operator should see at once
            // that a caller is waiting.
            bench->cmdWait->setVisible(true);
            waiting->setNowPhone(e.data);
        } else {
            bench->txtClient[1]->setText(e.data);
        }
        return;
    }
    default:
        ShowMsg(prefix + EventStatusText(e));
        return;
    }
}

void Form1::SearchFiles(const QString& folder, const QString& pattern) {
    List3->clear();
    for (const QString& path : RecordingsToPrune(folder, RecordingKeepDays, Clock::today(), pattern)) {
        List3->addItem(path);
        QCoreApplication::processEvents();
    }
    // A file that cannot be deleted stays; the others still go.
    for (int i = 0; i < List3->count(); ++i)
        QFile::remove(List3->item(i)->text());
}
