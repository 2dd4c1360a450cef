// Search to filled grid for the deposit report or the goods-received report, interleaved with
// the mariadb client running the same statement text; or the deposit printout's times.
//   bench_deposit_grnoir HOST PORT USER PASSWORD DATABASE FROM TO deposit|grnoir|print [PAIRS] [SQLFILE]
// deposit and grnoir: PAIRS pairs A B (A: the window's search until its grid has painted,
// B: `mariadb` on SQLFILE, the statement with its parameters written in), after one warm-up
// of each; min / median / max of the per-pair ratio A / B.
// print: the printout of the range, to its first preview page and to a finished PDF.
// grnoir-split PAIRS PARTS...: the goods-received search with ERP_PARALLEL=1 against each
// PARTS in turn (1, a, b, 1, a, b, ...), PAIRS rounds after a warm-up round; per-pair ratios,
// the digest of each ordered list, and the ranges and statements each split ran.
// grnoir-paths PAIRS PARTS...: the goods-received search through the MySQL path and through
// ODBC (QODBC over MariaDB Connector/ODBC) on the same server, for each PARTS as ERP_PARALLEL
// (default 1 and 4), PAIRS rounds after a warm-up round; per-round ratios ODBC / MySQL, the
// digests, then the statement with its fetch alone on each path, its time and this process's
// processor time (what the client side of each path costs).
// grnoir-memory PARTS [mysql|odbc]: one search with ERP_PARALLEL=PARTS on the path (default
// mysql), the peak resident memory over the window's idle memory, per row.
// fetch-memory [mysql|odbc]: a million rows of four columns (a number, a short text, a
// decimal, a date) fetched forward only on the path, no window: the peak over what the
// process held before, per row.
// Each mode ends with the peak resident memory of this process.
#include "BenchParallel.h"
#include "BenchWindow.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "data/SplitSelect.h"
#include "frame/grid/DataGrid.h"
#include "reports/Deposit.h"
#include "reports/DepositPrint.h"
#include "reports/GrNoIr.h"
#include "reports/DepositU.h"
#include "reports/GrNoIrU.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace zel;
using zel::bench::median;
using zel::bench::peakRssKb;
using zel::bench::waitIdle;

namespace {
// This process's own processor time: the program's share, whatever the server's load.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Shows the preview until its pages are there, then leaves it.
class BenchSeam : public SilentSeam {
public:
    double previewMs = 0;
    int pages = 0;
    QElapsedTimer *clock = nullptr;
    void errorBox(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    int runModal(QDialog *d) override
    {
        if (auto *p = qobject_cast<QPrintPreviewDialog *>(d)) {
            p->show();
            QApplication::processEvents();
            previewMs = double(clock->nsecsElapsed()) / 1e6;
            if (auto *w = p->findChild<QPrintPreviewWidget *>())
                pages = w->pageCount();
            p->hide();
        }
        return 0;
    }
};

template <typename Form>
double searchOnce(const QString &from, const QString &to, int &rows)
{
    Form form;
    form.show();
    form.template findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(from, Qt::ISODate));
    form.template findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(to, Qt::ISODate));
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    form.template findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click();
    waitIdle(form);  // the rows came from the worker and the grid painted its first ones
    const double ms = double(t.nsecsElapsed()) / 1e6;
    rows = form.listGrid()->rowCount();
    return ms;
}

void fillRange(TGrNoIrForm &form, const QStringList &a)
{
    form.findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(a[6], Qt::ISODate));
    form.findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(a[7], Qt::ISODate));
}

zel::bench::ParallelRun splitSearch(const QStringList &a, int parts, bool digest, Provider provider = Provider::MySQL)
{
    return zel::bench::searchWithParallel<TGrNoIrForm>(
        a, parts, [&](TGrNoIrForm &f) { fillRange(f, a); }, digest, provider);
}

