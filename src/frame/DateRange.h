#pragma once
#include "data/DbConnection.h"

#include <QDate>
#include <QString>

namespace zel {

class DbQuery;

// A date range as the two text parameters of a query: the start day from midnight,
// the end day up to its last whole second, so both end days count whole.
// Always "yyyy-MM-dd" with the Gregorian year and Latin digits, whatever the locale.
QString dateRangeStart(const QDate &day);  // "yyyy-MM-dd 00:00:00"
QString dateRangeEnd(const QDate &day);    // "yyyy-MM-dd 23:59:59"

// The parameters "d1" and "d2" (the query layer ignores case and binds each occurrence).
Params dateRangeParams(const QDate &from, const QDate &to);
void applyDateRange(DbQuery &query, const QDate &from, const QDate &to);

} // namespace zel
