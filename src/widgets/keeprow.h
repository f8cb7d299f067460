#pragma once

#include "widgets/grid.h"

// Reloads a list without losing the operator's place: the row highlighted before (known by its
// hidden key) is highlighted again when it is still in the list. For the reloads nobody asked for
// (another desk changed the data).
template <class Reload> void ReloadKeepingRow(Grid* grid, Reload reload) {
    const QVariant key = grid->Row() > 0 ? grid->rowKey(grid->Row()) : QVariant();
    reload();
    if (!key.isValid()) return;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->rowKey(r) == key) {
            grid->setRow(r);
            return;
        }
    }
}