// The medians of three runs of work: its time and this process's processor time.
struct CoreTimes {
    double ms = 0, cpuMs = 0;
};
CoreTimes timeCore(const std::function<void()> &work, int runs = 3)
{
    QList<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double cpu0 = cpuMs();
        t.start();
        work();
        wall << double(t.nsecsElapsed()) / 1e6;
        cpu << cpuMs() - cpu0;
    }
    return {median(wall), median(cpu)};
}

// The goods-received statement with its fetch, no window: on each path in turn, three times.
void corePerPath(const QStringList &a)
{
    const QDate from = QDate::fromString(a[6], Qt::ISODate), to = QDate::fromString(a[7], Qt::ISODate);
    const Provider paths[] = {Provider::MySQL, Provider::MySqlOdbc};
    QList<double> wall[2], cpu[2];
    int rows = 0;
    for (int k = 0; k < 2; ++k) {
        DbConnection c(QStringLiteral("bench-core-%1").arg(k), paths[k]);
        zel::bench::pointErp(c, a, 1, paths[k]);
        GrNoIr().QryBCAPInvoice(c, from, to);  // warm-up, and the session opened
    }
    for (int round = 0; round < 3; ++round)
        for (int k : {round % 2, 1 - round % 2}) {
            DbConnection c(QStringLiteral("bench-core-%1-%2").arg(k).arg(round), paths[k]);
            zel::bench::pointErp(c, a, 1, paths[k]);
            c.execute(QStringLiteral("SELECT 1"));  // the login outside the timing
            const CoreTimes t = timeCore([&] { rows = GrNoIr().QryBCAPInvoice(c, from, to).rowCount(); }, 1);
            wall[k] << t.ms;
            cpu[k] << t.cpuMs;
        }
    std::printf("the statement and its fetch alone (ERP_PARALLEL=1, no window), %d rows, median of 3:\n", rows);
    for (int k = 0; k < 2; ++k)
        std::printf("  %-5s %6.0f ms, of which this process's processor time %6.0f ms (%.2f us a row)\n",
                    zel::bench::erpPathName(paths[k]), median(wall[k]), median(cpu[k]), rows ? median(cpu[k]) * 1e3 / rows : 0.0);
}

// The plans: where each split cuts, and what its ranges run.
void printPlans(const QStringList &a, const QList<int> &parts)
{
    const QDate from = QDate::fromString(a[6], Qt::ISODate), to = QDate::fromString(a[7], Qt::ISODate);
    zel::bench::onPlanConnections(a, [&](WorkConnections &c) {
        const GrNoIr report;
        std::printf("== plan ERP_PARALLEL=1: the statement as it is (src/reports/sql/erp/QryBCAPInvoice.sql)\n");
        for (int p : parts) {
            SplitPlan plan;
            const ResultTable rows = report.QryBCAPInvoice(c, ConnectionId::Dovel, from, to, p, &plan);
            std::printf("== plan ERP_PARALLEL=%d: bounds by QryBCAPInvoiceParts.sql, %lld ranges of H.DocNo (%d rows):\n", p,
                        qlonglong(plan.ranges.size()), rows.rowCount());
            zel::bench::printRanges(plan, report.qryBCAPInvoiceSql());
        }
    });
    std::fflush(stdout);
}

