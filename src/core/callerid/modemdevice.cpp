/*
 * Runs a caller-ID modem on a serial port as a line source with a single channel. Opening the
 * source schedules tryOpen, which opens the port and starts a chain of commands: reset, setup,
 * identify, then a caller-ID command. Each reply comes back through onReadable, onLine and
 * onReply, and onReply sends the next command. m_step records how far the chain has got and
 * decides which lines count. Once the step is Ready, RING lines and caller-ID blocks from
 * ModemLineParser become ring and callerNumber calls on the base class. Failures go through fail,
 * which releases the port, marks the line down and, while the source is still open, arms m_retry
 * to call tryOpen again.
 */
#include "core/callerid/modemdevice.h"
#include "core/system/log.h"

#include "core/system/programfolder.h"

#include <QFileInfo>
#include <QSettings>
#include <QTimer>

// Reads the settings file afresh on each call; a missing key yields an empty name, which tryOpen
// reports as no port being set.
QString ModemPortSetting() {
    return QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat)
        .value(QStringLiteral("device/port"))
        .toString()
        .trimmed();
}

// Falls back to 115200 when the value is missing, not a number, zero or negative; "abc" and "0"
// both give 115200.
int ModemBaudSetting() {
    bool ok = false;
    const int baud = QSettings(ProgramFolder::settingsPath(), QSettings::IniFormat)
                         .value(QStringLiteral("device/baud"))
                         .toString()
                         .trimmed()
                         .toInt(&ok);
    return ok && baud > 0 ? baud : 115200;
}

// The baud rate falls back to 115200 the same way as in ModemBaudSetting; the three timers are
// children of the device.
ModemDevice::ModemDevice(QString port, int baud, QObject* parent)
    : LineDevice(1, parent), m_portName(std::move(port)), m_baud(baud > 0 ? baud : 115200), m_retry(new QTimer(this)),
      m_command(new QTimer(this)), m_blockQuiet(new QTimer(this)) {
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &ModemDevice::tryOpen);
    m_command->setSingleShot(true);
    m_command->setInterval(kCommandTimeoutMs);
    // A command that gets neither OK nor ERROR within the timeout counts as a failure, and the
    // status names the last command sent.
    connect(m_command, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("调制解调器 %1 对 \"%2\" 没有应答：请检查端口 (port=) 和波特率 (baud=)，%3 秒后重试")
                 .arg(m_portName, QString::fromLatin1(m_lastCommand))
                 .arg(m_retry->interval() / 1000.0));
    });
    m_blockQuiet->setSingleShot(true);
    m_blockQuiet->setInterval(kBlockQuietMs);
    // When the modem goes quiet with a block pending and no blank line after it, the block is
    // completed here and delivered as if a line had ended it.
    connect(m_blockQuiet, &QTimer::timeout, this, [this] {
        for (const ModemLineParser::Output& o : m_parser.flush())
            onLine(o);
    });
}

ModemDevice::~ModemDevice() {
    // Stops the timers and releases the port while the device is still whole.
    QNV_CloseDevice(DeviceCall::CloseAll, 0);
}

// The retry interval set here is also the number of seconds that the status texts quote.
void ModemDevice::setModemTimings(int commandTimeoutMs, int retryMs, int blockQuietMs) {
    m_command->setInterval(commandTimeoutMs);
    m_retry->setInterval(retryMs);
    m_blockQuiet->setInterval(blockQuietMs);
}

qint32 ModemDevice::QNV_OpenDevice(qint32, qint32, const QString&) {
    // A second open while already open returns 1 without scheduling another attempt.
    if (isOpenForEvents()) return 1;
    setOpenForEvents(true);
    // The source stays open while the modem is missing: it is looked for again and again. The first
    // try waits for the event loop, so the line's events and texts reach the windows registered
    // meanwhile.
    QTimer::singleShot(0, this, [this] {
        // The source may have been closed before the event loop ran this; then nothing is opened.
        if (!isOpenForEvents()) return;
        // The sound input is attached only when m_useSound is set and no sound is present yet.
        if (m_useSound && !hasSound()) useSoundInput(RecordingInputSetting());
        if (!m_port) tryOpen();
    });
    return 1;
}

