/*
 * Connects to a network caller-ID server over TCP and turns its lines into line events on the
 * channels of LineDevice. QNV_OpenDevice queues connectNow on the event loop, and connectNow
 * starts a socket together with the greeting timer. onReadable splits what arrives into lines for
 * onLine, which takes CID and CIDINFO lines only after the greeting. A socket error or a missing
 * greeting goes to onGone, which drops the socket, marks the line down and has scheduleRetry plan
 * the next attempt, each pause doubling up to the longest. m_greeting doubles as the connected
 * state and is cleared whenever the socket goes.
 */
#include "core/callerid/nciddevice.h"
#include "core/system/log.h"

#include "core/system/programfolder.h"

#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

namespace {
QSettings settings() {
    return QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat);
}
// The longest line taken from the server, in bytes; more than this buffered without a newline is
// thrown away in onReadable.
constexpr qint64 kLongestLine = 8192;
} // namespace

QString NcidHostSetting() {
    const QString host = settings().value(QStringLiteral("device/host")).toString().trimmed();
    // An empty or blank host falls back to the local machine.
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

quint16 NcidPortSetting() {
    bool ok = false;
    const int port = settings().value(QStringLiteral("device/port")).toString().trimmed().toInt(&ok);
    // A value that is not a whole number or lies outside 1..65535 (e.g. "0", "70000" or "abc")
    // gives the default port.
    return ok && port > 0 && port < 65536 ? quint16(port) : NcidDevice::kDefaultPort;
}

QStringList NcidLineNames() {
    // QSettings reads "a, b" as a list already; a single name comes as a string.
    const QVariant v = settings().value(QStringLiteral("device/lines"));
    QStringList names;
    // e.g. lines=front, back arrives as the list ["front", " back"] and lines=front as the string
    // "front"; both go through the trimming below, and empty entries such as the middle one of
    // "a,,b" are dropped.
    const QStringList raw =
        v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(QLatin1Char(','));
    for (const QString& n : raw)
        if (!n.trimmed().isEmpty()) names << n.trimmed();
    return names;
}

// The channel count is the larger of the number of configured names and the requested channels, so
// every name in lines= gets its own channel; e.g. three names with channels 2 give 3 channels.
NcidDevice::NcidDevice(QString host, quint16 port, QStringList lineNames, int channels, QObject* parent)
    : LineDevice(qMax(int(lineNames.size()), channels), parent), m_host(std::move(host)), m_port(port),
      m_lines(std::move(lineNames)), m_retry(new QTimer(this)), m_greetingTimer(new QTimer(this)),
      m_nextRetryMs(kFirstRetryMs) {
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &NcidDevice::connectNow);
    m_greetingTimer->setSingleShot(true);
    m_greetingTimer->setInterval(kGreetingTimeoutMs);
    // Fires when the socket has not greeted in time; onGone then treats it as a lost connection
    // and schedules a retry.
    connect(m_greetingTimer, &QTimer::timeout, this, [this] {
        onGone(QStringLiteral("来电显示服务器 %1:%2 没有问候 (不是 NCID 服务器？)").arg(m_host).arg(m_port));
    });
}

NcidDevice::~NcidDevice() {
    // Stops both timers and drops the socket, so no retry or greeting timeout fires while the
    // object is being destroyed.
    QNV_CloseDevice(DeviceCall::CloseAll, 0);
}

void NcidDevice::setNcidTimings(int firstRetryMs, int longestRetryMs, int greetingTimeoutMs) {
    // The next pause is reset as well, so the new first pause applies to the very next retry.
    m_firstRetryMs = m_nextRetryMs = firstRetryMs;
    m_longestRetryMs = longestRetryMs;
    m_greetingTimer->setInterval(greetingTimeoutMs);
}

qint32 NcidDevice::QNV_OpenDevice(qint32, qint32, const QString&) {
    // A second open while already open changes nothing and reports success.
    if (isOpenForEvents()) return 1;
    setOpenForEvents(true);
    // A fresh open starts the backoff again from the first pause.
    m_nextRetryMs = m_firstRetryMs;
    // Connecting never waits: the answer comes through the event loop. What goes wrong is said once
    // the windows are registered.
    QTimer::singleShot(0, this, [this] {
        // A close between the open and this queued call cancels the connection attempt.
        if (!isOpenForEvents()) return;
        if (m_useSound && !hasSound()) useSoundInput(RecordingInputSetting());
        // A socket already in place is left alone rather than replaced.
        if (!m_socket) connectNow();
    });
    return 1;
}

