// Lomar's upload over a slow link: 1,000 invoices with 10,000 lines, the ERP stand-in and the
// exchange database each reached through a fault proxy that adds 10 ms each way. The whole
// upload (batched reads, multi-row inserts in one transaction) against one statement per row,
// interleaved A B A B in the same run.
//   bench_invoice_upload HOST PORT USER PASSWORD [FAST_RUNS] [SLOW_RUNS] [INVOICES] [LINES_EACH] [DELAY_MS]
#include "BenchKit.h"
#include "LomarData.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "invoice_upload/LomarSO.h"
#include "support/FaultProxy.h"
#include "support/ReferenceWriters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace zel;
using zel::bench::median;
using zel::bench::peakRssKb;
using zel::bench::point;
using zel::bench::resetPeak;
using zel::bench::lomar::Account;
using zel::bench::lomar::makeData;

namespace {
// The account's exchange rows as one fingerprint, read directly.
QString fingerprint(DbConnection &admin)
{
    // Ids are hashed relative to the smallest one, so rows numbered 501, 502, 503 give the same
    // sum as 901, 902, 903, while a gap in the numbering changes it. SUM does not depend on the
    // order in which rows are read. Lines are picked by the BV- prefix of their document number,
    // not by account. With no matching rows the count is 0 and the sum is NULL.
    const ResultTable t = admin.select(QStringLiteral(
                                           "SELECT (SELECT COUNT(*) FROM vozuzudiru.ap_invoioce_detail WHERE arcode = :a) AS h, "
                                           "(SELECT SUM(CRC32(CONCAT_WS('|', id - (SELECT MIN(id) FROM vozuzudiru.ap_invoioce_detail WHERE arcode = :a), docno, docdate, arcode, description, totalamount, roworder))) "
                                           " FROM vozuzudiru.ap_invoioce_detail WHERE arcode = :a) AS hs, "
                                           "(SELECT COUNT(*) FROM vozuzudiru.ap_invoioce_detailsub WHERE docno LIKE 'BV-%') AS l, "
                                           "(SELECT SUM(CRC32(CONCAT_WS('|', id - (SELECT MIN(id) FROM vozuzudiru.ap_invoioce_detailsub WHERE docno LIKE 'BV-%'), docno, docdate, arcode, itemcode, itemname, qty, price, discount, amount, roworder))) "
                                           " FROM vozuzudiru.ap_invoioce_detailsub WHERE docno LIKE 'BV-%') AS ls"),
                                       {{"a", Account}});
    return QStringLiteral("%1 invoices, %2 lines, checksum %3/%4")
        .arg(t.text(0, "h"), t.text(0, "l"), t.text(0, "hs"), t.text(0, "ls"));
}
}  // namespace

