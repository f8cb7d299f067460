#include "app/mainwindow.h"
#include "core/db/changefeed.h"
#include "core/db/database.h"

#include "core/rules/layoutrules.h"
#include "widgets/accessibility.h"

#include "app/callhandling.h"
#include "app/shutdown.h"
#include "app/statusline.h"
#include "app/supportreport.h"
#include "app/tray.h"
#include "bookings/modifybooking.h"
#include "bookings/queries.h"
#include "bookings/today.h"
#include "bookings/workbench.h"
#include "clients/clientlist.h"
#include "core/callerid/linedevice.h"
#include "core/frontdesk/frontdesk.h"
#include "core/frontdesk/reminderpass.h"
#include "core/rules/callstatus.h"
#include "core/rules/purview.h"
#include "core/rules/recordings.h"
#include "core/rules/skinrules.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "core/system/log.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "operators/operatoreditor.h"
#include "operators/operators.h"
#include "settings/recordingsettings.h"
#include "settings/settingspage.h"
#include "settings/skindialog.h"
#include "telephony/devicesetup.h"
#include "telephony/waitclient.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/skin.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QUrl>

#include <array>
#include <functional>

namespace {

const QString kMakerPage = QStringLiteral("https://www.lanheng-soft.example/");

QImage loadAsset(const QString& relative) {
    return QImage(ProgramFolder::asset(relative));
}

} // namespace

// ---------------------------------------------------------------- MenuButton

MenuButton::MenuButton(int index, QWidget* parent) : QWidget(parent), m_index(index) {
    setObjectName(QStringLiteral("Picture4_%1").arg(index));
    setFixedSize(Px(1035), Px(1200));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

QString MenuButton::caption() const {
    return Form1::menuCaption(m_index);
}

void MenuButton::setLook(Look look) {
    if (m_look == look) return;
    m_look = look;
    update();
}

void MenuButton::paintEvent(QPaintEvent*) {
    auto* main = qobject_cast<Form1*>(window());
    QPainter p(this);
    QImage cell(size(), QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        QPainter cp(&cell);
        // The banner picture under the button (source = the button's own rectangle).
        if (main && !main->background().isNull())
            cp.drawImage(QPoint(0, 0), main->background(), QRect(mapTo(main, QPoint(0, 0)), size()));
    }
    if (main && m_look != Look::Normal) {
        QImage overlay = main->overlay();
        if (!overlay.isNull()) Blend(overlay, cell, m_look == Look::Selected ? 150 : 80);
    }
    p.drawImage(0, 0, cell);
    DrawImageFile(ProgramFolder::asset(QStringLiteral("image/%1.png").arg(m_index)), p, 10, 8);
    // showWord prints the caption at (10, 65).
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x10, 0x2A, 0x43));
    p.drawText(QRect(0, 63, width(), 16), Qt::AlignHCenter | Qt::AlignTop, caption());
    if (hasFocus()) { // where the keyboard is
        p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void MenuButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit pressed(m_index);
}

void MenuButton::enterEvent(QEnterEvent*) {
    emit hovered(m_index);
}

void MenuButton::focusInEvent(QFocusEvent*) {
    update();
}

void MenuButton::focusOutEvent(QFocusEvent*) {
    update();
}

// ---------------------------------------------------------------- Form1

namespace {
QString ConnectionLostText() {
    return Form1::kServerAwayText;
}
} // namespace

QString Form1::menuCaption(int index) {
    static const QStringList captions = {QString(),
                                         QStringLiteral("预订业务"),
                                         QStringLiteral("预订操作"),
                                         QStringLiteral("客户管理"),
                                         QStringLiteral("查询管理"),
                                         QStringLiteral("基本设置")};
    return index >= 1 && index <= 5 ? captions.at(index) : QString();
}

