#include "core/stores/calls.h"

#include "core/stores/readrows.h"
#include "core/stores/write.h"

namespace {

Loaded<QList<CallRecord>> readCalls(const QString& sql, const QString& from, const QString& to) {
    return ReadRows<QList<CallRecord>>(sql, {from, to}, [](QList<CallRecord>& all, Recordset& rs) {
        all.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4)});
    });
}

} // namespace

namespace Calls {

// From this size on a pruning that removes most rows copies the kept ones instead of deleting.
constexpr qint64 kPruneByCopyRows = 10000;

WriteResult add(const CallRecord& call) {
    // By position: the columns after the first may carry other names in an older database.
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from hisTel"), msg);
    if (!rs) return WriteResult::failed(msg.reason());
    rs->AddNew();
    rs->setField(0, call.time);
    rs->setField(1, call.number);
    rs->setField(2, call.name);
    rs->setField(3, call.address);
    rs->setField(4, call.type);
    return Appended(*rs);
}

Loaded<QList<CallRecord>> after(const QString& from, const QString& to) {
    return readCalls(QStringLiteral("select * from hisTel where 来电时间 >? and 来电时间 <=? order by 来电时间 Desc"),
                     from, to);
}

Loaded<QList<CallRecord>> between(const QString& from, const QString& to) {
    return readCalls(QStringLiteral("select * from hisTel where 来电时间>=? and 来电时间<=? order by 来电时间 desc"),
                     from, to);
}

WriteResult prune(const QString& limit) {
    Db::Transaction tx;
    if (WriteResult begun = Begun(tx); !begun) return begun;
    if (WriteResult emptied = Write(QStringLiteral("delete from DeliverGroupPnt")); !emptied) return emptied;
    SqlMessage counted;
    RecordsetPtr rs = RunSqlRead(
        QStringLiteral("select count(*), sum(case when 来电时间<? then 1 else 0 end) from hisTel"), counted, {limit});
    if (!rs) return WriteResult::failed(counted.reason());
    if (rs->isEOF() || rs->failed()) return WriteResult::failed(rs->lastError());
    const qint64 total = rs->field(0).toLongLong();
    const qint64 old = rs->field(1).toLongLong();
    rs->Close();
    if (old == 0) return Commit(tx);
    // After a long time without pruning most of the table goes: deleting row by row then rewrites
    // nearly every page (and spills SQLite's page cache over and over); keeping the few rows that
    // stay, emptying the table at once and putting them back costs what they cost. The table, its
    // column order and its indexes stay as they are.
    if (total >= kPruneByCopyRows && old * 2 > total) {
        const QString kept = Db::tempTable(QStringLiteral("hisTel_kept"));
        const struct {
            QString sql;
            QVariantList values;
        } steps[] = {
            {QStringLiteral("drop table if exists %1").arg(kept), {}},
            // Made empty first: a statement that makes a table takes no values on a server.
            {QStringLiteral("create temp table hisTel_kept as select * from hisTel where 1=0"), {}},
            {QStringLiteral("insert into %1 select * from hisTel where 来电时间>=?").arg(kept), {limit}},
            {QStringLiteral("delete from hisTel"), {}},
            {QStringLiteral("insert into hisTel select * from %1").arg(kept), {}},
            {QStringLiteral("drop table %1").arg(kept), {}},
        };
        for (const auto& step : steps)
            if (WriteResult done = Write(step.sql, step.values); !done) return done;
        return Commit(tx);
    }
    if (WriteResult removed = Write(QStringLiteral("delete from hisTel where 来电时间<?"), {limit}); !removed)
        return removed;
    return Commit(tx);
}

} // namespace Calls