// Returns 2 for missing arguments and 1 when the two ways leave different rows. A missed time goal
// does not change the exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The program name counts as the first entry, so five entries mean the four required arguments
    // are present.
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD [FAST_RUNS] [SLOW_RUNS] [INVOICES] [LINES_EACH] [DELAY_MS]\n", argv[0]);
        return 2;
    }
    const QString host = a[1], user = a[3], pass = a[4];
    const int port = a[2].toInt();
    const int fastRuns = a.size() > 5 ? a[5].toInt() : 5;
    // Passing 0 here skips the row-by-row way, and with it the ratios and the comparison of rows.
    const int slowRuns = a.size() > 6 ? a[6].toInt() : 5;
    const int invoices = a.size() > 7 ? a[7].toInt() : 1000;
    const int linesEach = a.size() > 8 ? a[8].toInt() : 10;
    const int delay = a.size() > 9 ? a[9].toInt() : 10;

    // Goes straight to the server, so filling the tables and taking fingerprints do not pay the
    // proxies' delay.
    DbConnection admin(QStringLiteral("bench-admin"), Provider::MySQL);
    point(admin, host, port, user, pass, QString());
    // Has to come before the listing below, which reads these invoices.
    makeData(admin, invoices, linesEach);

    // Both proxies lead to the same server, but each connection gets its own, so ERP reads and
    // exchange writes are delayed separately.
    test::FaultProxy erpProxy(host, quint16(port)), exchangeProxy(host, quint16(port));
    erpProxy.setDelay(delay);
    exchangeProxy.setDelay(delay);

    // Declared before the module that uses its path, so the directory is removed only after the
    // module is destroyed.
    QTemporaryDir dir;
    TDBModule db(dir.path());
    point(db.ZelConn, QStringLiteral("127.0.0.1"), exchangeProxy.port(), user, pass, QStringLiteral("zel"));
    point(db.DovelConn, QStringLiteral("127.0.0.1"), erpProxy.port(), user, pass, QStringLiteral("zel63"));

    QElapsedTimer t;
    t.start();
    LomarSO lomar;
    // Listed once and handed to every upload, so all runs send the same invoices and the listing
    // time stays out of their figures.
    const ResultTable listed = lomar.QryInvoice(db.DovelConn, Account);
    std::printf("%d invoices listed through the proxy (%d ms each way) in %.0f ms\n", listed.rowCount(), delay,
                double(t.nsecsElapsed()) / 1e6);
    std::fflush(stdout);

    QList<double> fast, slow, ratios;
    QString fastPrint, slowPrint;
    long fastPeak = 0, slowPeak = 0;
    // The longer of the two counts drives the loop, and the check inside skips a way that has had
    // its runs. With 5 fast and 2 slow, rounds 1 and 2 run both and rounds 3 to 5 run only the
    // batched way.
    const int runs = qMax(fastRuns, slowRuns);
    for (int i = 0; i < runs; ++i) {
        for (const test::InvoiceWay mode : {test::InvoiceWay::Batched, test::InvoiceWay::PerRow}) {
            const bool batched = mode == test::InvoiceWay::Batched;
            if (i >= (batched ? fastRuns : slowRuns))
                continue;
            // Done before each upload so that the peak belongs to that run and not to an earlier,
            // larger one, and before the timer restarts so that it is not timed.
            resetPeak();
            t.restart();
            // The writer is the only argument that differs between the two ways; connections,
            // account and list are the same.
            const LomarSO::Outcome out = lomar.Upload(db.ZelConn, db.DovelConn, Account, listed, test::invoiceWriter(mode));
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // Time and peak are both read before the fingerprint query, which would otherwise add
            // to them.
            const long peak = peakRssKb();
            // Later runs overwrite the stored print, so the final comparison is between the last
            // run of each way.
            const QString print = fingerprint(admin);
            (batched ? fast : slow) << ms;
            (batched ? fastPeak : slowPeak) = qMax(batched ? fastPeak : slowPeak, peak);
            (batched ? fastPrint : slowPrint) = print;
            std::printf("run %d %-10s %9.0f ms  %5d exchange + %4d ERP statements  peak %ld MB  %s\n", i + 1,
                        batched ? "batched" : "row-by-row", ms, out.exchangeStatements, out.erpStatements, peak / 1024,
                        qPrintable(print));
            std::fflush(stdout);
        }
        // Both ways ran in this round, so the two last entries belong together. An upload of 60000
        // ms row by row against 2000 ms batched gives 30.
        if (i < fastRuns && i < slowRuns)
            ratios << slow.last() / fast.last();
    }
    std::printf("\nbatched upload: min %.0f / median %.0f / max %.0f ms over %lld runs (goal: within 5000 ms)\n",
                *std::min_element(fast.begin(), fast.end()), median(fast), *std::max_element(fast.begin(), fast.end()),
                qlonglong(fast.size()));
    if (!slow.isEmpty())
        std::printf("row by row:     min %.0f / median %.0f / max %.0f ms over %lld runs\n",
                    *std::min_element(slow.begin(), slow.end()), median(slow), *std::max_element(slow.begin(), slow.end()),
                    qlonglong(slow.size()));
    if (!ratios.isEmpty())
        std::printf("per-pair ratio row-by-row / batched: min %.1f / median %.1f / max %.1f over %lld pairs (goal: at least 20)\n",
                    *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()), qlonglong(ratios.size()));
    std::printf("peak resident memory during an upload: batched %ld MB, row by row %ld MB\n", fastPeak / 1024, slowPeak / 1024);
    if (!slow.isEmpty())
        std::printf("exchange rows identical both ways: %s\n", fastPrint == slowPrint ? "yes" : "NO");
    // Without a row-by-row run there is nothing to compare, and the result is 0.
    return !slow.isEmpty() && fastPrint != slowPrint ? 1 : 0;
}
