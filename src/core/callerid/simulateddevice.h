#pragma once

#include "core/callerid/device.h"
#include "core/callerid/wavfile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// A caller-ID box for desks without one (and for tests): while open it listens on a local socket
// in the program folder (see PhoneSocketPath), and each command of lhdesk-phone arriving there
// becomes the event records a real box would post. The socket stays: should it be lost (Qt closes
// a server whose accept fails, as when the process has run out of file descriptors), it is set up
// again as soon as it can be. Its recordings are real WAV files (8 kHz mono 16-bit, a tone standing in
// for the line's audio) that grow in real time until the recording is stopped.
class SimulatedDevice : public CallerIdDevice {
    Q_OBJECT
public:
    SimulatedDevice(QString programFolder, int channels, QObject* parent = nullptr);
    ~SimulatedDevice() override;

    qint32 QNV_CloseDevice(qint32 deviceId, qint32 value) override;
    qint32 QNV_OpenDevice(qint32 deviceType, qint32 value, const QString& text) override;
    qint32 QNV_DevInfo(qint16 channel, qint32 what) override;
    qint32 QNV_Event(qint16 channel, qint32 type, QObject* target, const QString& a, const QString& b,
                     qint32 size) override;
    qint32 QNV_RecordFile(qint16 channel, qint32 command, qint32 handle, qint32 param, const QString& path) override;
    QString kind() const override { return QStringLiteral("sim"); }

    static constexpr int kRelistenMs = 500;
    static constexpr int kBacklog = 1024; // connections waiting to be accepted

    bool isOpen() const { return m_server != nullptr; }
    bool isListening() const;
    QString socketPath() const;
    int channelCount() const { return m_channels; }
    int runningRecordings() const { return int(m_recordings.size()); }

    // Posts the records of a command (also what the socket does). Returns the reply text; `ok`
    // tells whether the command was carried out.
    QString perform(const QStringList& words, bool* ok);

private:
    struct Recording {
        qint16 channel = 0;
        WavWriter wav;
        QElapsedTimer clock;
    };
    bool listen(QLocalServer* server);
    void keepListening();
    void onConnection();
    void onReadable(QLocalSocket* socket);
    bool writeDue(Recording& r); // false when the recording failed
    void dropFailed(qint32 handle);
    void stopRecording(qint32 handle);

    QString m_folder;
    int m_channels;
    QLocalServer* m_server = nullptr;
    QHash<int, QPointer<QObject>> m_targets; // channel → registered window
    std::map<qint32, std::unique_ptr<Recording>> m_recordings;
    qint32 m_nextHandle = 1;
    QTimer* m_writer;
    QTimer* m_watch; // brings a lost socket back
};
