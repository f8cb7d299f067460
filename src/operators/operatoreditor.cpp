/*
 * Builds the operator editor, which either adds an operator or changes an existing one, depending
 * on whether m_changing holds a name. open() takes the registered editor from forms(), sets
 * m_changing and, for a newly created window, runs setUpFields again so that the operator is read
 * from the store. If that read fails, m_loaded stays false and the window is unloaded. On 确  定,
 * cmdOk_Click builds the rights string from the five boxes and passes it to addOperator or
 * changeOperator. Each of these checks the name and the password pair, writes through Operators,
 * and then refreshes any open operator list through reloadList.
 */
#include "operators/operatoreditor.h"

#include "core/rules/purview.h"
#include "core/state.h"
#include "core/stores/operators.h"
#include "core/system/log.h"
#include "core/system/password.h"
#include "operators/operators.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

namespace {
// An operator with this name has every rights box disabled when opened for change, so his rights
// cannot be edited here.
const QString kAdministrator = QStringLiteral("管理员");

// peek yields no list when none is loaded, and then nothing is refreshed.
void reloadList() {
    if (frmCenterMa* list = forms().peek<frmCenterMa>()) {
        list->ShowTitleSysUser();
        list->ShowDataSysUser();
    }
}
} // namespace

// The constructor runs setUpFields while m_changing is still empty, so every box starts enabled
// for adding; open() sets m_changing only afterwards.
frmUser::frmUser() : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(QStringLiteral("frmUser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("操作员管理"));
    setFixedSize(330, 440);

    QLabel** labels[] = {&Label1, &Label2, &Label3};
    const QStringList captions = {QStringLiteral("请输入用户名"), QStringLiteral("请输入密码"),
                                  QStringLiteral("请确认密码")};
    // Index 3, the description, takes up to 50 characters; the other three edits take 10.
    for (int i = 0; i < 4; ++i) {
        Text1[size_t(i)] = new QLineEdit(this);
        Text1[size_t(i)]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[size_t(i)]->setMaxLength(i == 3 ? 50 : 10);
    }
    // Only the first three edits get captions in this loop. Rows step 36 pixels, so the third sits
    // at y 90. The description edit is placed below the rights group instead.
    for (int i = 0; i < 3; ++i) {
        *labels[i] = new QLabel(captions.at(i), this);
        (*labels[i])->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        (*labels[i])->setGeometry(20, 18 + i * 36, 100, 26);
        Text1[size_t(i)]->setGeometry(124, 18 + i * 36, 180, 26);
    }
    // Indices 1 and 2 are the password and its confirmation; the name box stays readable.
    for (int i = 1; i <= 2; ++i) {
        MaskAsPassword(Text1[size_t(i)]);
        Text1[size_t(i)]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }

    Frame2 = new QGroupBox(QStringLiteral("权限设置"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(20, 124, 284, 176);
    const QStringList rights = {QStringLiteral("预定业务"), QStringLiteral("预定操作"), QStringLiteral("客户管理"),
                                QStringLiteral("查询管理"), QStringLiteral("基本设置")};
    // Every rights box starts checked, so a new operator gets all five rights unless some are
    // unticked.
    for (int i = 0; i < 5; ++i) {
        auto* c = new QCheckBox(rights.at(i), Frame2);
        c->setObjectName(QStringLiteral("chkPurview_%1").arg(i));
        c->setGeometry(24, 24 + i * 29, 200, 24);
        c->setChecked(true);
        chkPurview[size_t(i)] = c;
    }

    Label4 = new QLabel(QStringLiteral("描述"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(20, 314, 100, 26);
    Text1[3]->setGeometry(124, 314, 180, 26);

    cmdOk = new QPushButton(QStringLiteral("确  定"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(64, 374, 90, 32);
    cmdExit = new QPushButton(QStringLiteral("退 出"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(176, 374, 90, 32);
    connect(cmdOk, &QPushButton::clicked, this, &frmUser::cmdOk_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmUser::cmdExit_Click);

    // Tab runs from the name through the boxes to the OK button; cmdExit is not in the chain.
    QWidget* order[] = {Text1[0],      Text1[1],      Text1[2],      chkPurview[0], chkPurview[1],
                        chkPurview[2], chkPurview[3], chkPurview[4], Text1[3],      cmdOk};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QLineEdit* t : Text1)
        InstallEnterAsTab(t);
    for (QCheckBox* c : chkPurview)
        InstallEnterAsTab(c);

    setUpFields();
    CentreWindow(this);
}

// fresh is read before get(), because after get() the editor is always loaded. An editor that
// already existed keeps its fields and only has m_changing replaced, so the next OK follows the
// latest opening.
frmUser* frmUser::open(const std::optional<QString>& changing) {
    const bool fresh = !forms().isLoaded<frmUser>();
    frmUser* editor = forms().get<frmUser>();
    editor->m_changing = changing;
    // A new window's constructor saw no name. Changing therefore needs a second setUpFields to
    // lock the name box and load the operator. Adding needs none.
    if (fresh && changing) editor->setUpFields();
    if (!editor->m_loaded) {
        // The operator could not be read (and the editor said so): nothing to change.
        forms().unload<frmUser>();
        return nullptr;
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// Rights boxes are re-enabled before loading, so that moving from the administrator to another
// operator does not leave them disabled.
void frmUser::setUpFields() {
    if (!m_changing) {
        Text1[0]->setEnabled(true);
        for (QCheckBox* c : chkPurview)
            c->setEnabled(true);
    } else {
        // The name box is locked because the name selects the row that changeOperator replaces.
        Text1[0]->setEnabled(false);
        for (QCheckBox* c : chkPurview)
            c->setEnabled(true);
        m_loaded = loadOperator();
        // This is checked after loadOperator so that it sees the name just loaded.
        if (Text1[0]->text() == kAdministrator)
            for (QCheckBox* c : chkPurview)
                c->setEnabled(false);
    }
}

// Returns false only when the read fails. An operator that is not found leaves every box as it was
// and still counts as loaded.
bool frmUser::loadOperator() {
    const Loaded<std::optional<Operator>> found = Operators::find(m_changing.value_or(QString()));
    if (!found.ok) {
        // Empty boxes would read as an operator without name or password.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return false;
    }
    if (const std::optional<Operator>& op = *found) {
        Text1[0]->setText(op->name.trimmed());
        // The stored password is a hash: the boxes stay empty, which keeps it on saving.
        Text1[1]->clear();
        Text1[2]->clear();
        // Box i shows whether HasPurview finds right i + 1 in the trimmed rights string.
        const QString purview = op->rights.trimmed();
        for (int i = 0; i < 5; ++i)
            chkPurview[size_t(i)]->setChecked(HasPurview(purview, i + 1));
        Text1[3]->setText(op->description);
    }
    return true;
}

// One character per box, in box order, with '1' for checked: ticking boxes 0 and 2 gives "10100".
QString frmUser::permissionString() const {
    QString s;
    for (QCheckBox* c : chkPurview)
        s += c->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// After a successful add every rights box ends unchecked, unlike the all-checked start.
void frmUser::clearFields() {
    for (QLineEdit* t : Text1)
        t->clear();
    for (QCheckBox* c : chkPurview)
        c->setChecked(false);
}

// Trimmed texts are compared, so " ab" and "ab " match. On a mismatch both boxes are emptied and
// focus returns to the first, so the pair is typed again.
bool frmUser::passwordsDiffer() {
    if (Text1[2]->text().trimmed() == Text1[1]->text().trimmed()) return false;
    MessageBox::show(QStringLiteral("两次输入密码不一样，请确认！"), QString(), MessageBox::Buttons::Ok, this);
    Text1[1]->setFocus();
    Text1[1]->clear();
    Text1[2]->clear();
    return true;
}

// At least one right must be ticked before either path runs; this check comes before any name or
// password check.
void frmUser::cmdOk_Click() {
    bool any = false;
    for (QCheckBox* c : chkPurview)
        any = any || c->isChecked();
    if (!any) {
        MessageBox::show(QStringLiteral("请对该操作员最少设置一个权限！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    // Built here only: the signed-in operator's own rights stay as read at his login.
    const QString purview = permissionString();
    if (m_changing)
        changeOperator(purview);
    else
        addOperator(purview);
}

// Checks run in this order: empty name, duplicate name, failed read, differing passwords, then the
// write. A duplicate clears the name and both passwords but keeps the rights and the description.
void frmUser::addOperator(const QString& purview) {
    const QString name = Text1[0]->text().trimmed();
    if (name.isEmpty()) {
        MessageBox::show(QStringLiteral("请输入用户名称！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    const Loaded<QStringList> names = Operators::names();
    // Both sides are trimmed, so a stored "ann  " matches a typed "ann".
    for (const QString& stored : *names) {
        if (stored.trimmed() == name) {
            MessageBox::show(QStringLiteral("用户已经存在，请重新输入用户名！"), QString(), MessageBox::Buttons::Ok,
                             this);
            Text1[0]->setFocus();
            Text1[0]->clear();
            Text1[1]->clear();
            Text1[2]->clear();
            return;
        }
    }
    if (!names.ok) {
        // The duplicate test did not run to its end: a second row of the same name could follow.
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    if (passwordsDiffer()) return;
    // An empty description is stored as 无; the test uses the untrimmed text.
    if (Text1[3]->text().isEmpty()) Text1[3]->setText(QStringLiteral("无"));
    // Fields go in the order name, password hash, rights string, description. The password is
    // trimmed before hashing.
    const Operator op{name, Password::hash(Text1[1]->text().trimmed()), purview, Text1[3]->text().trimmed()};
    if (const WriteResult added = Operators::add(op); !added) {
        qCWarning(lcData).noquote() << "the operator" << name << "was not added:" << added.error;
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    MessageBox::show(QStringLiteral("添加用户成功！"), QString(), MessageBox::Buttons::Ok, this);
    // On success the window stays open for the next operator, with focus back on the name.
    clearFields();
    Text1[0]->setFocus();
    reloadList();
}

// There is no duplicate check here, since the name box is locked to the loaded name. On success
// the window closes, whereas adding keeps it open.
void frmUser::changeOperator(const QString& purview) {
    const QString name = Text1[0]->text().trimmed();
    if (name.isEmpty()) {
        MessageBox::show(QStringLiteral("请输入用户名称！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    if (passwordsDiffer()) return;
    if (Text1[3]->text().isEmpty()) Text1[3]->setText(QStringLiteral("无"));

    // The row is replaced in one transaction, so a failure never loses the operator.
    const WriteResult stored =
        Operators::replace(name, Text1[1]->text().trimmed(), purview, Text1[3]->text().trimmed());
    if (!stored) {
        qCWarning(lcData).noquote() << "the operator" << name << "was not changed:" << stored.error;
        MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    clearFields();
    MessageBox::show(QStringLiteral("修改用户资料成功！"), QString(), MessageBox::Buttons::Ok, this);
    reloadList();
    close();
}

// The window is set to delete on close, so its fields are not kept for the next opening.
void frmUser::cmdExit_Click() {
    close();
}
