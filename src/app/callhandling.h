#pragma once

#include "core/callerid/device.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQueue>

#include <memory>

class Form1;

// The route of the caller-ID box's events into the main window: it owns the running backend and,
// once hooked, takes the box's DeviceEvents off the main window and hands each record to the
// main window's CallHandler.
//
// The handling does not wait: its status texts queue on the status line while each event is handled
// as it arrives, so a caller's number reaches the workbench or the waiting list, and its call record
// the database, at once however many events came before it. Should an event still arrive while
// another is being handled (a handler that let the window run), it is handled inside it, and once
// two are under way later ones wait in arrival order for the outer handler to finish; none is
// dropped.
class CallEventRoute : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxNesting = 2;

    explicit CallEventRoute(Form1* main);
    ~CallEventRoute() override;
    static CallEventRoute* of(const QObject* main);

    CallerIdDevice* device() const { return m_device.get(); }
    void setDevice(std::unique_ptr<CallerIdDevice> device);

    void hook();
    void unhook();
    bool hooked() const { return m_hooked; }

    int depth() const { return m_depth; }
    int deepestNesting() const { return m_deepest; }
    int waiting() const { return int(m_waiting.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void accept(const QByteArray& record);
    void run(const QByteArray& record);

    QPointer<Form1> m_main;
    // The same window as a plain object, for the filter: while the main window is being destroyed
    // it is no Form1 any more, but its events and the route's own end still come through here.
    QPointer<QObject> m_window;
    std::unique_ptr<CallerIdDevice> m_device;
    QQueue<QByteArray> m_waiting;
    bool m_hooked = false;
    int m_depth = 0;
    int m_deepest = 0;
};

// The call handling of the main window, which owns it: the caller-ID source's start-up and close,
// each of its events handed to the front desk (FrontDesk), and what the desk decides shown — its
// status texts on the status line, a caller's number in the workbench's phone box (the main window
// brought back from the tray first), the waiting window and the workbench's 待处理来电 button.
class CallHandler : public QObject {
    Q_OBJECT
public:
    explicit CallHandler(Form1* main);
    ~CallHandler() override;
    static CallHandler* of(const QObject* main);

    // Closes all devices, opens the source of this run (`device`, or the one ChosenDeviceKind()
    // names), reports it, lists its channels on the main window, registers the main window for
    // every channel's events and hooks the route. With no source nothing is listed or hooked.
    void start(std::unique_ptr<CallerIdDevice> device = nullptr);
    // Shutdown: QNV_CloseDevice(255, 0) on the running source, then the route is removed.
    void close();
    // One event record of the source.
    void handle(const QByteArray& record);

private:
    // The desk's caller for the workbench: the main window comes back from the tray first.
    void showAtWorkbench(const QString& number);
    // A recording the source had to stop (a full disk): that channel records no more for this
    // call, and the operator is told which file was cut short. The call record stays.
    void recordingFailed(qint16 channel, qint32 handle, const QString& path, int error);

    QPointer<Form1> m_main;
};

// The recording-space line on the workbench's LabRecord, when the workbench is loaded; left as it
// is when the Record folder cannot be read.
void RefreshRecordingSpace();
