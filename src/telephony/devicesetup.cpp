/*
 * A window for choosing and testing the caller-ID source. The constructor builds the form, fills
 * the port and input lists, then loads the stored settings; sourceChanged() enables only the
 * fields the chosen kind reads. chosen() reads the form back into DeviceSettings, which both
 * runTest() and save() start from. runTest() builds a throwaway device of the chosen kind, pausing
 * the running source for modem and SIP tests. finishTest() ends the test on the first answer,
 * failure or timeout, and resumeRunning() lifts the pause. save() checks the required fields,
 * writes the settings and restarts the running source.
 */
#include "telephony/devicesetup.h"

#include "widgets/windowutils.h"

#include "core/callerid/linedevice.h"
#include "core/callerid/modemdevice.h"
#include "core/callerid/nciddevice.h"
#include "core/callerid/sipdevice.h"
#include "core/callerid/soundinput.h"
#include "widgets/formregistry.h"
#include "widgets/ports.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How long a test waits for the device before finishTest reports a timeout: 15000 ms, so 15
// seconds.
constexpr int kProbeTimeoutMs = 15000;
// The first input item, with an empty string as its data; chosen() maps this text back to that
// data.
const QString kDefaultInput = QStringLiteral("系统默认输入");
// The item whose data "none" stands for no recording input.
const QString kNoInput = QStringLiteral("不录音");
} // namespace

// A top-level window owned by the main window and deleted on close, so the destructor's clean-up
// always runs.
DeviceSetupWindow::DeviceSetupWindow() : QWidget(forms().mainWindow(), Qt::Window), m_probeTimeout(new QTimer(this)) {
    setObjectName(QStringLiteral("DeviceSetupWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("来电设备设置"));

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    cboSource = named(new QComboBox(this), "cboSource");
    // Each item's data is the backend key kept in DeviceSettings; load(), sourceChanged(),
    // runTest() and save() compare against these keys, so the texts may change but the data must
    // not.
    cboSource->addItem(QStringLiteral("不使用来电设备"), QStringLiteral("none"));
    cboSource->addItem(QStringLiteral("模拟录音盒 (lhdesk-phone)"), QStringLiteral("sim"));
    cboSource->addItem(QStringLiteral("来电显示调制解调器 (串口/USB)"), QStringLiteral("modem"));
    cboSource->addItem(QStringLiteral("网络来电显示服务器 (NCID)"), QStringLiteral("ncid"));
    cboSource->addItem(QStringLiteral("交换机分机 (SIP 注册)"), QStringLiteral("sip"));
    cboSource->addItem(QStringLiteral("交换机直连 (SIP 中继)"), QStringLiteral("sip-listen"));
    cboPort = named(new QComboBox(this), "cboPort");
    // Editable so that a port the scan did not find can be typed in.
    cboPort->setEditable(true);
    txtBaud = named(new QLineEdit(this), "txtBaud");
    txtHost = named(new QLineEdit(this), "txtHost");
    // One box serves as the NCID server port and, for the sip kind, as the PBX port; see load()
    // and chosen().
    spnNcidPort = named(new QSpinBox(this), "spnNcidPort");
    spnNcidPort->setRange(1, 65535);
    txtLines = named(new QLineEdit(this), "txtLines");
    txtLines->setPlaceholderText(QStringLiteral("线路名称，用逗号分开 (可不填)"));
    txtSipUser = named(new QLineEdit(this), "txtSipUser");
    txtSipSecret = named(new QLineEdit(this), "txtSipSecret");
    txtSipSecret->setEchoMode(QLineEdit::Password);
    cboTransport = named(new QComboBox(this), "cboTransport");
    // The item data is the sipTcp flag: index 0 is UDP (false) and index 1 is TCP (true), matching
    // load()'s setCurrentIndex.
    cboTransport->addItem(QStringLiteral("UDP"), false);
    cboTransport->addItem(QStringLiteral("TCP"), true);
    txtListen = named(new QLineEdit(this), "txtListen");
    txtListen->setPlaceholderText(QStringLiteral("不填：本机所有地址"));
    spnListenPort = named(new QSpinBox(this), "spnListenPort");
    spnListenPort->setRange(1, 65535);
    txtPeers = named(new QLineEdit(this), "txtPeers");
    txtPeers->setPlaceholderText(QStringLiteral("交换机的地址，用逗号分开"));
    cboInput = named(new QComboBox(this), "cboInput");
    cboInput->setEditable(true);
    spnSilence = named(new QSpinBox(this), "spnSilence");
    spnSilence->setRange(1, 3600);
    spnSilence->setSuffix(QStringLiteral(" 秒"));
    cmdTest = named(new QPushButton(QStringLiteral("测试"), this), "cmdTest");
    cmdSave = named(new QPushButton(QStringLiteral("保存"), this), "cmdSave");
    cmdClose = named(new QPushButton(QStringLiteral("关闭"), this), "cmdClose");
    lblResult = named(new QLabel(this), "lblResult");
    lblResult->setWordWrap(true);
    lblResult->setMinimumHeight(60);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("来电设备："), cboSource);
    form->addRow(QStringLiteral("串口："), cboPort);
    form->addRow(QStringLiteral("波特率："), txtBaud);
    form->addRow(QStringLiteral("服务器地址："), txtHost);
    form->addRow(QStringLiteral("服务器端口："), spnNcidPort);
    form->addRow(QStringLiteral("分机号："), txtSipUser);
    form->addRow(QStringLiteral("分机密码："), txtSipSecret);
    form->addRow(QStringLiteral("传输方式："), cboTransport);
    form->addRow(QStringLiteral("本机地址："), txtListen);
    form->addRow(QStringLiteral("本机端口："), spnListenPort);
    form->addRow(QStringLiteral("允许的交换机："), txtPeers);
    form->addRow(QStringLiteral("线路："), txtLines);
    form->addRow(QStringLiteral("录音输入："), cboInput);
    form->addRow(QStringLiteral("静音挂机："), spnSilence);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdTest);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(lblResult);
    all->addLayout(buttons);
    // As tall as its rows and the line that tells a test's result need, no taller.
    resize(520, sizeHint().height() + 24);
    CentreWindow(this);

    // A single shot, so a test times out at most once; finishTest stops it on any earlier answer.
    m_probeTimeout->setSingleShot(true);
    m_probeTimeout->setInterval(kProbeTimeoutMs);
    connect(m_probeTimeout, &QTimer::timeout, this, [this] { finishTest(QStringLiteral("测试超时：设备没有回答")); });
    connect(cboSource, &QComboBox::currentIndexChanged, this, &DeviceSetupWindow::sourceChanged);
    connect(cmdTest, &QPushButton::clicked, this, &DeviceSetupWindow::runTest);
    connect(cmdSave, &QPushButton::clicked, this, &DeviceSetupWindow::save);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    // The lists must be filled before load(), which looks the stored port and input up in them and
    // falls back to edit text when they are not listed.
    refreshPorts();
    refreshInputs();
    load(LoadDeviceSettings());
}

