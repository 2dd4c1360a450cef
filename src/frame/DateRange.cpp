#include "frame/DateRange.h"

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
QString dateRangeEnd(const QDate &day) { return isoDay(day) + QStringLiteral(" 23:59:59"); }

void applyDateRange(DbQuery &query, const QDate &from, const QDate &to)
{
    query.setParam(QStringLiteral("d1"), dateRangeStart(from));
    query.setParam(QStringLiteral("d2"), dateRangeEnd(to));
}

} // namespace zel
