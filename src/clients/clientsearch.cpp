/*
 * Lets the user choose one client field, type a text or pick a date, and shows the matches in the
 * open client list. The six radio buttons share one exclusive group, and choosing the date option
 * puts the date picker in place of the text box. On confirmation the list grid is emptied, and the
 * matching aboutX method passes its field and text to showResult. showResult fills the list
 * through FillClientRows and closes this window; the window stays open only when the read fails.
 */
#include "clients/clientsearch.h"

#include "clients/clientlist.h"
#include "core/system/clock.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QButtonGroup>

// A dialog over the main window; WA_DeleteOnClose frees it once showResult closes it.
frmClientSearch::frmClientSearch() : QWidget(forms().mainWindow(), Qt::Dialog) {
    setObjectName(QStringLiteral("frmClientSearch"));
    setWindowTitle(QStringLiteral("查询客户资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 210);

    Label3 = new QLabel(QStringLiteral("请选择查询方式:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(24, 14, 200, 24);

    auto makeOption = [this](const QString& caption, const char* name, int x, int y) {
        auto* o = new QRadioButton(caption, this);
        o->setObjectName(QLatin1String(name));
        o->setGeometry(x, y, 110, 26);
        return o;
    };
    Option6 = makeOption(QStringLiteral("电话"), "Option6", 40, 46);
    Option2 = makeOption(QStringLiteral("姓名"), "Option2", 160, 46);
    Option3 = makeOption(QStringLiteral("地址"), "Option3", 280, 46);
    Option5 = makeOption(QStringLiteral("职务"), "Option5", 40, 80);
    Option4 = makeOption(QStringLiteral("单位"), "Option4", 160, 80);
    Option7 = makeOption(QStringLiteral("登记时间"), "Option7", 280, 80);
    // The group makes the options exclusive, so once Option6 is checked below exactly one field is
    // chosen at any time.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* o : {Option6, Option2, Option3, Option5, Option4, Option7})
        group->addButton(o);

    Label1 = new QLabel(QStringLiteral("请输入:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 130, 60, 26);
    txtText = new QLineEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setGeometry(90, 130, 200, 26);
    InstallEnterAsTab(txtText, true);
    // The date picker sits on the same rectangle as the text box; optionChosen shows one of the
    // two and hides the other.
    dtpTime = new QDateTimeEdit(this);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpTime->setCalendarPopup(true);
    dtpTime->setGeometry(90, 130, 200, 26);

    cmdOk = new QPushButton(QStringLiteral("确 定"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(304, 128, 90, 30);
    // Enter moves from the search text to this button; Enter there searches.
    cmdOk->setAutoDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmClientSearch::cmdOk_Click);

    Label2 = new QLabel(QStringLiteral("可进行模糊查询"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red;"));
    Label2->setGeometry(90, 170, 200, 24);

    setTabOrder(Option6, txtText);
    setTabOrder(txtText, cmdOk);

    CentreWindow(this);
    dtpTime->hide();
    txtText->show();
    dtpTime->setDate(Clock::now().date());
    // Option6 is checked before the toggled handlers are connected, so this first choice does not
    // run optionChosen.
    Option6->setChecked(true);
    for (QRadioButton* o : {Option6, Option2, Option3, Option5, Option4, Option7})
        connect(o, &QRadioButton::toggled, this, [this, o](bool on) {
            if (on) optionChosen(o);
        });
    txtText->setFocus();
}

void frmClientSearch::optionChosen(QRadioButton* option) {
    // Choosing the date hides the text box but keeps its text. Choosing any text field clears the
    // box, so going from name to phone starts with an empty box.
    if (option == Option7) {
        dtpTime->show();
        txtText->hide(); // its text stays
        return;
    }
    dtpTime->hide();
    txtText->show();
    txtText->clear();
    txtText->setFocus();
}

void frmClientSearch::cmdOk_Click() {
    Form5* list = forms().peek<Form5>();
    // The grid is emptied before the search, so it then shows only this search's matches.
    if (list) list->clearList();
    if (Option2->isChecked())
        aboutName();
    else if (Option3->isChecked())
        aboutAdd();
    else if (Option4->isChecked())
        aboutArea();
    else if (Option5->isChecked())
        aboutType();
    else if (Option6->isChecked())
        aboutPhone();
    else if (Option7->isChecked())
        aboutTime();
}

void frmClientSearch::aboutName() {
    showResult(Clients::SearchField::Name, txtText->text().trimmed());
}

void frmClientSearch::aboutAdd() {
    showResult(Clients::SearchField::Address, txtText->text().trimmed());
}

void frmClientSearch::aboutArea() {
    showResult(Clients::SearchField::Organisation, txtText->text().trimmed());
}

void frmClientSearch::aboutType() {
    showResult(Clients::SearchField::Type, txtText->text().trimmed());
}

void frmClientSearch::aboutPhone() {
    showResult(Clients::SearchField::Phone, txtText->text().trimmed());
}

void frmClientSearch::aboutTime() {
    // Both stored forms of the registration time begin with the date.
    showResult(Clients::SearchField::Registered, dtpTime->date().toString(QStringLiteral("yyyy-MM-dd")));
}

void frmClientSearch::showResult(Clients::SearchField field, const QString& text) {
    // With no client list open, nothing is searched and the window simply closes.
    if (Form5* list = forms().peek<Form5>()) {
        // A failed read is told, and the search stays open: an empty list would read as "nobody found".
        if (!list->FillClientRows(Clients::search(field, text))) {
            MessageBox::show(QStringLiteral("数据库操作失败 ！"), QString(), MessageBox::Buttons::Ok, this);
            return;
        }
    }
    close();
}