qint32 ModemDevice::QNV_CloseDevice(qint32, qint32) {
    // Stopping every timer keeps any retry, command timeout or block flush from firing after
    // close; releasePort discards a pending block instead of delivering it.
    m_retry->stop();
    m_command->stop();
    m_blockQuiet->stop();
    releasePort();
    setOpenForEvents(false);
    return 1;
}

void ModemDevice::tryOpen() {
    // A retry that fires after the source was closed does nothing.
    if (!isOpenForEvents()) return;
    if (m_portName.isEmpty()) {
        fail(QStringLiteral("没有设置调制解调器的串口：请在设备设置中选择端口 (lhdesk.ini [device] port=)"));
        return;
    }
    // A port left from an earlier attempt is disconnected, closed and deleted later before a new
    // one is made.
    if (m_port) {
        m_port->disconnect(this);
        m_port->close();
        m_port->deleteLater();
    }
    m_port = new QSerialPort(this);
    m_port->setPortName(m_portName);
    m_port->setBaudRate(m_baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    const double retrySeconds = m_retry->interval() / 1000.0;
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port->error();
        // A name without a leading slash is looked up under /dev/, so "ttyUSB0" is checked as
        // "/dev/ttyUSB0". These file tests only choose the message; they never change the outcome.
        const QFileInfo file(m_portName.startsWith(QLatin1Char('/')) ? m_portName
                                                                     : QStringLiteral("/dev/") + m_portName);
        QString why;
        // A missing file counts as not found, whatever error the port reported.
        if (error == QSerialPort::DeviceNotFoundError || !file.exists())
            why = QStringLiteral("串口 %1 不存在：请插好调制解调器，或在设备设置中选择别的端口").arg(m_portName);
        else if (error == QSerialPort::PermissionError && !(file.isReadable() && file.isWritable()))
            why = QStringLiteral("没有权限打开串口 %1：请把当前用户加入 dialout 组 (sudo usermod -aG dialout "
                                 "$USER)，然后重新登录")
                      .arg(m_portName);
        else if (error == QSerialPort::PermissionError)
            why = QStringLiteral("串口 %1 正被其他程序占用：请关闭使用它的程序").arg(m_portName);
        else
            why = QStringLiteral("串口 %1 无法打开 (%2)").arg(m_portName, m_port->errorString());
        fail(why + QStringLiteral("，%1 秒后重试").arg(retrySeconds));
        return;
    }
    connect(m_port, &QSerialPort::readyRead, this, &ModemDevice::onReadable);
    connect(m_port, &QSerialPort::errorOccurred, this, &ModemDevice::onError);
    // Parser and identification state are cleared so nothing from an earlier session carries over;
    // the chain then begins with a reset.
    m_parser.reset();
    m_model.clear();
    m_callerIdAccepted = false;
    m_callerIdCommand.clear();
    send(Step::Reset, "AT Z");
}

void ModemDevice::send(Step step, const QByteArray& command) {
    m_step = step;
    m_lastCommand = command;
    // Each command ends in a lone CR, and each send restarts the reply timeout.
    m_port->write(command + "\r");
    m_command->start();
}

void ModemDevice::onReadable() {
    if (!m_port) return;
    // Output at every step passes through onLine, which uses m_step to decide whether it matters.
    for (const ModemLineParser::Output& o : m_parser.feedBytes(m_port->readAll()))
        onLine(o);
    // A caller-ID block without a line after it is complete once the modem has been quiet a while.
    if (m_parser.blockPending())
        m_blockQuiet->start();
    else
        m_blockQuiet->stop();
}

