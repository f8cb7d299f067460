// Hostile text in the boxes of the new-client window, the booking workbench, the rooms window and
// the room and client type lists: quotes, SQL fragments, wildcards, backslashes, very long text,
// line breaks, emoji and a lone surrogate are saved, and read back through the store and the screen
// as the box held them.

#include "support/testsupport.h"

#include "bookings/workbench.h"
#include "clients/clientlist.h"
#include "clients/newclient.h"
#include "core/db/database.h"
#include "core/state.h"
#include "core/stores/clients.h"
#include "core/stores/operators.h"
#include "core/stores/rooms.h"
#include "core/system/clock.h"
#include "core/system/password.h"
#include "operators/operatoreditor.h"
#include "settings/clienttypes.h"
#include "settings/rooms.h"
#include "settings/roomtypes.h"
#include "support/workbenchboxes.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"
#include "widgets/windowutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// Fixed clock for ResetForTest in init.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0, 0));
// A plain phone number with no hostile text in it, the key each test uses to find its saved client
// again.
const QString kPhone = QStringLiteral("13911112222");

// What the database gives back for `text`: it stores UTF-8, where a lone surrogate has no place.
QString stored(const QString& text) {
    // Every expected value goes through this, so rows without a lone surrogate compare unchanged
    // and the surrogate row expects whatever the UTF-8 round trip makes of it.
    return QString::fromUtf8(text.toUtf8());
}

} // namespace

class TestHostileText : public QObject {
    Q_OBJECT

private slots:
    // Each data row gets a fresh program folder and database, so text saved for one row never
    // turns up in the next row's lookups.
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest(kNow);
        // Room 101 is the room the booking test books by clicking the first grid cell.
        Exec(QStringLiteral("insert into Desk (名称, 类型, 容纳人数, 备注) values ('101', '标准间', '2', '')"));
    }
    void cleanup() {
        // Forms are unloaded while the folder they were opened on still exists.
        forms().unloadAll();
        m_home.reset();
    }

    void texts_data();
    // Every test runs over the same eight texts from texts_data.
    void newClientKeepsTheText_data() { texts_data(); }
    void newClientKeepsTheText();
    void bookingKeepsTheText_data() { texts_data(); }
    void bookingKeepsTheText();
    void roomKeepsTheText_data() { texts_data(); }
    void roomKeepsTheText();
    void typesKeepTheText_data() { texts_data(); }
    void typesKeepTheText();
    void operatorKeepsTheText_data() { texts_data(); }
    void operatorKeepsTheText();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestHostileText::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"老王\" `x`");
    // Pasted unescaped into SQL, this would end the statement and delete every client; finding
    // exactly one client below shows that it did not.
    QTest::newRow("SQL fragment") << QStringLiteral("x'); delete from Client; --");
    // % and _ are LIKE wildcards, so a lookup that matched by pattern would find more than the one
    // row.
    QTest::newRow("wildcards") << QStringLiteral("100%_折扣");
    QTest::newRow("backslashes") << QStringLiteral("C:\\路径\\n\\%");
    // The tests compare what each box kept, so this length checks the cut a box makes, not a round
    // trip of the whole text.
    QTest::newRow("10 000 characters") << QString(10000, QChar(0x623F));
    QTest::newRow("line break") << QStringLiteral("第一行\n第二行\r\n第三行");
    QTest::newRow("emoji") << QStringLiteral("贵宾😀🏨");
    // A high surrogate with no low one after it; stored() gives what the database can keep of it.
    QTest::newRow("lone surrogate") << (QStringLiteral("前") + QChar(0xD83D) + QStringLiteral("后"));
}

