#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/SplitSelect.h"

#include <QDate>
#include <optional>

namespace zel {

// The stock balance of every item in a code range at the end of a date range:
// opening quantity plus the movements dated in the range, valued at average cost.
class ReportBalance {
public:
    ReportBalance();
    // With another text for QryBalance (an earlier form of it, to compare with).
    explicit ReportBalance(QString qryBalanceSql);

    // Runs QryBalance on the given ERP connection. With either code empty nothing
    // happens and it gives nothing. Errors go to the caller.
    // Both ends of the item-code range given: without them no statement runs.
    static bool hasCodeRange(const QString &code1, const QString &code2) { return !code1.isEmpty() && !code2.isEmpty(); }
    std::optional<ResultTable> QryBalance(DbConnection &erp, const QDate &from, const QDate &to, const QString &code1,
                                          const QString &code2) const;
    // The same split into at most `parts` item-code ranges run side by side on c[erp] and its
    // side threads (1: the one statement); the same rows in the same order.
    std::optional<ResultTable> QryBalance(WorkConnections &c, ConnectionId erp, const QDate &from, const QDate &to,
                                          const QString &code1, const QString &code2, int parts,
                                          SplitPlan *plan = nullptr) const;
    const QString &qryBalanceSql() const { return qryBalanceSql_; }

private:
    QString qryBalanceSql_;
};

} // namespace zel
