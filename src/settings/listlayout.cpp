/*
 * Lays out and fills the small grids of the settings windows, and appends a value to a list table
 * unless the value is already there. ShowTitleSettingsList has to run first so the grid has its
 * columns. FillSettingsList reads the whole result into memory before it changes the grid.
 * AppendUniqueFirstColumn scans every row of the same result it then appends to.
 */
#include "settings/listlayout.h"

#include "widgets/grid.h"

void ShowTitleSettingsList(Grid* grid, const QStringList& headers, const QList<int>& widthsTwips) {
    if (!grid) return;
    const int cols = int(headers.size());
    grid->setCols(cols);
    grid->setHeaders(headers);
    // There are two rows: row 0 holds the headers and row 1 is the empty data row. Row 1 is
    // cleared so no text from an earlier layout stays.
    grid->setRows(2);
    grid->clearRow(1);
    for (int c = 0; c < cols; ++c) {
        grid->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);
        grid->setCellAlignment(0, c, Qt::AlignCenter);
        grid->setCellAlignment(1, c, Qt::AlignCenter);
    }
    // Widths past the header count are ignored. If fewer widths are given, the remaining columns
    // keep their current width.
    for (int c = 0; c < widthsTwips.size() && c < cols; ++c)
        grid->setColWidthTwips(c, widthsTwips.at(c));
}

bool FillSettingsList(Grid* grid, const RecordsetPtr& rs, Qt::Alignment alignment) {
    if (!grid || !rs) return false;
    const int cols = grid->Cols();
    QList<QStringList> rows;
    for (; !rs->isEOF(); rs->MoveNext()) {
        QStringList cells;
        const int fields = rs->fieldCount();
        for (int c = 1; c < cols; ++c)
            cells << (c - 1 < fields ? rs->text(c - 1) : QString());
        rows << cells;
    }
    const bool failed = rs->failed();
    rs->Close();
    if (failed) return false;
    grid->setRows(1);
    for (const QStringList& cells : rows) {
        // Column 0 is numbered from the row count before adding. With only the header row, Rows()
        // is 1, so the first record is numbered 1 and the second 2.
        grid->addRow(QStringList{QString::number(grid->Rows())} + cells);
        const int r = grid->Rows() - 1;
        for (int c = 0; c < cols; ++c)
            grid->setCellAlignment(r, c, alignment);
    }
    return true;
}

AppendResult AppendUniqueFirstColumn(const QString& selectAll, const QString& value) {
    SqlMessage msg;
    RecordsetPtr rs = RunSql(selectAll, msg);
    if (!rs) return AppendResult::Failed;
    for (; !rs->isEOF(); rs->MoveNext()) {
        if (rs->text(0).trimmed() == value) {
            rs->Close();
            return AppendResult::Duplicate;
        }
    }
    // The duplicate test must have seen every row before anything is appended.
    if (rs->failed()) {
        rs->Close();
        return AppendResult::Failed;
    }
    rs->AddNew();
    rs->setField(0, value);
    const bool stored = rs->Update();
    rs->Close();
    return stored ? AppendResult::Added : AppendResult::Failed;
}
