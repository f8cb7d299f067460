#pragma once

// For the stores' own use: writes that come back as a WriteResult with the engine's text.

#include "core/db/database.h"
#include "core/stores/writeresult.h"

#include <QSqlError>

// One statement of any kind, its values bound.
inline WriteResult Write(const QString& sql, const QVariantList& values = {}) {
    SqlMessage message;
    if (ExecSql(sql, values, &message)) return WriteResult::done();
    return WriteResult::failed(message.reason());
}

// The connection's own text, for a transaction that would not begin or commit.
inline WriteResult ConnectionFailed(const QString& what) {
    return WriteResult::failed(what + QStringLiteral(": ") + Db::connection().lastError().text());
}

inline WriteResult Begun(const Db::Transaction& tx) {
    return tx.active() ? WriteResult::done() : ConnectionFailed(QStringLiteral("the transaction did not begin"));
}

inline WriteResult Commit(Db::Transaction& tx) {
    return tx.commit() ? WriteResult::done() : ConnectionFailed(QStringLiteral("the transaction did not commit"));
}

// The row appended through a result of "select * from T" (AddNew, setField…, then this).
inline WriteResult Appended(Recordset& rs) {
    const bool stored = rs.Update();
    const QString why = rs.lastError();
    rs.Close();
    return stored ? WriteResult::done() : WriteResult::failed(why);
}
