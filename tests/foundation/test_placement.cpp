// Where the main window goes: entirely inside the screen's available area at any size and scaling.

#include "core/rules/layoutrules.h"
#include "core/rules/skinrules.h"

#include <QImage>

#include <QTest>

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void onScreen_data();
    void onScreen();
    void defaultSkinOnLargeWindow();
};

void TestPlacement::onScreen_data() {
    QTest::addColumn<QSize>("designed");
    QTest::addColumn<QRect>("available"); // logical pixels, after the desktop's scaling and panels
    QTest::addColumn<QRect>("expected");
    // 1366×768 at 125 %: 1093×614 logical, a 38 px taskbar below.
    QTest::newRow("1366x768 @125%") << QSize(1024, 730) << QRect(0, 0, 1093, 576) << QRect(34, 0, 1024, 576);
    // 1920×1080 at 150 %: 1280×720 logical, a 32 px taskbar below.
    QTest::newRow("1920x1080 @150%") << QSize(1024, 736) << QRect(0, 0, 1280, 688) << QRect(128, 0, 1024, 688);
    QTest::newRow("1024x768") << QSize(1024, 728) << QRect(0, 0, 1024, 728) << QRect(0, 0, 1024, 728);
    QTest::newRow("1920x1080 @100%") << QSize(1024, 728) << QRect(0, 0, 1920, 1040) << QRect(448, 156, 1024, 728);
    QTest::newRow("panel at the top") << QSize(1024, 768) << QRect(0, 32, 1366, 736) << QRect(171, 32, 1024, 736);
    QTest::newRow("second screen") << QSize(1024, 728) << QRect(1920, 0, 1280, 984) << QRect(2048, 128, 1024, 728);
    QTest::newRow("no screen") << QSize(1024, 768) << QRect() << QRect(0, 0, 1024, 768);
}

void TestPlacement::onScreen() {
    QFETCH(QSize, designed);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect placed = MainWindowPlacement(designed, available);
    QCOMPARE(placed, expected);
    if (!available.isEmpty()) QVERIFY(available.contains(placed)); // title strip and status line in sight
}

// A window larger than the built-in picture: no seam where a copy would join it and no second banner
// half-way down (what repeating the picture showed).
void TestPlacement::defaultSkinOnLargeWindow() {
    const QImage picture(QStringLiteral(":/assets/image/back.jpg"));
    QVERIFY(!picture.isNull());
    const QSize big(picture.width() * 2, picture.height() * 2);
    const QImage out = Skin::composeDefault(picture, big, 121, 33);
    QCOMPARE(out.size(), big);
    auto distance = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    };
    const int seam = picture.width();
    for (int y = 130; y < big.height() - 40; y += 7)
        QVERIFY2(distance(out.pixel(seam - 1, y), out.pixel(seam, y)) < 12, qPrintable(QString::number(y)));
    // Where a repeat would put the banner again, the body goes on.
    const int repeat = picture.height() + 60;
    const QRgb body = out.pixel(big.width() / 2, repeat - 200);
    QVERIFY(distance(out.pixel(big.width() / 2, repeat), body) < 24);
    const QImage tiled = Skin::compose(picture, big, true);
    QVERIFY(distance(tiled.pixel(big.width() / 2, repeat), body) >= 24); // the fault this guards against
    // Not larger: the picture at its own size, as designed.
    QCOMPARE(Skin::composeDefault(picture, picture.size(), 121, 33), Skin::compose(picture, picture.size(), true));
}

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