Form1::Form1() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(MessageBox::appTitle());
    setWindowIcon(ApplicationIcon());
    setMouseTracking(true);
    RegisterMainWindow(this);
    // Several desks on one server: a lost connection stays on the status line, in red, until the
    // server is back (never "就绪" meanwhile); its return is said once. The loss also stands as a
    // notice until seen: what was typed meanwhile may not have been stored.
    connect(&ChangeFeed::program(), &ChangeFeed::connectionLost, this, [this](const QString&) {
        m_serverAway = true;
        showServerMark();
        showNotice(ConnectionLostText() + QStringLiteral(" ") +
                   Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    });
    connect(&ChangeFeed::program(), &ChangeFeed::connectionRestored, this, [this] {
        m_serverAway = false;
        showServerMark();
        showStatus(QStringLiteral("已重新连接数据库服务器"), 2);
    });
    if (Db::isServer()) ChangeFeed::program().start();

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Picture3 = new QWidget(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setMouseTracking(true);
    Picture3->installEventFilter(this);

    for (int i = 1; i <= 5; ++i) {
        auto* b = new MenuButton(i, Picture3);
        b->move(Px(240 + 1200 * (i - 1)), Px(420));
        connect(b, &MenuButton::pressed, this, &Form1::Picture4_MouseDown);
        connect(b, &MenuButton::hovered, this, [this, b](int) {
            if (!MenuHover) {
                MenuHover = true;
                b->setLook(MenuButton::Look::Hover);
            }
            showWord();
        });
        // From the keyboard too: Tab reaches it, Enter or Space opens it, and Alt+1 … Alt+5.
        b->setToolTip(QStringLiteral("%1 (Alt+%2)").arg(b->caption()).arg(i));
        b->setAccessibleDescription(QStringLiteral("Alt+%1").arg(i));
        MakeKeyboardClickable(b, b->caption());
        // From every window of the program: in a small window the key is the menu's, never a
        // digit typed into its box.
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + i)), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { Picture4_MouseDown(i); });
        Picture4[size_t(i)] = b;
    }
    // The usual ends of a desktop program: Ctrl+Q closes as 关闭 does, F11 maximises and back.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this, &Form1::closeProgram);
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this, &Form1::toggleMaximized);
    // F1: where the log is, and a report for whoever looks after the desk's computer.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { ShowSupportReport(this); });

    Label16 = new QLabel(QStringLiteral("录音设备"), Picture3);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label16->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    ComboChannel = new QComboBox(Picture3);
    ComboChannel->setObjectName(QStringLiteral("ComboChannel"));
    // Its own height from the start: a combo box not yet shown is 30 pixels high and takes its
    // size hint only when first shown, which moved the pair down at the next layout.
    ComboChannel->setFixedSize(64, ComboChannel->sizeHint().height());
    ComboChannel->setAccessibleName(Label16->text());
    Label16->setBuddy(ComboChannel);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(Px(1700), Px(420));
    Image1->setScaledContents(true);
    const QStringList titles = {QStringLiteral("换肤"), QStringLiteral("最小化"), QStringLiteral("最大化"),
                                QStringLiteral("关闭")};
    QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(titles.at(i), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        // Transparent: the strip picture shows the button; the label is where the mouse acts.
        l->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: transparent; }"
                                        "QLabel:focus { border: 1px dotted white; }"));
        l->setToolTip(titles.at(i));
        MakeKeyboardClickable(l, titles.at(i));
        l->setFixedSize(Px(420), Px(420));
        l->setCursor(Qt::PointingHandCursor);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        *labels[i] = l;
    }

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(QPixmap(ProgramFolder::asset(QStringLiteral("image/logo.png"))));
    Image3->adjustSize();
    Image3->setCursor(Qt::PointingHandCursor);
    Image3->installEventFilter(this);
    Image3->setAccessibleName(QStringLiteral("岚衡软件工作室"));

    Label5 = new QLabel(QStringLiteral("岚衡--酒店宾馆客房预订管理软件  V2.0"), Picture3);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: bold;"));
    Label5->adjustSize();

    lblTitle2 = new QLabel(this);
    lblTitle2->setObjectName(QStringLiteral("lblTitle2"));
    lblTitle2->setStyleSheet(QStringLiteral("color: #0B3C66;"));
    Label7 = new QLabel(QStringLiteral("技术支持：岚衡软件工作室"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setStyleSheet(QStringLiteral("color: #005FA2;"));
    Label7->setCursor(Qt::PointingHandCursor);
    Label7->installEventFilter(this);
    MakeKeyboardClickable(Label7, Label7->text(), ClickRole::Link);
    Label7->adjustSize();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(60000);
    connect(Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);

    m_overlay = loadAsset(QStringLiteral("image/overlay.png"));
    if (m_overlay.isNull()) {
        m_overlay = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        m_overlay.fill(QColor(255, 255, 255, 170));
    }

    m_status = new StatusLine(this);
    connect(m_status, &StatusLine::changed, lblTitle2, &QLabel::setText);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold;"));
    lblNotice->hide();
    cmdNotice = new QPushButton(QStringLiteral("知道了"), this);
    cmdNotice->setObjectName(QStringLiteral("cmdNotice"));
    cmdNotice->hide();
    connect(cmdNotice, &QPushButton::clicked, m_status, &StatusLine::dismissNotice);
    connect(m_status, &StatusLine::noticesChanged, this, &Form1::showNotices);
    connect(m_status, &StatusLine::shown, this, &Form1::statusShown);

    // Every orderly end runs the same housekeeping as "关闭".
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Form1::housekeepingAtQuit);
#ifndef QT_NO_SESSIONMANAGER
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(
            gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { closeProgram(); },
            Qt::DirectConnection);
#endif

    connect(this, &Form1::skinRequested, this, [] {
        Form2* skin = forms().get<Form2>();
        skin->show();
        skin->raise();
        skin->activateWindow();
    });

    // Load, in the designed order.
    placeNormal();
    m_status->setIdleText(idleStatusText());
    imageIcon_Set();
    showWord();
    m_tray = new TrayIcon(this);
    connect(m_tray, &TrayIcon::leftButtonReleased, this, &Form1::restoreFromTray);
    connect(m_tray, &TrayIcon::showRequested, this, &Form1::restoreFromTray);
    connect(m_tray, &TrayIcon::closeRequested, this, &Form1::closeProgram);
    connect(m_tray, &TrayIcon::aboutRequested, this, [this] { ShowSupportReport(this); });
    LoadRecordingSettings();
    QDir().mkpath(ProgramFolder::recordFolder());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    (new CallHandler(this))->start();
    showCallerIdStatus();
    FrontDesk::program().sourceStarted();
    LayoutHold = QStringLiteral("1");
    Timer1->start();
    Timer2->start();
    if (ComboChannel->count() == 0) Timer1->stop();
    showTitleStrip(0);
}

