#pragma once

#include <QColor>
#include <QStringList>
#include <QTableWidget>

#include <functional>

// The list grid of every screen. Rows and columns are counted as the screens count them: row 0 is
// the fixed header row (shown as the table's header, so it stays in view) and rows 1.. are data
// rows; column 0 is the fixed row-number column. Widths are given in twips.
class Grid : public QTableWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);

    int Rows() const { return rowCount() + 1; }
    void setRows(int rows); // 1 leaves the header alone; new rows are empty
    int Cols() const { return columnCount(); }
    void setCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void setHeaders(const QStringList& headers); // row 0, from column 0

    // The current row: a data row whenever the grid has one (row 1 after a reload), else 0.
    int Row() const;
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col) { m_col = col; }
    // Where the last click was: row 0 for a click on the header.
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    void setColWidthTwips(int col, int twips); // 0 hides the column
    int colWidthTwips(int col) const;
    void setColAlignment(int col, Qt::Alignment a);
    void setCellAlignment(int row, int col, Qt::Alignment a);

    void setCellBackColor(int row, int col, const QColor& c);
    QColor cellBackColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& c);
    void setFixedColor(const QColor& c);    // header and column 0
    void setBackColorBkg(const QColor& c);  // area outside the cells
    QColor fixedColor() const { return m_fixed; }

    void setRedraw(bool on) { setUpdatesEnabled(on); }

    void addRow(const QStringList& cells);               // a row at the end
    void insertRowAt(int row, const QStringList& cells); // row >= 1; later rows move down
    void removeRowAt(int row);                           // row >= 1
    void clearCells();                                   // every cell text, headers included

    // Moves whole data rows (every column, colours included) into the order of `less` on column
    // `col`; stable, so equal keys keep their order.
    void sortRows(int col, bool ascending, const std::function<bool(const QString&, const QString&)>& less);

signals:
    void gridClicked();       // Row/Col/MouseRow/MouseCol tell where
    void gridDoubleClicked();

private:
    QTableWidgetItem* itemAt(int row, int col, bool create);
    void applyFixedStyle();

    int m_row = 0;
    int m_col = 0;
    int m_mouseRow = 0;
    int m_mouseCol = 0;
    QColor m_fixed{0xC0, 0xC0, 0xC0};
    QHash<int, Qt::Alignment> m_colAlign;
};