DeviceSetupWindow::~DeviceSetupWindow() {
    // The probe goes first and the pause is lifted after it, so a window closed in mid-test does
    // not leave the running source paused.
    m_probe.reset();
    resumeRunning();
}

void DeviceSetupWindow::refreshPorts() {
    // Appends without clearing, which is fine because it runs only once, from the constructor. The
    // text adds the description, while the data keeps the bare location.
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        QString text = p.systemLocation();
        if (!p.description().isEmpty()) text += QStringLiteral("  (%1)").arg(p.description());
        cboPort->addItem(text, p.systemLocation());
    }
}

void DeviceSetupWindow::refreshInputs() {
    cboInput->addItem(kDefaultInput, QString());
    cboInput->addItem(kNoInput, QStringLiteral("none"));
    for (const QString& name : SoundInput::inputNames())
        cboInput->addItem(name, name);
}

void DeviceSetupWindow::load(const DeviceSettings& s) {
    // An unknown or empty backend key makes findData return -1, so qMax falls back to index 0, the
    // "none" item.
    cboSource->setCurrentIndex(qMax(0, cboSource->findData(s.backend)));
    const int port = cboPort->findData(s.modemPort);
    if (port >= 0)
        cboPort->setCurrentIndex(port);
    else
        cboPort->setEditText(s.modemPort);
    txtBaud->setText(QString::number(s.baud));
    txtHost->setText(s.host);
    // The shared port box shows sipPort for sip and ncidPort for every other kind.
    spnNcidPort->setValue(s.backend == QLatin1String("sip") ? s.sipPort : s.ncidPort);
    txtSipUser->setText(s.sipUser);
    txtSipSecret->setText(s.sipSecret);
    cboTransport->setCurrentIndex(s.sipTcp ? 1 : 0);
    txtListen->setText(s.sipListen);
    spnListenPort->setValue(s.sipListenPort);
    txtPeers->setText(s.peers.join(QStringLiteral(", ")));
    txtLines->setText(s.lines.join(QStringLiteral(", ")));
    const int input = cboInput->findData(s.input);
    if (input >= 0)
        cboInput->setCurrentIndex(input);
    else
        cboInput->setEditText(s.input);
    spnSilence->setValue(s.silence);
    // Called directly because setting an index equal to the current one fires no change signal,
    // and the enabled fields would then stay stale.
    sourceChanged();
}