void ModemDevice::onLine(const ModemLineParser::Output& o) {
    switch (o.kind) {
    case ModemLineParser::Output::Ring:
        // Rings and numbers that arrive before the chain reaches Ready are dropped.
        if (m_step == Step::Ready) ring(0);
        return;
    case ModemLineParser::Output::CallerId:
        if (m_step == Step::Ready) callerNumber(0, o.callerId.number, o.callerId.withheld);
        return;
    case ModemLineParser::Output::Other:
        break;
    }
    // Once the step is Ready or Closed, plain lines answer no command.
    if (m_step == Step::Ready || m_step == Step::Closed) return;
    const QByteArray upper = o.line.toUpper();
    // Both verbal and numeric result codes are accepted: "0" means OK and "4" means ERROR.
    if (upper == "OK" || upper == "0") {
        onReply(true);
    } else if (upper == "ERROR" || upper == "4") {
        onReply(false);
    } else if (m_step == Step::Identify && !upper.startsWith("AT")) {
        m_model << QString::fromLatin1(o.line);
    }
}

void ModemDevice::onReply(bool ok) {
    m_command->stop();
    switch (m_step) {
    case Step::Reset:
        // ERROR to reset or setup breaks out of the switch into the failure below.
        if (!ok) break;
        send(Step::Setup, "AT S0=0 E1 V1 Q0");
        return;
    case Step::Setup:
        if (!ok) break;
        send(Step::Identify, "AT I");
        return;
    case Step::Identify: // a modem that does not say its model still works
        send(Step::Vcid, "AT+VCID=1");
        return;
    // If AT+VCID=1 is refused, AT#CID=1 is tried. A success falls through to the shared Ready code
    // with m_step still Vcid, so the Cid branch below is skipped.
    case Step::Vcid:
        if (!ok) {
            send(Step::Cid, "AT#CID=1");
            return;
        }
        m_callerIdAccepted = true;
        m_callerIdCommand = QStringLiteral("AT+VCID=1");
        [[fallthrough]];
    case Step::Cid:
        if (m_step == Step::Cid) {
            // A refused AT#CID=1 still reaches Ready, since rings are still reported; only the
            // status text differs.
            m_callerIdAccepted = ok;
            if (ok) m_callerIdCommand = QStringLiteral("AT#CID=1");
        }
        m_step = Step::Ready;
        // A modem that is ready needs no pending retry.
        m_retry->stop();
        setStatus(
            m_callerIdAccepted
                ? QStringLiteral("调制解调器 %1 已就绪，来电显示已打开").arg(m_portName)
                : QStringLiteral("调制解调器 %1 已就绪，但它不接受来电显示命令 (AT+VCID=1, AT#CID=1)：收不到来电号码")
                      .arg(m_portName));
        setLineUp(true);
        emit initFinished(true);
        return;
    // Replies that arrive after close or after Ready do nothing.
    case Step::Closed:
    case Step::Ready:
        return;
    }
    fail(QStringLiteral("调制解调器 %1 拒绝了 \"%2\"，%3 秒后重试")
             .arg(m_portName, QString::fromLatin1(m_lastCommand))
             .arg(m_retry->interval() / 1000.0));
}

void ModemDevice::onError(QSerialPort::SerialPortError error) {
    // The no-error report and timeouts are not disconnections; any other error ends the session
    // and starts the retry cycle.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !m_port) return;
    fail(QStringLiteral("调制解调器 %1 断开了 (%2)：插好后会自动重新连接").arg(m_portName, m_port->errorString()));
}

void ModemDevice::releasePort() {
    if (m_port) {
        m_port->disconnect(this);
        m_port->close();
        m_port->deleteLater();
        m_port = nullptr;
    }
    // Closed makes onLine and onReply ignore any lines still arriving.
    m_step = Step::Closed;
    m_parser.reset();
}

// Sets the status before the line goes down and emits initFinished(false) on each call, including
// each failed retry; the retry is armed only while the source is still open for events.
void ModemDevice::fail(const QString& status) {
    m_command->stop();
    m_blockQuiet->stop();
    releasePort();
    setStatus(status);
    setLineUp(false);
    emit initFinished(false);
    if (isOpenForEvents()) m_retry->start();
}
