#pragma once
#include "data/DbConnection.h"

#include <QDate>
#include <QString>

namespace zel {

class DbQuery;

// A date range as the two text parameters of a query: "d1" the start day's midnight, "d2"
// the midnight after the end day. Statements compare ">= :d1 AND < :d2": the end day counts
// to the last fraction of its last second, and no bound carries a fraction that SQL Server's
// datetime would round into the next day.
// Always "yyyy-MM-dd" with the Gregorian year and Latin digits, whatever the locale.
QString dateRangeStart(const QDate &day);     // "yyyy-MM-dd 00:00:00"
QString dateRangeAfterEnd(const QDate &day);  // the next day's "yyyy-MM-dd 00:00:00"

// The parameters "d1" and "d2" (the query layer ignores case and binds each occurrence).
Params dateRangeParams(const QDate &from, const QDate &to);
void applyDateRange(DbQuery &query, const QDate &from, const QDate &to);

}  // namespace zel
