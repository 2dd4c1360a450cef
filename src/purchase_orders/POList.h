#pragma once
#include "data/DbQuery.h"

#include <QDate>

namespace zel {

// The exchange list's work on the supplier's database: the uploaded orders of a date
// range, the lines of one, and the delete of one order with its lines.
class POList {
public:
    POList();

    DbQuery QryInvoice;     // zel_purchaseorder by docdate
    DbQuery QryInvoiceSub;  // zel_purchaseordersub of one order

    void Load_data(DbConnection &kr, const QDate &from, const QDate &to);
    void loadLines(DbConnection &kr, const QString &docno);
    // Deletes the header row `id` and every line of docno in one transaction.
    void deleteOrder(DbConnection &kr, const QVariant &id, const QString &docno);
};

// One exchanged document for a detail view: its header rows (the latest docdate
// first) and its lines, both by document number.
class DocumentDetail {
public:
    enum class Kind { PurchaseOrder, SaleOrder };
    explicit DocumentDetail(Kind kind);

    DbQuery QryInvoice;     // header: parameter Docno
    DbQuery QryInvoiceSub;  // lines: parameter DocNO

    // What an opener does before it shows the window: set both parameters, run both.
    void load(DbConnection &kr, const QString &docno);
};

} // namespace zel
