#pragma once

// For the stores' own use: runs a read and hands each row to `take(value, row)`. The result is ok
// only when every row was read; a failed read keeps the engine's text and never passes for "no rows".

#include "core/db/database.h"
#include "core/stores/loaded.h"

#include <optional>

template <class T, class Take> Loaded<T> ReadRows(const QString& sql, const QVariantList& values, Take take) {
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

// For the stores' own use: runs a read and hands only its first row to `take(row)`, which returns
// the value; none when there is no row. The result is ok once the statement has run, whatever
// follows the first row.
template <class T, class Take>
Loaded<std::optional<T>> ReadFirstRow(const QString& sql, const QVariantList& values, Take take) {
    Loaded<std::optional<T>> out;
    SqlMessage msg;
    RecordsetPtr rs = RunSqlRead(sql, msg, values);
    if (!rs) {
        out.error = msg.text();
        return out;
    }
    out.ok = !rs->failed();
    if (!out.ok)
        out.error = rs->lastError();
    else if (!rs->isEOF())
        out.value = take(*rs);
    rs->Close();
    return out;
}
