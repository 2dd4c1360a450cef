#pragma once
#include "data/DbQuery.h"

#include <QDate>

namespace zel {

// The stock balance of every item in a code range at the end of a date range:
// opening quantity plus the movements dated in the range, valued at average cost.
class ReportBalance {
public:
    ReportBalance();

    DbQuery QryBalance;

    // Runs QryBalance on the given ERP connection. With either code empty nothing
    // happens and it gives false. Errors go to the caller.
    bool search(DbConnection &erp, const QDate &from, const QDate &to, const QString &code1, const QString &code2);
};

} // namespace zel
