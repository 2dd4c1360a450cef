/*
 * Finds what has changed in the ERP since orders were uploaded and puts each difference into
 * words. compareWithErp() folds the ERP's rows into one Order per document number, groups the
 * uploaded lines by number too, and then judges each header. A missing or cancelled order gets a
 * single difference and no line comparison; otherwise the net amount comes first, then the ERP's
 * lines, then those only the upload has. differencesTable() lays out one finished result for a
 * grid.
 */
#include "purchase_orders/ErpCompare.h"

#include "purchase_orders/Decimals.h"

#include <QLocale>
#include <QMap>

namespace zel {

namespace {

// Price is not held, so a changed price counts only where it moves the amount.
struct Line {
    QString item;
    double qty = 0, amount = 0;
};

struct Order {
    bool seen = false;
    bool cancelled = true;  // until a live header is seen
    double net = 0;
    QMap<int, Line> lines;  // by roworder
};

using decimals::same;
bool sameLine(const Line &a, const Line &b)
{
    // Item codes are compared with their case, so "AB1" and "ab1" count as a change; blanks around
    // them are already trimmed by lineOf().
    return a.item == b.item && same(a.qty, b.qty, decimals::quantity) && same(a.amount, b.amount, decimals::amount);
}
// Only for the differences found, on the thread that compares: a locale of its own each time.
QString amount(double v) { return QLocale(QLocale::English).toString(v, 'f', 2); }
// Item A1 with quantity 2.5 and amount 1250 reads "A1 × 2.5 = 1,250.00".
QString shown(const Line &l)
{
    return QStringLiteral("%1 × %2 = %3")
        .arg(l.item, QLocale(QLocale::English).toString(l.qty, 'f', QLocale::FloatingPointShortest), amount(l.amount));
}
QString lineName(int roworder, const Line &l) { return QStringLiteral("%1 (แถว %2)").arg(l.item).arg(roworder); }

// Meant for lines that sameLine() found unequal. Both test the same fields at the same decimals,
// so at least one part is named; for equal lines the bare word for changed would come back.
QString whatDiffers(const Line &erp, const Line &sent)
{
    QStringList parts;
    if (erp.item != sent.item)
        parts << QStringLiteral("รหัสสินค้า");
    if (!same(erp.qty, sent.qty, decimals::quantity))
        parts << QStringLiteral("จำนวน");
    if (!same(erp.amount, sent.amount, decimals::amount))
        parts << QStringLiteral("มูลค่า");
    return QStringLiteral("แก้ไข") + parts.join(QStringLiteral(", "));
}

// The column names are passed in because the two tables spell them differently, as in ItemCode and
// itemcode. A null number reads as 0.
Line lineOf(const ResultTable &t, int row, const char *item, const char *qty, const char *amount)
{
    return {t.text(row, QLatin1String(item)).trimmed(), t.value(row, QLatin1String(qty)).toDouble(),
            t.value(row, QLatin1String(amount)).toDouble()};
}

}  // namespace

ErpChecks compareWithErp(const ResultTable &headers, const ResultTable &lines, const ResultTable &erp)
{
    QHash<QString, Order> inErp;
    for (int r = 0; r < erp.rowCount(); ++r) {
        Order &o = inErp[erp.text(r, QStringLiteral("DocNO"))];
        const bool live = erp.value(r, QStringLiteral("IsCancel")).toInt() == 0;
        // A cancelled header beside a live one of the same number: the live one counts.
        if (!live && o.seen && !o.cancelled)
            continue;
        // The first live row drops what cancelled rows left behind. For rows cancelled, live,
        // cancelled, the first is recorded, the second clears its lines and takes over, and the
        // third is skipped above. Further live rows find `cancelled` already false and add their
        // lines.
        if (live && o.cancelled) {
            o.lines.clear();
            o.cancelled = false;
        }
        o.seen = true;
        o.net = erp.value(r, QStringLiteral("NetAmount")).toDouble();
        const QVariant roworder = erp.value(r, QStringLiteral("roworder"));
        // A header without lines still counts as found, with an empty map; every uploaded line
        // then shows as deleted in the ERP.
        if (!roworder.isNull())
            o.lines.insert(roworder.toInt(), lineOf(erp, r, "ItemCode", "Qty", "Amount"));
    }
    QHash<QString, QMap<int, Line>> sent;
    // insert() replaces, so of two uploaded lines with the same number and row the later one
    // stays.
    for (int r = 0; r < lines.rowCount(); ++r)
        sent[lines.text(r, QStringLiteral("docno"))].insert(lines.value(r, QStringLiteral("roworder")).toInt(),
                                                            lineOf(lines, r, "itemcode", "qty", "amount"));

    ErpChecks checks;
    for (int r = 0; r < headers.rowCount(); ++r) {
        const QString docno = headers.text(r, QStringLiteral("docno"));
        ErpCheck &c = checks[docno];
        const auto found = inErp.constFind(docno);
        if (found == inErp.cend()) {
            c.verdict = ErpCheck::Verdict::Missing;
            c.differences << ErpDifference{QStringLiteral("ใบสั่งซื้อ"), {}, docno, QStringLiteral("ไม่พบใน ERP (ถูกลบ)")};
            continue;
        }
        const Order &o = *found;
        // Still true only when no row of this number was live.
        if (o.cancelled) {
            c.verdict = ErpCheck::Verdict::Cancelled;
            c.differences << ErpDifference{QStringLiteral("ใบสั่งซื้อ"), QStringLiteral("ยกเลิก"), docno,
                                           QStringLiteral("ยกเลิกใน ERP")};
            continue;
        }
        const double net = headers.value(r, QStringLiteral("netamount")).toDouble();
        if (!same(o.net, net, decimals::amount))
            c.differences << ErpDifference{QStringLiteral("ยอดสุทธิ"), amount(o.net), amount(net),
                                           QStringLiteral("แก้ไขยอดสุทธิ")};
        // `uploaded` is a reference to either map, so nothing is copied; `none` must therefore be
        // a named object that lives as long as it.
        const QMap<int, Line> none;
        const auto mine = sent.constFind(docno);
        const QMap<int, Line> &uploaded = mine == sent.cend() ? none : *mine;
        // With ERP rows 1 and 2 and uploaded rows 2 and 3, this loop reports 1 as added and
        // compares 2; the next one reports 3 as deleted. The maps run by key, so each group comes
        // in row order.
        for (auto it = o.lines.cbegin(); it != o.lines.cend(); ++it) {
            const auto there = uploaded.constFind(it.key());
            if (there == uploaded.cend())
                c.differences << ErpDifference{lineName(it.key(), *it), shown(*it), {}, QStringLiteral("เพิ่มใน ERP")};
            else if (!sameLine(*it, *there))
                c.differences << ErpDifference{lineName(it.key(), *it), shown(*it), shown(*there), whatDiffers(*it, *there)};
        }
        for (auto it = uploaded.cbegin(); it != uploaded.cend(); ++it)
            if (!o.lines.contains(it.key()))
                c.differences << ErpDifference{lineName(it.key(), *it), {}, shown(*it), QStringLiteral("ลบใน ERP")};
        // Without differences the verdict keeps its default, Same.
        if (!c.differences.isEmpty())
            c.verdict = ErpCheck::Verdict::Changed;
    }
    return checks;
}

ResultTable differencesTable(const ErpCheck &check)
{
    ResultTable t;
    for (const char *name : {"line", "erp", "exchange", "what"})
        t.columns.append({QLatin1String(name), QMetaType(QMetaType::QString)});
    // The cells must follow the order of the columns above. A check without differences gives
    // columns and no rows.
    for (const ErpDifference &d : check.differences)
        t.rows.append({d.line, d.erp, d.exchange, d.what});
    return t;
}

}  // namespace zel