Form1::~Form1() {
    if (m_tray) m_tray->remove();
    UnregisterMainWindow(this);
}

void RegisterMainWindow(Form1* main) {
    forms().setMainWindow(main);
    Ports::install({main, main, main, main});
    InstallWorkbenchPort();
}

void UnregisterMainWindow(Form1* main) {
    if (forms().mainWindow() == main) forms().setMainWindow(nullptr);
    if (Ports::installed().navigation == main) Ports::install({});
}

QString Form1::idleStatusText() const {
    const QString who = CurrentOperator.UserName.isEmpty()
                            ? QString()
                            : QStringLiteral("操作员：") + CurrentOperator.UserName + QStringLiteral("    ");
    if (m_serverAway) return who + kServerAwayText;
    return who + QStringLiteral("就绪    F1 关于");
}

void Form1::showNotice(const QString& text) {
    qCWarning(lcUi).noquote() << "notice:" << text;
    m_status->notice(text);
}

QStringList Form1::notices() const {
    return m_status->notices();
}

void Form1::placeStatusLine() {
    const int lineTop = Picture1->height() + Px(90);
    // While a notice stands, the texts give it part of their room.
    const bool notice = !m_status->notices().isEmpty();
    lblTitle2->setGeometry(Px(240), lineTop, notice ? width() / 3 : width() / 2, Px(300));
    // Notices stand on the status line between its texts and the credit line.
    cmdNotice->adjustSize();
    cmdNotice->setFixedHeight(qMin(cmdNotice->sizeHint().height(), Px(400)));
    cmdNotice->move(Label7->x() - cmdNotice->width() - Px(150), lineTop + (Px(300) - cmdNotice->height()) / 2);
    const int noticeLeft = lblTitle2->x() + lblTitle2->width() + Px(120);
    lblNotice->setGeometry(noticeLeft, lineTop, qMax(0, cmdNotice->x() - Px(90) - noticeLeft), Px(300));
}