double clientOnce(const QStringList &args, const QString &sqlFile)
{
    QProcess p;
    p.setStandardInputFile(sqlFile);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"), args);
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "mariadb: %s\n", p.readAllStandardError().constData());
    return ms;
}
}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 9) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE FROM TO deposit|grnoir|print|grnoir-split|grnoir-paths|grnoir-memory|fetch-memory [PAIRS] [...]\n", argv[0]);
        return 2;
    }
    BenchSeam seam;
    setSeam(&seam);
    QTemporaryDir dir;
    // The comparisons below are of the one statement (the split ones have modules of their own).
    zel::bench::writeErpParallel(dir.path(), 1);
    TDBModule db(dir.path());
    zel::bench::pointErp(db.DovelConn, a);
    const QString from = a[6], to = a[7], mode = a[8];
    const int pairs = a.size() > 9 ? qMax(5, a[9].toInt()) : 5;

    if (mode == QLatin1String("print")) {
        QElapsedTimer clock;
        seam.clock = &clock;
        TDepositForm form;
        form.show();
        form.findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(from, Qt::ISODate));
        form.findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(to, Qt::ISODate));
        QApplication::processEvents();
        clock.start();
        form.toolItem(TDocumentFrame::ToolItem::Print)->click();
        waitIdle(form);  // the statement ran on the worker; the preview showed on its result
        if (!form.printout()) {
            std::fprintf(stderr, "no printout was built\n");
            return 1;
        }
        QElapsedTimer pdf;
        pdf.start();
        form.printout()->savePdf(dir.filePath(QStringLiteral("deposit.pdf")));
        const double pdfMs = double(pdf.nsecsElapsed()) / 1e6;
        // ZEL_KEEP_PDF=path keeps a copy to look at.
        if (const QString keep = qEnvironmentVariable("ZEL_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(dir.filePath(QStringLiteral("deposit.pdf")), keep);
        const long peakKb = peakRssKb();
        // The printout's rows, read again for the counts: neither timed nor in the peak.
        const ResultTable printed = form.report.QryBCARDepositReport(db.DovelConn, QDate::fromString(from, Qt::ISODate),
                                                                     QDate::fromString(to, Qt::ISODate));
        const int rows = printed.rowCount();
        QSet<QString> deposits;
        for (const auto &r : printed.rows)
            deposits.insert(r.at(3).toString());
        std::printf("printout: %lld deposits, %d month lines, %d pages\n", qlonglong(deposits.size()), rows, seam.pages);
        std::printf("print to first preview page: %.0f ms (statement, layout and every page drawn)\n", seam.previewMs);
        std::printf("print to finished PDF (from the built printout): %.0f ms, %lld bytes\n", pdfMs,
                    qlonglong(QFile(dir.filePath(QStringLiteral("deposit.pdf"))).size()));
        std::printf("zel peak resident memory: %ld MB\n", peakKb / 1024);
        return 0;
    }

    if (mode == QLatin1String("grnoir-split")) {
        QList<int> parts;
        for (qsizetype i = 10; i < a.size(); ++i)
            parts << a[i].toInt();
        if (parts.isEmpty())
            parts = {4, 8};
        printPlans(a, parts);
        const QString what = QStringLiteral("goods received not invoiced %1..%2").arg(a[6], a[7]);
        return zel::bench::pairedParallel(qPrintable(what), pairs, parts, [&](int p, bool d) { return splitSearch(a, p, d); }) ? 0 : 1;
    }
    if (mode == QLatin1String("grnoir-paths")) {
        QList<int> parts;
        for (qsizetype i = 10; i < a.size(); ++i)
            parts << a[i].toInt();
        if (parts.isEmpty())
            parts = {1, 4};
        const QString what = QStringLiteral("goods received not invoiced %1..%2, MySQL path against ODBC").arg(a[6], a[7]);
        const bool same = zel::bench::pairedPaths(qPrintable(what), pairs, parts,
                                                  [&](Provider p, int n, bool d) { return splitSearch(a, n, d, p); });
        corePerPath(a);
        return same ? 0 : 1;
    }
    if (mode == QLatin1String("fetch-memory")) {
        const Provider provider = zel::bench::erpPathArgument(a.size() > 9 ? a[9] : QStringLiteral("mysql"));
        DbConnection c(QStringLiteral("bench-fetch"), provider);
        zel::bench::pointErp(c, a, 1, provider);
        c.execute(QStringLiteral("SELECT 1"));  // the login outside the figure
        ResultTable rows;
        const zel::bench::Run run = zel::bench::measure(
            [&] {
                rows = c.select(QStringLiteral("SELECT seq AS id, CONCAT('IT-', seq) AS code, seq / 10000 AS amount, "
                                               "DATE '2026-01-01' + INTERVAL (seq MOD 365) DAY AS day FROM seq_1_to_1000000"),
                                {}, DbConnection::Decimals::Exact);
            },
            zel::bench::resetPeak());
        if (run.extraKb < 0) {
            std::fprintf(stderr, "the peak memory cannot be started anew here (/proc/self/clear_refs)\n");
            return 1;
        }
        std::printf("a %d-row fetch, %s: %.0f bytes a row at its peak over the %ld MB before it\n", rows.rowCount(),
                    zel::bench::erpPathName(provider), rows.rowCount() ? double(run.extraKb) * 1024.0 / rows.rowCount() : 0.0,
                    run.beforeKb / 1024);
        return 0;
    }
    if (mode == QLatin1String("grnoir-memory")) {
        const int parts = a.size() > 9 ? a[9].toInt() : 4;
        const Provider provider = zel::bench::erpPathArgument(a.size() > 10 ? a[10] : QStringLiteral("mysql"));
        // What the program holds idle with the window open and painted, before any rows.
        {
            TGrNoIrForm idle;
            idle.show();
            QApplication::processEvents();
        }
        const long idleKb = zel::bench::statusKb("VmRSS");
        const zel::bench::ParallelRun run = splitSearch(a, parts, false, provider);
        const long peakKb = peakRssKb();
        std::printf("goods received not invoiced, %s, ERP_PARALLEL=%d: %d rows in %.0f ms; idle %ld MB, peak %ld MB, "
                    "%.0f bytes a row over the idle window (goal under 600)\n",
                    zel::bench::erpPathName(provider), parts, run.rows, run.ms, idleKb / 1024, peakKb / 1024,
                    run.rows ? double(peakKb - idleKb) * 1024.0 / run.rows : 0.0);
        return 0;
    }
    const QString sqlFile = a.size() > 10 ? a[10] : QString();
    const QStringList client{QStringLiteral("--no-defaults"), QStringLiteral("-h") + a[1], QStringLiteral("-P") + a[2],
                             QStringLiteral("-u") + a[3], QStringLiteral("-p") + a[4], QStringLiteral("--batch"), a[5]};
    const bool deposit = mode == QLatin1String("deposit");
    int rows = 0;
    auto zelOnce = [&] { return deposit ? searchOnce<TDepositForm>(from, to, rows) : searchOnce<TGrNoIrForm>(from, to, rows); };
    zelOnce();  // warm-up of the server's caches and of the program
    clientOnce(client, sqlFile);
    QList<double> zel, ref, ratio;
    for (int i = 0; i < pairs; ++i) {
        const double z = zelOnce();
        const double c = clientOnce(client, sqlFile);
        zel << z;
        ref << c;
        ratio << z / c;
        std::printf("pair %d: zel %.0f ms, mariadb %.0f ms, ratio %.2f\n", i + 1, z, c, z / c);
    }
    // Where the time goes: the statement with its fetch alone, through the report's core part.
    const CoreTimes core = timeCore([&] {
        if (deposit) {
            Deposit().QryBCARDeposit(db.DovelConn, QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate));
        } else {
            GrNoIr().QryBCAPInvoice(db.DovelConn, QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate));
        }
    });
    std::printf("%s search to filled grid: median %.0f ms over %d runs, %d rows\n", qPrintable(mode), median(zel), pairs, rows);
    std::printf("of which the statement and its fetch alone: median %.0f ms over 3 runs\n", core.ms);
    std::printf("program processor time of the statement and its fetch: median %.0f ms\n", core.cpuMs);
    std::printf("mariadb client, same statement: median %.0f ms\n", median(ref));
    std::printf("ratio zel / client per pair: min %.2f, median %.2f, max %.2f (goal: median at most 1.2)\n",
                *std::min_element(ratio.begin(), ratio.end()), median(ratio), *std::max_element(ratio.begin(), ratio.end()));
    std::printf("zel peak resident memory: %ld MB\n", peakRssKb() / 1024);
    return 0;
}
