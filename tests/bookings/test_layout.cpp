// The proportional layout of the working screens and the wheel paging.

#include "core/state.h"
#include "support/testsupport.h"
#include "widgets/layout.h"
#include "widgets/windowutils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

// init resets shared state before every slot, because SaveLayout sets the global BaseScaleWidth
// and BaseScaleHeight.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTest(); }

    void parseTag_data();
    void parseTag();
    void resizeControls_data();
    void resizeControls();
    void baseSizeIsOnePerProgram();
    void layoutManagedAndUntaggedWidgetsStay();
    void wheelPaging_data();
    void wheelPaging();
};

// A tag is blank-separated numbers read into five slots. Slots with nothing read stay 0, numbers
// past the fifth are dropped, and a last number with no blank after it is not read (315 becomes
// 0).
void TestLayout::parseTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QList<double>>("numbers");
    QTest::newRow("as recorded") << "1440 840 750 315 " << QList<double>{1440, 840, 750, 315, 0};
    QTest::newRow("no blank after the last") << "1440 840 750 315" << QList<double>{1440, 840, 750, 0, 0};
    QTest::newRow("negative left") << "-73800 120 900 300 " << QList<double>{-73800, 120, 900, 300, 0};
    QTest::newRow("five numbers") << "1 2 3 4 5 6 " << QList<double>{1, 2, 3, 4, 5};
    QTest::newRow("empty") << "" << QList<double>{0, 0, 0, 0, 0};
}

void TestLayout::parseTag() {
    QFETCH(QString, tag);
    QFETCH(QList<double>, numbers);
    // The result is indexed 0 to 4.
    const auto n = ParseLayoutTag(tag);
    for (int k = 0; k < 5; ++k)
        QCOMPARE(n[size_t(k)], numbers.at(k));
    // LayoutTag writes a blank after each number, the form the "as recorded" row parses fully.
    QCOMPARE(LayoutTag(1440, 840, 750, 315), QStringLiteral("1440 840 750 315 "));
}

// Sizes in twips, all multiples of 15 so that pixels are whole.
void TestLayout::resizeControls_data() {
    // Each row gives the window size when recorded and after the resize, the control's recorded
    // geometry, and what it should become, all in twips.
    QTest::addColumn<QSize>("recordedAt");
    QTest::addColumn<QSize>("resizedTo");
    QTest::addColumn<QRect>("control");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("combo");
    QTest::newRow("grows") << QSize(12000, 6000) << QSize(15000, 7500) << QRect(1200, 600, 2400, 300)
                           << QRect(1500, 750, 3000, 375) << false;
    QTest::newRow("shrinks") << QSize(12000, 6000) << QSize(6000, 3000) << QRect(1200, 600, 2400, 300)
                             << QRect(600, 300, 1200, 150) << false;
    QTest::newRow("width only") << QSize(12000, 6000) << QSize(18000, 6000) << QRect(1200, 600, 2400, 300)
                                << QRect(1800, 600, 3600, 300) << false;
    // Top, width and height scale by 1.25 as in "grows", but the left of -73800 becomes -73500,
    // not -73800 × 1.25.
    QTest::newRow("parked on a hidden tab") << QSize(12000, 6000) << QSize(15000, 7500) << QRect(-73800, 600, 2400, 300)
                                            << QRect(-73500, 750, 3000, 375) << false;
    // A combo box cannot be given a height: it keeps its own (checked against the recorded one).
    QTest::newRow("combo keeps its height") << QSize(12000, 6000) << QSize(15000, 7500) << QRect(1200, 600, 2400, 330)
                                            << QRect(1500, 750, 3000, 330) << true;
}

void TestLayout::resizeControls() {
    QFETCH(QSize, recordedAt);
    QFETCH(QSize, resizedTo);
    QFETCH(QRect, control);
    QFETCH(QRect, expected);
    QFETCH(bool, combo);

    // Twips are turned into pixels with Px; at 15 twips per pixel, 12000 × 6000 twips is 800 × 400
    // px.
    QWidget window;
    window.resize(Px(recordedAt.width()), Px(recordedAt.height()));
    QWidget* c = combo ? static_cast<QWidget*>(new QComboBox(&window)) : new QLineEdit(&window);
    c->setObjectName(QStringLiteral("control"));
    c->setGeometry(Px(control.x()), Px(control.y()), Px(control.width()), Px(control.height()));

    // SaveLayout records the window size as the global base and writes each child's twip geometry
    // into its "Tag" property.
    SaveLayout(&window);
    QCOMPARE(BaseScaleWidth, recordedAt.width());
    QCOMPARE(BaseScaleHeight, recordedAt.height());
    QCOMPARE(c->property("Tag").toString(), LayoutTag(control.x(), control.y(), control.width(), control.height()));

    window.resize(Px(resizedTo.width()), Px(resizedTo.height()));
    // Each tagged control scales by the new size over the base: for "grows" the ratio is
    // 15000/12000 = 1.25, so 1200→1500, 2400→3000 and 300→375.
    ResizeControls(&window);
    const QRect g = c->geometry();
    QCOMPARE(QRect(Twips(g.x()), Twips(g.y()), Twips(g.width()), Twips(g.height())), expected);

    // Laying out again at the recorded size gives the designed geometry back.
    window.resize(Px(recordedAt.width()), Px(recordedAt.height()));
    ResizeControls(&window);
    // Compared in pixels: a ratio of 1 gives back exactly the pixels that were set.
    QCOMPARE(c->geometry(), QRect(Px(control.x()), Px(control.y()), Px(control.width()), Px(control.height())));
}