void Form1::showNotices() {
    placeStatusLine();
    const QStringList standing = m_status->notices();
    lblNotice->setVisible(!standing.isEmpty());
    cmdNotice->setVisible(!standing.isEmpty());
    if (standing.isEmpty()) return;
    QString text = standing.first();
    if (standing.size() > 1) text = QStringLiteral("（共 %1 条）").arg(standing.size()) + text;
    lblNotice->setToolTip(standing.join(QLatin1Char('\n')));
    // The file a notice names is at its end: a long text gives way in the middle.
    lblNotice->setText(lblNotice->fontMetrics().elidedText(text, Qt::ElideMiddle, lblNotice->width()));
    lblNotice->setAccessibleName(standing.first());
    lblNotice->raise();
    cmdNotice->raise();
}

void Form1::showServerMark() {
    lblTitle2->setStyleSheet(m_serverAway ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    m_status->setIdleText(idleStatusText());
    if (!statusLineBusy()) lblTitle2->setText(idleStatusText());
}

void Form1::ShowMsg(const QString& text, double seconds) {
    m_status->show(text, seconds);
}

bool Form1::statusLineBusy() const {
    return m_status->busy();
}

void Form1::placeNormal() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize designed(Px(15360), Px(11520) - Px(TaskbarHeight()));
    setGeometry(MainWindowPlacement(designed, s ? s->availableGeometry() : QRect()));
}

void Form1::placeTitleStrip(int top) {
    const int left = width() - Image1->width() - Px(100);
    Image1->move(left, top);
    const int base = width() - Image1->width();
    const int offsets[] = {-140, 280, 710, 1130};
    QLabel* labels[] = {Label1, Label2, Label3, Label4};
    for (int i = 0; i < 4; ++i)
        labels[i]->move(base + Px(offsets[i]), top);
    for (QLabel* l : labels)
        l->raise();
}

void Form1::showTitleStrip(int hoverLabel) {
    // No label, 换肤, 最小化, 最大化, 关闭 — in the normal and in the maximised look.
    static const int normal[] = {0, 4, 1, 2, 3};
    static const int maximised[] = {5, 10, 6, 7, 8};
    const int n = MaximizedState == 0 ? normal[hoverLabel] : maximised[hoverLabel];
    Image1->setPixmap(QPixmap(ProgramFolder::asset(QStringLiteral("image/button%1.gif").arg(n))));
    Image1->setProperty("picture", QStringLiteral("button%1.gif").arg(n));
}

void Form1::Form_Resize() {
    const int bottomStrip = Px(500);
    Picture1->setGeometry(0, 0, width(), height() - bottomStrip);
    Picture3->setGeometry(0, 0, width(), Px(1815));
    placeTitleStrip(Px(100));
    Image3->move(width() - Image3->width() - Px(100), Px(480));
    Label5->move(Px(240), Px(60));
    const int lineTop = Picture1->height() + Px(90);
    Label7->move(width() - Label7->width() - Px(300), lineTop);
    placeStatusLine();
    Label16->adjustSize();
    Label16->move(Px(240 + 1200 * 5 + 300), Px(420) + Px(1200) - ComboChannel->height() - Label16->height() - 2);
    ComboChannel->move(Label16->x(), Label16->y() + Label16->height() + 2);
    SetRei(this);
    SetWindowAlpha(this, Skin::windowAlpha(SkinWindowAlpha));
    update();
}

void Form1::resizeEvent(QResizeEvent*) {
    // The skin composes the background for the new size and hands it over (setBackground).
    forms().get<frmBack>()->SetBack();
    Form_Resize();
}

void Form1::setBackground(const QImage& composed) {
    if (!composed.isNull()) {
        m_background = composed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        m_background = DefaultBackground()
                           .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    repaintBanner();
}

int Form1::pictureAlpha() const {
    bool ok = false;
    const int a = SkinPictureAlpha.trimmed().toInt(&ok);
    return ok ? qBound(0, a, 255) : 200;
}

void Form1::repaintBanner() {
    update();
    for (int i = 1; i <= 5; ++i)
        if (Picture4[size_t(i)]) Picture4[size_t(i)]->update();
}

void Form1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_background.isNull()) p.drawImage(QPoint(0, 0), m_background);
    // The body carries the overlay blended with the picture alpha; the banner shows the picture.
    PaintBody(p, BodyRect(size()), m_overlay, pictureAlpha());
    p.fillRect(QRect(0, height() - Px(500), width(), Px(500)), QColor(0xDD, 0xE8, 0xF2));
    p.setPen(QColor(0x9F, 0xB8, 0xCF));
    p.drawLine(0, height() - Px(500), width(), height() - Px(500));
}

