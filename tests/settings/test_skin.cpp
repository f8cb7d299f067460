/*
 * Tests the background skin settings, from the stored text up to the windows. They cover how the
 * tile flag and the two alpha values are parsed, with their defaults and ranges, and how frmBack
 * composes a picture by tiling or stretching and falls back to DefaultBackground. They also cover
 * how the Form2 dialog chooses thumbnails, takes an own picture, stores slider and option changes,
 * and restores defaults. Settings go through the store and stored helpers as REG_SZ values under
 * RegKeyBrelvo, and Skin::loadSettings copies them into the Skin* globals. Each test runs in a
 * fresh TestHome made by init, and windows made with new are left for cleanup to delete.
 */
#include "app/mainwindow.h"
#include "core/rules/skinrules.h"
#include "core/state.h"
#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"
#include "settings/skindialog.h"
#include "support/testsupport.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"
#include "widgets/skin.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

namespace {

// The two colours are 170 apart in red and in blue, so near() can never take one for the other.
const QColor kLeft(200, 30, 30);
const QColor kRight(30, 30, 200);

// 100 × 80, left half red, right half blue: where a pixel lands tells tiling from stretching.
QString writeHalves(const QString& path) {
    // Creates the parent folder first, so a path in a not yet existing subfolder such as pictures/
    // can be saved; the path is returned so callers can pass it straight to store.
    QDir().mkpath(QFileInfo(path).path());
    QImage img(100, 80, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 50, 80, kLeft);
    p.fillRect(50, 0, 50, 80, kRight);
    p.end();
    // The format is given explicitly, so the content is PNG even when the name ends in .jpg, as
    // with the Skin/3/frame.jpg copy below.
    img.save(path, "PNG");
    return path;
}

// Accepts each channel within 39 of the other, so colours shifted a little by scaling still match,
// while kLeft and kRight, 170 apart, never do.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// Reads a skin setting back from the LocalMachine store under RegKeyBrelvo, where the code under
// test saves it.
QString stored(const QString& valueName) {
    return ReadRegValue(RegRoot::LocalMachine, RegKeyBrelvo, valueName);
}

// Writes a skin setting as REG_SZ text, so tests can set up values, blanks and out-of-range text
// directly.
void store(const QString& valueName, const QString& text) {
    WriteRegValue(RegRoot::LocalMachine, RegKeyBrelvo, valueName, REG_SZ, text);
}

// Clicks at (5, 5) inside the widget, a point that small labels and radio buttons still cover.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Builds a vertical wheel event with an angle delta of (0, delta), where 120 is one notch and a
// negative value scrolls down, and delivers it straight to the widget with sendEvent.
void wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestSkin : public QObject {
    Q_OBJECT
private slots:
    // The home is made before ResetForTest runs, so each test starts on its own files and
    // settings.
    void init() {
        m_home = std::make_unique<TestHome>();
        ResetForTest();
    }
    // Tests create Form1 with new and never delete it, relying on this line; the window goes
    // before the home it may still be writing to.
    void cleanup() {
        delete forms().mainWindow();
        m_home.reset();
    }

    void settingValues_data();
    void settingValues();
    void emptySettingsGiveTheDefaults();
    void tileOrStretch_data();
    void tileOrStretch();
    void deletedPictureShowsTheDefault();
    void thumbnailChoosesItsSkin();
    void ownPicture();
    void slidersStoreAndApply();
    void readOnlySettingsFileIsSaidOnce();
    void restoreDefaultsLeavesTheValuesEmpty();
    void wheelScrollsOneRowPerNotch();
    void skinLabelOpensTheDialog();

private:
    // Owns the per-test home; file() builds paths inside it for pictures and skin copies.
    std::unique_ptr<TestHome> m_home;
};

// Empty or blank text gives the defaults: tile, picture alpha 200, window alpha 255. Only "1"
// (trimmed, so " 1 " too) tiles among non-empty texts. Picture alpha is clamped to 0..255 and
// window alpha to 100..255, so "-5" gives 0 and 100 and "300" gives 255 for both. Non-numeric
// "abc" stretches but keeps both alpha defaults.
void TestSkin::settingValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tiles");
    QTest::addColumn<int>("pictureAlpha");
    QTest::addColumn<int>("windowAlpha");
    QTest::newRow("empty") << "" << true << 200 << 255;
    QTest::newRow("blanks") << "   " << true << 200 << 255;
    QTest::newRow("one") << "1" << true << 1 << 100;
    QTest::newRow("one with blanks") << " 1 " << true << 1 << 100;
    QTest::newRow("zero") << "0" << false << 0 << 100;
    QTest::newRow("two") << "2" << false << 2 << 100;
    QTest::newRow("mid") << "180" << false << 180 << 180;
    QTest::newRow("above the range") << "300" << false << 255 << 255;
    QTest::newRow("negative") << "-5" << false << 0 << 100;
    QTest::newRow("not a number") << "abc" << false << 200 << 255;
}

