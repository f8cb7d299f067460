#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class Grid;
class QPushButton;

// The list windows of the settings (rooms, room types, client types, operators): a window over the
// main window with a numbered list of stored rows and a row of buttons acting on the current row.
// The list keeps its header texts in row 0, centred, and the row number in column 0.
class ListWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own over the main window, `size` fixed, deleted when closed.
    ListWindow(const QString& objectName, const QString& title, QSize size);

protected:
    // The list, made once by the derived window where its form puts it.
    Grid* makeList(QWidget* parent, const QString& objectName, const QRect& geometry);
    Grid* list() const { return m_list; }

    // Buttons "<namePrefix>_0", "<namePrefix>_1", … with `captions`, the first at `first`, each
    // next one `step` pixels to the right; a click calls buttonClicked with its index.
    void makeButtons(const QStringList& captions, const QString& namePrefix, const QRect& first, int step);
    virtual void buttonClicked(int) {}

    // The header texts in row 0 and the column widths; one empty data row stays until the rows
    // are loaded. Every column is left-aligned, the header and that first row centred.
    void showHeaders(const QStringList& headers, const QList<int>& widthsTwips);
    // Replaces the data rows: the row number in column 0 and the row's values (a missing one as
    // empty text) in columns 1, 2, … as far as the list has columns; every cell gets `alignment`.
    void showRows(const QList<QStringList>& rows, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

    // The highlighted data row, 0 when no data row is highlighted.
    int currentRow() const;
    // Column `col` of the highlighted row, trimmed.
    QString currentText(int col) const;

    // Asks `question` under `title` with 是/否/取消; true only for 是.
    bool confirm(const QString& question, const QString& title);

private:
    Grid* m_list = nullptr;
};
