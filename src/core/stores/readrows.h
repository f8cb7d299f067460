#pragma once

// For the stores' own use: runs a read and hands each row to `take(value, row)`. The result is ok
// only when every row was read; a failed read keeps the engine's text and never passes for "no rows".

#include "core/db/database.h"
#include "core/stores/loaded.h"

template <class T, class Take>
Loaded<T> ReadRows(const QString& sql, const QVariantList& values, Take take) {
    Loaded<T> out;
    SqlMessage msg;
    RecordsetPtr rs = RunSqlRead(sql, msg, values);
    if (!rs) {
        out.error = msg.text();
        return out;
    }
    for (; !rs->isEOF(); rs->MoveNext())
        take(out.value, *rs);
    out.ok = !rs->failed();
    if (!out.ok) out.error = rs->lastError();
    rs->Close();
    return out;
}
