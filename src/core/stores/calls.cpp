#include "core/stores/calls.h"

#include "core/stores/readrows.h"

namespace {

Loaded<QList<CallRecord>> readCalls(const QString& sql, const QString& from, const QString& to) {
    return ReadRows<QList<CallRecord>>(sql, {from, to}, [](QList<CallRecord>& all, Recordset& rs) {
        all.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4)});
    });
}

} // namespace

namespace Calls {

bool add(const CallRecord& call, QString* error) {
    // By position: the columns after the first may carry other names in an older database.
    SqlMessage msg;
    bool stored = false;
    QString why;
    if (RecordsetPtr rs = RunSql(QStringLiteral("select * from hisTel"), msg)) {
        rs->AddNew();
        rs->setField(0, call.time);
        rs->setField(1, call.number);
        rs->setField(2, call.name);
        rs->setField(3, call.address);
        rs->setField(4, call.type);
        stored = rs->Update();
        why = rs->lastError();
        rs->Close();
    } else {
        why = msg.text();
    }
    if (!stored && error) *error = why;
    return stored;
}

Loaded<QList<CallRecord>> after(const QString& from, const QString& to) {
    return readCalls(QStringLiteral("select * from hisTel where 来电时间 >? and 来电时间 <=? order by 来电时间 Desc"),
                     from, to);
}

Loaded<QList<CallRecord>> between(const QString& from, const QString& to) {
    return readCalls(QStringLiteral("select * from hisTel where 来电时间>=? and 来电时间<=? order by 来电时间 desc"),
                     from, to);
}

bool prune(const QString& limit) {
    const bool work = ExecSql(QStringLiteral("delete from DeliverGroupPnt"));
    return ExecSql(QStringLiteral("delete from hisTel where 来电时间<?"), {limit}) && work;
}

} // namespace Calls