DeviceSettings DeviceSetupWindow::chosen() const {
    DeviceSettings s;
    s.backend = cboSource->currentData().toString();
    // A port picked from the list gives its path; one typed by hand is taken as typed.
    const int picked = cboPort->findText(cboPort->currentText());
    s.modemPort = picked >= 0 ? cboPort->itemData(picked).toString() : cboPort->currentText().trimmed();
    bool ok = false;
    const int baud = txtBaud->text().trimmed().toInt(&ok);
    // A blank, non-numeric, zero or negative baud becomes 115200: "abc" gives 115200, while "9600"
    // gives 9600.
    s.baud = ok && baud > 0 ? baud : 115200;
    // An empty host becomes 127.0.0.1.
    s.host = txtHost->text().trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : txtHost->text().trimmed();
    s.ncidPort = spnNcidPort->value();
    // Both ports are taken from the one shared box; the backend decides which of them is read.
    s.sipPort = spnNcidPort->value();
    s.sipUser = txtSipUser->text().trimmed();
    s.sipSecret = txtSipSecret->text();
    s.sipTcp = cboTransport->currentData().toBool();
    s.sipListen = txtListen->text().trimmed();
    s.sipListenPort = spnListenPort->value();
    // Split on commas, trimmed, with blanks dropped: "a, ,b" gives [a, b].
    for (const QString& peer : txtPeers->text().split(QLatin1Char(',')))
        if (!peer.trimmed().isEmpty()) s.peers << peer.trimmed();
    for (const QString& name : txtLines->text().split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty()) s.lines << name.trimmed();
    const int input = cboInput->findText(cboInput->currentText());
    // As with the port, a listed input gives its data (empty for the default, "none" for no
    // recording), and a typed name is taken trimmed.
    s.input = input >= 0 ? cboInput->itemData(input).toString() : cboInput->currentText().trimmed();
    s.silence = spnSilence->value();
    return s;
}

// Enables only the fields that the chosen kind reads and clears the previous result line.
void DeviceSetupWindow::sourceChanged() {
    const QString kind = cboSource->currentData().toString();
    const bool modem = kind == QLatin1String("modem"), ncid = kind == QLatin1String("ncid");
    const bool extension = kind == QLatin1String("sip"), trunk = kind == QLatin1String("sip-listen");
    cboPort->setEnabled(modem);
    txtBaud->setEnabled(modem);
    txtHost->setEnabled(ncid || extension);
    spnNcidPort->setEnabled(ncid || extension);
    txtSipUser->setEnabled(extension);
    txtSipSecret->setEnabled(extension);
    cboTransport->setEnabled(extension);
    txtListen->setEnabled(trunk);
    spnListenPort->setEnabled(trunk);
    txtPeers->setEnabled(extension || trunk);
    txtLines->setEnabled(ncid || extension || trunk);
    // Only the real lines take their sound from an input; the simulated box makes its own.
    cboInput->setEnabled(modem || ncid || extension || trunk);
    spnSilence->setEnabled(modem || ncid || extension || trunk);
    lblResult->clear();
}

