#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The notification-area icon of the main window, with its menu: 显示主窗口 and 关闭 (the normal
// shutdown). Where the desktop has no tray (a plain X server,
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
    void showRequested();  // 显示主窗口
    void closeRequested(); // 关闭
    void aboutRequested(); // 关于 (日志): where the log is, a report copied

private:
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QString m_tip;
};
