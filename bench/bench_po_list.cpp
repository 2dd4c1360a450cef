// The purchase-order list's search with its states and the ERP comparison, both servers
// behind the fault proxy (10 ms added each way), against the list's search alone, in pairs
// A B A B ...: what the comparison adds for ORDERS listed orders of LINES lines each.
//   bench_po_list HOST PORT USER PASSWORD [PAIRS] [ORDERS] [LINES]
// HOST.. reach a server holding the fixtures' "zel63" and "kr_report" databases.
#include "BenchKit.h"
#include "data/DbConnection.h"
#include "purchase_orders/POList.h"
#include "support/FaultProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace zel;
using zel::bench::median;

namespace {

// ORDERS orders of one day with LINES lines each, alike in the ERP and the exchange but for
// every tenth order, whose first line the ERP has changed since. Made on the server from a
// sequence, so nothing but the counts reaches the statements.
void fill(DbConnection &erp, DbConnection &kr, int orders, int lines)
{
    const Params counts{{QStringLiteral("orders"), orders}, {QStringLiteral("lines"), lines}};
    const QString seq = QStringLiteral(
        "WITH RECURSIVE o AS (SELECT 0 AS n UNION ALL SELECT n + 1 FROM o WHERE n + 1 < :orders),"
        " l AS (SELECT 0 AS k UNION ALL SELECT k + 1 FROM l WHERE k + 1 < :lines) ");
    erp.execute(QStringLiteral("DELETE FROM BCPurchaseOrderSub WHERE DocNo LIKE 'PB-%'"));
    erp.execute(QStringLiteral("DELETE FROM BCPurchaseOrder WHERE DocNo LIKE 'PB-%'"));
    kr.execute(QStringLiteral("DELETE FROM zel_purchaseordersub WHERE docno LIKE 'PB-%'"));
    kr.execute(QStringLiteral("DELETE FROM zel_purchaseorder WHERE docno LIKE 'PB-%'"));
    erp.execute(QStringLiteral("INSERT INTO BCPurchaseOrder (DocNo, DocDate, APCode, OrderToArCode, MyDescription, PoStatus,"
                               " TotalAmount, DiscountAmount, NetAmount, SOREFNO, IsCancel) ")
                    + seq + QStringLiteral("SELECT CONCAT('PB-', LPAD(n, 5, '0')), '2026-03-10 09:00:00', '10-KR-0001',"
                                           " 'AR-01', 'สั่งคอนกรีตผสมเสร็จ', 0, 1000, 0, 1000, 'R', 0 FROM o"),
                counts);
    erp.execute(QStringLiteral("INSERT INTO BCPurchaseOrderSub (roworder, DocNo, DocDate, APCode, ItemCode, ItemName, Qty,"
                               " Price, DiscountAmount, Amount, IsCancel) ")
                    + seq + QStringLiteral("SELECT 100000 + n * :lines + k, CONCAT('PB-', LPAD(n, 5, '0')),"
                                           " '2026-03-10 09:00:00', '10-KR-0001', CONCAT('CON-', k), 'คอนกรีต 240 ksc',"
                                           " 1 + k % 9, 100, 0, (1 + k % 9) * 100, 0 FROM o CROSS JOIN l"),
                counts);
    kr.execute(QStringLiteral("INSERT INTO zel_purchaseorder (roworder, docno, docdate, ordertoarcode, mydescription, postatus,"
                              " totalamount, discountamount, netamount, sorefno, status, zel_user, zel_update) ")
                   + seq + QStringLiteral("SELECT n, CONCAT('PB-', LPAD(n, 5, '0')), '2026-03-10', 'AR-01',"
                                          " 'สั่งคอนกรีตผสมเสร็จ', 0, 1000, 0, 1000, 'R', 0, 'bench',"
                                          " NOW() - INTERVAL n MINUTE FROM o"),
               counts);
    kr.execute(QStringLiteral("INSERT INTO zel_purchaseordersub (docno, docdate, itemcode, itemname, qty, price,"
                              " discountamount, amount, apcode, roworder) ")
                   + seq + QStringLiteral("SELECT CONCAT('PB-', LPAD(n, 5, '0')), '2026-03-10', CONCAT('CON-', k),"
                                          " 'คอนกรีต 240 ksc', 1 + k % 9, 100, 0, (1 + k % 9) * 100, '10-KR-0001',"
                                          " 100000 + n * :lines + k FROM o CROSS JOIN l"),
               counts);
    erp.execute(QStringLiteral("UPDATE BCPurchaseOrderSub SET Qty = Qty + 1, Amount = Amount + 100"
                               " WHERE DocNo LIKE 'PB-%' AND MOD(roworder - 100000, :lines * 10) = 0"),
                counts);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD [PAIRS] [ORDERS] [LINES]\n", argv[0]);
        return 2;
    }
    const int pairs = std::max(5, a.size() > 5 ? a[5].toInt() : 5);
    const int orders = a.size() > 6 ? a[6].toInt() : 500;
    const int lines = a.size() > 7 ? a[7].toInt() : 10;
    const int port = a[2].toInt();

