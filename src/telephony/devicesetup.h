#pragma once

#include "core/callerid/device.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// 来电设备设置: the caller-ID source (none, the simulated box, a modem, a network caller-ID server,
// a switchboard as an extension or as a static trunk), its port, server or switchboard, and the
// sound input for recordings, saved into lhdesk.ini. 测试 opens the
// chosen source on its own and says what it found; 保存 saves and switches the running source
// without a restart.
class DeviceSetupWindow : public QWidget {
    Q_OBJECT
public:
    DeviceSetupWindow();
    ~DeviceSetupWindow() override;

    // What the controls say, as the settings file would hold it.
    DeviceSettings chosen() const;
    // The probe under way, if any (for tests).
    bool testing() const { return m_probe != nullptr; }

private:
    void load(const DeviceSettings& s);
    void sourceChanged();
    void refreshPorts();
    void refreshInputs();
    void runTest();
    void finishTest(const QString& text);
    void save();
    void resumeRunning();

    QComboBox* cboSource;
    QComboBox* cboPort; // serial ports, editable
    QLineEdit* txtBaud;
    QLineEdit* txtHost;
    QSpinBox* spnNcidPort;
    QLineEdit* txtLines;
    QLineEdit* txtSipUser;   // the extension
    QLineEdit* txtSipSecret; // its password, never shown
    QComboBox* cboTransport; // UDP, TCP
    QLineEdit* txtListen;    // the desk's own address for a static trunk (empty: every address)
    QSpinBox* spnListenPort;
    QLineEdit* txtPeers; // the switchboards' addresses
    QComboBox* cboInput; // sound inputs
    QSpinBox* spnSilence;
    QPushButton* cmdTest;
    QPushButton* cmdSave;
    QPushButton* cmdClose;
    QLabel* lblResult;
    std::unique_ptr<CallerIdDevice> m_probe;
    QTimer* m_probeTimeout;
    bool m_pausedRunning = false; // the running source let go of its port for the test
};
