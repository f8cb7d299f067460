#pragma once

#include "widgets/gridrows.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

// What a Grid shows, kept compactly: per data row its cell texts packed in one string, its hidden key
// and only the colours and alignments that were set on one of its cells. Data rows are counted from
// 0 here (the grid's row 1 is row 0); the header row is the model's horizontal header.
// It is the model of a list filled cell by cell; a list of the stores' structs has a typed model
// (RecordModel).
class GridModel : public GridRows {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int rows() const override { return int(m_rows.size()); }

    void setRows(int rows); // new rows are empty
    void setColumns(int cols);
    // Every data row at once: texts (as many as there are columns) and keys (none: no keys). When
    // `numbered`, column 0 holds the row's number from 1 and each row's texts start at column 1.
    void setAll(const QList<QStringList>& rows, const QVariantList& keys, bool numbered = false);
    // The same rows added after the last one; numbered on from the rows there are.
    void appendAll(const QList<QStringList>& rows, const QVariantList& keys, bool numbered = false);
    // Once the last of many appended rows is in: spare room dropped, free memory given back.
    void compact();
    void insertAt(int row, const QStringList& cells);
    void removeAt(int row);
    void clearRow(int row); // texts, key and colours; alignments stay
    void clearRows();       // the same for every row

    QString text(int row, int col) const override;
    void setText(int row, int col, const QString& text);
    QString header(int col) const override { return m_headers.value(col); }
    void setHeader(int col, const QString& text) override;
    QVariant key(int row) const override;
    void setKey(int row, const QVariant& key);

    void setColumnAlignment(int col, Qt::Alignment a); // overrides every cell's own in that column
    void setAlignment(int row, int col, Qt::Alignment a);
    void setHeaderAlignment(int col, Qt::Alignment a);
    void setHeaderForeground(int col, const QColor& c);
    QColor background(int row, int col) const override;
    void setBackground(int row, int col, const QColor& c);
    void setForeground(int row, int col, const QColor& c);
    // Both colours of the cells of `row` from column `from` to the last.
    void setRowColours(int row, int from, const QColor& back, const QColor& fore);
    QColor fixedColor() const override { return m_fixed; }
    void setFixedColor(const QColor& c) override; // drops column 0's own colours

    std::vector<int> sortRows(int col, bool ascending, const std::function<bool(const QString&, const QString&)>& less,
                              int keep = -1) override;

private:
    // Colours are numbers into m_colours (0: none), alignments carry Set (0: none).
    struct CellStyle {
        quint16 col;
        quint16 align;
        quint32 back;
        quint32 fore;
    };
    struct Row {
        QString cells; // per cell: its length (one or two QChars) and its text
        QVariant key;
        std::vector<CellStyle> styles; // by column, only cells with a style
    };
    static constexpr quint16 AlignSet = 0x8000;

    quint32 colourNumber(const QColor& c);
    QColor colour(quint32 number) const { return number ? m_colours.at(number - 1) : QColor(); }
    CellStyle* style(int row, int col, bool create);
    const CellStyle* style(int row, int col) const;
    void dropEmptyStyle(int row, int col);
    static void clear(Row& row);
    void changed(int row, int col, int role);
    void grow(int rows);
    void shrink(int rows);

    std::vector<Row> m_rows;
    int m_cols = 0;
    QStringList m_headers;
    QHash<int, Qt::Alignment> m_headerAlign;
    QHash<int, QColor> m_headerFore;
    QHash<int, Qt::Alignment> m_colAlign;
    std::vector<QColor> m_colours;
    QColor m_fixed{0xC0, 0xC0, 0xC0};
};