    DbConnection erpDirect(QStringLiteral("bench-erp-direct"), Provider::MySQL),
        krDirect(QStringLiteral("bench-kr-direct"), Provider::MySQL), erp(QStringLiteral("bench-erp"), Provider::MySQL),
        kr(QStringLiteral("bench-kr"), Provider::MySQL);
    bench::point(erpDirect, a[1], port, a[3], a[4], QStringLiteral("zel63"));
    bench::point(krDirect, a[1], port, a[3], a[4], QStringLiteral("kr_report"));
    fill(erpDirect, krDirect, orders, lines);

    // Both servers are remote: each behind a proxy of its own.
    zel::test::FaultProxy erpProxy(a[1], quint16(port)), krProxy(a[1], quint16(port));
    bench::point(erp, a[1], erpProxy.port(), a[3], a[4], QStringLiteral("zel63"));
    bench::point(kr, a[1], krProxy.port(), a[3], a[4], QStringLiteral("kr_report"));
    erpProxy.setDelay(10);
    krProxy.setDelay(10);
    erp.open();  // the connections themselves are not what is measured
    kr.open();

    const POList list;
    const QDate day(2026, 3, 10);
    const POList::Search search{false, day, day};
    int changed = 0, statements = 0, listed = 0;
    const auto alone = [&] {
        QElapsedTimer t;
        t.start();
        listed = list.uploadedOrders(kr, day, day).rowCount();
        return double(t.nsecsElapsed()) / 1e6;
    };
    const auto compared = [&] {
        QElapsedTimer t;
        t.start();
        const POList::Listing l = list.search(kr, erp, search, 24);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!l.comparisonError.isEmpty())
            std::fprintf(stderr, "comparison failed: %s\n", qPrintable(l.comparisonError));
        changed = 0;
        for (const ErpCheck &c : l.checks)
            changed += c.verdict != ErpCheck::Verdict::Same;
        statements = l.statements;
        return ms;
    };

    std::printf("%d orders of %d lines, both servers 10 ms away each way, %d pairs\n", orders, lines, pairs);
    QList<double> a1, b1, added;
    for (int i = 0; i < pairs; ++i) {
        const double x = alone();
        const double y = compared();
        a1 << x;
        b1 << y;
        added << y - x;
        std::printf("pair %d: search alone %.0f ms, with states and comparison %.0f ms (+%.0f ms)\n", i + 1, x, y, y - x);
        std::fflush(stdout);
    }
    std::printf("listed %d, changed in the ERP %d, statements %d (goal: at most 3)\n", listed, changed, statements);
    std::printf("with comparison: min %.0f / median %.0f / max %.0f ms (goal: within 1000 ms)\n",
                *std::min_element(b1.begin(), b1.end()), median(b1), *std::max_element(b1.begin(), b1.end()));
    std::printf("search alone: median %.0f ms; the comparison adds median %.0f ms\n", median(a1), median(added));
    return 0;
}
