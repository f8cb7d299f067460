#pragma once

#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>

#include <array>

// The skin dialog "更换皮肤", opened from the main window's "换肤": eighteen built-in pictures, a
// picture of the operator's own, tile or stretch, how strongly the overlay veils the body and how
// opaque the whole main window is. Every change is stored at once and shows on the main window.
class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2();

    // The first thumbnail row in view.
    int firstVisibleRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    std::array<QLabel*, 19> Image1{}; // thumbnails, indexes 1..18
    QLabel* PicBox;                   // preview of the main window's background
    QRadioButton* Option1;            // "背景图片平铺"
    QRadioButton* Option2;            // "背景图片拉伸"
    QLabel* Label2;                   // "图片透明度"
    QSlider* HScroll1;                // picture alpha 0..255
    QLabel* Label3;                   // "窗体透明度"
    QSlider* HScroll2;                // window alpha 100..255
    QLabel* Label1;                   // "自定义背景图片"
    QLabel* Label4;                   // "恢复系统默认"
    QLabel* Image2;                   // close
    QScrollBar* VScroll;              // scrolls the thumbnail strip
    QWidget* strip;                   // the visible part of the thumbnail strip

    // Puts the settings into the controls and the preview (no setting is written).
    void Form_Load();

    void Image1_Click(int index);
    void Label1_Click();
    void Label4_Click();
    void Option1_Click();
    void Option2_Click();
    void HScroll1_Change(int value);
    void HScroll2_Change(int value);
    void Image2_Click();

    // Repaints the main window's menu bar over the new background.
    void flashPic();

    void refreshMainWindow();
    void showPreview();
    void markCurrentSkin();
    void scrollStrip(int row);

    QWidget* m_stripContent = nullptr;
    bool m_wheelPaging = false;
    // Stores one skin value; the first save that fails while the dialog is open says so (the
    // sliders save at every step, so once is enough).
    void save(const QString& valueName, const QString& text);
    bool m_saveFailureShown = false;
};
