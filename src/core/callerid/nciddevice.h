#pragma once

#include "core/callerid/linedevice.h"
#include "core/callerid/lineparsers.h"

#include <QAbstractSocket>
#include <QStringList>

class QTcpSocket;
class QTimer;

// The client side of a network caller-ID (NCID) server: the server greets with "200 …", then
// prints a line per event. CID lines give the caller's number, CIDINFO lines the rings and the end
// of the ringing; log lines, messages and lines this client does not know are passed over. Each
// distinct LINE value is a channel, the first seen being channel 1 (the names of [device] lines=,
// in order, take channels 1, 2, … first). The connection is made without waiting; a server that
// goes away (or never answers) is tried again with a growing pause, the line reported lost (type 18)
// meanwhile and back (type 27) with the next greeting.
class NcidDevice : public LineDevice {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 3333;
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 30000;
    static constexpr int kGreetingTimeoutMs = 10000;

    NcidDevice(QString host, quint16 port, QStringList lineNames, int channels, QObject* parent = nullptr);
    ~NcidDevice() override;

    qint32 QNV_CloseDevice(qint32 deviceId, qint32 value) override;
    qint32 QNV_OpenDevice(qint32 deviceType, qint32 value, const QString& text) override;
    QString kind() const override { return QStringLiteral("ncid"); }

    QString greeting() const { return m_greeting; }
    bool connected() const { return !m_greeting.isEmpty(); }
    // The channel of a LINE value (assigning the next free one to a new value), 0-based.
    qint16 channelOf(const QString& line);
    QStringList lineNames() const { return m_lines; }

    void setNcidTimings(int firstRetryMs, int longestRetryMs, int greetingTimeoutMs);
    void setUseSoundInput(bool on) { m_useSound = on; }

signals:
    void greeted(const QString& greeting);

private:
    void connectNow();
    void onConnected();
    void onReadable();
    void onLine(const QByteArray& line);
    void onGone(const QString& why);
    void scheduleRetry();

    QString m_host;
    quint16 m_port;
    QStringList m_lines;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_retry;
    QTimer* m_greetingTimer;
    int m_nextRetryMs;
    int m_firstRetryMs = kFirstRetryMs;
    int m_longestRetryMs = kLongestRetryMs;
    QString m_greeting;
    bool m_useSound = true;
};

// [device] host= (127.0.0.1 by default), port= (3333 by default) and lines= (names separated by
// commas) for the network source.
QString NcidHostSetting();
quint16 NcidPortSetting();
QStringList NcidLineNames();
