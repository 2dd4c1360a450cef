// Upload of one purchase order of 500 lines to the supplier's database across a slow
// link: the fault proxy adds 10 ms each way (20 ms a round trip) between the program
// and the exchange server. Multi-row statements against one statement per line, in
// pairs A B A B ..., each a first upload of the same order.
//   bench_po_upload HOST PORT USER PASSWORD [PAIRS] [LINES]
// HOST.. reach a server holding the fixtures' "zel63" and "kr_report" databases.
#include "BenchKit.h"
#include "data/DbConnection.h"
#include "purchase_orders/FindTPOOrder.h"
#include "support/FaultProxy.h"
#include "support/ReferenceWriters.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace zel;
using zel::bench::median;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD [PAIRS] [LINES]\n", argv[0]);
        return 2;
    }
    const int pairs = std::max(5, a.size() > 5 ? a[5].toInt() : 5);
    const int lineCount = a.size() > 6 ? a[6].toInt() : 500;
    const int port = a[2].toInt();

    DbConnection erp(QStringLiteral("bench-erp"), Provider::MySQL), direct(QStringLiteral("bench-direct"), Provider::MySQL),
        kr(QStringLiteral("bench-kr"), Provider::MySQL);
    bench::point(erp, a[1], port, a[3], a[4], QStringLiteral("zel63"));
    bench::point(direct, a[1], port, a[3], a[4], QStringLiteral("kr_report"));
    zel::test::FaultProxy proxy(a[1], quint16(port));
    bench::point(kr, a[1], proxy.port(), a[3], a[4], QStringLiteral("kr_report"));

    // One order of Kerrow's with its lines, Thai names and a few long texts among them.
    erp.execute(QStringLiteral("DELETE FROM BCPurchaseOrderSub WHERE DocNo = 'PO-BENCH'"));
    erp.execute(QStringLiteral("DELETE FROM BCPurchaseOrder WHERE DocNo = 'PO-BENCH'"));
    erp.execute(QStringLiteral("INSERT INTO BCPurchaseOrder (DocNo, DocDate, APCode, OrderToArCode, MyDescription, PoStatus,"
                               " TotalAmount, DiscountAmount, NetAmount, SOREFNO, IsCancel) VALUES ('PO-BENCH',"
                               " '2026-03-10 09:00:00', '10-KR-0001', 'AR-01', 'สั่งคอนกรีตผสมเสร็จ', 0, 1, 0, 1, 'R', 0)"));
    for (int i = 0; i < lineCount; ++i)
        erp.execute(QStringLiteral("INSERT INTO BCPurchaseOrderSub (DocNo, DocDate, APCode, MyDescription, ItemCode, ItemName,"
                                   " Qty, Price, DiscountAmount, Amount, SOREFNO, IsCancel) VALUES ('PO-BENCH',"
                                   " '2026-03-10 09:00:00', '10-KR-0001', :d, :c, :n, :q, 1250.5, 0, :q * 1250.5, 'R', 0)"),
                    {{QStringLiteral("d"), QStringLiteral("รายการที่ %1 ส่งหน้างานถนนเพชรเกษม").arg(i)},
                     {QStringLiteral("c"), QStringLiteral("CON-%1").arg(i, 5, 10, QChar(u'0'))},
                     {QStringLiteral("n"), QStringLiteral("คอนกรีตผสมเสร็จ 240 ksc สูตรที่ %1").arg(i)},
                     {QStringLiteral("q"), 1 + i % 9}});

    FindTPOOrder finder;
    const ResultTable headers = finder.orderHeaders(erp, QDate(2026, 3, 10), QDate(2026, 3, 10));
    int row = 0;
    while (row < headers.rowCount() && headers.text(row, QStringLiteral("DocNO")) != u"PO-BENCH")
        ++row;
    if (row == headers.rowCount()) {
        std::fprintf(stderr, "the order was not found\n");
        return 1;
    }
    const PurchaseOrder header = FindTPOOrder::header(headers, row);

    proxy.setDelay(10);
    kr.open();  // the connection itself is not what is measured

    const auto runOnce = [&](test::LineWay mode) {
        direct.execute(QStringLiteral("DELETE FROM zel_purchaseordersub WHERE docno = 'PO-BENCH'"));
        direct.execute(QStringLiteral("DELETE FROM zel_purchaseorder WHERE docno = 'PO-BENCH'"));
        QElapsedTimer t;
        t.start();
        finder.upload(erp, kr, header, QStringLiteral("bench"), test::lineWriter(mode));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const int stored = direct.select(QStringLiteral("SELECT COUNT(*) AS n FROM zel_purchaseordersub WHERE docno = 'PO-BENCH'"))
                               .value(0, QStringLiteral("n"))
                               .toInt();
        if (stored != lineCount)
            std::fprintf(stderr, "stored %d lines of %d\n", stored, lineCount);
        return ms;
    };

    std::printf("%d lines, 10 ms added each way by the fault proxy, %d pairs\n", lineCount, pairs);
    QList<double> multi, single, ratios;
    for (int i = 0; i < pairs; ++i) {
        const double m = runOnce(test::LineWay::MultiRow);
        const double s = runOnce(test::LineWay::PerLine);
        multi << m;
        single << s;
        ratios << s / m;
        std::printf("pair %d: multi-row %.0f ms, one statement per line %.0f ms, ratio %.1f\n", i + 1, m, s, s / m);
        std::fflush(stdout);
    }
    std::printf("multi-row upload: min %.0f / median %.0f / max %.0f ms (goal: within 1000 ms)\n",
                *std::min_element(multi.begin(), multi.end()), median(multi), *std::max_element(multi.begin(), multi.end()));
    std::printf("one statement per line: median %.0f ms\n", median(single));
    std::printf("ratio per line / multi-row: min %.1f / median %.1f / max %.1f (goal: at least 10)\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
