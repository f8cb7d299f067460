/*
 * Simulates a caller-ID box: QNV_OpenDevice starts a local-socket server, windows register per
 * channel through QNV_Event, and each request line from the phone tool is decoded, run through
 * perform and answered on the same socket. perform posts DeviceEvent records to the window
 * registered for each channel, checking all channels before posting any. Recordings are WAV files
 * kept in m_recordings by handle; the 200 ms writer timer fills each up to its elapsed time with
 * tone samples. The watch timer listens again when the server has stopped listening, and closing
 * stops all recordings and removes the socket file.
 */
#include "core/callerid/simulateddevice.h"
#include "core/system/log.h"

#include "core/callerid/phonecommand.h"
#include "core/system/programfolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

SimulatedDevice::SimulatedDevice(QString programFolder, int channels, QObject* parent)
    : CallerIdDevice(parent), m_folder(std::move(programFolder)), m_channels(qBound(1, channels, 64)),
      m_writer(new QTimer(this)), m_watch(new QTimer(this)) {
    m_watch->setInterval(kRelistenMs);
    connect(m_watch, &QTimer::timeout, this, &SimulatedDevice::keepListening);
    m_writer->setInterval(200);
    // Failed handles are collected first and dropped after the loop, because dropFailed erases
    // from m_recordings and would break the iteration.
    connect(m_writer, &QTimer::timeout, this, [this] {
        QList<qint32> failed;
        for (auto& [handle, r] : m_recordings)
            if (!writeDue(*r)) failed << handle;
        for (qint32 handle : failed)
            dropFailed(handle);
    });
}

SimulatedDevice::~SimulatedDevice() {
    QNV_CloseDevice(DeviceCall::CloseAll, 0);
}

QString SimulatedDevice::socketPath() const {
    return PhoneSocketPath(m_folder);
}

bool SimulatedDevice::isListening() const {
    return m_server && m_server->isListening();
}

bool SimulatedDevice::listen(QLocalServer* server) {
    const QString path = socketPath();
    if (path.isEmpty()) {
        qCWarning(lcDevice, "no private folder for the simulated caller-ID box's socket (the program folder's "
                            "path is too long for one and there is no usable XDG_RUNTIME_DIR)");
        return false;
    }
    // A socket left behind by a run that ended abruptly; the folder is ours alone while we run (one
    // instance per program folder, and a private folder otherwise), so it can go.
    QLocalServer::removeServer(path);
    if (server->listen(path)) return true;
    qCWarning(lcDevice, "the simulated caller-ID box cannot listen on %s: %s", qPrintable(path),
              qPrintable(server->errorString()));
    return false;
}

void SimulatedDevice::keepListening() {
    // A closed box, or one still listening, needs nothing.
    if (!m_server || m_server->isListening()) return;
    // Tried again on every tick until it works: while the process has no file descriptor to spare
    // the listen fails too.
    if (listen(m_server)) qCInfo(lcDevice, "the simulated caller-ID box listens again on %s", qPrintable(socketPath()));
}

qint32 SimulatedDevice::QNV_CloseDevice(qint32, qint32) {
    while (!m_recordings.empty())
        stopRecording(m_recordings.begin()->first);
    // Registered windows are forgotten, so a reopened box needs fresh QNV_Event calls.
    m_targets.clear();
    m_watch->stop();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
        // Removing the socket file after the close keeps a later open from meeting a stale one.
        QLocalServer::removeServer(socketPath());
    }
    return 1;
}

qint32 SimulatedDevice::QNV_OpenDevice(qint32, qint32, const QString&) {
    // Opening a box that is already open succeeds without a new server.
    if (m_server) return 1;
    auto* server = new QLocalServer(this);
    // Only this user may connect to the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Many lhdesk-phone started at once (a script, a test of load) wait in the queue rather than
    // being refused while the user-interface thread is busy.
    server->setListenBacklogSize(kBacklog);
    if (!listen(server)) {
        delete server;
        return 0;
    }
    connect(server, &QLocalServer::newConnection, this, &SimulatedDevice::onConnection);
    m_server = server;
    m_watch->start();
    return 1;
}

qint32 SimulatedDevice::QNV_DevInfo(qint16, qint32 what) {
    // The channel count is reported only while open; any other query gives 0.
    if (!m_server || what != DeviceCall::ChannelCount) return 0;
    return m_channels;
}

qint32 SimulatedDevice::QNV_Event(qint16 channel, qint32 type, QObject* target, const QString&, const QString&,
                                  qint32) {
    // Only event-window registrations for an existing channel are accepted; a second registration
    // for a channel replaces the first.
    if (!m_server || type != DeviceCall::EventWindow || channel < 0 || channel >= m_channels || !target) return 0;
    // The QPointer turns null when the window is destroyed, so perform then reports the channel as
    // not open instead of posting to a dead object.
    m_targets.insert(channel, target);
    return 1;
}

