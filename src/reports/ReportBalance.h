#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/SplitSelect.h"

#include <QDate>
#include <QMap>
#include <optional>

namespace zel {

// What a split stock balance ran: per part, each movement table's range of row keys, by the
// letter QryBalanceMoves.sql gives the table (a null end: open); empty when it ran as one statement.
struct BalancePlan {
    QList<QMap<QString, KeyRange>> parts;
};

// The stock balance of every item in a code range at the end of a date range:
// opening quantity plus the movements dated in the range, valued at average cost.
class ReportBalance {
public:
    ReportBalance();
    // With another text for QryBalance (an earlier form of it, to compare with); it always
    // runs as one statement.
    explicit ReportBalance(QString qryBalanceSql);

    // Runs QryBalance on the given ERP connection. With either code empty nothing
    // happens and it gives nothing. Errors go to the caller.
    // Both ends of the item-code range given: without them no statement runs.
    static bool hasCodeRange(const QString &code1, const QString &code2) { return !code1.isEmpty() && !code2.isEmpty(); }
    std::optional<ResultTable> QryBalance(DbConnection &erp, const QDate &from, const QDate &to, const QString &code1,
                                          const QString &code2) const;
    // The same with the movement tables split into `parts` ranges of their own row keys, run
    // side by side on c[erp] and its side threads with the items and their opening stock, the
    // per-item sums added exactly in the program (1: the one statement); the same rows in the
    // same order with the same figures.
    std::optional<ResultTable> QryBalance(WorkConnections &c, ConnectionId erp, const QDate &from, const QDate &to,
                                          const QString &code1, const QString &code2, int parts,
                                          BalancePlan *plan = nullptr) const;
    const QString &qryBalanceSql() const { return qryBalanceSql_; }

private:
    ReportBalance(QString qryBalanceSql, bool splits);

    QString qryBalanceSql_;
    bool splits_;  // the movement tables may be fetched in parts
};

}  // namespace zel
