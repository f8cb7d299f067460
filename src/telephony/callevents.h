#pragma once

#include "telephony/device.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQueue>

#include <memory>

class Form1;

// The route of the caller-ID box's events into the main window: it owns the running backend and,
// once hooked, takes the box's DeviceEvents off the main window and hands each record to
// Form1::ProcEvent.
//
// ProcEvent holds the status line for a second per text while the window keeps running, so an
// event may arrive while another is still being handled. Such an event is handled at once, inside
// the first one's hold (the caller's number arriving while the ring is still on the status line);
// events arriving while two are under way, or while others already wait, wait in arrival order and
// are handled one after another once the outer handler has finished. However fast the box posts,
// no more than two handlers are ever nested and no event is dropped.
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

    // Counts the callers' numbers handled so far; a ring whose texts were interrupted by its number
    // sees that the call has moved on.
    quint64 numbersHandled() const { return m_numbers; }
    void noteNumber() { ++m_numbers; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void accept(const QByteArray& record);
    void run(const QByteArray& record);

    QPointer<Form1> m_main;
    // The object the filter sits on, as a plain QObject: the filter and unhook() meet the main
    // window while it is being destroyed, when it can no longer be read as a Form1.
    QPointer<QObject> m_watched;
    std::unique_ptr<CallerIdDevice> m_device;
    QQueue<QByteArray> m_waiting;
    bool m_hooked = false;
    int m_depth = 0;
    int m_deepest = 0;
    quint64 m_numbers = 0;
};

// Device start-up of the main window's load: closes all devices, opens the box of this run's
// backend (`device`, or the one ChosenDeviceKind() names), reports it, lists its channels in
// ComboChannel, registers the main window for every channel's events and hooks the route. With no
// box nothing is listed and nothing is hooked.
void StartCallerIdDevice(Form1* main, std::unique_ptr<CallerIdDevice> device = nullptr);

// Shutdown: QNV_CloseDevice(255, 0) on the running backend, then the route is removed.
void CloseCallerIdDevice();

// The recording-space line on the workbench's LabRecord, when the workbench is loaded; left as it
// is when the Record folder cannot be read.
void RefreshRecordingSpace();

// Whether calls are to be recorded: RecordingOn read as a number equals 1.
bool RecordingSwitchOn();
