/*
 * Builds and runs the frameless, always-on-top skin dialog: a preview of the main window's
 * background, tile and stretch choices, two alpha sliders, two links and a scrolling strip of
 * numbered skin thumbnails. Each control stores its value through save at once, then refreshes the
 * main window through the skin port and redraws the preview. Form_Load reads the stored settings
 * back into the controls with their signals blocked, so loading writes nothing. The event filter
 * turns left releases on labels into clicks, a press on the preview into a window drag, and the
 * wheel over the strip into scroll-bar steps.
 */
#include "settings/skindialog.h"

#include "core/rules/skinrules.h"
#include "core/state.h"
#include "core/system/settingsstore.h"
#include "widgets/accessibility.h"
#include "widgets/formregistry.h"
#include "widgets/layout.h"
#include "widgets/messagebox.h"
#include "widgets/ports.h"
#include "widgets/skin.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <memory>

namespace {

// The thumbnail strip: two columns, three rows in view.
constexpr int kColumns = 2;
constexpr int kRowsInView = 3;
constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 90;
// Each cell is 7 pixels wider and 15 taller than a thumbnail. The label itself is 4 larger each
// way than the picture, leaving room for the 2-pixel border that markCurrentSkin draws.
constexpr int kCellWidth = 127;
constexpr int kCellHeight = 105;
constexpr int kHeaderHeight = 34;

// Null when no main window is registered. Every caller checks for that, and the background is then
// composed at 1024 by 736.
SkinPort* mainWindow() {
    return Ports::skin();
}

QLabel* linkLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: #0B5FA5; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    l->adjustSize();
    return l;
}

} // namespace

