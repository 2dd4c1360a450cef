#pragma once
#include "data/DbQuery.h"

#include <QDate>

namespace zel {

// The deposits of a date range that still carry a balance, the uses of one deposit, and
// the rows of the printed report (per deposit and month of use).
class Deposit {
public:
    Deposit();

    DbQuery QryBCARDeposit;
    DbQuery QryBCARDepositUse;
    DbQuery QryBCARDepositReport;

    // Runs QryBCARDeposit for the range. Errors go to the caller.
    void search(DbConnection &erp, const QDate &from, const QDate &to);
    // Runs QryBCARDepositUse for one deposit (an empty number finds nothing).
    void loadUses(DbConnection &erp, const QString &docNo);
    // Runs QryBCARDepositReport for the range.
    void loadReport(DbConnection &erp, const QDate &from, const QDate &to);
};

} // namespace zel
