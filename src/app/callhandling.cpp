#include "app/callhandling.h"
#include "core/system/log.h"

#include "app/mainwindow.h"
#include "core/rules/callstatus.h"
#include "core/rules/eventrecord.h"
#include "core/rules/purview.h"
#include "core/rules/recordings.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/programfolder.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"
#include "widgets/ports.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

// ---------------------------------------------------------------- the route

CallEventRoute::CallEventRoute(Form1* main) : QObject(main), m_main(main), m_window(main) {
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
    if (m_hooked || !m_window) return;
    m_window->installEventFilter(this);
    m_hooked = true;
}

void CallEventRoute::unhook() {
    if (!m_hooked) return;
    if (m_window) m_window->removeEventFilter(this);
    m_hooked = false;
    m_waiting.clear();
}

bool CallEventRoute::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != DeviceEvent::eventType() || watched != m_window) return QObject::eventFilter(watched, e);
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
    if (CallHandler* calls = CallHandler::of(main)) calls->handle(record);
    if (self) --m_depth;
}

// ---------------------------------------------------------------- start-up and shutdown

CallHandler::CallHandler(Form1* main) : QObject(main), m_main(main) {
    setObjectName(QStringLiteral("CallHandler"));
}

CallHandler* CallHandler::of(const QObject* main) {
    return main ? main->findChild<CallHandler*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CallHandler::start(std::unique_ptr<CallerIdDevice> device) {
    CallEventRoute* route = CallEventRoute::of(m_main);
    if (!route) route = new CallEventRoute(m_main);
    if (device)
        route->setDevice(std::move(device));
    else if (!route->device())
        route->setDevice(MakeCallerIdDevice(ChosenDeviceKind()));
    CallerIdDevice* dev = route->device();

    dev->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    route->unhook();
    if (dev->QNV_OpenDevice(0, 0, QString()) <= 0) return;
    const int channels = qMax(0, dev->QNV_DevInfo(0, DeviceCall::ChannelCount));
    m_main->ShowMsg(DeviceReadyText(channels));
    m_main->setChannelCount(channels);
    for (int i = 0; i < channels; ++i) {
        if (i < int(ChannelState.size())) ChannelState[size_t(i)].RecordHandle = 0;
        dev->QNV_Event(qint16(i), DeviceCall::EventWindow, m_main, QStringLiteral("0"), QStringLiteral("0"), 0);
    }
    route->hook();
}

void CallHandler::close() {
    CallEventRoute* route = CallEventRoute::of(m_main);
    if (!route) return;
    if (route->device()) route->device()->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    QCoreApplication::processEvents();
    route->unhook();
    QCoreApplication::processEvents();
}

void RefreshRecordingSpace() {
    WorkbenchPort* bench = Ports::workbench(false);
    if (!bench) return;
    const std::optional<qint64> used = FolderSize(ProgramFolder::recordFolder());
    if (!used) return;
    bench->setRecordingSpaceLine(RecordingSpaceLine(RecordingQuota, *used));
}

// ---------------------------------------------------------------- the events

namespace {

// Starts recording `channel` into a file named after the stamp of the last logged call, or after
// the current time when no call has been logged since start-up. A recording never replaces
// another: when the name is taken (the guest called back, two lines under one stamp) the next
// free "…_1.wav", "…_2.wav" is used. Returns the device's handle and the path it was given.
std::pair<qint32, QString> startRecording(CallerIdDevice* dev, qint16 channel) {
    QString name = RecordingFileName(CurrentCallDate, CurrentCallTime);
    if (name.isEmpty()) {
        const QDateTime now = Clock::now();
        name = RecordingFileName(now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("hh:mm:ss")));
    }
    qint32 handle = 0;
    QString path;
    // A name can be taken between the look and the start; the device refuses to replace a file,
    // so the next free name is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        path = RecordingPath(FreeRecordingName(name));
        handle = dev->QNV_RecordFile(channel, DeviceCall::RecordStart, 0, DeviceCall::RecordFormat, path);
        if (handle >= 1 || !QFileInfo::exists(path)) break;
    }
    return {handle, path};
}

} // namespace

