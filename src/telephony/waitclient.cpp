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

    msgClientOfAccept = new Grid(this);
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
    connect(msgClientOfAccept, &Grid::gridClicked, this, [this] { SelectedRow = qint16(msgClientOfAccept->Row()); });

    RoundWindow(this);
    ShowTitle();
    CentreWindow(this);
}

void frmWaitClient::ShowTitle() {
    static const int widths[] = {450, 1000, 1000, 1800, 4500, 1200, 2200, 1800};
    Grid* g = msgClientOfAccept;
    g->setCols(8);
    g->setRows(2);
    g->setColMinText(3, GridSample::Phone);
    g->setColMinText(5, GridSample::Type);
    g->setHeaders({QString(), QStringLiteral("客户编号"), QStringLiteral("姓名"), QStringLiteral("电话"),
                   QStringLiteral("地址"), QStringLiteral("职务"), QStringLiteral("单位"), QStringLiteral("来电时间")});
    for (int c = 0; c < 8; ++c) {
        g->setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
        g->setCellAlignment(0, c, Qt::AlignCenter);
        g->setColWidthTwips(c, widths[c]);
    }
    g->setRows(1);
}

int frmWaitClient::waitingCallers() const {
    return msgClientOfAccept->Rows() - 1;
}

void frmWaitClient::renumber() {
    for (int r = 1; r < msgClientOfAccept->Rows(); ++r)
        msgClientOfAccept->setTextMatrix(r, 0, QString::number(r));
}

void frmWaitClient::showListedCaller(const QString& caption, const std::optional<WaitingCaller>& listed) {
    labNowPhone->setCaption(caption);
    if (listed) {
        const WaitingCaller& c = *listed;
        msgClientOfAccept->insertRowAt(1, {QString(), c.clientKey > 0 ? QString::number(c.clientKey) : QString(),
                                           c.name, c.number, c.address, c.type, c.organisation, c.callTime});
        renumber();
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
    if (const int r = g->Row(); r >= 1) {
        SelectedRow = qint16(r);
        QStringList cells;
        for (int c = 0; c < g->Cols(); ++c)
            cells << g->TextMatrix(r, c).trimmed();
        // Filling the workbench may let another caller be listed on top meanwhile; the row is
        // found again by its own cell before it goes.
        const QPersistentModelIndex marker = g->rowMarker(r);
        WorkbenchPort* bench = Ports::workbench();
        // A number typed on the workbench for the call before is that call's; it is logged first.
        if (bench) bench->finishTypedCall();
        WaitingCaller caller;
        caller.clientKey = cells.value(1).toLongLong();
        caller.name = cells.value(2);
        caller.number = cells.value(3);
        caller.address = cells.value(4);
        caller.type = cells.value(5);
        caller.organisation = cells.value(6);
        caller.callTime = cells.value(7);
        FrontDesk::program().acceptWaitingCaller(caller);
        if (bench) bench->takeClient({cells.value(2), cells.value(3), cells.value(4), cells.value(5), cells.value(6)});
        const int now = g->markedRow(marker);
        if (now >= 1) {
            if (g->Rows() == 2)
                ShowTitle();
            else
                g->removeRowAt(now);
        }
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
