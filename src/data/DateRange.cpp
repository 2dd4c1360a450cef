/*
 * Formats two calendar days as text bounds, handed out as a Params set or put straight on a
 * DbQuery.
 */
#include "data/DateRange.h"

#include "data/DbQuery.h"

namespace zel {

namespace {
QString isoDay(const QDate &day)
{
    // QLocale::c(): the system locale may carry Thai digits or the Buddhist era.
    return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
}
}

QString dateRangeStart(const QDate &day) { return isoDay(day) + QStringLiteral(" 00:00:00"); }
// The day steps before formatting, so month and year ends carry: 2024-12-31 gives "2025-01-01
// 00:00:00".
QString dateRangeAfterEnd(const QDate &day) { return dateRangeStart(day.addDays(1)); }

Params dateRangeParams(const QDate &from, const QDate &to)
{
    return {{QStringLiteral("d1"), dateRangeStart(from)}, {QStringLiteral("d2"), dateRangeAfterEnd(to)}};
}

void applyDateRange(DbQuery &query, const QDate &from, const QDate &to)
{
    const Params p = dateRangeParams(from, to);
    // QHash iterates in no fixed order; each value goes by its name.
    for (auto it = p.begin(); it != p.end(); ++it)
        query.setParam(it.key(), it.value());
}

}  // namespace zel
