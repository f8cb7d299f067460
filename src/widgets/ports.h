#pragma once

// The small interfaces through which a screen reaches what lies above it without including it: the
// status line, the main window's navigation, the skin of the main window, the caller-ID source, and
// the booking workbench. The application layer implements the first four and hands out the last
// (the workbench, loaded on first use), and registers them all in one place when the main window
// opens. A screen asks for a port each time it needs one; in tests that set none, the answer is null
// and the screen goes without.

#include <QString>

#include <functional>

class QImage;
class QWidget;

// Windows of one folder that another folder's screen opens.
enum class DeskWindow {
    WaitingCallers,    // telephony: the incoming-call window
    RecordingSettings, // settings: recording retention (also the workbench's "录音盒驱动安装" link)
    Operators,         // operators: the operator list
    DeviceSetup,       // telephony: the caller-ID source and sound input (also "录音盒驱动安装")
};

// The status line at the bottom of the main window.
class StatusPort {
public:
    virtual ~StatusPort() = default;
    // A text on the status line for `seconds` (the texts show one after another).
    virtual void showStatus(const QString& text, double seconds = 1.0) = 0;
};

// The main window as the place the screens open from.
class NavigationPort {
public:
    virtual ~NavigationPort() = default;
    // The main window itself: parent and centre of the small windows.
    virtual QWidget* widget() = 0;
    virtual bool isHiddenToTray() const = 0;
    // Opens another folder's window (checking the operator's rights where the window needs them).
    virtual void open(DeskWindow which) = 0;
};

// The main window's skin: the composed background, the overlay blended over it, a repaint of the
// banner and a new layout after the skin changed.
class SkinPort {
public:
    virtual ~SkinPort() = default;
    virtual QWidget* widget() = 0;
    virtual void setBackground(const QImage& composed) = 0;
    virtual QImage overlay() const = 0;
    virtual void repaintBanner() = 0;
    virtual void relayout() = 0;
};

// The caller-ID source of the run and its recordings.
class CallerIdPort {
public:
    virtual ~CallerIdPort() = default;
    // The recording-space line on the workbench, from the Record folder as it is now.
    virtual void refreshRecordingSpace() = 0;
    // Closes the running caller-ID source and starts the one lhdesk.ini names now.
    virtual void restartCallerId() = 0;
    // Closes the running caller-ID source for a while (a test of the same modem needs its port),
    // and opens it again.
    virtual void pauseCallerId(bool paused) = 0;
};

// What another window hands to the booking workbench, and what it asks of it.
struct OfferedClient {
    QString name, phone, address, type, organisation;
};

class WorkbenchPort {
public:
    virtual ~WorkbenchPort() = default;
    // A number typed by hand is logged before the workbench's entry is taken over.
    virtual void finishTypedCall() = 0;
    // A waiting caller accepted by the operator: the client boxes take the caller's values.
    virtual void takeClient(const OfferedClient& client) = 0;
    // The red 待处理来电 button, shown while callers wait.
    virtual void showWaitingButton(bool shown) = 0;
    virtual void setRecordingSpaceLine(const QString& text) = 0;
    // An incoming caller: whether the phone box already holds a number (the desk is busy with a
    // caller), and the number put into the empty phone box (which looks the caller up).
    virtual bool hasCaller() const = 0;
    virtual void offerCaller(const QString& number) = 0;
    // Shown again in its normal state, as when the main window came back from the tray.
    virtual void showScreen() = 0;
};

// The four interfaces of the main window's side, registered together in one place when the main
// window opens (and taken back, all null, when it goes).
struct DeskPorts {
    StatusPort* status = nullptr;
    NavigationPort* navigation = nullptr;
    SkinPort* skin = nullptr;
    CallerIdPort* callerId = nullptr;
};

namespace Ports {
// Each null before sign-in and in tests without a main window.
StatusPort* status();
NavigationPort* navigation();
SkinPort* skin();
CallerIdPort* callerId();
void install(const DeskPorts& ports);
const DeskPorts& installed();
// The workbench, loaded when `load` is true and it is not loaded yet; null when it cannot be had.
WorkbenchPort* workbench(bool load = true);
void setWorkbench(std::function<WorkbenchPort*(bool load)> provider);
} // namespace Ports
