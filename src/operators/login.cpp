/*
 * The frameless sign-in window: it lists operator names, checks the typed password against the
 * stored hash and, on success, records the current operator, emits signedIn and hides. The
 * constructor places fixed-position controls and loads the names. cmdOK_Click stops with a message
 * at an empty name, a failed read, an unknown name or a wrong password. eventFilter makes the
 * close mark quit the application and moves Enter in the name box on to the password field.
 */
#include "operators/login.h"

#include "core/system/log.h"

#include "core/rules/purview.h"
#include "core/state.h"
#include "core/stores/operators.h"
#include "core/system/password.h"
#include "core/system/programfolder.h"
#include "widgets/accessibility.h"
#include "widgets/controls.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

frmLogin::frmLogin() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    // Fixed size: every control below is placed at absolute coordinates in this 440 by 270 area,
    // and paintEvent's bands are fractions of the height.
    setFixedSize(440, 270);

    Label5 = new QLabel(QStringLiteral("岚衡宾馆预定房间管理软件  V2.0"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    Label5->setGeometry(28, 22, 360, 30);

    Image2 = new QLabel(QStringLiteral("✕"), this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setToolTip(QStringLiteral("退出"));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    // Placed from the right edge: 440 - 40 gives x 400, so the mark spans 400 to 426.
    Image2->setGeometry(width() - 40, 12, 26, 26);
    Image2->setCursor(Qt::PointingHandCursor);
    // A plain label acting as a button; eventFilter catches its mouse release.
    Image2->installEventFilter(this);

    const QString labelStyle = QStringLiteral("color: #0B3C66; font-size: 14px;");
    Label1 = new QLabel(QStringLiteral("用户登录："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(labelStyle);
    Label1->setGeometry(70, 92, 90, 28);
    cboUser = new QComboBox(this);
    cboUser->setObjectName(QStringLiteral("cboUser"));
    cboUser->setEditable(true);
    // NoInsert keeps a typed name out of the list; cmdOK_Click reads the name from currentText
    // instead.
    cboUser->setInsertPolicy(QComboBox::NoInsert);
    cboUser->setGeometry(160, 92, 200, 28);
    cboUser->installEventFilter(this);
    // The editable combo's line edit receives the key presses, so it is filtered too, and Enter
    // typed there reaches eventFilter.
    if (cboUser->lineEdit()) cboUser->lineEdit()->installEventFilter(this);

    Label2 = new QLabel(QStringLiteral("密    码："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(labelStyle);
    Label2->setGeometry(70, 134, 90, 28);
    txtPsw = new QLineEdit(this);
    txtPsw->setObjectName(QStringLiteral("txtPsw"));
    MaskAsPassword(txtPsw);
    txtPsw->setGeometry(160, 134, 200, 28);

    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(160, 180, 100, 32);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);

    labshow = new QLabel(this);
    labshow->setObjectName(QStringLiteral("labshow"));
    labshow->setStyleSheet(QStringLiteral("color: white;"));
    // A status line along the bottom: y is 270 - 36 = 234 and the width is 440 - 56 = 384.
    labshow->setGeometry(28, height() - 36, width() - 56, 24);

    // The password field comes first in the tab order, matching the focus it is given at the end
    // of the constructor.
    setTabOrder(txtPsw, cboUser);
    setTabOrder(cboUser, cmdOK);

    // Once every control exists: the event filter above looks at them.
    MakeKeyboardClickable(Image2, QStringLiteral("退出"));

    CentreWindow(this);
    RoundWindow(this);
    loadOperators();
    txtPsw->setFocus();
}

void frmLogin::loadOperators() {
    cboUser->clear();
    // A read that fails part way lists the names read before it.
    const Loaded<QStringList> names = Operators::names();
    for (const QString& name : *names)
        cboUser->addItem(name);
    // No name is preselected, so the operator picks or types one; an empty list leaves the same
    // empty box.
    cboUser->setCurrentIndex(-1);
    cboUser->setEditText(QString());
}

void frmLogin::cmdOK_Click() {
    const QString name = cboUser->currentText();
    if (name.isEmpty()) {
        MessageBox::show(QStringLiteral("请选择用户名！"), QString(), MessageBox::Buttons::Ok, this);
        cboUser->setFocus();
        return;
    }
    labshow->setText(QStringLiteral("正在进入系统，请等待......"));
    // Lets the status text paint before the lookup, which runs on this thread.
    QCoreApplication::processEvents();

    const Loaded<std::optional<Operator>> found = Operators::find(name);
    // A read the engine refused is not "no such operator".
    if (!found.ok) {
        qCWarning(lcUi).noquote() << "sign-in of" << name << "failed: the operators could not be read";
        MessageBox::show(QStringLiteral("数据访问不正确 ！"), QString(), MessageBox::Buttons::Ok, this);
        labshow->setText(QString());
        // Unlike the unknown-name case, the name is cleared after a failed read.
        cboUser->setEditText(QString());
        return;
    }
    if (!found->has_value()) {
        qCWarning(lcUi).noquote() << "sign-in failed: no operator" << name;
        MessageBox::show(QStringLiteral("无此用户!"), QString(), MessageBox::Buttons::Ok, this);
        labshow->setText(QString());
        return;
    }
    const Operator& op = **found;

    // An empty or NULL password column never matches; the stored value is a hash of the trimmed
    // password.
    const bool ok = Password::verify(txtPsw->text().trimmed(), op.passwordHash);
    if (!ok) {
        // Who tried, never what was typed.
        qCWarning(lcUi).noquote() << "sign-in of" << op.name << "failed: wrong password";
        MessageBox::show(QStringLiteral("输入密码不正确，请重新输入！"), QStringLiteral("警告"),
                         MessageBox::Buttons::AbortRetryIgnore, this);
        txtPsw->setFocus();
        // The answer of the abort/retry/ignore box is not looked at: each choice leads back to an
        // empty password field.
        txtPsw->clear();
        return;
    }
    // The signed-in operator is recorded only once the password has been checked.
    CurrentOperator = MakeOperatorRecord(op.name, op.rights);
    // signedIn goes out before hide, with CurrentOperator already set.
    emit signedIn();
    hide();
}

void frmLogin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The close stops at 0.25/0.251 and 0.82/0.821 make hard edges: a blue title band, a light
    // middle and a blue footer, changing at about y 67 and y 221 of the 270.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x2E, 0x6D, 0xA4));
    g.setColorAt(0.25, QColor(0x4F, 0x8B, 0xC0));
    g.setColorAt(0.251, QColor(0xEE, 0xF4, 0xFA));
    g.setColorAt(0.82, QColor(0xD6, 0xE5, 0xF2));
    g.setColorAt(0.821, QColor(0x2E, 0x6D, 0xA4));
    g.setColorAt(1, QColor(0x24, 0x5A, 0x8A));
    p.fillRect(rect(), g);
    // A small emblem: a key over a door, the desk's sign-in.
    p.setPen(QPen(QColor(0x2E, 0x6D, 0xA4), 2));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRoundedRect(QRect(22, 96, 36, 60), 4, 4);
    p.setBrush(QColor(0xF2, 0xB1, 0x34));
    p.drawEllipse(QPoint(50, 126), 4, 4);
}

void frmLogin::mousePressEvent(QMouseEvent* e) {
    // A left press that reaches the window itself starts the drag.
    if (e->button() == Qt::LeftButton) DragWindow(this);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Image2 && e->type() == QEvent::MouseButtonRelease) {
        // closeRequested is emitted before quit is requested; the event is consumed.
        emit closeRequested();
        QCoreApplication::quit();
        return true;
    }
    if (cboUser && (watched == cboUser || watched == cboUser->lineEdit()) && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            txtPsw->setFocus();
            // Returning true consumes the Enter, so the combo box does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
