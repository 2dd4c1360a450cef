#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "purchase_orders/AnswerCompare.h"
#include "purchase_orders/ErpCompare.h"

#include <QDate>

namespace zel {

// The exchange list's work on the supplier's database: the uploaded orders of a date
// range, the lines of one, and the delete of one order with its lines.
class POList {
public:
    // The uploaded orders of a date range (zel_purchaseorder by docdate), with the minutes
    // each has waited since its upload by the server's clock (waited_min).
    ResultTable uploadedOrders(DbConnection &kr, const QDate &from, const QDate &to) const;
    // Every order Kerrow has not answered, whatever its date, the longest waiting first.
    ResultTable openOrders(DbConnection &kr) const;

    // What the list searches: a date range, or every open order.
    struct Search {
        bool openOnly = false;
        QDate from, to;
        bool answers = true;  // compare Kerrow's sale orders with what was ordered
    };
    struct Listing {
        ResultTable rows;         // with state, waited, flagged and duedate
        ErpChecks checks;         // by docno; empty when the comparison failed
        AnswerChecks answers;     // by docno, the answered orders; empty when not compared
        QString comparisonError;  // why the ERP could not be compared; empty when it was
        QString answerError;      // why the sale orders could not be compared; empty when they were
        int statements = 0;       // sent for it, all connections together
    };
    // The search, the uploaded lines of the orders found, one ERP statement over all of them
    // and one over the sale orders of those answered (more only past a statement's parameter
    // limit). A failed comparison leaves the rows and their other states.
    Listing search(DbConnection &kr, DbConnection &erp, const Search &what, int answerHours) const;

    // zel_purchaseordersub of one order.
    ResultTable orderLines(DbConnection &kr, const QString &docno) const;
    // Deletes the header row `id` and every line of docno in one transaction.
    void deleteOrder(DbConnection &kr, const QVariant &id, const QString &docno) const;
};

// One exchanged document for a detail view: its header rows (the latest docdate
// first) and its lines, both by document number.
class DocumentDetail {
public:
    enum class Kind {
        PurchaseOrder,
        SaleOrder
    };
    explicit DocumentDetail(Kind kind);

    struct Rows {
        ResultTable header;           // the window's QryInvoice: parameter Docno
        ResultTable lines;            // the window's QryInvoiceSub: parameter DocNO
        ResultTable notices;          // a purchase order's notice attempts, newest first
        bool noticesMissing = false;  // the notice log's table is not there
    };
    // What an opener does before it shows the window: both queries, header first.
    Rows load(DbConnection &kr, const QString &docno) const;
    // A purchase order's view also shows its notice attempts, from the "zel" database.
    Rows load(DbConnection &kr, DbConnection &zel, const QString &docno) const;

private:
    QString headerSql_, linesSql_;
};

}  // namespace zel
