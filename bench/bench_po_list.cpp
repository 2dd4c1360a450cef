// The purchase-order list's search with its states, the ERP comparison and the comparison of
// Kerrow's sale orders, both servers behind the fault proxy (10 ms added each way), against the
// same search without the sale orders, in pairs A B A B ...: what the answer's comparison adds
// for ORDERS listed orders of LINES lines each, every one answered. The list's search alone and
// the ERP comparison are timed beside, and the answer's parts (its statement, the pairing).
//   bench_po_list HOST PORT USER PASSWORD [PAIRS] [ORDERS] [LINES]
// HOST.. reach a server holding the fixtures' "zel63" and "kr_report" databases.
#include "BenchKit.h"
#include "data/DbConnection.h"
#include "data/SqlText.h"
#include "purchase_orders/AnswerCompare.h"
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
    // Kerrow answered every order; every fifth with one more of its second line.
    kr.execute(QStringLiteral("DELETE FROM kr_saleordersub WHERE docno LIKE 'SB-%'"));
    kr.execute(QStringLiteral("DELETE FROM kr_saleorder WHERE docno LIKE 'SB-%'"));
    kr.execute(QStringLiteral("UPDATE zel_purchaseorder SET kr_saleorder = CONCAT('SB-', SUBSTRING(docno, 4))"
                              " WHERE docno LIKE 'PB-%'"));
    kr.execute(QStringLiteral("INSERT INTO kr_saleorder (docno, docdate, arcode, duedate, salecode, mydescription, sostatus,"
                              " sumofitemamount, afterdiscount, beforetaxamount, taxamount, totalamount, netamount) ")
                   + seq + QStringLiteral("SELECT CONCAT('SB-', LPAD(n, 5, '0')), '2026-03-11', 'AR-VB001',"
                                          " '2026-03-20' + INTERVAL n % 9 DAY, 'S-07', 'ขายตามใบสั่งซื้อ', 1, 1000, 1000,"
                                          " 1000, 0, 1000, 1000 FROM o"),
               counts);
    kr.execute(QStringLiteral("INSERT INTO kr_saleordersub (roworder, docno, docdate, arcode, itemcode, itemname, qty, price,"
                              " discountamount, amount, netamount, unitcode, sostatus) ")
                   + seq + QStringLiteral("SELECT k + 1, CONCAT('SB-', LPAD(n, 5, '0')), '2026-03-11', 'AR-VB001',"
                                          " CONCAT('CON-', k), 'คอนกรีต 240 ksc', 1 + k % 9 + (n % 5 = 0 AND k = 1), 100, 0,"
                                          " (1 + k % 9 + (n % 5 = 0 AND k = 1)) * 100, 0, 3, 1 FROM o CROSS JOIN l"),
               counts);
}

}  // namespace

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
    const POList::Search withAnswers{false, day, day, true}, withoutAnswers{false, day, day, false};
    int changed = 0, differing = 0, statementsWith = 0, statementsWithout = 0, listed = 0;
    const auto timed = [](auto &&work) {
        QElapsedTimer t;
        t.start();
        work();
        return double(t.nsecsElapsed()) / 1e6;
    };
    const auto alone = [&] { return timed([&] { listed = list.uploadedOrders(kr, day, day).rowCount(); }); };
    const auto searched = [&](const POList::Search &what, int &statements) {
        return timed([&] {
            const POList::Listing l = list.search(kr, erp, what, 24);
            if (!l.comparisonError.isEmpty() || !l.answerError.isEmpty())
                std::fprintf(stderr, "comparison failed: %s %s\n", qPrintable(l.comparisonError), qPrintable(l.answerError));
            changed = differing = 0;
            for (const ErpCheck &c : l.checks)
                changed += c.verdict != ErpCheck::Verdict::Same;
            for (const AnswerCheck &c : l.answers)
                differing += c.verdict != AnswerCheck::Verdict::Same;
            statements = l.statements;
        });
    };
    // The answer's own parts: its statement through the proxy, then the pairing on the rows.
    const ResultTable headers = list.uploadedOrders(kr, day, day);
    QStringList saleOrders, docnos;
    for (int r = 0; r < headers.rowCount(); ++r) {
        saleOrders << headers.text(r, QStringLiteral("kr_saleorder"));
        docnos << headers.text(r, QStringLiteral("docno"));
    }
    const auto fetch = [&](const char *resource, const QStringList &values) {
        ResultTable all;
        for (const QStringList &run : inRuns(values, 1000)) {
            Params params;
            const QString text = withList(sqlText(QLatin1String(resource)), QStringLiteral("docnos"), run, params);
            all.append(kr.select(text, params));
        }
        return all;
    };
    const ResultTable sent = fetch(":/purchase_orders/sql/QryPOLinesOf.sql", docnos);
    ResultTable replies;

    std::printf("%d orders of %d lines, all answered, both servers 10 ms away each way, %d pairs\n", orders, lines, pairs);
    QList<double> a1, b1, added, listOnly, soStatement, pairing;
    for (int i = 0; i < pairs; ++i) {
        const double x = searched(withoutAnswers, statementsWithout);
        const double y = searched(withAnswers, statementsWith);
        a1 << x;
        b1 << y;
        added << y - x;
        listOnly << alone();
        soStatement << timed([&] { replies = fetch(":/purchase_orders/sql/QrySOLinesOf.sql", saleOrders); });
        pairing << timed([&] { compareAnswers(headers, sent, replies); });
        std::printf("pair %d: without the answers %.0f ms, with them %.0f ms (+%.0f ms)\n", i + 1, x, y, y - x);
        std::fflush(stdout);
    }
    std::printf("listed %d, changed in the ERP %d, answered otherwise than ordered %d, sale-order rows %d\n", listed,
                changed, differing, replies.rowCount());
    std::printf("statements: %d without the answers, %d with them (goal: one more)\n", statementsWithout, statementsWith);
    std::printf("with the answers: min %.0f / median %.0f / max %.0f ms\n", *std::min_element(b1.begin(), b1.end()),
                median(b1), *std::max_element(b1.begin(), b1.end()));
    std::printf("without them: median %.0f ms; the answer's comparison adds median %.0f ms (goal: under 150 ms)\n",
                median(a1), median(added));
    std::printf("where it goes: the list's statement alone %.0f ms; the sale orders' statement %.0f ms;"
                " pairing the lines %.1f ms\n",
                median(listOnly), median(soStatement), median(pairing));
    return 0;
}
