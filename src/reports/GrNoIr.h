#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/SplitSelect.h"

#include <QDate>
#include <exception>
#include <optional>

namespace zel {

// Goods received in a date range and not yet fully invoiced, per document, item, supplier
// and line date; and for one document its receipt lines and the invoice lines against it.
class GrNoIr {
public:
    GrNoIr();
    // With another text for QryBCAPInvoice (an earlier form of it, to compare with).
    explicit GrNoIr(QString qryBCAPInvoiceSql);

    // The list for the range, DocDate as the text "yyyy-mm-dd". Errors go to the caller.
    ResultTable QryBCAPInvoice(DbConnection &erp, const QDate &from, const QDate &to) const;
    // The same list split into at most `parts` receipt-number ranges run side by side on
    // c[erp] and its side threads (1: the one statement above); the same rows in the same order.
    ResultTable QryBCAPInvoice(WorkConnections &c, ConnectionId erp, const QDate &from, const QDate &to, int parts,
                               SplitPlan *plan = nullptr) const;
    const QString &qryBCAPInvoiceSql() const { return qryBCAPInvoiceSql_; }
    // The invoice lines against one document.
    ResultTable QryBCIR(DbConnection &erp, const QString &docNo) const;
    // The receipt lines of one document.
    ResultTable QryBCAPInvoiceSub(DbConnection &erp, const QString &docNo) const;

    // What the details tab shows of one document. The invoice lines come first; when only
    // the receipt lines fail, the invoice lines stay with the receipt lines' error.
    struct Details {
        QString docNo;
        ResultTable QryBCIR;
        std::optional<ResultTable> QryBCAPInvoiceSub;  // absent when its statement failed
        std::exception_ptr error;                      // why it failed
    };
    // Runs QryBCIR and then QryBCAPInvoiceSub; when the first fails its error goes to the
    // caller and the second does not run.
    Details loadDetails(DbConnection &erp, const QString &docNo) const;

    // The dates of a result's column as "yyyy-mm-dd" text, whatever the database system.
    static void dateColumnAsText(ResultTable &table, const QString &field);

private:
    QString qryBCAPInvoiceSql_;
};

}  // namespace zel
