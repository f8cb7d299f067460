/*
 * Builds the basic-settings page: five pictures in a row with bold captions beneath, each reacting
 * to a left click released over it. The event filter maps that release to one of five click
 * handlers. Four of them show a settings window taken from the form registry; the operator picture
 * asks the navigation port to open its desk window. Two free functions act from outside the page
 * on the same five window types: one unloads them, the other only hides those already loaded.
 */
#include "settings/settingspage.h"

#include "core/rules/purview.h"
#include "core/system/programfolder.h"
#include "settings/clienttypes.h"
#include "settings/maintenance.h"
#include "settings/recordingsettings.h"
#include "settings/rooms.h"
#include "settings/roomtypes.h"
#include "widgets/accessibility.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/ports.h"
#include "widgets/windowutils.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>

namespace {
constexpr int kPictureSize = 108; // 1620 twips
const QColor kCaptionColour(0, 95, 162);
} // namespace

// Includes the room types window, which the rooms window opens rather than this page.
void UnloadSettingsWindows() {
    forms().unload<Form8>();
    forms().unload<Form11>();
    forms().unload<Form9>();
    forms().unload<frmRecordset>();
    forms().unload<Form25>();
}

void HideSettingsWindows() {
    // Hidden, not unloaded: what was typed there is still there when the page opens it again.
    const QList<QWidget*> windows = {forms().peek<Form8>(), forms().peek<Form11>(), forms().peek<Form9>(),
                                     forms().peek<frmRecordset>(), forms().peek<Form25>()};
    for (QWidget* w : windows)
        if (w) w->hide();
}

Form7::Form7() {
    setObjectName(QStringLiteral("Form7"));
    resize(1024, 600);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The page's own pointer over the pictures; without its picture the usual hand shows.
    QCursor pointer(Qt::PointingHandCursor);
    const QPixmap pointerPicture(ProgramFolder::asset(QStringLiteral("image/pointer.png")));
    if (!pointerPicture.isNull()) pointer = QCursor(pointerPicture, 11, 1); // the index fingertip

    struct Entry {
        QLabel** picture;
        const char* name;
        const char* file;
        const char* caption;
        QLabel** label;
        const char* labelName;
    };
    // Captions with no member of their own are made into these locals, then stored in Label31 at
    // indexes 0, 1 and 4 once the loop is done.
    QLabel* label31_0 = nullptr;
    QLabel* label31_4 = nullptr;
    QLabel* label31_1 = nullptr;
    const Entry entries[] = {
        {&Image18, "Image18", "image/page_operator.png", "操作员", &label31_0, "Label31_0"},
        {&Image12, "Image12", "image/page_clienttype.png", "职务设置", &label31_4, "Label31_4"},
        {&ImgWaterFountain, "ImgWaterFountain", "image/page_rooms.png", "房间设置", &Label9, "Label9"},
        {&ImgBackData, "ImgBackData", "image/page_recording.png", "录音设置", &Label30, "Label30"},
        {&Image7, "Image7", "image/page_maintenance.png", "数据维护", &label31_1, "Label31_1"},
    };
    const int gap = 70;
    // Centres the row: with the width of 1024, five pictures of 108 and four gaps of 70 take 820,
    // so left is (1024 - 820) / 2 = 102. The pictures then start at 102, 280, 458, 636 and 814.
    const int left = (width() - 5 * kPictureSize - 4 * gap) / 2;
    const int top = 170;
    int i = 0;
    for (const Entry& e : entries) {
        auto* pic = new QLabel(this);
        pic->setObjectName(QString::fromLatin1(e.name));
        pic->setGeometry(left + i * (kPictureSize + gap), top, kPictureSize, kPictureSize);
        pic->setScaledContents(true);
        // A missing picture leaves its place empty; the place still opens its window.
        const QPixmap px(ProgramFolder::asset(QString::fromLatin1(e.file)));
        if (!px.isNull()) pic->setPixmap(px);
        pic->setCursor(pointer);
        pic->installEventFilter(this);
        MakeKeyboardClickable(pic, QString::fromUtf8(e.caption));
        *e.picture = pic;

        // The caption box is 40 pixels wider than the picture and starts 20 to its left, so
        // centred text lines up under the picture, 12 pixels below it.
        QLabel* cap = MakeLabel(this, QString::fromUtf8(e.caption), QString::fromLatin1(e.labelName),
                                QRect(pic->x() - 20, top + kPictureSize + 12, kPictureSize + 40, 24),
                                Qt::AlignHCenter | Qt::AlignTop);
        QPalette cp = cap->palette();
        cp.setColor(QPalette::WindowText, kCaptionColour);
        cap->setPalette(cp);
        QFont f = cap->font();
        f.setPointSize(11);
        f.setBold(true);
        cap->setFont(f);
        *e.label = cap;
        ++i;
    }
    Label31[0] = label31_0;
    Label31[1] = label31_1;
    Label31[4] = label31_4;

    finishLoad();
}

bool Form7::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        // Only a left release inside the picture counts, so pressing and moving off before letting
        // go opens nothing. Releases on other watched objects go to the base filter.
        if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint())) {
            if (watched == Image18)
                Image18_Click();
            else if (watched == Image12)
                Image12_Click();
            else if (watched == ImgWaterFountain)
                ImgWaterFountain_Click();
            else if (watched == ImgBackData)
                ImgBackData_Click();
            else if (watched == Image7)
                Image7_Click();
            else
                return DockedScreen::eventFilter(watched, e);
            return true;
        }
    }
    return DockedScreen::eventFilter(watched, e);
}

void Form7::Image18_Click() {
    // Without a navigation port nothing opens.
    if (NavigationPort* main = Ports::navigation()) main->open(DeskWindow::Operators);
}
void Form7::Image12_Click() {
    // The window comes from the form registry, which holds one of each type.
    ShowSettingsWindow(forms().get<Form8>());
}
void Form7::ImgWaterFountain_Click() {
    ShowSettingsWindow(forms().get<Form9>());
}
void Form7::ImgBackData_Click() {
    ShowSettingsWindow(forms().get<frmRecordset>());
}
void Form7::Image7_Click() {
    ShowSettingsWindow(forms().get<Form25>());
}