qint32 SimulatedDevice::QNV_RecordFile(qint16 channel, qint32 command, qint32 handle, qint32, const QString& path) {
    if (command == DeviceCall::RecordStop) {
        // A stop needs only a known handle; the channel and path are ignored.
        if (m_recordings.find(handle) == m_recordings.end()) return 0;
        stopRecording(handle);
        return 1;
    }
    if (command != DeviceCall::RecordStart || !m_server || channel < 0 || channel >= m_channels || path.isEmpty())
        return 0;
    auto r = std::make_unique<Recording>();
    r->channel = channel;
    // When the file cannot be opened, 0 is returned and no handle is used up.
    if (!r->wav.open(path)) return 0;
    r->clock.start();
    const qint32 h = m_nextHandle++;
    if (m_nextHandle <= 0) // after two thousand million recordings: start again at 1
        m_nextHandle = 1;
    m_recordings.emplace(h, std::move(r));
    // The writer runs only while recordings exist; dropFailed and stopRecording stop it when the
    // last one goes.
    m_writer->start();
    return h;
}

bool SimulatedDevice::writeDue(Recording& r) {
    if (!r.wav.isOpen()) return false;
    // The samples owed so far are the elapsed milliseconds times the sample rate over 1000; e.g.
    // 1500 ms at 8000 Hz is 12000 samples, so with 10400 written 1600 are appended.
    const qint64 due = r.clock.elapsed() * WavWriter::kSampleRate / 1000;
    const qint64 missing = due - r.wav.samplesWritten();
    if (missing <= 0) return true;
    // The tone is generated from the running sample position, so each write continues where the
    // last one ended.
    const QList<qint16> samples = ToneSamples(r.wav.samplesWritten(), missing);
    return r.wav.append(samples.constData(), samples.size());
}

void SimulatedDevice::dropFailed(qint32 handle) {
    auto it = m_recordings.find(handle);
    if (it == m_recordings.end()) return;
    const qint16 channel = it->second->channel;
    const QString path = it->second->wav.path();
    const int error = it->second->wav.error();
    // Channel, path and error are copied out first, because erasing destroys the writer that holds
    // them.
    m_recordings.erase(it);
    if (m_recordings.empty()) m_writer->stop();
    qCWarning(lcDevice).noquote() << "recording" << path << "stopped:" << ProgramFolder::reasonText(error);
    emit recordingFailed(channel, handle, path, error);
}

void SimulatedDevice::stopRecording(qint32 handle) {
    auto it = m_recordings.find(handle);
    if (it == m_recordings.end()) return;
    // The last due samples are written before the close, so the file's length matches the recorded
    // time; a failed write or close goes through dropFailed, which reports it.
    bool ok = writeDue(*it->second);
    // The close runs even when the write failed.
    ok = it->second->wav.close() && ok;
    if (!ok) {
        dropFailed(handle);
        return;
    }
    m_recordings.erase(it);
    if (m_recordings.empty()) m_writer->stop();
}

QString SimulatedDevice::perform(const QStringList& words, bool* ok) {
    *ok = false;
    if (!m_server) return QStringLiteral("the simulated box is closed");
    const PhoneCommand c = ParsePhoneCommand(words, m_channels);
    if (!c.error.isEmpty()) return c.error;
    if (c.status) {
        *ok = true;
        return QStringLiteral("simulated caller-ID box: %1 channel(s), %2 recording(s) running")
            .arg(m_channels)
            .arg(m_recordings.size());
    }
    // All channels are checked before anything is posted, so a command posts either all of its
    // records or none.
    for (const CallEvent& e : c.events) {
        QObject* target = m_targets.value(e.channel);
        if (!target) return QStringLiteral("channel %1 is not open for events").arg(e.channel + 1);
    }
    for (const CallEvent& e : c.events)
        QCoreApplication::postEvent(m_targets.value(e.channel), new DeviceEvent(EncodeEventRecord(e)));
    *ok = true;
    return c.summary;
}

void SimulatedDevice::onConnection() {
    // Drains every pending connection in one call; the m_server check covers a close during the
    // loop.
    while (QLocalSocket* s = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A client that connects and says nothing must not stay for ever.
        QTimer::singleShot(10000, s, [s] { s->abort(); });
    }
}

void SimulatedDevice::onReadable(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // Each request line gets exactly one reply line, in order.
        const QByteArray line = socket->readLine(64 * 1024);
        QStringList words;
        bool ok = false;
        QString message;
        if (!DecodePhoneRequest(line, &words))
            message = QStringLiteral("not a command line");
        else
            message = perform(words, &ok);
        socket->write(EncodePhoneReply(ok, message));
        socket->flush();
    }
    // More than 64 KiB without a newline cuts the client off.
    if (socket->bytesAvailable() > 64 * 1024) socket->abort();
}
