#pragma once

#include "core/callerid/linedevice.h"
#include "core/callerid/lineparsers.h"

#include <QSerialPort>
#include <QStringList>

class QTimer;

// A caller-ID modem on a serial or USB port: one channel. Opening it resets the modem and turns
// on its caller-ID report with the Hayes commands (AT Z; AT S0=0 E1 V1 Q0; AT I for its model;
// AT+VCID=1, or AT#CID=1 when the modem answers ERROR), each waiting for OK. From then on the RING
// lines and caller-ID blocks it prints become the line's events (see LineDevice).
//
// A port that is missing, busy or not permitted, a modem that does not answer, and a modem pulled
// out: each says so on the status line and is tried again every few seconds, until it works; the
// line is reported lost (type 18) meanwhile and back (type 27) once the modem is ready again.
class ModemDevice : public LineDevice {
    Q_OBJECT
public:
    static constexpr int kCommandTimeoutMs = 3000;
    static constexpr int kRetryMs = 5000;
    static constexpr int kBlockQuietMs = 1500;

    ModemDevice(QString port, int baud, QObject* parent = nullptr);
    ~ModemDevice() override;

    qint32 QNV_CloseDevice(qint32 deviceId, qint32 value) override;
    qint32 QNV_OpenDevice(qint32 deviceType, qint32 value, const QString& text) override;
    QString kind() const override { return QStringLiteral("modem"); }

    QString portName() const { return m_portName; }
    bool ready() const { return m_step == Step::Ready; }
    // What the modem said to AT I (its model), and whether it took a caller-ID command.
    QString model() const { return m_model.join(QLatin1Char(' ')); }
    bool callerIdAccepted() const { return m_callerIdAccepted; }
    QString callerIdCommand() const { return m_callerIdCommand; }

    // Shorter waits for tests; no sound input (tests feed samples themselves).
    void setModemTimings(int commandTimeoutMs, int retryMs, int blockQuietMs);
    void setUseSoundInput(bool on) { m_useSound = on; }

signals:
    // The initialisation finished: ok when the modem is ready for calls.
    void initFinished(bool ok);

private:
    enum class Step { Closed, Reset, Setup, Identify, Vcid, Cid, Ready };
    void tryOpen();
    void send(Step step, const QByteArray& command);
    void onReadable();
    void onLine(const ModemLineParser::Output& o);
    void onReply(bool ok);
    void onError(QSerialPort::SerialPortError error);
    void fail(const QString& status);
    void releasePort(); // the port closed and let go, the parser reset

    QString m_portName;
    int m_baud;
    QSerialPort* m_port = nullptr;
    QTimer* m_retry;
    QTimer* m_command;
    QTimer* m_blockQuiet;
    Step m_step = Step::Closed;
    QByteArray m_lastCommand;
    ModemLineParser m_parser;
    QStringList m_model;
    bool m_callerIdAccepted = false;
    QString m_callerIdCommand;
    bool m_useSound = true;
};

// [device] port= and baud= (115200 by default).
QString ModemPortSetting();
int ModemBaudSetting();
