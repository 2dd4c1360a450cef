#include "reports/ReportBalance.h"

#include "data/SqlText.h"
#include "frame/DateRange.h"

namespace zel {

ReportBalance::ReportBalance() : ReportBalance(sqlText(QStringLiteral(":/reports/sql/erp/QryBalance.sql"))) {}

ReportBalance::ReportBalance(QString qryBalanceSql) : qryBalanceSql_(std::move(qryBalanceSql)) {}

std::optional<ResultTable> ReportBalance::QryBalance(DbConnection &erp, const QDate &from, const QDate &to,
                                                     const QString &code1, const QString &code2) const
{
    if (!hasCodeRange(code1, code2))
        return std::nullopt;
    Params params = dateRangeParams(from, to);
    params.insert(QStringLiteral("code1"), code1);
    params.insert(QStringLiteral("code2"), code2);
    return erp.select(qryBalanceSql_, params);
}

} // namespace zel