// All three parsers see the same text, so one row checks their defaults and ranges side by side.
void TestSkin::settingValues() {
    QFETCH(QString, text);
    QFETCH(bool, tiles);
    QFETCH(int, pictureAlpha);
    QFETCH(int, windowAlpha);
    QCOMPARE(Skin::tiles(text), tiles);
    QCOMPARE(Skin::pictureAlpha(text), pictureAlpha);
    QCOMPARE(Skin::windowAlpha(text), windowAlpha);
}

void TestSkin::emptySettingsGiveTheDefaults() {
    // The globals are set to non-defaults first, so the checks prove loadSettings overwrites them
    // rather than keeping what was there.
    SkinTile = QStringLiteral("0");
    SkinPictureAlpha = QStringLiteral("7");
    SkinWindowAlpha = QStringLiteral("120");
    SkinPicturePath = QStringLiteral("/x.jpg");
    // A value of only blanks must count as empty; the other three values are absent from the fresh
    // home.
    store(Skin::WindowAlphaValue, QStringLiteral("  "));
    Skin::loadSettings();
    QCOMPARE(SkinPicturePath, QString());
    QCOMPARE(SkinTile, QStringLiteral("1"));
    QCOMPARE(SkinPictureAlpha, QStringLiteral("200"));
    QCOMPARE(SkinWindowAlpha, QStringLiteral("255"));
    frmBack back;
    // With no picture path, compose still returns exactly the requested size, and the picture it
    // uses is the default one.
    QCOMPARE(back.compose(QSize(300, 200)).size(), QSize(300, 200));
    QCOMPARE(back.picture(), DefaultBackground());
}

// Only an empty value or "1" tiles; "0" and any other text such as "yes" stretch.
void TestSkin::tileOrStretch_data() {
    QTest::addColumn<QString>("tileText");
    QTest::addColumn<bool>("tiled");
    QTest::newRow("empty tiles") << "" << true;
    QTest::newRow("1 tiles") << "1" << true;
    QTest::newRow("0 stretches") << "0" << false;
    QTest::newRow("other stretches") << "yes" << false;
}

void TestSkin::tileOrStretch() {
    QFETCH(QString, tileText);
    QFETCH(bool, tiled);
    store(Skin::PicturePathValue, writeHalves(m_home->file(QStringLiteral("pictures/halves.png"))));
    store(Skin::TileValue, tileText);
    frmBack back;
    // The 100 × 80 picture fits 2.5 times across the 250 × 200 target in each direction.
    const QImage img = back.compose(QSize(250, 200));
    // Tiled, x 240 is 40 into the third copy (red) and x 60 in the first copy's right half (blue);
    // stretched 2.5 times, x 240 lies in the right half and x 60 in the left.
    QVERIFY(near(img.pixelColor(240, 170), tiled ? kLeft : kRight));
    // The halves are uniform down each column, so the rows 170 and 10 only need to stay inside the
    // image.
    QVERIFY(near(img.pixelColor(60, 10), tiled ? kRight : kLeft));
}