void TestLayout::baseSizeIsOnePerProgram() {
    QWidget a, b;
    a.resize(800, 400);
    b.resize(400, 400);
    auto* ca = new QLineEdit(&a);
    ca->setObjectName(QStringLiteral("ca"));
    ca->setGeometry(80, 40, 160, 20);
    SaveLayout(&a);
    SaveLayout(&b); // the last recording sets the size every window scales against
    // b is 400 px wide, so the base is b's size and not a's.
    QCOMPARE(BaseScaleWidth, Twips(400));

    a.resize(800, 400);
    ResizeControls(&a); // ratio 2 in x against b's size
    // The heights match (400/400), so y and height stay while x and width double: 80→160, 160→320.
    QCOMPARE(ca->geometry(), QRect(160, 40, 320, 20));

    // A screen that stays loaded takes its own recording back before it lays out again.
    RestoreLayoutBase(&a);
    // The base is a's 800 px again, so the next layout has a ratio of 1.
    QCOMPARE(BaseScaleWidth, Twips(800));
    ResizeControls(&a);
    QCOMPARE(ca->geometry(), QRect(80, 40, 160, 20));
}

// Pages inside a QTabWidget are left for the tab widget to place, but the controls on them are
// still tagged and scaled; widgets with no tag are not touched.
void TestLayout::layoutManagedAndUntaggedWidgetsStay() {
    QWidget window;
    window.resize(800, 400);
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setGeometry(0, 0, 400, 200);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    tabs->addTab(page, QStringLiteral("页"));
    auto* onPage = new QLineEdit(page);
    onPage->setObjectName(QStringLiteral("onPage"));
    onPage->setGeometry(10, 10, 100, 20);
    SaveLayout(&window);
    QVERIFY(!page->property("Tag").isValid()); // the tab widget places its pages

    auto* late = new QLineEdit(&window); // added after the recording: no tag
    late->setObjectName(QStringLiteral("late"));
    late->setGeometry(300, 300, 50, 20);

    window.resize(1600, 400);
    ResizeControls(&window);
    // Width ratio 1600/800 = 2 and height ratio 1, so 400 wide becomes 800 and 200 high stays.
    QCOMPARE(tabs->geometry(), QRect(0, 0, 800, 200));
    // Scaled although its page has no tag: 10→20 and 100→200.
    QCOMPARE(onPage->geometry(), QRect(20, 10, 200, 20));
    // No tag, so no change.
    QCOMPARE(late->geometry(), QRect(300, 300, 50, 20));
}

namespace {
// Counts the page keys a widget receives.
class KeyCounter : public QLineEdit {
public:
    // Count the PageDown and PageUp presses received.
    int pageDown = 0, pageUp = 0;

protected:
    // There is no base-class call, so the line edit does nothing else with the keys.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_PageDown) ++pageDown;
        if (e->key() == Qt::Key_PageUp) ++pageUp;
    }
};
} // namespace

// A delta of 120 is one wheel notch; negative turns towards the user. Only a single notch with no
// modifier or button held turns into a key.
void TestLayout::wheelPaging_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("pageDown");
    QTest::addColumn<int>("pageUp");
    QTest::newRow("one notch towards the user") << -120 << 0 << 0 << 1 << 0;
    QTest::newRow("one notch away") << 120 << 0 << 0 << 0 << 1;
    QTest::newRow("with Ctrl held") << -120 << int(Qt::ControlModifier) << 0 << 0 << 0;
    QTest::newRow("with a button held") << 120 << 0 << int(Qt::LeftButton) << 0 << 0;
    // Two notches in one event give no key at all, not two PageDowns.
    QTest::newRow("two notches at once") << -240 << 0 << 0 << 0 << 0;
}

void TestLayout::wheelPaging() {
    QFETCH(int, delta);
    QFETCH(int, modifiers);
    QFETCH(int, buttons);
    QFETCH(int, pageDown);
    QFETCH(int, pageUp);

    QWidget window;
    // Made without a parent and then reparented into the window.
    auto* target = new KeyCounter;
    target->setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    target->setFocus();
    // The page keys are expected at the focused widget, so focus must have arrived before the
    // wheel is sent.
    QTRY_VERIFY(target->hasFocus());

    InstallWheelPaging(&window);
    auto wheel = [&] {
        QWheelEvent e(QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        // Sent straight to the window, where InstallWheelPaging was installed.
        QApplication::sendEvent(&window, &e);
    };
    wheel();
    QCOMPARE(target->pageDown, pageDown);
    QCOMPARE(target->pageUp, pageUp);

    RemoveWheelPaging(&window);
    // After RemoveWheelPaging the same wheel adds nothing: the counts stay as before.
    wheel();
    QCOMPARE(target->pageDown, pageDown);
    QCOMPARE(target->pageUp, pageUp);
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