void Form1::SetRei(QWidget* w) {
    if (!w) return;
    // Rounded corners with a 16 × 16 corner ellipse.
    QPainterPath full;
    full.addRoundedRect(QRectF(0, 0, w->width(), w->height()), 8, 8);
    w->setMask(QRegion(full.toFillPolygon().toPolygon()));
}

void Form1::imageIcon_Set() {
    for (int i = 1; i <= 5; ++i)
        Picture4[size_t(i)]->setLook(MenuButton::Look::Normal);
}

void Form1::showWord() {
    for (int i = 1; i <= 5; ++i)
        Picture4[size_t(i)]->update();
}

void Form1::Picture4_MouseDown(int index) {
    if (index < 1 || index > 5) return;
    if (!HasPurview(CurrentOperator, index)) {
        FlashMessage(QStringLiteral("没有使用权限 ！"), 2);
        return;
    }
    CurrentPage = qint16(index);
    imageIcon_Set();
    Picture4[size_t(index)]->setLook(MenuButton::Look::Selected);
    showWord();
    LayoutHold = QStringLiteral("0");
    if (index == 2)
        Timer2->stop();
    else
        Timer2->start();
    // The screens left loaded behind (the workbench, today's bookings the minute timer keeps) go
    // out of sight: no Tab, no screen reader walks into them. So do the settings page's small
    // windows when another screen is chosen.
    for (int other = 1; other <= 5; ++other)
        if (other != index) hideScreen(other);
    if (index != 5) {
        HideSettingsWindows();
        for (QWidget* w :
             {static_cast<QWidget*>(forms().peek<frmCenterMa>()), static_cast<QWidget*>(forms().peek<frmUser>())})
            if (w) w->hide();
    }
    // The reminder pass runs before the screen reads its lists, so they show the states as stored
    // after it (the first 预订业务 after start included).
    if (index != 2) Timer2_Timer();
    unloadScreen(index);
    loadScreen(index);
    focusScreen(index);
    if (index == 1)
        if (Form3* bench = forms().peek<Form3>()) bench->Timer1_Timer();
}

