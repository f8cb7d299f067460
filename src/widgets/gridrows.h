#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <functional>
#include <vector>

// What every model under a Grid offers the grid: its rows counted from 0 (the grid's row 1 is row
// 0 here), the text of a cell as shown, the header texts (the header sort writes its ▲/▼ there), a
// row's hidden key, the colours and the header sort.
//
// The view sees the rows in pages: rowCount() is the rows handed to the view so far, which grows
// with fetchMore() (or exposeUpTo()), while every function below that takes a row reaches every row.
class GridRows : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Page = 256;

    // What a row gives besides its texts and colours.
    enum Role {
        KeyRole = Qt::UserRole, // the database's identity of the row, when it has one
        RecordRole,             // the struct the row shows (QVariant of the model's type)
        StateColourRole,        // the colour of the row's state, when its rows have states
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual int rows() const = 0;
    int exposed() const { return m_exposed; }
    // Hands the view at least `count` rows (as far as there are).
    void exposeUpTo(int count);

    virtual QString text(int row, int col) const = 0;
    virtual QString header(int col) const = 0;
    virtual void setHeader(int col, const QString& text) = 0;
    virtual QVariant key(int row) const = 0;
    virtual QColor background(int row, int col) const = 0; // invalid: none of its own
    virtual QColor fixedColor() const = 0;
    virtual void setFixedColor(const QColor& c) = 0; // column 0's colour

    // A model that knows its columns' looks tells them here (a text grid is told them cell by
    // cell instead): the width in twips (0: none known) and the longest usual content.
    virtual int widthTwips(int) const { return 0; }
    virtual QString minText(int) const { return QString(); }
    // Column 0 holds each row's number from 1, which moves with its row when sorted.
    virtual bool numbered() const { return false; }
    // A typed model starts over: no rows (but one blank row, showing nothing, when `blankRow`) and
    // the header texts of its columns, without sort marks. A text grid is laid out cell by cell.
    virtual void restart(bool) {}

    // Moves whole rows into the order of `less` on `col` (stable); the new place of every old row.
    // The view is handed rows far enough for row `keep` (if any) to stay within them.
    virtual std::vector<int> sortRows(int col, bool ascending,
                                      const std::function<bool(const QString&, const QString&)>& less,
                                      int keep = -1) = 0;

signals:
    // The rows were replaced or more were added at the end (the grid widens the number column and
    // looks whether the view wants further rows).
    void rowsArrived();

protected:
    // For sortRows: reorders the persistent indexes by `where` (old row → new row) between the
    // layout signals, `reorder` moving the rows themselves.
    void moveRows(const std::vector<int>& where, const std::function<void()>& reorder);
    // The order `less` puts the rows in by the texts of `col`: the old row of each new place.
    std::vector<int> sortedOrder(int col, bool ascending,
                                 const std::function<bool(const QString&, const QString&)>& less) const;
    // Gives a large result's freed memory back to the system.
    static void released(std::size_t rows);

    int m_exposed = 0;
};