void TestHostileText::newClientKeepsTheText() {
    QFETCH(QString, text);
    auto* w = forms().get<frmNewClient>();
    w->show();
    QList<QLineEdit*> boxes;
    // Boxes 0, 2, 4 and 5 hold, in this order, what comes back as name, address, remark and
    // organisation.
    for (int i : {0, 2, 4, 5}) {
        boxes << Find<QLineEdit>(w, QStringLiteral("txtClient_%1").arg(i));
        boxes.last()->setText(text);
    }
    // The phone box keeps kPhone so the client can be found again.
    Find<QLineEdit>(w, QStringLiteral("txtClient_1"))->setText(kPhone);
    // The type box gets only the first 50 characters of the text.
    Find<QComboBox>(w, QStringLiteral("cboClientType"))->setEditText(text.left(50));
    // What each box took (its own length limit applies), as the database keeps it.
    QStringList typed;
    // Read back from the boxes after setText, so any length cut a box makes is in the expected
    // values.
    for (QLineEdit* b : boxes)
        typed << stored(b->text());
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdOK")), Qt::LeftButton);
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("添加成功！")});

    // Exactly one client with that phone: the SQL fragment neither added nor removed rows.
    const Loaded<QList<Client>> found = Clients::findByPhone(kPhone);
    QVERIFY(found.ok);
    QCOMPARE(found->size(), 1);
    const Client& c = found->first();
    QCOMPARE((QStringList{c.name, c.address, c.remark, c.organisation}), typed);
    QCOMPARE(c.type, stored(text.left(50)));

    // The client list shows it as stored.
    auto* list = forms().get<Form5>();
    list->show();
    auto* g = Find<Grid>(list, QStringLiteral("msgClient"));
    // The grid row whose phone column holds kPhone; it stays zero when the client is not listed.
    int row = 0;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, ClientColumn::Phone1) == kPhone) row = r;
    QVERIFY(row > 0);
    QCOMPARE((QStringList{g->TextMatrix(row, ClientColumn::Name), g->TextMatrix(row, ClientColumn::Address),
                          g->TextMatrix(row, ClientColumn::Remark), g->TextMatrix(row, ClientColumn::Company)}),
             typed);
}

void TestHostileText::bookingKeepsTheText() {
    QFETCH(QString, text);
    auto* bench = forms().get<Form3>();
    bench->show();
    ClientBox(bench, 1)->setText(kPhone);
    QStringList typed;
    // The order 0, 2, 6, 5 matches the columns 姓名, 地址, 单位, 预订备注 selected below.
    for (int i : {0, 2, 6, 5}) {
        ClientBox(bench, i)->setText(text);
        typed << stored(ClientBox(bench, i)->text());
    }
    // Picks the first cell of the room grid, where room 101 is the only room, then Command2 and
    // cmdOK save the booking.
    ClickCell(Find<Grid>(bench, QStringLiteral("msgTitle")), 1, 1);
    Find<QPushButton>(bench, QStringLiteral("Command2"))->click();
    Find<QPushButton>(bench, QStringLiteral("cmdOK"))->click();
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("添加成功！")});

    QSqlQuery q(Db::connection());
    QVERIFY(q.exec(QStringLiteral("select 姓名, 地址, 单位, 预订备注 from DinnerList")));
    QVERIFY(q.next());
    QCOMPARE((QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}),
             typed);
    // Exactly one booking row was written.
    QVERIFY(!q.next());
    const Loaded<QList<Client>> found = Clients::findByPhone(kPhone);
    QVERIFY(found.ok);
    QCOMPARE(found->size(), 1);
    // The booking also makes a client, under the name typed into box 0.
    QCOMPARE(found->first().name, typed.at(0));
}

