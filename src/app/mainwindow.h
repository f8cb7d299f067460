#pragma once

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "core/rules/reminders.h"
#include "widgets/ports.h"

#include <array>

class StatusLine;
class TrayIcon;

// A menu button of the banner: the banner picture under it, the overlay blended in for the hover
// and selected looks, its icon at (10, 8) and its caption at (10, 65).
class MenuButton : public QWidget {
    Q_OBJECT
public:
    enum class Look { Normal, Hover, Selected };
    MenuButton(int index, QWidget* parent);
    int index() const { return m_index; }
    Look look() const { return m_look; }
    void setLook(Look look);
    QString caption() const;

signals:
    void pressed(int index);
    void hovered(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    int m_index;
    Look m_look = Look::Normal;
};

// The main window: banner with the five menu buttons, title strip, body, status and credit lines.
// The working screens dock over its body as child windows.
class Form1 : public QWidget, public StatusPort, public NavigationPort, public SkinPort, public CallerIdPort {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    static QString menuCaption(int index); // "预订业务" … "基本设置"

    // Puts `text` on the status line for `seconds` (one by default). Texts are shown one after
    // another, each for its time, while the caller goes on at once: a caller's number never waits
    // behind the texts of the events before it.
    void ShowMsg(const QString& text, double seconds = 1.0);
    QString idleStatusText() const;
    // What the status line says for as long as the database server is away.
    static inline const QString kServerAwayText = QStringLiteral("与数据库服务器的连接中断，正在重新连接…");
    // True while a text holds the status line or waits for its turn.
    bool statusLineBusy() const;
    // A failure that loses or endangers data (a call record not stored, a recording that failed):
    // shown on the status line, beside its texts, until the operator dismisses it (知道了).
    void showNotice(const QString& text);
    QStringList notices() const;

    void imageIcon_Set(); // every menu button in its normal look
    void showWord();      // captions on the five buttons
    void SetRei(QWidget* w);

    void Picture4_MouseDown(int index); // the menu click (also used by incoming calls)
    void Timer1_Timer();                // recording-space line, every minute
    void Timer2_Timer();                // today's bookings and a reminder pass, every minute

    // The caller-ID source's channels in the channel selector ("  1", "  2", …), the first chosen.
    void setChannelCount(int channels);

    // "最小化": out of sight into the tray where the desktop has one (hideToTray), else to the
    // task bar with the screens as they are.
    void minimiseToTray();
    // Into the tray: the main window hidden, every screen but the workbench unloaded.
    void hideToTray();
    // Left click on the tray icon, a call, a second start: the window back from the tray or the
    // task bar (the current screen loaded afresh after the tray).
    void restoreFromTray();
    void toggleMaximized(); // "最大化"
    void reopenCurrentScreen();
    // "关闭", and every other orderly end (the window manager's close, the end of the desktop
    // session, SIGTERM): the shutdown's housekeeping runs once, then the program ends. Asked for
    // while a handler waits, it starts only once that handler has returned.
    void closeProgram();
    // The program leaves its event loop without "关闭" (QCoreApplication::quit): the housekeeping
    // runs now unless it already has.
    void housekeepingAtQuit();
    bool programEnded() const { return m_ended; }
    // In the tray, or minimised (by 最小化 or by the window manager): out of the operator's sight.
    bool isHiddenToTray() const override;

    // What the screens ask of the main window (the ports of widgets/ports.h).
    QWidget* widget() override { return this; }
    void showStatus(const QString& text, double seconds) override { ShowMsg(text, seconds); }
    void open(DeskWindow which) override;
    void refreshRecordingSpace() override;
    void relayout() override;
    void restartCallerId() override;
    void pauseCallerId(bool paused) override;

    // Size and place as designed: 15360 × (11520 − taskbar) twips, centred.
    void placeNormal();
    // Shows the running caller-ID source's own status texts on the status line.
    void showCallerIdStatus();

    // The background picture of the body and banner (composed by the skin), and the overlay picture
    // blended over it and over a highlighted menu button.
    void setBackground(const QImage& composed) override;
    QImage background() const { return m_background; }
    QImage overlay() const override { return m_overlay; }
    int pictureAlpha() const;
    void repaintBanner() override;

    // Screens of the menu. Each area adds its screen here.
    static void loadScreen(int index);
    static void unloadScreen(int index);
    static bool isScreenLoaded(int index);
    static QWidget* screenWidget(int index); // the loaded screen of menu entry `index`, else null
    static void hideScreen(int index);

    qint16 CurrentPage = 0;
    bool MenuHover = false;
    int MaximizedState = 0;

signals:
    void shutdownRequested();
    void statusShown(const QString& text); // every text ShowMsg puts on the status line
    void skinRequested();                  // "换肤" clicked

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    QWidget* Picture1 = nullptr;
    QWidget* Picture3 = nullptr;
    std::array<MenuButton*, 6> Picture4{}; // indexes 1 to 5
    QLabel* Label16 = nullptr;
    QComboBox* ComboChannel = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblTitle2 = nullptr;
    QLabel* lblNotice = nullptr;      // the oldest notice not yet dismissed
    QPushButton* cmdNotice = nullptr; // 知道了: dismisses it
    QLabel* Label7 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    void Form_Resize();
    void placeTitleStrip(int top);
    void showTitleStrip(int hoverLabel); // 0 none, 1..4 the label under the mouse
    void openMakerPage();
    void showNotices();
    void placeStatusLine(); // the status line's texts, its notice and 知道了
    void focusScreen(int index);

    ReminderThresholds m_thresholds; // of the minute's reminder pass, as last read
    QImage m_background;
    QImage m_overlay;
    TrayIcon* m_tray = nullptr;
    bool m_hiddenToTray = false;
    bool m_minimised = false; // to the task bar by 最小化, for want of a tray
    bool m_closeDeferred = false;
    bool m_ended = false;
    StatusLine* m_status = nullptr; // the status line's texts; lblTitle2 shows them
    bool m_serverAway = false;
    void showServerMark();
};

// The one place the main window is registered: as the window registry's main window, behind the
// four ports of its side (status, navigation, skin, caller-ID), and with the workbench's port.
void RegisterMainWindow(Form1* main);
void UnregisterMainWindow(Form1* main);

// Hands the booking workbench to the screens that ask for it (loaded on first use); the main window
// does it when it is made, tests that have no main window do it themselves.
void InstallWorkbenchPort();
