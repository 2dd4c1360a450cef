/*
 * Puts known purchase orders into the ERP tables and reads the exchange tables back as text that
 * tests can compare. Each insert starts from a full row of defaults, lays the caller's columns
 * over it and returns the server's last generated id. The rows live on the server, so they last
 * from one case to the next until clearAll runs.
 */
#include "purchase_orders/PoKit.h"

#include "support/TestDb.h"

namespace zel::test::po {

// Some tests write this schema name out in their own SQL, so a change here must be made there too.
const QString kErp = QStringLiteral("zel63");
const QString kKerrow = QStringLiteral("10-KR-0001");

namespace {
// Takes the defaults by value and edits that copy. With NetAmount among the defaults, an override
// of NetAmount replaces its value in place, while roworder, which has no default, is appended. If
// an override is repeated, the last one wins.
erp::Row merged(erp::Row row, const erp::Row &overrides)
{
    for (const auto &o : overrides) {
        bool replaced = false;
        // Case is ignored because MySQL column names ignore it; otherwise "netamount" would join
        // "NetAmount" as a second entry for one column.
        for (auto &r : row)
            if (r.first.compare(o.first, Qt::CaseInsensitive) == 0) {
                r.second = o.second;
                replaced = true;
            }
        if (!replaced)
            row.append(o);
    }
    return row;
}

// MySQL keeps this id per connection, so the query must run on the session that did the insert,
// before another insert generates an id.
int lastId() { return query(QStringLiteral("SELECT LAST_INSERT_ID() AS id")).value(0, QStringLiteral("id")).toInt(); }

QStringList dump(const QString &sql)
{
    QStringList out;
    const ResultTable t = query(sql);
    for (const auto &row : t.rows) {
        QStringList cells;
        // NULL is spelled out to keep it apart from an empty string: NULL, '' and 5 give
        // "NULL||5".
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << cells.join(u'|');
    }
    return out;
}
}

int header(const QString &docno, const erp::Row &overrides)
{
    // The amounts are fixed and don't follow the lines added later; a test that needs them to
    // agree passes its own NetAmount.
    erp::insert(kErp, QStringLiteral("BCPurchaseOrder"),
                merged({{"DocNo", docno},
                        {"DocDate", "2026-03-10 09:30:00"},
                        {"APCode", kKerrow},
                        {"OrderToArCode", "AR-LOMAR-01"},
                        {"MyDescription", QStringLiteral("สั่งคอนกรีตผสมเสร็จ ส่งหน้างาน")},
                        {"PoStatus", 1},
                        {"TotalAmount", 1000.5},
                        {"DiscountAmount", 10.25},
                        {"NetAmount", 1059.27},
                        {"SOREFNO", "REF-1"},
                        {"IsCancel", 0}},
                       overrides));
    return lastId();
}

int line(const QString &docno, const QString &itemcode, double qty, double price, const erp::Row &overrides)
{
    // Amount is worked out from the arguments before the overrides apply: 2 at 100 gives 200, and
    // overriding Qty alone leaves it at 200. The date differs from the header's default, so
    // lineRows shows which of the two was uploaded.
    erp::insert(kErp, QStringLiteral("BCPurchaseOrderSub"),
                merged({{"DocNo", docno},
                        {"DocDate", "2026-03-11 15:45:00"},
                        {"APCode", kKerrow},
                        {"MyDescription", QStringLiteral("รายการคอนกรีต")},
                        {"ItemCode", itemcode},
                        {"ItemName", QStringLiteral("คอนกรีต 240 ksc ") + itemcode},
                        {"Qty", qty},
                        {"Price", price},
                        {"DiscountAmount", 0},
                        {"Amount", qty * price},
                        {"SOREFNO", "LREF"},
                        {"IsCancel", 0}},
                       overrides));
    return lastId();
}

void clearAll()
{
    erp::clear(kErp, {QStringLiteral("BCPurchaseOrder"), QStringLiteral("BCPurchaseOrderSub")});
    // The table name is put into the text because SQL placeholders can stand only for values.
    for (const char *t : {"zel_purchaseorder", "zel_purchaseordersub", "kr_saleorder", "kr_saleordersub"})
        exec(QStringLiteral("DELETE FROM kr_report.%1").arg(QLatin1String(t)));
}

QStringList headerRows()
{
    // IS NOT NULL turns the upload time into 1 or 0, so uploads made at different moments still
    // compare equal.
    return dump(QStringLiteral(
        "SELECT roworder, docno, docdate, ordertoarcode, mydescription, postatus, totalamount, discountamount, netamount,"
        " sorefno, status, kr_saleorder, zel_user, zel_update IS NOT NULL FROM kr_report.zel_purchaseorder ORDER BY docno"));
}

QStringList lineRows()
{
    return dump(QStringLiteral(
        "SELECT docno, docdate, mydescription, itemcode, itemname, qty, price, discountamount, amount, sorefno, apcode,"
        " roworder FROM kr_report.zel_purchaseordersub ORDER BY docno, roworder"));
}

}  // namespace zel::test::po
