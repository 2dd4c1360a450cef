#pragma once
#include "data/DbQuery.h"
#include "data/Rows.h"
#include "purchase_orders/POUpload.h"

#include <QDate>

namespace zel {

class ChatNotifier;

// The ERP side of the finder: Kerrow's uncancelled purchase orders in a date range and
// the lines of one, read through the main ERP connection; and the upload of one order
// into the supplier's exchange tables.
class FindTPOOrder {
public:
    FindTPOOrder();

    DbQuery QryInvoice;     // headers, on the ERP connection
    DbQuery QryInvoiceSub;  // lines of one order, on the ERP connection

    // Runs QryInvoice on erp for the range; gives the number of rows.
    int search(DbConnection &erp, const QDate &from, const QDate &to);
    // Runs QryInvoiceSub on erp for one order (empty docno: no rows).
    void loadLines(DbConnection &erp, const QString &docno);

    // Row `row` of QryInvoice, nulls as empty text or 0.
    PurchaseOrder header(int row) const;
    // The rows of QryInvoiceSub, in the order the query gave them.
    QList<PurchaseOrderLine> lines() const;

    // Reads the order's lines from erp and uploads header and lines in one transaction
    // on kr. Errors reach the caller; nothing of the order is stored then.
    void upload(DbConnection &erp, DbConnection &kr, int row, const QString &user, const UploadOptions &options = {});
};

} // namespace zel
