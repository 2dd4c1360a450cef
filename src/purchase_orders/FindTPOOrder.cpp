#include "purchase_orders/FindTPOOrder.h"

#include "base/Seam.h"
#include "data/SqlText.h"
#include "frame/DateRange.h"

namespace zel {

namespace {
QString text(const ResultTable &t, int row, const char *field) { return t.text(row, QLatin1String(field)); }
double number(const ResultTable &t, int row, const char *field) { return t.value(row, QLatin1String(field)).toDouble(); }
int whole(const ResultTable &t, int row, const char *field) { return t.value(row, QLatin1String(field)).toInt(); }
}

FindTPOOrder::FindTPOOrder()
    : QryInvoice(nullptr, sqlText(QStringLiteral(":/purchase_orders/sql/erp/QryInvoice.sql"))),
      QryInvoiceSub(nullptr, sqlText(QStringLiteral(":/purchase_orders/sql/erp/QryInvoiceSub.sql")))
{
}

int FindTPOOrder::search(DbConnection &erp, const QDate &from, const QDate &to)
{
    BusyCursor busy;
    QryInvoice.setConnection(&erp);
    applyDateRange(QryInvoice, from, to);
    QryInvoice.open();
    return QryInvoice.result().rowCount();
}

void FindTPOOrder::loadLines(DbConnection &erp, const QString &docno)
{
    BusyCursor busy;
    QryInvoiceSub.setConnection(&erp);
    QryInvoiceSub.setParam(QStringLiteral("DocNO"), docno);
    QryInvoiceSub.open();
}

PurchaseOrder FindTPOOrder::header(int row) const
{
    const ResultTable &t = QryInvoice.result();
    PurchaseOrder h;
    h.roworder = whole(t, row, "roworder");
    h.docno = text(t, row, "DocNO");
    h.docdate = t.value(row, QStringLiteral("Docdate")).toDateTime();
    h.ordertoarcode = text(t, row, "OrderToArCode");
    h.mydescription = text(t, row, "MyDescription");
    h.postatus = whole(t, row, "PoStatus");
    h.totalamount = number(t, row, "TotalAmount");
    h.discountamount = number(t, row, "DiscountAmount");
    h.netamount = number(t, row, "NetAmount");
    h.sorefno = text(t, row, "SOREFNO");
    return h;
}

QList<PurchaseOrderLine> FindTPOOrder::lines() const
{
    const ResultTable &t = QryInvoiceSub.result();
    QList<PurchaseOrderLine> out;
    out.reserve(t.rowCount());
    for (int row = 0; row < t.rowCount(); ++row) {
        PurchaseOrderLine l;
        l.roworder = whole(t, row, "roworder");
        l.docno = text(t, row, "DocNO");
        l.docdate = t.value(row, QStringLiteral("Docdate")).toDateTime();
        l.mydescription = text(t, row, "MyDescription");
        l.itemcode = text(t, row, "ItemCode");
        l.itemname = text(t, row, "ItemName");
        l.qty = number(t, row, "Qty");
        l.price = number(t, row, "Price");
        l.discountamount = number(t, row, "DiscountAmount");
        l.amount = number(t, row, "Amount");
        l.sorefno = text(t, row, "SOREFNO");
        l.apcode = text(t, row, "APCode");
        out.append(l);
    }
    return out;
}

void FindTPOOrder::upload(DbConnection &erp, DbConnection &kr, int row, const QString &user, const UploadOptions &options)
{
    BusyCursor busy;
    const PurchaseOrder h = header(row);
    // The lines are read before the transaction starts, so it stays open only for the writes.
    loadLines(erp, h.docno);
    uploadPurchaseOrder(kr, h, lines(), user, options);
}

} // namespace zel
