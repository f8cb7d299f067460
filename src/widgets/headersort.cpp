/*
 * Sorts a grid's rows when its header row is clicked and keeps a single sort mark on that row. The
 * direction comes from the mark at the end of the clicked header's text, the mark is flipped after
 * sorting, and a column sorted for the first time strips the marks from every other header.
 */
#include "widgets/headersort.h"

#include "core/rules/textrules.h"
#include "widgets/grid.h"

void HeaderSort(Grid* grid) {
    if (!grid) return;
    const int col = grid->MouseCol();
    grid->setCol(col);
    // The clicked column is made current before this test, so a click below the header still moves
    // the current column without sorting.
    if (grid->MouseRow() != 0 || col < 0 || col >= grid->Cols()) return;
    static const QChar up(0x25B2);
    static const QChar down(0x25BC);
    QString h = grid->TextMatrix(0, col);
    if (h.contains(up)) {
        grid->sortRows(col, false, GridSortLess);
        // chop(1) drops the last character, which is the mark because this function always appends
        // it at the end.
        h.chop(1);
        grid->setTextMatrix(0, col, h + down);
    } else if (h.contains(down)) {
        grid->sortRows(col, true, GridSortLess);
        h.chop(1);
        grid->setTextMatrix(0, col, h + up);
    } else {
        grid->sortRows(col, true, GridSortLess);
        for (int c = 0; c < grid->Cols(); ++c) {
            QString other = grid->TextMatrix(0, c);
            if (other.contains(up) || other.contains(down)) {
                other.chop(1);
                grid->setTextMatrix(0, c, other);
            }
        }
        grid->setTextMatrix(0, col, h + up);
    }
}
