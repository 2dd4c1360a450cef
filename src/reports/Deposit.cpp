/*
 * Runs three SQL statements, read from the application's resources, on the connection the caller
 * passes, and returns the rows as they come. The class has no fields, so copies of it are
 * interchangeable.
 */
#include "reports/Deposit.h"

#include "data/SqlText.h"
#include "data/DateRange.h"

namespace zel {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/reports/sql/erp/") + QLatin1String(name)); }
}

ResultTable Deposit::QryBCARDeposit(DbConnection &erp, const QDate &from, const QDate &to) const
{
    // Loaded on the first call and kept for later ones.
    static const QString statement = sql("QryBCARDeposit.sql");
    return erp.select(statement, dateRangeParams(from, to));
}

ResultTable Deposit::QryBCARDepositUse(DbConnection &erp, const QString &docNo) const
{
    static const QString statement = sql("QryBCARDepositUse.sql");
    return erp.select(statement, {{QStringLiteral("docno"), docNo}});
}

ResultTable Deposit::QryBCARDepositReport(DbConnection &erp, const QDate &from, const QDate &to) const
{
    static const QString statement = sql("QryBCARDepositReport.sql");
    return erp.select(statement, dateRangeParams(from, to));
}

}  // namespace zel
