#pragma once

#include "widgets/dockedscreen.h"

#include <QLabel>

#include <array>

// The basic-settings page, docked over the main window's body: five pictures in a row, each
// opening its settings window (one of each; an open one comes to the front). Only the pictures
// react to the mouse; their captions do not.
class Form7 : public DockedScreen {
    Q_OBJECT
public:
    Form7();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Image18_Click();          // 操作员
    void Image12_Click();          // 职务设置
    void ImgWaterFountain_Click(); // 房间设置
    void ImgBackData_Click();      // 录音设置
    void Image7_Click();           // 数据维护

    QLabel* Image18;
    QLabel* Image12;
    QLabel* ImgWaterFountain;
    QLabel* ImgBackData;
    QLabel* Image7;
    std::array<QLabel*, 5> Label31{}; // indexes 0, 1 and 4 are on the page
    QLabel* Label9;
    QLabel* Label30;
};

// Unloads every window of this folder that the settings page opens (the main window going to the
// tray).
void UnloadSettingsWindows();
// Takes the small windows the page opened out of sight (another screen of the menu was chosen).
void HideSettingsWindows();
