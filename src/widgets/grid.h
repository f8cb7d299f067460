#pragma once

#include "widgets/gridrows.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <optional>

// The longest usual content of the columns that must never cut it (setColMinText): an eleven-digit
// mobile or a landline with its area code, a booking time, a call time, a client or room type.
namespace GridSample {
inline const QString Phone = QStringLiteral("0755-88886666");
inline const QString Minute = QStringLiteral("2024-12-31 23:59");
inline const QString Second = QStringLiteral("2024-12-31 23:59:59");
inline const QString Type = QStringLiteral("豪华套房");
} // namespace GridSample

// The list grid of every screen. Rows and columns are counted as the screens count them: row 0 is
// the fixed header row (shown as the table's header, so it stays in view) and rows 1.. are data
// rows; column 0 is the fixed row-number column. Widths are given in twips.
//
// It shows either its own text model (GridModel), filled cell by cell, or a typed model of the
// stores' structs (a RecordModel) given when it is made, whose columns, texts and colours the model
// knows. Both hand the view a large list a page at a time as it scrolls, so the first screenful
// shows at once; every function here reaches every row. The functions that set texts, colours,
// alignments and rows one by one act on the text model only.
class GridModel;

class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr, GridRows* model = nullptr);
    ~Grid() override;

    GridRows* rowModel() const { return m_model; }
    // The struct behind the highlighted row of a typed model; empty while no row is highlighted.
    template <class T> std::optional<T> current() const {
        const int r = Row();
        if (r < 1) return std::nullopt;
        const QVariant v = m_model->index(r - 1, 0).data(GridRows::RecordRole);
        if (!v.isValid()) return std::nullopt;
        return v.value<T>();
    }
    // Lays the columns out as a typed model tells: each column's width and longest usual content.
    void applyColumns();
    // A typed model's list laid out afresh: no rows (one blank one when `blankRow`), the header
    // texts without sort marks, the columns as the model tells.
    void layOut(bool blankRow);

    int Rows() const;
    void setRows(int rows); // 1 leaves the header alone; new rows are empty
    int Cols() const;
    void setCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void setHeaders(const QStringList& headers); // row 0, from column 0

    // The current row is the highlighted row, however it was highlighted (click, arrow keys, Page
    // Up/Down, Home/End, dragging); 0 while no data row is highlighted (after a reload, say), so
    // buttons acting on the current row then do nothing. setRow(0) takes the highlight away.
    int Row() const;
    void setRow(int row);

    // A hidden value carried with a data row (the database's identity of the row it shows); it
    // travels with the row when the grid is sorted.
    void setRowKey(int row, const QVariant& key);
    QVariant rowKey(int row) const;

    // A column that holds phone numbers, times or types is never narrower than `sample` at the
    // grid's font, whatever width in twips it is given.
    void setColMinText(int col, const QString& sample);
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
    // The background and text colours of every cell of a data row from column `from` on.
    void setRowColors(int row, int from, const QColor& back, const QColor& fore);
    void setFixedColor(const QColor& c);   // header and column 0
    void setBackColorBkg(const QColor& c); // area outside the cells
    QColor fixedColor() const;

    void setRedraw(bool on) { setUpdatesEnabled(on); }

    void addRow(const QStringList& cells); // a row at the end
    // Every data row at once, in place of the ones there were (the header stays): the quick way to
    // show a large result. `keys`, when given, are the rows' keys in the same order.
    void setRowsData(const QList<QStringList>& rows, const QVariantList& keys = {});
    // The same with column 0 numbered 1, 2, … and each row's cells from column 1 on.
    void setNumberedRows(const QList<QStringList>& rows, const QVariantList& keys = {});
    // More such rows after the last one, numbered on (a large result arriving in parts).
    void appendNumberedRows(const QList<QStringList>& rows, const QVariantList& keys = {});
    // After the last of such parts: what the parts were read through goes back to the system.
    void compact();
    void insertRowAt(int row, const QStringList& cells); // row >= 1; later rows move down
    void removeRowAt(int row);                           // row >= 1
    void clearCells();                                   // every cell, headers included
    void clearRow(int row);                              // text, colours and key of one data row

    // Moves whole data rows (every column, colours included) into the order of `less` on column
    // `col`; stable, so equal keys keep their order.
    void sortRows(int col, bool ascending, const std::function<bool(const QString&, const QString&)>& less);

    // A mark on a data row that follows it while rows are added or removed before it: markedRow()
    // tells where it is now, 0 once it is gone.
    QPersistentModelIndex rowMarker(int row);
    int markedRow(const QPersistentModelIndex& marker) const;

signals:
    void gridClicked(); // Row/Col/MouseRow/MouseCol tell where
    void gridDoubleClicked();
    void rowChanged(int row); // the highlighted row changed (0: none)

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void applyFixedStyle();
    int minTextWidth(int col) const;
    bool isDataRow(int row) const { return row >= 1 && row < Rows(); }
    void fetchCheckLater();
    void fitRowNumbers();

    GridRows* m_model;
    GridModel* m_text; // the text model, null under a typed one
    bool m_fetchCheck = false;
    int m_rowSignals = 0; // rowChanged signals so far

    int m_col = 0;
    int m_mouseRow = 0;
    int m_mouseCol = 0;
    QHash<int, QString> m_colMinText;
};
