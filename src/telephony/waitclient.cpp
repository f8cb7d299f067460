#include "telephony/waitclient.h"

#include "core/frontdesk/frontdesk.h"
#include "core/rules/purview.h"
#include "core/state.h"
#include "core/system/clock.h"
#include "core/system/delay.h"
#include "widgets/accessibility.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/ports.h"
#include "widgets/windowutils.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// ---------------------------------------------------------------- NowPhoneLabel

void NowPhoneLabel::setCaption(const QString& text) {
    setText(text);
}

void NowPhoneLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

// ---------------------------------------------------------------- frmWaitClient

namespace {

QPixmap minimiseGlyph() {
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9F, 0xC3, 0xE6), 1));
    p.setBrush(QColor(0x2E, 0x6D, 0xA4));
    p.drawRoundedRect(QRectF(1.5, 1.5, 19, 19), 4, 4);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(6, 14), QPointF(16, 14));
    return pm;
}

} // namespace

frmWaitClient::frmWaitClient() : QWidget(forms().mainWindow(), Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmWaitClient"));
    setWindowTitle(QStringLiteral("业务受理的客户"));
    resize(984, 330); // the list shows all its columns without scrolling
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("frmWaitClient { background: #EAF2FA; }"));

    labTitle = new QLabel(QStringLiteral("  业务受理的客户"), this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    labTitle->setGeometry(0, 0, width(), 34);
    labTitle->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3A7BB8, stop:1 #2E6DA4);"
                       "color: white; font-weight: bold; font-size: 14px;"));
    labTitle->installEventFilter(this);

    imgTitleMinimize = new QLabel(this);
    imgTitleMinimize->setObjectName(QStringLiteral("imgTitleMinimize"));
    imgTitleMinimize->setPixmap(minimiseGlyph());
    imgTitleMinimize->setGeometry(width() - 40, 6, 22, 22);
    imgTitleMinimize->setCursor(Qt::PointingHandCursor);
    imgTitleMinimize->setToolTip(QStringLiteral("最小化"));
    imgTitleMinimize->installEventFilter(this);
    MakeKeyboardClickable(imgTitleMinimize, QStringLiteral("最小化"));

    Label1 = new QLabel(QStringLiteral("待处理业务受理客户"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 42, 300, 22);
    Label1->setStyleSheet(QStringLiteral("font-weight: bold; color: #0B3C66;"));

    using Column = RecordColumn<WaitingCaller>;
    const Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter;
    m_callers = new RecordModel<WaitingCaller>({
        Column{QString(), 450, nullptr, a},
        Column{QStringLiteral("客户编号"), 1000,
               [](const WaitingCaller& w) { return w.clientKey > 0 ? QString::number(w.clientKey) : QString(); }, a},
        Column{QStringLiteral("姓名"), 1000, [](const WaitingCaller& w) { return w.name; }, a},
        Column{QStringLiteral("电话"), 1800, [](const WaitingCaller& w) { return w.number; }, a, GridSample::Phone},
        Column{QStringLiteral("地址"), 4500, [](const WaitingCaller& w) { return w.address; }, a},
        Column{QStringLiteral("职务"), 1200, [](const WaitingCaller& w) { return w.type; }, a, GridSample::Type},
        Column{QStringLiteral("单位"), 2200, [](const WaitingCaller& w) { return w.organisation; }, a},
        Column{QStringLiteral("来电时间"), 1800, [](const WaitingCaller& w) { return w.callTime; }, a},
    });
    msgClientOfAccept = new Grid(this, m_callers);
    msgClientOfAccept->setObjectName(QStringLiteral("msgClientOfAccept"));
    msgClientOfAccept->setGeometry(16, 66, width() - 32, 206);

    Label2 = new QLabel(QStringLiteral("最新来电："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 286, 80, 26);
    labNowPhone = new NowPhoneLabel(this);
    labNowPhone->setObjectName(QStringLiteral("labNowPhone"));
    labNowPhone->setGeometry(96, 286, 260, 26);
    labNowPhone->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold; font-size: 14px;"));

    cmdAcceptOk = new QPushButton(QStringLiteral("业务受理"), this);
    cmdAcceptOk->setObjectName(QStringLiteral("cmdAcceptOk"));
    cmdAcceptOk->setGeometry(width() - 136, 284, 120, 32);

    // The desk looks each queued number up and logs its call; the window lists what it found.
    connect(&FrontDesk::program(), &FrontDesk::callerListed, this, &frmWaitClient::showListedCaller);
    connect(labNowPhone, &NowPhoneLabel::doubleClicked, this, [this] { labNowPhone->setCaption(QString()); });
    connect(cmdAcceptOk, &QPushButton::clicked, this, &frmWaitClient::cmdAcceptOk_Click);

    RoundWindow(this);
    ShowTitle();
    CentreWindow(this);
}

void frmWaitClient::ShowTitle() {
    msgClientOfAccept->layOut(false);
}

int frmWaitClient::waitingCallers() const {
    return msgClientOfAccept->Rows() - 1;
}

void frmWaitClient::showListedCaller(const QString& caption, const std::optional<WaitingCaller>& listed) {
    labNowPhone->setCaption(caption);
    if (listed) {
        const WaitingCaller& c = *listed;
        m_callers->insertAt(0, c);
        highlightNewCaller();
        if (c.clientKey <= 0) return; // a caller who is no client: the label keeps showing the number
    }
    // The label clears itself after a short while. A timer, not a wait: the next caller is handled
    // at once, and a newer number that arrived meanwhile keeps its place on the label.
    QTimer::singleShot(int(200 * WaitFactor() + 0.5), this, [this, caption] {
        if (labNowPhone->text() == caption) labNowPhone->setCaption(QString());
    });
}

void frmWaitClient::highlightNewCaller() {
    // The newest caller, on top, is the one 业务受理 takes unless the operator picked another.
    if (msgClientOfAccept->Row() < 1) msgClientOfAccept->setRow(1);
}

void frmWaitClient::cmdAcceptOk_Click() {
    // Taking a caller over puts him on the workbench: the booking right is checked here too.
    if (!HasPurview(CurrentOperator, 1)) {
        FlashMessage(QStringLiteral("没有使用权限 ！"), 2);
        return;
    }
    Grid* g = msgClientOfAccept;
    if (std::optional<WaitingCaller> caller = g->current<WaitingCaller>()) {
        // Filling the workbench may let another caller be listed on top meanwhile; the row is
        // followed by a mark before it goes.
        const QPersistentModelIndex marker = g->rowMarker(g->Row());
        WorkbenchPort* bench = Ports::workbench();
        // A number typed on the workbench for the call before is that call's; it is logged first.
        if (bench) bench->finishTypedCall();
        for (QString* field : {&caller->name, &caller->number, &caller->address, &caller->type, &caller->organisation,
                               &caller->callTime})
            *field = field->trimmed();
        FrontDesk::program().acceptWaitingCaller(*caller);
        if (bench)
            bench->takeClient({caller->name, caller->number, caller->address, caller->type, caller->organisation});
        // The others keep their numbers until the next caller is listed.
        if (const int now = g->markedRow(marker); now >= 1) m_callers->takeOut(now - 1);
    }
    if (WorkbenchPort* bench = Ports::workbench(false)) bench->showWaitingButton(g->Rows() > 1);
    hide();
}

void frmWaitClient::closeEvent(QCloseEvent* e) {
    // Closing only hides: the callers stay listed.
    e->ignore();
    hide();
}

bool frmWaitClient::eventFilter(QObject* watched, QEvent* e) {
    if (watched == imgTitleMinimize && e->type() == QEvent::MouseButtonRelease) {
        hide();
        return true;
    }
    if (watched == labTitle && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        DragWindow(this);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