void CallHandler::handle(const QByteArray& record) {
    Form1* main = m_main;
    const std::optional<CallEvent> decoded = DecodeEventRecord(record);
    if (!decoded) {
        qCWarning(lcCalls, "a caller-ID event of %lld bytes was ignored", qlonglong(record.size()));
        return;
    }
    const CallEvent e = *decoded;
    const QString prefix = ChannelPrefix(e.channel);
    CallEventRoute* route = CallEventRoute::of(main);
    CallerIdDevice* dev = route ? route->device() : nullptr;
    // Only channels 0 to 64 have a place for their recording and call; an event of any other
    // channel is shown but starts or stops nothing.
    ChannelRecord* channel =
        e.channel >= 0 && e.channel < qint16(ChannelState.size()) ? &ChannelState[size_t(e.channel)] : nullptr;

    // Every status text goes to the status line's queue: the event is handled at once, whatever
    // the line still shows.
    switch (e.type) {
    case CallEventType::OffHook: {
        main->ShowMsg(prefix + EventStatusText(e));
        // Lifting the receiver on a call whose number came (and was logged or queued) answers
        // that call; otherwise a number typed now belongs to this call.
        if (!channel || !channel->NumberArrived) CallLogPending = 1;
        if (!RecordingSwitchOn() || !channel || !dev) return;
        if (channel->RecordingActive)
            dev->QNV_RecordFile(e.channel, DeviceCall::RecordStop, channel->RecordHandle, 0, QString());
        channel->RecordingActive = true;
        const auto [handle, path] = startRecording(dev, e.channel);
        channel->RecordHandle = handle;
        main->ShowMsg(prefix + (handle >= 1 ? QStringLiteral("开始文件录音: ") : QStringLiteral("开始文件录音失败: ")) +
                      QDir::toNativeSeparators(path));
        return;
    }
    case CallEventType::OnHook: {
        // Each channel's put-down stops that channel's recording, whatever became of the
        // recording switch or of the other lines meanwhile.
        if (channel && channel->RecordingActive) {
            const qint32 handle = std::exchange(channel->RecordHandle, 0);
            channel->RecordingActive = false;
            if (dev) dev->QNV_RecordFile(e.channel, DeviceCall::RecordStop, handle, 0, QString());
            main->ShowMsg(prefix + EventStatusText(e));
        }
        if (channel) channel->NumberArrived = false; // the call is over
        return;
    }
    case CallEventType::Ringing: {
        main->ShowMsg(LeadingBlank(qint64(e.channel) + 1));
        main->ShowMsg(prefix + EventStatusText(e));
        // A ring after the call's number is the same call ringing on; its number is handled.
        if (!channel || !channel->NumberArrived) CallLogPending = 1;
        return;
    }
    case CallEventType::CallerId: {
        main->ShowMsg(prefix + EventStatusText(e));
        CallLogPending = 1;
        if (channel) channel->NumberArrived = true;
        QPointer<Form1> self(main);
        // Without the booking right the workbench is no way in: the caller waits in the list,
        // which logs the call.
        if (!HasPurview(CurrentOperator, 1)) {
            CallLogPending = 0;
            frmWaitClient* waiting = forms().get<frmWaitClient>();
            waiting->show();
            waiting->raise();
            waiting->setNowPhone(e.data);
            return;
        }
        WorkbenchPort* bench = Ports::workbench();
        if (!bench) return;
        if (const MainWindowPort* port = Ports::mainWindow(); port && port->isHiddenToTray()) {
            main->restoreFromTray();
            // The workbench is asked for again after each step: either may have closed it.
            if (!self || !(bench = Ports::workbench(false))) return;
            bench->showScreen();
            LayoutHold = QStringLiteral("0");
            main->Picture4_MouseDown(1);
            if (!self || !(bench = Ports::workbench(false))) return;
            bench->showScreen();
            LayoutHold = QStringLiteral("0");
        }
        if (bench->hasCaller()) {
            CallLogPending = 0;
            frmWaitClient* waiting = forms().get<frmWaitClient>();
            waiting->show();
            waiting->raise();
            // The button first, so the operator sees at once that a caller is waiting.
            bench->showWaitingButton(true);
            waiting->setNowPhone(e.data);
        } else {
            bench->offerCaller(e.data);
        }
        return;
    }
    case CallEventType::MissedCall:
        main->ShowMsg(prefix + EventStatusText(e));
        if (channel) channel->NumberArrived = false; // the caller gave up: the next ring is a new call
        return;
    default:
        main->ShowMsg(prefix + EventStatusText(e));
        return;
    }
}
