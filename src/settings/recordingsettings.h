#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The recording settings: the size shown for the recording folder, the days recordings are kept,
// the space the recordings use, deleting all recordings, and starting the box's driver installer.
class frmRecordset : public QWidget {
    Q_OBJECT
public:
    frmRecordset();

private:
    void Command2_Click(); // save the folder size
    void Command3_Click(); // save the days
    void Command1_Click(); // delete all recordings
    void Command4_Click(); // the driver installer

    void showUsedSpace(); // Label2; left as it is when the folder cannot be read

    QLineEdit* txt;
    QLineEdit* txt2;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QLabel* Label2;
};
