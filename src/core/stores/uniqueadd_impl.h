#pragma once

// For the stores' own use: appends `value` through `insert` unless a row of `selectAll` has its
// first column, trimmed, equal to it. Every row is read before anything is written; a read that
// fails adds nothing.

#include "core/db/database.h"
#include "core/stores/uniqueadd.h"

inline UniqueAdd AddUniqueFirstColumn(const QString& selectAll, const QString& insert, const QString& value) {
    SqlMessage msg;
    RecordsetPtr rs = RunSqlRead(selectAll, msg);
    if (!rs) return UniqueAdd::Failed;
    for (; !rs->isEOF(); rs->MoveNext()) {
        if (rs->text(0).trimmed() == value) {
            rs->Close();
            return UniqueAdd::Duplicate;
        }
    }
    const bool failed = rs->failed();
    rs->Close();
    if (failed) return UniqueAdd::Failed;
    return ExecSql(insert, {value}) ? UniqueAdd::Added : UniqueAdd::Failed;
}
