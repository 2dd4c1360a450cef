#include "reports/ReportBalance.h"

#include "base/Seam.h"
#include "data/SqlText.h"
#include "frame/DateRange.h"

namespace zel {

ReportBalance::ReportBalance() : QryBalance(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBalance.sql"))) {}

bool ReportBalance::search(DbConnection &erp, const QDate &from, const QDate &to, const QString &code1,
                           const QString &code2)
{
    if (code1.isEmpty() || code2.isEmpty())
        return false;
    BusyCursor busy;
    QryBalance.setConnection(&erp);
    applyDateRange(QryBalance, from, to);
    QryBalance.setParam(QStringLiteral("Code1"), code1);
    QryBalance.setParam(QStringLiteral("Code2"), code2);
    QryBalance.open();
    return true;
}

} // namespace zel