Form2::Form2() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("更换皮肤"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(612, 392);

    auto* title = new QLabel(QStringLiteral("更换皮肤"), this);
    title->setObjectName(QStringLiteral("lblCaption"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px;"));
    title->move(16, 8);
    title->adjustSize();
    // The title lies inside the caption band. Letting mouse events pass through it lets a press on
    // the title reach mousePressEvent and drag the dialog.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);

    Image2 = new QLabel(QStringLiteral("✕"), this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setGeometry(width() - 38, 5, 26, 24);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip(QStringLiteral("关闭"));
    Image2->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 15px; border-radius: 4px; }"
                                         "QLabel:hover { background: #C94F4F; }"));
    Image2->installEventFilter(this);
    MakeKeyboardClickable(Image2, QStringLiteral("关闭"));

    PicBox = new QLabel(this);
    PicBox->setObjectName(QStringLiteral("PicBox"));
    PicBox->setGeometry(14, 46, 296, 213);
    PicBox->setAlignment(Qt::AlignCenter);
    PicBox->setStyleSheet(QStringLiteral("background: #33475B; border: 1px solid #7F9DB9;"));
    PicBox->installEventFilter(this);

    Option1 = new QRadioButton(QStringLiteral("背景图片平铺"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(14, 268, 140, 24);
    Option2 = new QRadioButton(QStringLiteral("背景图片拉伸"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(164, 268, 140, 24);
    // clicked fires only on user clicks, not on setChecked, so Form_Load's checks would write
    // nothing even without its blockers.
    connect(Option1, &QRadioButton::clicked, this, &Form2::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form2::Option2_Click);

    Label2 = new QLabel(QStringLiteral("图片透明度"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(14, 298, 76, 24);
    HScroll1 = new QSlider(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(92, 298, 218, 24);
    HScroll1->setRange(0, 255);
    HScroll1->setPageStep(16);
    // valueChanged also fires on setValue. Form_Load blocks it, but Label4_Click's setValue calls
    // do reach the handlers.
    connect(HScroll1, &QSlider::valueChanged, this, &Form2::HScroll1_Change);

    Label3 = new QLabel(QStringLiteral("窗体透明度"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(14, 328, 76, 24);
    HScroll2 = new QSlider(Qt::Horizontal, this);
    HScroll2->setObjectName(QStringLiteral("HScroll2"));
    HScroll2->setGeometry(92, 328, 218, 24);
    // The lower bound keeps this slider from making the main window fully transparent.
    HScroll2->setRange(Skin::MinWindowAlpha, 255);
    HScroll2->setPageStep(16);
    connect(HScroll2, &QSlider::valueChanged, this, &Form2::HScroll2_Change);

    Label1 = linkLabel(QStringLiteral("自定义背景图片"), QStringLiteral("Label1"), this);
    Label1->move(14, 362);
    Label1->installEventFilter(this);
    MakeKeyboardClickable(Label1, Label1->text());
    Label4 = linkLabel(QStringLiteral("恢复系统默认"), QStringLiteral("Label4"), this);
    Label4->move(164, 362);
    Label4->installEventFilter(this);
    MakeKeyboardClickable(Label4, Label4->text());

    strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("strip"));
    strip->setGeometry(326, 46, kColumns * kCellWidth, kRowsInView * kCellHeight);
    strip->installEventFilter(this);
    // Rows are rounded up: 18 skins give (18 + 1) / 2 = 9 rows, and 17 skins would also give 9.
    const int rows = (Skin::SkinCount + kColumns - 1) / kColumns;
    m_stripContent = new QWidget(strip);
    // The content is as tall as all the rows and sits inside the strip, which clips it;
    // scrollStrip moves it up and down.
    m_stripContent->setGeometry(0, 0, strip->width(), rows * kCellHeight);
    m_stripContent->installEventFilter(this);
    for (int i = 1; i <= Skin::SkinCount; ++i) {
        auto* t = new QLabel(m_stripContent);
        t->setObjectName(QStringLiteral("Image1_%1").arg(i));
        // Skin i goes to column (i - 1) % 2 and row (i - 1) / 2, so skin 3 sits at (0, 105) and
        // skin 4 at (127, 105).
        t->setGeometry(((i - 1) % kColumns) * kCellWidth, ((i - 1) / kColumns) * kCellHeight, kThumbWidth + 4,
                       kThumbHeight + 4);
        t->setAlignment(Qt::AlignCenter);
        t->setCursor(Qt::PointingHandCursor);
        t->installEventFilter(this);
        MakeKeyboardClickable(t, QStringLiteral("皮肤 %1").arg(i));
        // Indexed from 1 to match the skin numbers; Image1[0] stays null.
        Image1[size_t(i)] = t;
    }

    VScroll = new QScrollBar(Qt::Vertical, this);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    VScroll->setGeometry(strip->geometry().right() + 4, 46, 16, strip->height());
    // One step is one row, and the maximum lets the last three rows fill the view, so 9 rows give
    // values 0 to 6.
    VScroll->setRange(0, rows - kRowsInView);
    VScroll->setSingleStep(1);
    VScroll->setPageStep(1);
    VScroll->setFocusPolicy(Qt::StrongFocus);
    VScroll->installEventFilter(this);
    connect(VScroll, &QScrollBar::valueChanged, this, &Form2::scrollStrip);

    Form_Load();
    // Over the middle of the main window, where the change shows.
    if (SkinPort* main = mainWindow())
        move(main->widget()->geometry().center() - rect().center());
    else
        CentreWindow(this);
}

void Form2::Form_Load() {
    // Setting the controls must not fire their handlers, which would save and refresh while
    // loading.
    const QSignalBlocker b1(Option1), b2(Option2), b3(HScroll1), b4(HScroll2);
    for (int i = 1; i <= Skin::SkinCount; ++i) {
        const QImage thumb = QImageReader(Skin::thumbnailPath(i)).read();
        QLabel* t = Image1[size_t(i)];
        // A thumbnail that cannot be read shows its number instead, and any earlier picture is
        // cleared.
        if (thumb.isNull()) {
            t->setPixmap(QPixmap());
            t->setText(QString::number(i));
        } else {
            t->setPixmap(QPixmap::fromImage(
                thumb.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        }
    }
    Skin::loadSettings();
    const bool tile = Skin::tiles(SkinTile);
    Option1->setChecked(tile);
    Option2->setChecked(!tile);
    HScroll1->setValue(Skin::pictureAlpha(SkinPictureAlpha));
    HScroll2->setValue(Skin::windowAlpha(SkinWindowAlpha));
    // The background is composed for the main window's size, or 1024 by 736 without one, before
    // the preview takes it.
    forms().get<frmBack>()->compose(mainWindow() ? mainWindow()->widget()->size() : QSize(1024, 736));
    showPreview();
    markCurrentSkin();
    RoundWindow(this);
}

void Form2::showPreview() {
    // When frmBack holds no composed image, one is composed here with the same size rule as in
    // Form_Load.
    QImage image = forms().get<frmBack>()->composed();
    if (image.isNull())
        image = forms().get<frmBack>()->compose(mainWindow() ? mainWindow()->widget()->size() : QSize(1024, 736));
    // A deep copy, so the overlay below is painted onto the preview only and not onto frmBack's
    // image.
    image = image.copy();
    if (SkinPort* main = mainWindow()) {
        QPainter p(&image);
        PaintBody(p, BodyRect(image.size()), main->overlay(), Skin::pictureAlpha(SkinPictureAlpha));
    }
    PicBox->setPixmap(
        QPixmap::fromImage(image.scaled(PicBox->size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void Form2::markCurrentSkin() {
    for (int i = 1; i <= Skin::SkinCount; ++i) {
        // A custom picture or an empty path matches no built-in frame, so in that case no
        // thumbnail is marked.
        const bool current = !SkinPicturePath.isEmpty() && SkinPicturePath == Skin::framePath(i);
        Image1[size_t(i)]->setStyleSheet(current
                                             ? QStringLiteral("border: 2px solid #F39C12; background: #FFF7E6;")
                                             : QStringLiteral("border: 2px solid transparent; background: #C9D7E6;"));
        // The skin in use is in view when the dialog opens.
        const int row = (i - 1) / kColumns;
        // Scrolls so the marked row is the last one in view. Row 5 with value 0 gives 5 - 3 + 1 =
        // 3, showing rows 3 to 5. A row above the view, such as row 0 with value 2, gives -2,
        // which is clamped to 0.
        if (current && (row < VScroll->value() || row >= VScroll->value() + kRowsInView))
            VScroll->setValue(row - kRowsInView + 1 > 0 ? row - kRowsInView + 1 : 0);
    }
}

void Form2::refreshMainWindow() {
    if (SkinPort* main = mainWindow()) {
        // The main window composes the background for its size and applies both alphas.
        main->relayout();
    } else {
        // With no main window, only the background is recomposed, at the default size.
        forms().get<frmBack>()->compose(QSize(1024, 736));
    }
}

void Form2::flashPic() {
    if (SkinPort* main = mainWindow()) main->repaintBanner();
}

void Form2::Image1_Click(int index) {
    if (index < 1 || index > Skin::SkinCount) return;
    // The steps run in order: store the path, let the main window recompose from it, reload the
    // dialog from the stored values, then repaint the banner.
    save(Skin::PicturePathValue, Skin::framePath(index));
    refreshMainWindow();
    Form_Load();
    flashPic();
}

void Form2::Label1_Click() {
    const QString file = MessageBox::openFile(QStringLiteral("选择图片..."), QStringLiteral("图片文件"),
                                              QStringLiteral("*.Bmp;*.jpg;*.jpeg;*.gif;*.ico"), this);
    if (file.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A file that is no picture would only bring back the default picture: keep the current skin.
    if (QImageReader(file).read().isNull()) {
        QApplication::restoreOverrideCursor();
        MessageBox::show(QStringLiteral("无法打开图片文件：") + file, QString(), MessageBox::Buttons::Ok, this);
        return;
    }
    save(Skin::PicturePathValue, file);
    refreshMainWindow();
    forms().get<frmBack>()->hide();
    // The wait cursor is restored on both paths before any message or reload.
    QApplication::restoreOverrideCursor();
    Form_Load();
    flashPic();
}

void Form2::Label4_Click() {
    // The shared values and sliders are reset first. The setValue calls fire HScroll1_Change and
    // HScroll2_Change, which save the default numbers and apply the window alpha. The loop below
    // then stores empty strings over every skin value, including those numbers.
    SkinTile = QStringLiteral("1");
    SkinPictureAlpha = QString::number(Skin::DefaultPictureAlpha);
    SkinWindowAlpha = QString::number(Skin::DefaultWindowAlpha);
    HScroll1->setValue(Skin::DefaultPictureAlpha);
    HScroll2->setValue(Skin::DefaultWindowAlpha);
    for (const QString& name :
         {Skin::PicturePathValue, Skin::TileValue, Skin::PictureAlphaValue, Skin::WindowAlphaValue})
        save(name, QString());
    refreshMainWindow();
    Form_Load();
    flashPic();
}

void Form2::Option1_Click() {
    save(Skin::TileValue, QStringLiteral("1"));
    refreshMainWindow();
    showPreview();
}

void Form2::Option2_Click() {
    save(Skin::TileValue, QStringLiteral("0"));
    refreshMainWindow();
    showPreview();
}

void Form2::HScroll1_Change(int value) {
    save(Skin::PictureAlphaValue, QString::number(value));
    // Only a repaint of the main window is asked for here, whereas the tile choice goes through
    // refreshMainWindow.
    if (SkinPort* main = mainWindow()) main->widget()->update();
    showPreview();
}

void Form2::HScroll2_Change(int value) {
    // The alpha is applied to the main window before it is stored. The preview does not show the
    // window alpha, so it is not redrawn.
    if (SkinPort* main = mainWindow()) SetWindowAlpha(main->widget(), value);
    save(Skin::WindowAlphaValue, QString::number(value));
}

void Form2::save(const QString& valueName, const QString& text) {
    // A successful save returns at once. After the first failure, the flag keeps later failures
    // silent for as long as this dialog object lives.
    if (Skin::saveSetting(valueName, text) || m_saveFailureShown) return;
    m_saveFailureShown = true;
    MessageBox::show(SettingsSaveFailedText(), QString(), MessageBox::Buttons::Ok, this);
}

void Form2::Image2_Click() {
    close();
}

int Form2::firstVisibleRow() const {
    return VScroll->value();
}

void Form2::scrollStrip(int row) {
    // Row 2 moves the content to y = -210, bringing rows 2 to 4 into view.
    m_stripContent->move(0, -row * kCellHeight);
}

bool Form2::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) break;
        for (int i = 1; i <= Skin::SkinCount; ++i) {
            if (watched == Image1[size_t(i)]) {
                Image1_Click(i);
                return true;
            }
        }
        if (watched == Label1) {
            Label1_Click();
            return true;
        }
        if (watched == Label4) {
            Label4_Click();
            return true;
        }
        if (watched == Image2) {
            Image2_Click();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == PicBox && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            DragWindow(this);
            return true;
        }
        break;
    case QEvent::Wheel:
        if (watched == strip || watched == m_stripContent) {
            // The wheel over the thumbnails works the scroll bar beside them.
            std::unique_ptr<QEvent> copy(e->clone());
            QCoreApplication::sendEvent(VScroll, copy.get());
            return true;
        }
        // While the scroll bar has the focus the wheel handler pages it; its own wheel handling
        // would move it a second time.
        if (watched == VScroll && m_wheelPaging) return true;
        break;
    case QEvent::FocusIn:
        if (watched == VScroll && !m_wheelPaging) {
            InstallWheelPaging(VScroll);
            m_wheelPaging = true;
        }
        break;
    case QEvent::FocusOut:
        if (watched == VScroll && m_wheelPaging) {
            RemoveWheelPaging(VScroll);
            m_wheelPaging = false;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void Form2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A vertical gradient fills the whole dialog, then a darker one fills the 34-pixel caption
    // band where the title and close mark sit.
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, QColor(0xF2, 0xF7, 0xFC));
    body.setColorAt(1, QColor(0xD9, 0xE6, 0xF2));
    p.fillRect(rect(), body);
    QLinearGradient head(0, 0, 0, kHeaderHeight);
    head.setColorAt(0, QColor(0x3A, 0x7C, 0xB8));
    head.setColorAt(1, QColor(0x2A, 0x62, 0x96));
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), head);
}

void Form2::mousePressEvent(QMouseEvent* e) {
    // The caption band moves the dialog, as the preview does.
    if (e->button() == Qt::LeftButton && e->position().y() < kHeaderHeight) DragWindow(this);
}
