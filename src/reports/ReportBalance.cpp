#include "reports/ReportBalance.h"

#include "data/SqlText.h"
#include "data/DateRange.h"

namespace zel {

ReportBalance::ReportBalance() : ReportBalance(sqlText(QStringLiteral(":/reports/sql/erp/QryBalance.sql"))) {}

ReportBalance::ReportBalance(QString qryBalanceSql) : qryBalanceSql_(std::move(qryBalanceSql)) {}

namespace {
Params balanceParams(const QDate &from, const QDate &to, const QString &code1, const QString &code2)
{
    Params params = dateRangeParams(from, to);
    params.insert(QStringLiteral("code1"), code1);
    params.insert(QStringLiteral("code2"), code2);
    return params;
}
} // namespace

std::optional<ResultTable> ReportBalance::QryBalance(DbConnection &erp, const QDate &from, const QDate &to,
                                                     const QString &code1, const QString &code2) const
{
    if (!hasCodeRange(code1, code2))
        return std::nullopt;
    return erp.select(qryBalanceSql_, balanceParams(from, to, code1, code2));
}

std::optional<ResultTable> ReportBalance::QryBalance(WorkConnections &c, ConnectionId erp, const QDate &from,
                                                     const QDate &to, const QString &code1, const QString &code2,
                                                     int parts, SplitPlan *plan) const
{
    if (!hasCodeRange(code1, code2))
        return std::nullopt;
    static const QString bounds = sqlText(QStringLiteral(":/reports/sql/erp/QryBalanceParts.sql"));
    return selectSplit(c, erp, {qryBalanceSql_, bounds}, balanceParams(from, to, code1, code2), parts, plan);
}

} // namespace zel