void Form1::focusScreen(int index) {
    // The keyboard follows the menu into the chosen screen (the workbench: its phone box), unless
    // the focus is there already. While a small window is in front, this is where the focus goes
    // once the main window is active again.
    QWidget* screen = screenWidget(index);
    if (!screen || !screen->isVisible()) return;
    QWidget* focus = focusWidget();
    if (focus && screen->isAncestorOf(focus)) return;
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Form1::setChannelCount(int channels) {
    ComboChannel->clear();
    for (int i = 0; i < channels; ++i)
        ComboChannel->addItem(LeadingBlank(i + 1));
    ComboChannel->setCurrentIndex(0);
}

void Form1::Timer1_Timer() {
    RefreshRecordingSpace();
}

void Form1::refreshRecordingSpace() {
    RefreshRecordingSpace();
}

void Form1::relayout() {
    // The resize handler composes the background for the window's size and applies both alphas.
    QResizeEvent e(size(), size());
    QCoreApplication::sendEvent(this, &e);
    update();
}

void Form1::open(DeskWindow which) {
    switch (which) {
    case DeskWindow::WaitingCallers: {
        frmWaitClient* waiting = forms().get<frmWaitClient>();
        waiting->show();
        waiting->raise();
        waiting->activateWindow();
        break;
    }
    case DeskWindow::RecordingSettings:
        // The recording settings belong to the basic settings (and can delete every recording):
        // every way to them asks for the same right as the menu.
        if (!HasPurview(CurrentOperator, 5)) {
            FlashMessage(QStringLiteral("没有使用权限 ！"), 2);
            return;
        }
        ShowSettingsWindow(forms().get<frmRecordset>());
        break;
    case DeskWindow::Operators:
        ShowSettingsWindow(forms().get<frmCenterMa>());
        break;
    case DeskWindow::DeviceSetup:
        // The caller-ID source is a basic setting too, asked for by the same right.
        if (!HasPurview(CurrentOperator, 5)) {
            FlashMessage(QStringLiteral("没有使用权限 ！"), 2);
            return;
        }
        ShowSettingsWindow(forms().get<DeviceSetupWindow>());
        break;
    }
}

void Form1::showCallerIdStatus() {
    // A real line's source says on the status line what it finds (a missing port, a server back).
    CallEventRoute* route = CallEventRoute::of(this);
    if (auto* line = route ? qobject_cast<LineDevice*>(route->device()) : nullptr)
        connect(line, &LineDevice::statusMessage, this, [this](const QString& text) { ShowMsg(text, 3); });
}

void Form1::pauseCallerId(bool paused) {
    CallEventRoute* route = CallEventRoute::of(this);
    if (!route || !route->device()) return;
    CallHandler* calls = CallHandler::of(this);
    if (!calls) return;
    if (paused) {
        calls->close();
        return;
    }
    // The same source opens again and registers this window for its channels once more.
    calls->start();
}

void Form1::restartCallerId() {
    CallHandler* calls = CallHandler::of(this);
    if (!calls) return;
    calls->close();
    // What was just saved applies from now on, whatever --device said at the start.
    CallerIdBackend.clear();
    ComboChannel->clear();
    FrontDesk::program().resetChannels();
    calls->start(MakeCallerIdDevice(ChosenDeviceKind()));
    showCallerIdStatus();
    if (ComboChannel->count() > 0)
        Timer1->start();
    else
        Timer1->stop();
}

void InstallWorkbenchPort() {
    Ports::setWorkbench(
        [](bool load) -> WorkbenchPort* { return load ? forms().get<Form3>() : forms().peek<Form3>(); });
}

void Form1::Timer2_Timer() {
    LayoutHold = QStringLiteral("0");
    // The reminders keep going while another screen is in front: the pass runs over today's
    // bookings, and today's list, when it is loaded, shows what it did.
    m_thresholds = ReadReminderThresholds(m_thresholds).value;
    RunTodaysReminderPass(Clock::now(), m_thresholds);
    if (Form4* today = forms().peek<Form4>()) today->ReloadList(); // a failed read keeps the rows on show
}

void Form1::reopenCurrentScreen() {
    if (CurrentPage < 1 || CurrentPage > 5) return;
    unloadScreen(CurrentPage);
    loadScreen(CurrentPage);
}

void Form1::minimiseToTray() {
    if (m_tray && m_tray->available()) {
        hideToTray();
        return;
    }
    // No tray to come back from (a desktop without one, or none): the window goes to the task bar
    // as it is, its screens loaded, so whatever the window manager makes of it the body is never
    // left blank. The task bar or a call brings it back.
    m_minimised = true;
    showMinimized();
}

void Form1::hideToTray() {
    LayoutHold = QStringLiteral("1");
    // The workbench stays loaded (an incoming call lands in it); it goes out of sight with the window.
    for (int i = 2; i <= 5; ++i)
        unloadScreen(i);
    UnloadSettingsWindows();
    forms().unload<frmUser>();
    forms().unload<frmCenterMa>();
    forms().unload<Form10>();
    m_hiddenToTray = true;
    hide();
}

bool Form1::isHiddenToTray() const {
    return m_hiddenToTray || isMinimized();
}

void Form1::restoreFromTray() {
    const bool screensUnloaded = m_hiddenToTray;
    m_minimised = false;
    m_hiddenToTray = false;
    showNormal();
    raise();
    activateWindow();
    if (!screensUnloaded) return;
    LayoutHold = QStringLiteral("0");
    if (CurrentPage >= 1 && CurrentPage <= 5) {
        unloadScreen(CurrentPage);
        loadScreen(CurrentPage);
    }
}

void Form1::toggleMaximized() {
    if (MaximizedState == 0) {
        MaximizedState = 1;
        showTitleStrip(0);
        // The whole area the desktop leaves to windows (without its panels), not more: the status
        // line stays on the screen.
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        setGeometry(s ? s->availableGeometry() : QRect(0, 0, width(), height()));
    } else {
        MaximizedState = 0;
        showTitleStrip(0);
        placeNormal();
    }
    Delay(1);
    reopenCurrentScreen();
}

void Form1::closeProgram() {
    if (ShutdownSequence::of(this) || m_closeDeferred) return;
    if (WaitDepth() > 0) {
        // Inside another handler's wait: run nested, the shutdown would take its backup and end the
        // program while that handler still has steps (and writes) to come.
        m_closeDeferred = true;
        AfterWaits(this, [this] {
            m_closeDeferred = false;
            closeProgram();
        });
        return;
    }
    emit shutdownRequested();
    RunShutdown(this, [this] {
        if (m_tray) m_tray->remove();
        m_ended = true;
        QCoreApplication::exit(0);
    });
}

void Form1::housekeepingAtQuit() {
    if (ShutdownSequence::of(this)) return;
    emit shutdownRequested();
    RunShutdown(this, [this] {
        if (m_tray) m_tray->remove();
        m_ended = true;
    });
}

void Form1::openMakerPage() {
    QDesktopServices::openUrl(QUrl(kMakerPage));
}

bool Form1::event(QEvent* e) {
    // Back from the task bar: the screens are as they were left.
    if (e->type() == QEvent::WindowStateChange && !isMinimized()) m_minimised = false;
    return QWidget::event(e);
}

bool Form1::eventFilter(QObject* watched, QEvent* e) {
    QLabel* titles[] = {Label1, Label2, Label3, Label4};
    for (int i = 0; i < 4; ++i) {
        if (watched != titles[i]) continue;
        if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)
            showTitleStrip(i + 1);
        else if (e->type() == QEvent::Leave)
            showTitleStrip(0);
        else if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // 最小化 acts on mouse-down; the others on the click that follows.
            if (i == 1) minimiseToTray();
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            if (i == 0)
                emit skinRequested();
            else if (i == 2)
                toggleMaximized();
            else if (i == 3)
                closeProgram();
            return true;
        }
        return false;
    }
    if ((watched == Image3 || watched == Label7) && e->type() == QEvent::MouseButtonRelease) {
        openMakerPage();
        return true;
    }
    if (watched == Picture3) {
        if (e->type() == QEvent::MouseMove) {
            if (MenuHover) {
                imageIcon_Set();
                if (CurrentPage >= 1 && CurrentPage <= 5)
                    Picture4[size_t(CurrentPage)]->setLook(MenuButton::Look::Selected);
                MenuHover = false;
                showWord();
            }
            showTitleStrip(0);
        } else if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // The banner is the title strip: the only place that moves the window (a press on the
            // body or the bottom lines does not).
            DragWindow(this);
            reopenCurrentScreen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void Form1::closeEvent(QCloseEvent* e) {
    if (m_ended) {
        e->accept();
        return;
    }
    // Closed by the window manager (or by the session): the same end as "关闭".
    e->ignore();
    closeProgram();
}

// ---------------------------------------------------------------- the menu's screens

namespace {

// The five entries of the menu: how each screen is loaded and shown, unloaded and found. The
// workbench (entry 1) stays loaded while the program runs, so an incoming caller always has it.
struct MenuScreen {
    std::function<void()> load;
    std::function<void()> unload;
    std::function<bool()> loaded;
    std::function<QWidget*()> widget; // null when not loaded
};

template <class Screen> MenuScreen screenOf() {
    return {[] { forms().get<Screen>()->show(); }, [] { forms().unload<Screen>(); },
            [] { return forms().isLoaded<Screen>(); }, [] { return static_cast<QWidget*>(forms().peek<Screen>()); }};
}

const std::array<MenuScreen, 6>& menuScreens() {
    static const std::array<MenuScreen, 6> screens = {
        MenuScreen{},
        MenuScreen{[] { forms().get<Form3>()->openFromMenu(); }, [] {}, [] { return forms().isLoaded<Form3>(); },
                   [] { return static_cast<QWidget*>(forms().peek<Form3>()); }},
        screenOf<Form4>(), // 预订操作
        screenOf<Form5>(), // 客户管理
        screenOf<Form6>(), // 查询管理
        screenOf<Form7>(), // 基本设置
    };
    return screens;
}

} // namespace

void Form1::loadScreen(int index) {
    if (index < 1 || index > 5) return;
    menuScreens()[size_t(index)].load();
    if (QWidget* screen = screenWidget(index)) screen->setAccessibleName(menuCaption(index));
}

void Form1::unloadScreen(int index) {
    if (index >= 1 && index <= 5) menuScreens()[size_t(index)].unload();
}

bool Form1::isScreenLoaded(int index) {
    return index >= 1 && index <= 5 && menuScreens()[size_t(index)].loaded();
}

QWidget* Form1::screenWidget(int index) {
    return index >= 1 && index <= 5 ? menuScreens()[size_t(index)].widget() : nullptr;
}

void Form1::hideScreen(int index) {
    if (QWidget* w = screenWidget(index)) w->hide();
}