qint32 NcidDevice::QNV_CloseDevice(qint32, qint32) {
    m_retry->stop();
    m_greetingTimer->stop();
    if (m_socket) {
        // Disconnecting first means no signal from the aborted socket reaches onGone, which would
        // schedule a retry on a closed device; deleteLater lets a socket whose own signal is
        // running go safely.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_greeting.clear();
    setOpenForEvents(false);
    return 1;
}

qint16 NcidDevice::channelOf(const QString& line) {
    const QString name = line.trimmed();
    // Names are compared after trimming and case-sensitively, so " A" and "A" share a channel but
    // "a" does not.
    qsizetype i = m_lines.indexOf(name);
    if (i < 0) {
        m_lines << name;
        i = m_lines.size() - 1;
        // A name beyond the channel count is still stored, so its warning appears only once.
        if (i >= channelCount())
            qCWarning(lcDevice, "caller-ID line \"%s\" has no channel of its own; it is shown on channel %d",
                      qPrintable(name), channelCount());
    }
    // Every name past the last channel lands on the last one; e.g. with 2 channels a third name
    // gets index 2, clamped to channel 1 (0-based).
    return qint16(qMin(i, qsizetype(channelCount() - 1)));
}

void NcidDevice::connectNow() {
    if (!isOpenForEvents()) return;
    // An attempt still in progress is dropped before the new one; disconnecting first keeps its
    // late signals out.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    auto* socket = new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::connected, this, &NcidDevice::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &NcidDevice::onReadable);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // An error from a socket that has since been replaced is ignored by comparing it with the
        // current one.
        if (socket != m_socket) return;
        onGone(QStringLiteral("来电显示服务器 %1:%2 连接不上 (%3)").arg(m_host).arg(m_port).arg(socket->errorString()));
    });
    // The greeting timer covers both the connect and the wait for the greeting, so a host that
    // accepts but stays silent still times out.
    m_greetingTimer->start();
    m_socket->connectToHost(m_host, m_port);
}

void NcidDevice::onConnected() {
    // The greeting decides: a server that accepts and says nothing is no server.
}

void NcidDevice::onReadable() {
    // m_socket is checked on every pass because the greeted signal emitted from onLine can reach
    // code that closes the device.
    while (m_socket && m_socket->canReadLine())
        onLine(m_socket->readLine(kLongestLine));
    // No complete line yet and more than kLongestLine bytes buffered: everything buffered is
    // discarded, which keeps the buffer from growing without bound.
    if (m_socket && m_socket->bytesAvailable() > kLongestLine) {
        qCWarning(lcDevice, "caller-ID server sent a line over %lld bytes; it is dropped", kLongestLine);
        m_socket->read(m_socket->bytesAvailable());
    }
}

void NcidDevice::onLine(const QByteArray& raw) {
    const NcidLine line = ParseNcidLine(raw);
    switch (line.kind) {
    case NcidLine::Greeting:
        // Only the first greeting on a connection counts; a repeated one is ignored.
        if (!m_greeting.isEmpty()) return;
        m_greetingTimer->stop();
        // A greeting without text is stored as "200", so m_greeting is never empty once greeted,
        // which connected() relies on.
        m_greeting = line.text.isEmpty() ? QStringLiteral("200") : line.text;
        // A greeting resets the backoff, so the next outage starts again at the first pause.
        m_nextRetryMs = m_firstRetryMs;
        setStatus(QStringLiteral("已连接来电显示服务器 %1:%2 (%3)").arg(m_host).arg(m_port).arg(m_greeting));
        setLineUp(true);
        emit greeted(m_greeting);
        return;
    case NcidLine::Cid: {
        // Events that arrive before the greeting are dropped.
        if (m_greeting.isEmpty()) return;
        const qint16 ch = channelOf(line.field("LINE"));
        const QString number = line.field("NMBR");
        const QString withheld = WithheldNumberText(number);
        // Servers that send no ring of their own: the number is the call's first sign.
        callerNumber(ch, withheld.isEmpty() ? number : QString(), withheld);
        return;
    }
    case NcidLine::CidInfo: {
        if (m_greeting.isEmpty()) return;
        const qint16 ch = channelOf(line.field("LINE"));
        // Ended only closes the ringing; HungUp and Cancel count as a missed call and Bye as the
        // receiver put down, while an unknown value changes nothing.
        switch (ReadNcidRing(line.field("RING"))) {
        case NcidRing::Ringing:
            ring(ch);
            return;
        case NcidRing::Ended:
            ringingOver(ch);
            return;
        case NcidRing::HungUp:
        case NcidRing::Cancel:
            callMissed(ch);
            return;
        case NcidRing::Bye:
            callPutDown(ch);
            return;
        case NcidRing::Unknown:
            return;
        }
        return;
    }
    case NcidLine::Ignored:
        return;
    }
}

void NcidDevice::onGone(const QString& why) {
    // Several failures of one socket (an error and then the greeting timeout) report and retry
    // only once, because the first clears m_socket.
    if (!m_socket) return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_greetingTimer->stop();
    m_greeting.clear();
    // The pause shown, in seconds, is the one scheduleRetry is about to use; e.g. 1000 ms shows as
    // 1.
    setStatus(why + QStringLiteral("，%1 秒后重试").arg(m_nextRetryMs / 1000.0));
    setLineUp(false);
    scheduleRetry();
}

void NcidDevice::scheduleRetry() {
    if (!isOpenForEvents()) return;
    m_retry->start(m_nextRetryMs);
    // Doubling with a cap: with the defaults the pauses are 1000, 2000, 4000, 8000, 16000 and then
    // 30000 for every later retry.
    m_nextRetryMs = qMin(m_nextRetryMs * 2, m_longestRetryMs);
}
