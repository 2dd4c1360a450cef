#include "reports/Deposit.h"

#include "base/Seam.h"
#include "data/SqlText.h"
#include "frame/DateRange.h"

namespace zel {

Deposit::Deposit()
    : QryBCARDeposit(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBCARDeposit.sql"))),
      QryBCARDepositUse(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBCARDepositUse.sql"))),
      QryBCARDepositReport(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBCARDepositReport.sql")))
{
}

void Deposit::search(DbConnection &erp, const QDate &from, const QDate &to)
{
    BusyCursor busy;
    QryBCARDeposit.setConnection(&erp);
    applyDateRange(QryBCARDeposit, from, to);
    QryBCARDeposit.open();
}

void Deposit::loadUses(DbConnection &erp, const QString &docNo)
{
    BusyCursor busy;
    QryBCARDepositUse.setConnection(&erp);
    QryBCARDepositUse.setParam(QStringLiteral("DocNo"), docNo);
    QryBCARDepositUse.open();
}

void Deposit::loadReport(DbConnection &erp, const QDate &from, const QDate &to)
{
    BusyCursor busy;
    QryBCARDepositReport.setConnection(&erp);
    applyDateRange(QryBCARDepositReport, from, to);
    QryBCARDepositReport.open();
}

} // namespace zel