void DeviceSetupWindow::runTest() {
    // Only one test runs at a time: m_probe is set while a test runs, and finishTest releases it.
    if (m_probe) return;
    const DeviceSettings s = chosen();
    // The none and sim kinds are not probed; each only explains itself in the result line.
    if (s.backend == QLatin1String("none")) {
        lblResult->setText(QStringLiteral("不使用来电设备：没有来电显示，也不录音。"));
        return;
    }
    if (s.backend == QLatin1String("sim")) {
        lblResult->setText(
            QStringLiteral("模拟录音盒：用 lhdesk-phone 模拟来电，例如 lhdesk-phone ring 1 13800138000"));
        return;
    }
    if (s.backend == QLatin1String("modem")) {
        // The running source may hold the port: it lets go until the test is over.
        if (CallerIdPort* calls = Ports::callerId()) {
            calls->pauseCallerId(true);
            // Set only when a running source exists and was paused, so resumeRunning undoes only a
            // pause that happened.
            m_pausedRunning = true;
        }
        auto modem = std::make_unique<ModemDevice>(s.modemPort, s.baud);
        // The test checks the line only, not the recording input.
        modem->setUseSoundInput(false);
        ModemDevice* m = modem.get();
        // On failure the device's status is shown. On success the line names the port, adds the
        // model when known, and says whether the caller-ID command was accepted.
        connect(m, &ModemDevice::initFinished, this, [this, m](bool ok) {
            if (!ok) {
                finishTest(QStringLiteral("测试失败：") + m->status());
                return;
            }
            QString text = QStringLiteral("找到调制解调器 %1").arg(m->portName());
            if (!m->model().isEmpty()) text += QStringLiteral("：%1").arg(m->model());
            text += m->callerIdAccepted() ? QStringLiteral("\n来电显示已打开 (%1)").arg(m->callerIdCommand())
                                          : QStringLiteral("\n它不接受来电显示命令：收不到来电号码");
            finishTest(text);
        });
        m_probe = std::move(modem);
    } else if (s.backend == QLatin1String("sip") || s.backend == QLatin1String("sip-listen")) {
        // The running source lets go of its port and its registration until the test is over.
        if (CallerIdPort* calls = Ports::callerId()) {
            calls->pauseCallerId(true);
            m_pausedRunning = true;
        }
        SipSettings sip;
        // sip registers as an extension with the PBX, while sip-listen waits as a trunk on the
        // listen address and port and accepts the listed peers.
        sip.registering = s.backend == QLatin1String("sip");
        sip.extension = s.sipUser;
        sip.pbx = s.host;
        // The spin box range of 1 to 65535 keeps this cast in range.
        sip.pbxPort = quint16(s.sipPort);
        sip.tcp = s.sipTcp;
        sip.secret = s.sipSecret.toUtf8();
        sip.listenAddress = s.sipListen;
        sip.listenPort = quint16(s.sipListenPort);
        sip.peers = s.peers;
        auto probe = std::make_unique<SipDevice>(sip, 1);
        probe->setUseSoundInput(false);
        SipDevice* d = probe.get();
        // Success is the device turning ready; a status message that arrives before that counts as
        // a failure.
        connect(d, &SipDevice::readyChanged, this, [this, d](bool ready) {
            if (ready) finishTest(d->status());
        });
        connect(d, &LineDevice::statusMessage, this, [this, d](const QString& text) {
            if (!d->ready()) finishTest(QStringLiteral("测试失败：") + text);
        });
        m_probe = std::move(probe);
    } else {
        // Any other key, in practice ncid, probes the NCID server at the given host and port with
        // the line names.
        auto server = std::make_unique<NcidDevice>(s.host, quint16(s.ncidPort), s.lines, 1);
        server->setUseSoundInput(false);
        NcidDevice* n = server.get();
        // s is captured by value, so the host and port shown are those of this test even if the
        // form is edited meanwhile.
        connect(n, &NcidDevice::greeted, this, [this, s](const QString& greeting) {
            finishTest(QStringLiteral("已连接来电显示服务器 %1:%2\n%3").arg(s.host).arg(s.ncidPort).arg(greeting));
        });
        // A status message while not connected ends the test as a failure.
        connect(n, &LineDevice::statusMessage, this, [this, n](const QString& text) {
            if (!n->connected()) finishTest(QStringLiteral("测试失败：") + text);
        });
        m_probe = std::move(server);
    }
    // The label, button and timer are set before opening, so an answer that arrives during
    // QNV_OpenDevice still finds m_probe set and ends the test properly.
    lblResult->setText(QStringLiteral("正在测试…"));
    cmdTest->setEnabled(false);
    m_probeTimeout->start();
    m_probe->QNV_OpenDevice(0, 0, QString());
}

void DeviceSetupWindow::finishTest(const QString& text) {
    m_probeTimeout->stop();
    lblResult->setText(text);
    cmdTest->setEnabled(true);
    // With no probe left, only the label and the button change.
    if (!m_probe) return;
    // Not from inside the probe's own signal: it goes once the event loop is back.
    CallerIdDevice* probe = m_probe.release();
    probe->QNV_CloseDevice(DeviceCall::CloseAll, 0);
    probe->deleteLater();
    resumeRunning();
}

void DeviceSetupWindow::resumeRunning() {
    // std::exchange clears the flag as it reads it, so the pause is lifted at most once, whether
    // by finishTest or by the destructor.
    if (!std::exchange(m_pausedRunning, false)) return;
    if (CallerIdPort* calls = Ports::callerId()) calls->pauseCallerId(false);
}

void DeviceSetupWindow::save() {
    const DeviceSettings s = chosen();
    // A modem needs a port; sip needs an extension and a host. Nothing is saved until these checks
    // pass.
    if (s.backend == QLatin1String("modem") && s.modemPort.isEmpty()) {
        lblResult->setText(QStringLiteral("请选择或填写调制解调器的串口"));
        return;
    }
    if (s.backend == QLatin1String("sip") && (s.sipUser.isEmpty() || s.host.isEmpty())) {
        lblResult->setText(QStringLiteral("请填写分机号和交换机的地址"));
        return;
    }
    // On a write failure the running source is left as it was.
    if (!SaveDeviceSettings(s)) {
        lblResult->setText(QStringLiteral("无法保存设置文件 lhdesk.ini"));
        return;
    }
    lblResult->setText(QStringLiteral("已保存，来电设备已切换"));
    // The saved settings take effect at once by restarting the running source, when there is one.
    if (CallerIdPort* calls = Ports::callerId()) calls->restartCallerId();
}
