#pragma once

#include "core/stores/loaded.h"
#include "core/stores/writeresult.h"

#include <QList>
#include <QString>

// The call records (table hisTel), read and written by column position: the call time
// "yyyy-MM-dd hh:mm:ss", the number, and the caller's name, address and client type as known then.
struct CallRecord {
    QString time;    // 来电时间
    QString number;  // 电话号码
    QString name;    // 姓名
    QString address; // 地址
    QString type;    // 职务
};

namespace Calls {

// Appends one call record; false, with the engine's text, when it was not stored.
WriteResult add(const CallRecord& call);

// The calls after `from` (excluded) up to `to` (included), newest first.
Loaded<QList<CallRecord>> after(const QString& from, const QString& to);
// The calls from `from` to `to`, both included, newest first.
Loaded<QList<CallRecord>> between(const QString& from, const QString& to);

// The shutdown's pruning: removes the calls before `limit` ("yyyy-MM-dd hh:mm:ss") and empties the
// DeliverGroupPnt work table, in one transaction: all of it or nothing. False when the engine
// refused.
WriteResult prune(const QString& limit);

} // namespace Calls
