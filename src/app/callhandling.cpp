/*
 * Carries caller-ID events from the device into the front desk and shows the desk's decisions in
 * the main window. CallEventRoute is a direct child of the main window and owns the device. It
 * filters the DeviceEvents posted to the window and passes each record through accept and run to
 * the window's CallHandler::handle, which decodes it for FrontDesk::program(). CallHandler turns
 * the desk's signals into status texts, notices, the workbench's phone box and the waiting window.
 * start must run before any event is taken: it reopens the device, registers the window for each
 * channel and only then hooks the route, and close undoes this.
 */
#include "app/callhandling.h"
#include "app/desktopnotice.h"
#include "core/stores/clients.h"
#include "core/system/log.h"

#include "app/mainwindow.h"
#include "core/callerid/wavfile.h"
#include "core/frontdesk/frontdesk.h"
#include "core/rules/callstatus.h"
#include "core/rules/eventrecord.h"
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
    // Removing the filter before closing the device means no DeviceEvent reaches accept during the
    // close, and unhook also drops any records still waiting.
    unhook();
    if (m_device) m_device->QNV_CloseDevice(DeviceCall::CloseAll, 0);
}

CallEventRoute* CallEventRoute::of(const QObject* main) {
    // Only direct children are searched, and a null main gives null without a search.
    return main ? main->findChild<CallEventRoute*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CallEventRoute::setDevice(std::unique_ptr<CallerIdDevice> device) {
    m_device = std::move(device);
}

void CallEventRoute::hook() {
    // A second hook does nothing, so the filter is never installed twice; with the window already
    // gone there is nothing to filter.
    if (m_hooked || !m_window) return;
    m_window->installEventFilter(this);
    m_hooked = true;
}

void CallEventRoute::unhook() {
    if (!m_hooked) return;
    if (m_window) m_window->removeEventFilter(this);
    m_hooked = false;
    // Waiting records are discarded, so events queued before a close are never handled after a
    // later start.
    m_waiting.clear();
}

bool CallEventRoute::eventFilter(QObject* watched, QEvent* e) {
    // Only DeviceEvents addressed to the main window are taken, and returning true keeps the
    // window from seeing them; every other event goes through the normal filter chain.
    if (e->type() != DeviceEvent::eventType() || watched != m_window) return QObject::eventFilter(watched, e);
    accept(static_cast<DeviceEvent*>(e)->record());
    return true;
}

void CallEventRoute::accept(const QByteArray& record) {
    // Trace with kMaxNesting 2: an event at depth 0 runs at once. One arriving during it (depth 1,
    // empty queue) runs nested. One arriving at depth 2 is queued, and so is any arriving at depth
    // 1 while the queue already holds something, which keeps arrival order.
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
    // Both guards are taken before handling because handle may let the event loop run, and the
    // route or the window can be destroyed before it returns.
    QPointer<CallEventRoute> self(this);
    QPointer<Form1> main = m_main;
    if (!main) return;
    ++m_depth;
    // m_deepest keeps the highest nesting ever reached, which deepestNesting() reports.
    m_deepest = qMax(m_deepest, m_depth);
    if (CallHandler* calls = CallHandler::of(main)) calls->handle(record);
    // The depth is undone only while the route still exists, because touching a member of a
    // destroyed object is invalid.
    if (self) --m_depth;
}

// ---------------------------------------------------------------- start-up and shutdown

CallHandler::CallHandler(Form1* main) : QObject(main), m_main(main) {
    setObjectName(QStringLiteral("CallHandler"));
    // Every connection uses this handler as its context, so it ends with the handler; m_main is a
    // QPointer, so a signal arriving while the window goes away shows nothing.
    FrontDesk& desk = FrontDesk::program();
    // What the desk decides, shown: every status text queues on the status line while the call
    // goes on at once.
    connect(&desk, &FrontDesk::status, this, [this](const QString& text, double seconds) {
        if (m_main) m_main->ShowMsg(text, seconds);
    });
    // What loses a call record or a recording also stands as a notice until it is seen.
    connect(&desk, &FrontDesk::callNotLogged, this, [this](const CallRecord& record, const QString&) {
        if (m_main) m_main->showNotice(CallRecordFailedText(record.time, record.number));
    });
    connect(&desk, &FrontDesk::recordingStarted, this, [this](int channel, const QString& path, bool started) {
        if (!started && m_main) m_main->showNotice(RecordingNotStartedText(channel, path));
    });
    connect(&desk, &FrontDesk::numberForWorkbench, this, &CallHandler::showAtWorkbench);
    connect(&desk, &FrontDesk::callerToWaitingList, this, [](const QString&, bool workbenchBusy) {
        frmWaitClient* waiting = forms().get<frmWaitClient>();
        waiting->show();
        waiting->raise();
        // The button first, so the operator sees at once that a caller is waiting.
        if (workbenchBusy)
            if (WorkbenchPort* bench = Ports::workbench(false)) bench->showWaitingButton(true);
    });
}

CallHandler::~CallHandler() {
    // The desk holds a plain pointer to the device, set in start, and clearing it keeps the desk
    // from using that pointer once this handler is gone.
    FrontDesk::program().setDevice(nullptr);
}

CallHandler* CallHandler::of(const QObject* main) {
    return main ? main->findChild<CallHandler*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CallHandler::start(std::unique_ptr<CallerIdDevice> device) {
    CallEventRoute* route = CallEventRoute::of(m_main);
    // The first start creates the route as a child of the main window. Later starts reuse it and
    // keep its device unless a new one is passed.
    if (!route) route = new CallEventRoute(m_main);
    if (device)
        route->setDevice(std::move(device));
    else if (!route->device())
        route->setDevice(MakeCallerIdDevice(ChosenDeviceKind()));
    CallerIdDevice* dev = route->device();
    FrontDesk::program().setDevice(dev);

    // Closing every device and unhooking before the open means each start begins with nothing open
    // and no filter. UniqueConnection keeps repeated starts from connecting recordingFailed more
    // than once.
    dev->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    route->unhook();
    connect(dev, &CallerIdDevice::recordingFailed, this, &CallHandler::recordingFailed, Qt::UniqueConnection);
    // A result of zero or less returns before any channel is listed, leaving the route unhooked so
    // that no events are taken.
    if (dev->QNV_OpenDevice(0, 0, QString()) <= 0) return;
    // A negative channel count is clamped to 0, which lists no channels and registers none.
    const int channels = qMax(0, dev->QNV_DevInfo(0, DeviceCall::ChannelCount));
    m_main->ShowMsg(DeviceReadyText(channels));
    m_main->setChannelCount(channels);
    FrontDesk::program().sourceOpened(channels);
    // Each channel is told to deliver its events to the main window, and the route is hooked only
    // after all of them are registered.
    for (int i = 0; i < channels; ++i)
        dev->QNV_Event(qint16(i), DeviceCall::EventWindow, m_main, QStringLiteral("0"), QStringLiteral("0"), 0);
    route->hook();
}

void CallHandler::close() {
    CallEventRoute* route = CallEventRoute::of(m_main);
    if (!route) return;
    if (route->device()) route->device()->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    // Events already posted are processed while the filter is still installed, so they reach the
    // desk rather than the bare window; after unhooking, the loop runs once more.
    QCoreApplication::processEvents();
    route->unhook();
    QCoreApplication::processEvents();
}

void CallHandler::recordingFailed(qint16 channel, qint32 handle, const QString& path, int error) {
    // The source has stopped the recording already; the put-down's stop of this handle finds
    // nothing to stop.
    Q_UNUSED(handle);
    const QString text = RecordingFailedText(path, error);
    qCWarning(lcCalls).noquote() << text;
    // The notice carries the channel prefix; the log warning above does not.
    if (m_main) m_main->showNotice(ChannelPrefix(channel) + text);
}

void RefreshRecordingSpace() {
    WorkbenchPort* bench = Ports::workbench(false);
    if (!bench) return;
    const std::optional<qint64> used = FolderSize(ProgramFolder::recordFolder());
    if (!used) return;
    // The line is built from RecordingQuota and the bytes already used in the record folder.
    bench->setRecordingSpaceLine(RecordingSpaceLine(RecordingQuota, *used));
}

// ---------------------------------------------------------------- the events

void CallHandler::handle(const QByteArray& record) {
    // A record that does not decode is logged by its size only, never by its content, and is
    // dropped.
    const std::optional<CallEvent> decoded = DecodeEventRecord(record);
    if (!decoded) {
        qCWarning(lcCalls, "a caller-ID event of %lld bytes was ignored", qlonglong(record.size()));
        return;
    }
    FrontDesk::program().handleEvent(*decoded);
}

void CallHandler::showAtWorkbench(const QString& number) {
    // A QPointer because the announcement, the restore and the menu click below can run the event
    // loop and destroy the window.
    QPointer<Form1> main(m_main);
    WorkbenchPort* bench = Ports::workbench();
    if (!bench || !main) return;
    if (const NavigationPort* port = Ports::navigation(); port && port->isHiddenToTray()) {
        // Out of sight (in the tray, or minimised by the window manager): the desktop is told
        // too, with the caller's name when exactly one client has the number.
        const Loaded<QList<Client>> known = Clients::findByPhone(number.trimmed());
        // A name is passed only when the lookup succeeds and finds exactly one client. No match,
        // several matches or a failed read all give an empty name.
        AnnounceCall(main, number.trimmed(), known.ok && known->size() == 1 ? known->constFirst().name : QString());
        main->restoreFromTray();
        // The workbench is asked for again after each step: either may have closed it.
        if (!main || !(bench = Ports::workbench(false))) return;
        bench->showScreen();
        LayoutHold = QStringLiteral("0");
        // Opens menu entry 1, the workbench, as a click on it would, with LayoutHold cleared just
        // before.
        main->Picture4_MouseDown(1);
        if (!main || !(bench = Ports::workbench(false))) return;
        bench->showScreen();
        LayoutHold = QStringLiteral("0");
    }
    // When the window is in sight this is reached directly. Otherwise bench is the pointer fetched
    // last, after both steps.
    bench->offerCaller(number);
}
