/*
 * Reads purchase orders from the ERP, turns the rows into order and line records, and takes one
 * order through its upload and notices. uploadAndNotify() runs the whole path: upload() reads the
 * lines and passes them on with the header, then a recent notice is looked for, and only when
 * there is none does notify() send. A failed upload ends the path before any notice. The class
 * holds no data of its own; each call works on the connections it is given.
 */
#include "purchase_orders/FindTPOOrder.h"

#include "data/ChatNotifier.h"
#include "data/SqlText.h"
#include "data/Work.h"
#include "data/DateRange.h"

namespace zel {

namespace {
QString text(const ResultTable &t, int row, const char *field) { return t.text(row, QLatin1String(field)); }
// The amount stays decimal text all the way, so it never passes through a double and its rounding.
// A value that yields no decimal text becomes "0".
DecimalText number(const ResultTable &t, int row, const char *field)
{
    return decimalText(t.value(row, QLatin1String(field))).value_or(QStringLiteral("0"));
}
int whole(const ResultTable &t, int row, const char *field) { return t.value(row, QLatin1String(field)).toInt(); }

QString sql(const char *name) { return sqlText(QStringLiteral(":/purchase_orders/sql/erp/") + QLatin1String(name)); }
}

ResultTable FindTPOOrder::orderHeaders(DbConnection &erp, const QDate &from, const QDate &to) const
{
    // Loaded on the first call and kept for the rest of the run; the language makes this first
    // load happen once even with several threads. The two queries below do the same.
    static const QString statement = sql("QryInvoice.sql");
    return erp.select(statement, dateRangeParams(from, to), DbConnection::Decimals::Exact);
}

ResultTable FindTPOOrder::orderLines(DbConnection &erp, const QString &docno) const
{
    static const QString statement = sql("QryInvoiceSub.sql");
    return erp.select(statement, {{QStringLiteral("docno"), docno}}, DbConnection::Decimals::Exact);
}

ResultTable FindTPOOrder::liveOrder(DbConnection &erp, const QString &docno) const
{
    static const QString statement = sql("QryInvoiceOne.sql");
    return erp.select(statement, {{QStringLiteral("docno"), docno}}, DbConnection::Decimals::Exact);
}

PurchaseOrder FindTPOOrder::header(const ResultTable &t, int row)
{
    PurchaseOrder h;
    h.roworder = whole(t, row, "roworder");
    h.docno = text(t, row, "DocNO");
    // A null date gives an invalid QDateTime, not some default day.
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

// An empty table gives an empty list. The document's own fields, such as number, date and remark,
// are read anew from each row.
QList<PurchaseOrderLine> FindTPOOrder::lines(const ResultTable &t)
{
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

// If reading the lines throws, the upload has not begun and kr is untouched.
POUploadOutcome FindTPOOrder::upload(DbConnection &erp, DbConnection &kr, const PurchaseOrder &header, const QString &user,
                                     const LineWriter &writeLines) const
{
    // The lines are read before the transaction starts, so it stays open only for the writes.
    return uploadPurchaseOrder(kr, header, lines(orderLines(erp, header.docno)), user, writeLines);
}

FindTPOOrder::Outcome FindTPOOrder::uploadAndNotify(DbConnection &erp, DbConnection &kr, DbConnection &zel,
                                                    const PurchaseOrder &header, const QString &user,
                                                    const ChatSettings &chat, int repeatMinutes) const
{
    Outcome out;
    try {
        out.warnings = upload(erp, kr, header, user).warningText();
    } catch (const CancelledError &) {
        // Caught ahead of the general handler, so a cancel leaves as an exception and is not
        // turned into text in `failure`.
        throw;
    } catch (const std::exception &e) {
        // Returns with `notices` and `announced` at their defaults, before zel is used at all.
        out.failure = errorText(e);
        return out;
    }
    // Stores the result and tests whether it holds a value. This and the sending stand outside the
    // try: an error thrown here reaches the caller, and `failure` speaks for the upload alone.
    if ((out.announced = po_notice::recentlySent(zel, header.docno, repeatMinutes)))
        return out;
    out.notices = notify(zel, kr, header.docno, chat);
    return out;
}

po_notice::Report FindTPOOrder::notify(DbConnection &zel, DbConnection &kr, const QString &docno, const ChatSettings &chat)
{
    // Built anew for each call from the settings passed in, so changed settings take effect with
    // the next notice.
    ChatNotifier notifier(chat);
    return po_notice::sendAfterUpload(notifier, zel, kr, docno);
}

}  // namespace zel
