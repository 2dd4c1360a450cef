#pragma once
#include "data/DbQuery.h"

#include <QDate>

namespace zel {

// Goods received in a date range and not yet fully invoiced, per document, item, supplier
// and line date; and for one document its receipt lines and the invoice lines against it.
class GrNoIr {
public:
    GrNoIr();

    DbQuery QryBCAPInvoice;
    DbQuery QryBCAPInvoiceSub;
    DbQuery QryBCIR;

    // Runs QryBCAPInvoice for the range and keeps its rows in list, DocDate as the text
    // "yyyy-mm-dd". Errors go to the caller.
    void search(DbConnection &erp, const QDate &from, const QDate &to);
    ResultTable list;
    // Runs QryBCIR and then QryBCAPInvoiceSub for one document; when the first fails the
    // second does not run.
    void loadDetails(DbConnection &erp, const QString &docNo);

    // The dates of a result's column as "yyyy-mm-dd" text, whatever the database system.
    static void dateColumnAsText(ResultTable &table, const QString &field);
};

} // namespace zel
