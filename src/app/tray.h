#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

// The notification-area icon of the main window. Where the desktop has no tray (a plain X server,
// the offscreen platform) there is none, and "最小化" minimises instead of hiding.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QWidget* mainWindow);
    ~TrayIcon() override;
    bool available() const;
    QString toolTip() const { return m_tip; }
    void remove();

signals:
    void leftButtonReleased();

private:
    QSystemTrayIcon* m_icon = nullptr;
    QString m_tip;
};
