#pragma once

#include "core/db/database.h"

#include <QList>
#include <QStringList>

class Grid;

// The small lists of the settings windows are laid out like the bookings grid: header texts in
// row 0 and centred, one empty data row until the data is loaded, row 1 current.
void ShowTitleSettingsList(Grid* grid, const QStringList& headers, const QList<int>& widthsTwips);

// Replaces the data rows with the records of `rs`: the row number in column 0 and the record's
// columns 0, 1, … (a missing value as empty text) in grid columns 1, 2, … as far as the grid has
// columns. Every data cell gets `alignment`. Closes the result. A read that fails leaves the grid
// as it was and gives false.
bool FillSettingsList(Grid* grid, const RecordsetPtr& rs, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// Appends `value` as the first column of a new row of the table of `selectAll` ("select * from T")
// unless a row's first column, trimmed, already equals it exactly.
enum class AppendResult { Added, Duplicate, Failed };
AppendResult AppendUniqueFirstColumn(const QString& selectAll, const QString& value);