void TestSkin::deletedPictureShowsTheDefault() {
    const QString path = writeHalves(m_home->file(QStringLiteral("pictures/mine.png")));
    store(Skin::PicturePathValue, path);
    frmBack back;
    back.compose(QSize(200, 160));
    // picture() is the loaded file here, and (10, 10) lies in its red left half.
    QVERIFY(near(back.picture().pixelColor(10, 10), kLeft));

    QVERIFY(QFile::remove(path));
    back.compose(QSize(200, 160));
    // Once the file is gone, the next compose falls back to the default picture.
    QCOMPARE(back.picture(), DefaultBackground());
    // The fallback leaves both the stored setting and the global on the missing path.
    QCOMPARE(stored(Skin::PicturePathValue), path);
    QCOMPARE(SkinPicturePath, path);

    // A file that is no picture falls back the same way.
    QFile junk(path);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    back.compose(QSize(200, 160));
    QCOMPARE(back.picture(), DefaultBackground());
}

void TestSkin::thumbnailChoosesItsSkin() {
    // This desk keeps its own copy of skin 3.
    writeHalves(m_home->file(QStringLiteral("Skin/3/frame.jpg")));
    auto* main = new Form1;
    main->show();
    // The banner's recording-device label and channel box stay where they were shown.
    const QRect label = Find<QLabel>(main, QStringLiteral("Label16"))->geometry();
    const QRect channels = Find<QComboBox>(main, QStringLiteral("ComboChannel"))->geometry();
    Form2* dialog = forms().get<Form2>();
    dialog->show();
    // Clicking the third thumbnail chooses skin 3.
    click(Find<QLabel>(dialog, QStringLiteral("Image1_3")));
    QCOMPARE(Find<QLabel>(main, QStringLiteral("Label16"))->geometry(), label);
    QCOMPARE(Find<QComboBox>(main, QStringLiteral("ComboChannel"))->geometry(), channels);

    // The chosen skin is stored as the full path ProgramFolder::file gives, and the global follows
    // it.
    QCOMPARE(stored(Skin::PicturePathValue), ProgramFolder::file(QStringLiteral("Skin/3/frame.jpg")));
    QCOMPARE(SkinPicturePath, stored(Skin::PicturePathValue));
    // Red at x 10 and blue at x 60 show that the background was built from the halves picture
    // written above.
    QVERIFY(near(main->background().pixelColor(10, 10), kLeft));
    QVERIFY(near(main->background().pixelColor(60, 10), kRight));
    QCOMPARE(main->background().size(), main->size());
    // The chosen thumbnail carries the #F39C12 colour in its style sheet, and its neighbour does
    // not.
    QVERIFY(Find<QLabel>(dialog, QStringLiteral("Image1_3"))->styleSheet().contains(QStringLiteral("#F39C12")));
    QVERIFY(!Find<QLabel>(dialog, QStringLiteral("Image1_4"))->styleSheet().contains(QStringLiteral("#F39C12")));

    // Opened again with the last skin in use, the strip shows it.
    store(Skin::PicturePathValue, Skin::framePath(18));
    // Unloading and getting Form2 again builds a fresh dialog that reads the stored skin 18 path.
    forms().unload<Form2>();
    dialog = forms().get<Form2>();
    // Thumbnails sit two to a row with skin 1 in row 0, so skin 18 is in row (18 − 1) / 2 = 8, and
    // one of the three rows in view must be row 8.
    const int row = (18 - 1) / 2;
    QVERIFY(dialog->firstVisibleRow() <= row && row < dialog->firstVisibleRow() + 3);
}

