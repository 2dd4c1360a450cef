#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

#include <QDate>

namespace zel {

// The deposits of a date range that still carry a balance, the uses of one deposit, and
// the rows of the printed report (per deposit and month of use). Errors go to the caller.
class Deposit {
public:
    ResultTable QryBCARDeposit(DbConnection &erp, const QDate &from, const QDate &to) const;
    // The uses of one deposit (an empty number finds nothing).
    ResultTable QryBCARDepositUse(DbConnection &erp, const QString &docNo) const;
    ResultTable QryBCARDepositReport(DbConnection &erp, const QDate &from, const QDate &to) const;
};

}  // namespace zel
