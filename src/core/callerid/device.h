#pragma once

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The caller-ID and recording box as the program drives it: five calls, all made from the
// user-interface thread, and the box's events, each delivered as a DeviceEvent (holding one
// 652-byte record, see eventrecord.h) posted to the object registered for the channel.
class CallerIdDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CallerIdDevice() override;

    // Closes every open device (255, 0). The result is not used.
    virtual qint32 QNV_CloseDevice(qint32 deviceId, qint32 value) = 0;
    // (0, 0, "") opens the box: greater than 0 when a box is present and open, otherwise no box.
    virtual qint32 QNV_OpenDevice(qint32 deviceType, qint32 value, const QString& text) = 0;
    // (0, 7): the number of channels of the open box.
    virtual qint32 QNV_DevInfo(qint16 channel, qint32 what) = 0;
    // (channel, 30, window, "0", "0", 0): from then on every event of the channel is posted to `target`.
    virtual qint32 QNV_Event(qint16 channel, qint32 type, QObject* target, const QString& a, const QString& b,
                             qint32 size) = 0;
    // (channel, 1, 0, 3, path) starts recording the channel into the file and returns a handle,
    // 1 or more when started; (channel, 9, handle, 0, "") stops that recording.
    virtual qint32 QNV_RecordFile(qint16 channel, qint32 command, qint32 handle, qint32 param, const QString& path) = 0;

    // Which backend this is: "none", "sim", "modem", "ncid", "sip" or "sip-listen".
    virtual QString kind() const = 0;

signals:
    // A running recording could not be written on (a full disk, an input/output error): it has been
    // stopped and its file holds what was written before. `error` is the errno of the failure.
    void recordingFailed(qint16 channel, qint32 handle, const QString& path, int error);
};

namespace DeviceCall {
inline constexpr qint32 CloseAll = 255;
inline constexpr qint32 ChannelCount = 7; // QNV_DevInfo
inline constexpr qint32 EventWindow = 30; // QNV_Event
inline constexpr qint32 RecordStart = 1;  // QNV_RecordFile
inline constexpr qint32 RecordStop = 9;   // QNV_RecordFile
inline constexpr qint32 RecordFormat = 3; // QNV_RecordFile parameter of the start
} // namespace DeviceCall

// The event a box posts to the registered object.
class DeviceEvent : public QEvent {
public:
    explicit DeviceEvent(QByteArray record) : QEvent(eventType()), m_record(std::move(record)) {}
    static QEvent::Type eventType();
    const QByteArray& record() const { return m_record; }

private:
    QByteArray m_record;
};

// No box attached: the open fails, so no channel is opened and nothing is ever recorded.
class NoDevice : public CallerIdDevice {
    Q_OBJECT
public:
    using CallerIdDevice::CallerIdDevice;
    qint32 QNV_CloseDevice(qint32, qint32) override { return 0; }
    qint32 QNV_OpenDevice(qint32, qint32, const QString&) override { return 0; }
    qint32 QNV_DevInfo(qint16, qint32) override { return 0; }
    qint32 QNV_Event(qint16, qint32, QObject*, const QString&, const QString&, qint32) override { return 0; }
    qint32 QNV_RecordFile(qint16, qint32, qint32, qint32, const QString&) override { return 0; }
    QString kind() const override { return QStringLiteral("none"); }
};

// A --device value: none, sim, modem:PORT, ncid:HOST[:PORT], sip:EXTENSION@PBX[:PORT][;transport=tcp]
// or sip-listen:[ADDRESS:]PORT (an IPv6 address in brackets).
struct DeviceOption {
    QString kind;     // "none", "sim", "modem", "ncid", "sip", "sip-listen"; empty when the text is none of these
    QString target;   // the modem's port, the server's host, the switchboard, or the address to listen on
    quint16 port = 0; // the server's port when given
    QString user;     // sip: the extension
    bool tcp = false; // sip: ;transport=tcp
    QString error;    // why the text is no device, for the command line's message
};
DeviceOption ParseDeviceOption(const QString& text);

// The backend for this run: the --device option when given (CallerIdBackend), else the settings
// file's [device] backend, else "none". Unknown names give "none".
QString ChosenDeviceKind();

// Channels of the simulated box (and of a network source without [device] lines=): the settings file's [device]
// channels, 1 to 64, 2 by default.
int SimulatedChannelCount();

// What lhdesk.ini holds about the caller-ID source: [device] backend=, port= (the modem's serial
// port, the network server's TCP port, or the switchboard's port), baud=, host=, lines=, the
// switchboard's keys, and [recording] input=, silence=.
struct DeviceSettings {
    QString backend;   // none, sim, modem, ncid
    QString modemPort; // [device] port= when the backend is the modem
    int baud = 115200;
    QString host = QStringLiteral("127.0.0.1");
    int ncidPort = 3333; // [device] port= when the backend is the network server
    QStringList lines;   // the network server's line names, channel 1 first
    QString input;       // the sound input: empty for the system's default, "none" for none
    int silence = 8;     // seconds of quiet that put the receiver down
    // The switchboard: [device] user= (the extension), secret=, transport= (udp, tcp), host= and
    // port= (the switchboard registered with), listen= and port= (where the desk listens for a
    // static trunk), peers= (the switchboards' addresses).
    QString sipUser;
    QString sipSecret;
    bool sipTcp = false;
    int sipPort = 5060;
    QString sipListen;
    int sipListenPort = 5060;
    QStringList peers;
};
DeviceSettings LoadDeviceSettings();
// False when the settings file could not be written. A file holding a switchboard password is
// made private to the user.
bool SaveDeviceSettings(const DeviceSettings& s);

// A backend of the chosen kind. The simulated box listens in the current program folder; the
// modem and the network source take their port or server from --device when it names one, else
// from the settings file ([device] port=, baud=, host=, lines=).
std::unique_ptr<CallerIdDevice> MakeCallerIdDevice(const QString& kind);