void TestSkin::ownPicture() {
    auto* main = new Form1;
    main->show();
    Form2* dialog = forms().get<Form2>();
    const QString mine = writeHalves(m_home->file(QStringLiteral("pictures/mine.png")));
    const QString junk = m_home->file(QStringLiteral("pictures/notes.jpg"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("text, not a picture");
    f.close();

    // The queued input is what the next file dialog returns, so the click below picks mine without
    // a real dialog.
    MessageBox::setNextInput(mine);
    click(Find<QLabel>(dialog, QStringLiteral("Label1")));
    // The last message box shown is the file chooser, titled "选择图片...".
    QCOMPARE(MessageBox::shown().last().title, QStringLiteral("选择图片..."));
    QCOMPARE(stored(Skin::PicturePathValue), mine);
    QVERIFY(near(main->background().pixelColor(10, 10), kLeft));
    // No busy cursor is left set once the picture has been loaded.
    QVERIFY(!QApplication::overrideCursor());

    // Cancelling the file dialog changes nothing; a file that is no picture is refused.
    click(Find<QLabel>(dialog, QStringLiteral("Label1")));
    // With no input queued, this click stands for a cancelled dialog, and the stored path stays as
    // it was.
    QCOMPARE(stored(Skin::PicturePathValue), mine);
    MessageBox::setNextInput(junk);
    click(Find<QLabel>(dialog, QStringLiteral("Label1")));
    // The refusal names the rejected file in its text, and the stored path still points at mine.
    QVERIFY(MessageBox::lastText().contains(junk));
    QCOMPARE(stored(Skin::PicturePathValue), mine);
    QVERIFY(!QApplication::overrideCursor());
}

void TestSkin::slidersStoreAndApply() {
    auto* main = new Form1;
    main->show();
    Form2* dialog = forms().get<Form2>();
    // HScroll1 holds the picture alpha and HScroll2 the window alpha; with nothing stored they
    // start at the defaults 200 and 255.
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll1"))->value(), 200);
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll2"))->value(), 255);
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll1"))->minimum(), 0);
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll1"))->maximum(), 255);

    Find<QSlider>(dialog, QStringLiteral("HScroll1"))->setValue(40);
    // A slider change is stored at once as text and applied to the main window, with no confirm
    // step.
    QCOMPARE(stored(Skin::PictureAlphaValue), QStringLiteral("40"));
    QCOMPARE(main->pictureAlpha(), 40);

    Find<QSlider>(dialog, QStringLiteral("HScroll2"))->setValue(20);
    // 20 is below the window-alpha floor, so the slider is pulled up to 100, and 100 is what gets
    // stored and applied.
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll2"))->value(), 100);
    QCOMPARE(stored(Skin::WindowAlphaValue), QStringLiteral("100"));
    // windowOpacity is on a 0 to 1 scale, so 100 / 255 ≈ 0.392 rounds back to 100.
    QCOMPARE(qRound(main->windowOpacity() * 255), 100);

    // A value edited by hand below the minimum never makes the window vanish.
    store(Skin::WindowAlphaValue, QStringLiteral("5"));
    main->resize(main->width() - 10, main->height());
    // After a resize, the opacity still matches 100, not the hand-stored 5.
    QCOMPARE(qRound(main->windowOpacity() * 255), 100);

    // Tile / stretch from the dialog.
    click(Find<QRadioButton>(dialog, QStringLiteral("Option2")));
    QCOMPARE(stored(Skin::TileValue), QStringLiteral("0"));
    click(Find<QRadioButton>(dialog, QStringLiteral("Option1")));
    QCOMPARE(stored(Skin::TileValue), QStringLiteral("1"));

    // Kept for the next run.
    ResetProcessState();
    Skin::loadSettings();
    QCOMPARE(SkinPictureAlpha, QStringLiteral("40"));
    QCOMPARE(SkinTile, QStringLiteral("1"));
}

void TestSkin::restoreDefaultsLeavesTheValuesEmpty() {
    store(Skin::PicturePathValue, writeHalves(m_home->file(QStringLiteral("pictures/mine.png"))));
    store(Skin::TileValue, QStringLiteral("0"));
    store(Skin::PictureAlphaValue, QStringLiteral("30"));
    store(Skin::WindowAlphaValue, QStringLiteral("150"));
    auto* main = new Form1;
    main->show();
    Form2* dialog = forms().get<Form2>();
    // The dialog opens on the stored non-defaults: stretch, picture alpha 30 and window alpha 150.
    QVERIFY(Find<QRadioButton>(dialog, QStringLiteral("Option2"))->isChecked());
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll1"))->value(), 30);
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll2"))->value(), 150);

    click(Find<QLabel>(dialog, QStringLiteral("Label4")));
    // Restoring the defaults empties each of the four values rather than writing the default
    // numbers.
    for (const QString& name :
         {Skin::PicturePathValue, Skin::TileValue, Skin::PictureAlphaValue, Skin::WindowAlphaValue})
        QCOMPARE(stored(name), QString());
    // Only one pixel is compared against the default background.
    QCOMPARE(main->background().pixelColor(10, 10), DefaultBackground().pixelColor(10, 10));
    QCOMPARE(qRound(main->windowOpacity() * 255), 255);

    // The next start reads them as the defaults.
    ResetProcessState();
    // Process state is cleared and the dialog rebuilt, so it must derive the defaults from the
    // empty values alone.
    forms().unload<Form2>();
    dialog = forms().get<Form2>();
    QVERIFY(Find<QRadioButton>(dialog, QStringLiteral("Option1"))->isChecked());
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll1"))->value(), 200);
    QCOMPARE(Find<QSlider>(dialog, QStringLiteral("HScroll2"))->value(), 255);
    QCOMPARE(SkinTile, QStringLiteral("1"));
}

void TestSkin::wheelScrollsOneRowPerNotch() {
    Form2* dialog = forms().get<Form2>();
    dialog->show();
    // Waits until the dialog is on screen, so geometry and focus checks below refer to a laid-out
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* strip = Find<QWidget>(dialog, QStringLiteral("strip"));
    auto* scrollBar = Find<QScrollBar>(dialog, QStringLiteral("VScroll"));
    QCOMPARE(dialog->firstVisibleRow(), 0);
    wheel(strip, -120);
    // One notch down moves the first visible row from 0 to 1.
    QCOMPARE(dialog->firstVisibleRow(), 1);
    // After one notch the third thumbnail, the first of row 1, sits exactly at the top of the
    // strip, so a notch scrolls by a whole row.
    QCOMPARE(Find<QLabel>(dialog, QStringLiteral("Image1_3"))->mapTo(strip, QPoint(0, 0)).y(), 0);

    // With the focus on the scroll bar, the page keys it gets from the wheel are all that move it.
    dialog->activateWindow();
    scrollBar->setFocus();
    // Focus arrives asynchronously, so it is polled before the wheel event is sent.
    QTRY_VERIFY(scrollBar->hasFocus());
    wheel(scrollBar, -120);
    // A notch on the focused scroll bar moves one row only, from 1 to 2, not two.
    QCOMPARE(dialog->firstVisibleRow(), 2);
    wheel(strip, 120);
    QCOMPARE(dialog->firstVisibleRow(), 1);
}

void TestSkin::skinLabelOpensTheDialog() {
    auto* main = new Form1;
    main->show();
    // Form2 is created only on demand; showing the main window does not load it.
    QVERIFY(!forms().isLoaded<Form2>());
    click(Find<QLabel>(main, QStringLiteral("Label1")));
    QVERIFY(forms().isLoaded<Form2>());
    // peek returns the loaded dialog without creating one.
    Form2* dialog = forms().peek<Form2>();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("更换皮肤"));
    click(Find<QLabel>(dialog, QStringLiteral("Image2")));
    // Clicking Image2 closes the dialog; the unload is polled because it need not be done within
    // the click.
    QTRY_VERIFY(!forms().isLoaded<Form2>());
}

void TestSkin::readOnlySettingsFileIsSaidOnce() {
    // Gives the settings file a known value before it is locked; 40 and 41 below both differ from
    // it, so each slider step is a real change to save.
    store(Skin::PictureAlphaValue, QStringLiteral("200"));
    SetMode(m_home->path(), 0755);
    // The settings file is made read-only while its folder stays writable, so only writing the
    // file itself can fail.
    SetMode(ProgramFolder::settingsPath(), 0444);
    QFile file(ProgramFolder::settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are taken before the changes, so the file can be compared as a whole afterwards.
    const QByteArray before = file.readAll();
    file.close();
    Form2* dialog = forms().get<Form2>();
    {
        PlainUser plain;
        // A slider saves at every step: one box for the lot.
        Find<QSlider>(dialog, QStringLiteral("HScroll1"))->setValue(40);
        Find<QSlider>(dialog, QStringLiteral("HScroll1"))->setValue(41);
        click(Find<QRadioButton>(dialog, QStringLiteral("Option2")));
    }
    // The mode is put back before any check, so a failing check cannot leave the file read-only.
    SetMode(ProgramFolder::settingsPath(), 0644);
    // Three failed saves produce exactly one message box, which names the settings file.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("无法保存设置文件：") + ProgramFolder::settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is unchanged byte for byte after the refused saves.
    QCOMPARE(file.readAll(), before);
}

QTEST_MAIN(TestSkin)
#include "test_skin.moc"