void TestHostileText::roomKeepsTheText() {
    QFETCH(QString, text);
    auto* w = forms().get<Form9>();
    w->show();
    QStringList typed;
    for (int i = 0; i < 3; ++i) {
        auto* box = Find<QLineEdit>(w, QStringLiteral("txt_%1").arg(i));
        box->setText(text);
        // Expected values are trimmed, as the room window is expected to trim its boxes; the first
        // becomes the room name it is looked up by.
        typed << stored(box->text().trimmed());
    }
    auto* type = Find<QComboBox>(w, QStringLiteral("cboType"));
    type->setEditText(text);
    const QString typedType = stored(type->currentText());
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdOk")), Qt::LeftButton);
    QCOMPARE(FlashedTexts(), QStringList{QStringLiteral("添加成功！")});

    const Loaded<QList<Room>> found = Rooms::findByName(typed.at(0));
    QVERIFY(found.ok);
    QCOMPARE(found->size(), 1);
    const Room& room = found->first();
    // Fields come back in box order: name, capacity, remark.
    QCOMPARE((QStringList{room.name, room.capacity, room.remark}), typed);
    QCOMPARE(room.type, typedType);
    auto* g = Find<Grid>(w, QStringLiteral("msgTitle"));
    int row = 0;
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1) == typed.at(0)) row = r;
    QVERIFY(row > 0);
    // Grid columns 1, 3 and 4 show the three boxes; column 2 shows the type.
    QCOMPARE((QStringList{g->TextMatrix(row, 1), g->TextMatrix(row, 3), g->TextMatrix(row, 4)}), typed);
    QCOMPARE(g->TextMatrix(row, 2), typedType);
}

// The room and client type lists take their text from an input box.
void TestHostileText::typesKeepTheText() {
    QFETCH(QString, text);
    // The input box's answer is expected to be stored trimmed.
    const QString typed = stored(text.trimmed());
    // Returns an empty string when the type is added, read back and listed, else the step that
    // failed, so QCOMPARE names it.
    auto added = [&text, &typed](ListWindow* w, const std::function<Loaded<QStringList>()>& read) {
        w->show();
        // Cleared first, so lastText can only be the message shown for this click.
        MessageBox::clearShown();
        // Gives the next input box its answer instead of waiting for a user.
        MessageBox::setNextInput(text);
        QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("mcdClientType_0")), Qt::LeftButton);
        if (MessageBox::lastText() != QStringLiteral("添加成功！")) return QStringLiteral("not added");
        const Loaded<QStringList> types = read();
        if (!types.ok || !types->contains(typed)) return QStringLiteral("not read back");
        auto* g = w->findChild<Grid*>();
        // Searches the window's first grid from row 1 on, comparing column 1.
        for (int r = 1; g && r < g->Rows(); ++r)
            if (g->TextMatrix(r, 1) == typed) return QString();
        return QStringLiteral("not listed");
    };
    // Room types through Form11 and client types through Form8, each read back through its own
    // store.
    QCOMPARE(added(forms().get<Form11>(), RoomTypes::list), QString());
    QCOMPARE(added(forms().get<Form8>(), ClientTypes::list), QString());
}

// A new operator: name, password (checked at the next sign-in) and description as typed.
void TestHostileText::operatorKeepsTheText() {
    QFETCH(QString, text);
    // Made directly instead of through forms(), so the test deletes it at the end.
    auto* w = new frmUser; // adds
    w->show();
    QStringList typed;
    for (int i = 0; i < 4; ++i) {
        auto* box = Find<QLineEdit>(w, QStringLiteral("Text1_%1").arg(i));
        box->setText(text);
        // Kept without stored(), so the password is checked as typed; the name and description go
        // through stored() where they are compared.
        typed << box->text().trimmed(); // each box keeps as much as it takes
    }
    Find<QCheckBox>(w, QStringLiteral("chkPurview_0"))->setChecked(true);
    MessageBox::clearShown();
    QTest::mouseClick(Find<QPushButton>(w, QStringLiteral("cmdOk")), Qt::LeftButton);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("添加用户成功！"));

    // The operator is looked up by its name as the database keeps it.
    const Loaded<std::optional<Operator>> found = Operators::find(stored(typed.at(0)));
    QVERIFY(found.ok);
    QVERIFY(found.value.has_value());
    QCOMPARE(found.value->name, stored(typed.at(0)));
    QCOMPARE(found.value->description, stored(typed.at(3)));
    // The typed password must pass the sign-in check against the stored hash.
    QVERIFY(Password::verify(typed.at(1), found.value->passwordHash));
    // The hash must not contain the password text, unless the box kept nothing.
    QVERIFY(!found.value->passwordHash.contains(typed.at(1)) || typed.at(1).isEmpty());
    delete w;
}

QTEST_MAIN(TestHostileText)
#include "test_hostiletext.moc"
