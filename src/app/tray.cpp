/*
 * Builds the tray icon and its three-entry menu only when the desktop offers a tray. Otherwise
 * m_icon stays null and available() gives false, while the tooltip text is still kept for
 * toolTip().
 */
#include "app/tray.h"

#include "widgets/messagebox.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* mainWindow) : QObject(mainWindow) {
    m_tip = MessageBox::appTitle() + QStringLiteral("(版本 %1)").arg(QStringLiteral(LHDESK_VERSION));
    // The tip holds at most 64 characters, as it always did.
    m_tip.truncate(63);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_icon = new QSystemTrayIcon(mainWindow->windowIcon(), this);
    m_icon->setToolTip(m_tip);
    m_menu = new QMenu(mainWindow);
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->addAction(QStringLiteral("显示主窗口"), this, &TrayIcon::showRequested);
    m_menu->addAction(QStringLiteral("关于 (日志)"), this, &TrayIcon::aboutRequested);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("关闭"), this, &TrayIcon::closeRequested);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Only a plain click (Trigger) is passed on; double clicks and context-menu clicks are
        // not.
        if (r == QSystemTrayIcon::Trigger) emit leftButtonReleased();
    });
    m_icon->show();
}

TrayIcon::~TrayIcon() {
    // remove() does nothing when no tray icon was made.
    remove();
}

bool TrayIcon::available() const {
    return m_icon && m_icon->isVisible();
}

void TrayIcon::remove() {
    if (m_icon) m_icon->hide();
}
