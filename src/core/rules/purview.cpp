/*
 * Reads menu rights from a per-position digit string, either directly or through the per-position
 * flags of an operator record, and builds that record at login.
 */
#include "core/rules/purview.h"

bool HasPurview(const QString& purview, int k) {
    if (k < 1 || k > purview.size()) return false;
    const QChar c = purview.at(k - 1);
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

bool HasPurview(const OperatorRecord& op, int k) {
    // A record stores only five flags, so entries above five are refused, as is an empty flag.
    if (k < 1 || k > 5) return false;
    return HasPurview(op.PurviewFlag[k - 1], 1);
}

OperatorRecord MakeOperatorRecord(const QString& userName, const QString& purview) {
    OperatorRecord r;
    r.UserName = userName.trimmed();
    r.Purview = purview.trimmed();
    for (int k = 1; k <= 5; ++k)
        r.PurviewFlag[k - 1] = k <= r.Purview.size() ? r.Purview.mid(k - 1, 1) : QString();
    return r;
}
