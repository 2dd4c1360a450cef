// Time from the stock balance search to the filled grid, on a server given by arguments:
//   bench_report_balance HOST PORT USER PASSWORD DATABASE FROM TO CODE1 CODE2 PAIRS BEFORE.sql|- [CLIENT]
// Two comparisons, each run in turn (A B A B ...) over PAIRS pairs after one warm-up pair:
//   the window with today's statement against the window with the statement it replaced
//   (BEFORE.sql, the same parameters), and, when CLIENT (the mariadb client) is given, the
//   window against that client running today's statement text. Prints each pair's ratio
//   (min / median / max), checks that both statements give the same rows, and prints the
//   server's plan of today's statement (ANALYZE FORMAT=JSON).
// With BEFORE "split" and PARTS... after it: ERP_PARALLEL=1 against each PARTS in turn
// (1, a, b, 1, a, b, ...) over PAIRS rounds after a warm-up round, the ordered digest of each,
// and the row-key ranges of the movement tables each split ran.
#include "BenchParallel.h"
#include "BenchWindow.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "data/SplitSelect.h"
#include "frame/grid/DataGrid.h"
#include "reports/ReportBalanceU.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zel;
using zel::bench::peakRssKb;

namespace {
class BenchSeam : public SilentSeam {
public:
    int errors = 0;
    void errorBox(const QString &text) override
    {
        ++errors;
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

void printSpread(const char *label, const QList<double> &v, const char *unit)
{
    const zel::bench::Spread s = zel::bench::spread(v);
    std::printf("  %-40s min %9.3f  median %9.3f  max %9.3f%s\n", label, s.min, s.median, s.max, unit);
}

QString digestOf(const ResultTable &t)
{
    QStringList rows;
    for (const auto &r : t.rows) {
        QStringList cells;
        for (const QVariant &v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return QString::fromLatin1(QCryptographicHash::hash(rows.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Md5).toHex());
}

// The statement with its parameters as literals, for the command-line client.
QString literal(QString sql, const QStringList &a)
{
    sql.replace(QStringLiteral(":D1"), QStringLiteral("'%1 00:00:00'").arg(a[6]));
    sql.replace(QStringLiteral(":D2"), QStringLiteral("'%1 23:59:59'").arg(a[7]));
    sql.replace(QStringLiteral(":Code1"), QStringLiteral("'%1'").arg(a[8]));
    sql.replace(QStringLiteral(":Code2"), QStringLiteral("'%1'").arg(a[9]));
    return sql;
}

void fillSearch(TReportBalanceForm &form, const QStringList &a)
{
    form.findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(a[6], Qt::ISODate));
    form.findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(a[7], Qt::ISODate));
    form.cxTextEdit1->setText(a[8]);
    form.cxTextEdit2->setText(a[9]);
}

int splitBench(const QStringList &a, int pairs)
{
    QList<int> parts;
    for (qsizetype i = 12; i < a.size(); ++i)
        parts << a[i].toInt();
    if (parts.isEmpty())
        parts = {4, 8};
    const QDate from = QDate::fromString(a[6], Qt::ISODate), to = QDate::fromString(a[7], Qt::ISODate);
    zel::bench::onPlanConnections(a, [&](WorkConnections &c) {
        const ReportBalance report;
        const ResultTable pool = c[ConnectionId::Dovel].select(QStringLiteral("SELECT @@innodb_buffer_pool_size AS pool"));
        std::printf("server buffer pool: %lld MB\n", pool.value(0, QStringLiteral("pool")).toLongLong() >> 20);
        std::printf("== plan ERP_PARALLEL=1: the statement as it is (src/reports/sql/erp/QryBalance.sql)\n");
        for (int p : parts) {
            BalancePlan plan;
            const auto rows = report.QryBalance(c, ConnectionId::Dovel, from, to, a[8], a[9], p, &plan);
            std::printf("== plan ERP_PARALLEL=%d: QryBalanceItems.sql beside %lld parts of QryBalanceMoves.sql, each movement"
                        " table's row keys (QryBalanceBounds.sql) cut in equal spans (%d rows):\n",
                        p, qlonglong(plan.parts.size()), rows ? rows->rowCount() : 0);
            const auto end = [](const QVariant &v, const char *open) { return v.isNull() ? QString::fromLatin1(open) : v.toString(); };
            for (const auto &part : std::as_const(plan.parts)) {
                QString line;
                for (auto it = part.cbegin(); it != part.cend(); ++it)
                    line += QStringLiteral(" %1 [%2, %3)").arg(it.key(), end(it->from, "start"), end(it->below, "end"));
                std::printf("  %s\n", qPrintable(line));
            }
        }
    });
    std::fflush(stdout);
    const QString what = QStringLiteral("stock balance %1..%2, codes %3..%4").arg(a[6], a[7], a[8], a[9]);
    const bool same = zel::bench::pairedParallel(qPrintable(what), pairs, parts, [&](int p, bool digest) {
        return zel::bench::searchWithParallel<TReportBalanceForm>(
            a, p, [&](TReportBalanceForm &f) { fillSearch(f, a); }, digest);
    });
    std::printf("zel peak resident memory: %ld MB\n", peakRssKb() / 1024);
    return same ? 0 : 1;
}

int clientFailures = 0;

QByteArray runClient(const QString &client, const QStringList &a, const QString &sql, const QStringList &extra = {})
{
    QProcess p;
    p.setProgram(client);
    p.setArguments(QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-h") + a[1], QStringLiteral("-P") + a[2],
                               QStringLiteral("-u") + a[3], QStringLiteral("-p") + a[4], a[5]}
                   + extra + QStringList{QStringLiteral("-e"), sql});
    p.start();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ++clientFailures;
        std::fprintf(stderr, "client: %s\n", p.readAllStandardError().constData());
    }
    return p.readAllStandardOutput();
}
}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 12) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE FROM TO CODE1 CODE2 PAIRS BEFORE.sql [CLIENT]\n", argv[0]);
        return 2;
    }
    BenchSeam seam;
    setSeam(&seam);
    QTemporaryDir dir;
    // The comparisons below are of the one statement (the split ones have modules of their own).
    zel::bench::writeErpParallel(dir.path(), 1);
    TDBModule db(dir.path());
    zel::bench::pointErp(db.DovelConn, a);
    const int pairs = std::max(5, a[10].toInt());
    if (a[11] == QLatin1String("split"))
        return splitBench(a, pairs);
    // "-" leaves the replaced statement out, where it runs for minutes (4,000,000 lines).
    QString before;
    if (a[11] != QLatin1String("-")) {
        QFile beforeFile(a[11]);
        if (!beforeFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(a[11]));
            return 2;
        }
        before = QString::fromUtf8(beforeFile.readAll());
    }
    const QString client = a.size() > 12 ? a[12] : QString();

    int rows = 0;
    QString digestNow, digestBefore;
    // One search through a new window, as the user runs it; an empty sql keeps today's.
    int failures = 0;
    auto search = [&](const QString &sql, QString *digest) {
        TReportBalanceForm form;
        if (!sql.isEmpty())
            form.report = ReportBalance(sql);
        form.show();
        form.findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(a[6], Qt::ISODate));
        form.findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(a[7], Qt::ISODate));
        form.cxTextEdit1->setText(a[8]);
        form.cxTextEdit2->setText(a[9]);
        const int errorsBefore = seam.errors;
        QElapsedTimer t;
        t.start();
        form.findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click();
        zel::bench::waitIdle(form);  // the rows came from the worker and the grid painted its first ones
        const double ms = double(t.nsecsElapsed()) / 1e6;
        rows = form.listGrid()->rowCount();
        if (seam.errors != errorsBefore)
            ++failures;
        if (digest)
            *digest = digestOf(form.listGrid()->result());
        return ms;
    };
    auto timed = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e6;
    };

    std::printf("stock balance %s..%s, codes %s..%s, %d pairs after one warm-up pair\n", qPrintable(a[6]), qPrintable(a[7]),
                qPrintable(a[8]), qPrintable(a[9]), pairs);

    if (!before.isEmpty()) {
        QList<double> now, then, ratio;
        for (int i = 0; i <= pairs; ++i) {
            const double x = search(QString(), i == pairs ? &digestNow : nullptr);
            const double y = search(before, i == pairs ? &digestBefore : nullptr);
            if (i == 0)
                continue;
            now.append(x);
            then.append(y);
            ratio.append(x / y);
        }
        std::printf("today's statement against the one it replaced, search to filled grid (%d rows):\n", rows);
        printSpread("today's (ms):", now, "");
        printSpread("replaced (ms):", then, "");
        printSpread("ratio today's / replaced, per pair:", ratio, " (goal at most 0.5)");
        std::printf("  rows digest of the last pair: today's %s, replaced %s: %s\n", qPrintable(digestNow), qPrintable(digestBefore),
                    digestNow == digestBefore ? "the same" : "DIFFERENT");
    }

    const QString sqlNow = literal(QString::fromUtf8([] {
                                       QFile f(QStringLiteral(":/reports/sql/erp/QryBalance.sql"));
                                       f.open(QIODevice::ReadOnly);
                                       return f.readAll();
                                   }()),
                                   a);
    if (!client.isEmpty()) {
        QList<double> ours, theirs, ratio;
        for (int i = 0; i <= pairs; ++i) {
            const double x = search(QString(), nullptr);
            const double y = timed([&] { runClient(client, a, sqlNow); });
            if (i == 0)
                continue;
            ours.append(x);
            theirs.append(y);
            ratio.append(x / y);
        }
        std::printf("the window against the mariadb client on today's statement:\n");
        printSpread("window, search to filled grid (ms):", ours, "");
        printSpread("mariadb client, same text (ms):", theirs, "");
        printSpread("ratio window / client, per pair:", ratio, " (goal at most 1.3)");
        if (clientFailures)
            std::printf("  the client failed %d times: its times above are not comparable\n", clientFailures);
        std::printf("plan of today's statement (ANALYZE FORMAT=JSON):\n");
        const QByteArray plan = runClient(client, a, QStringLiteral("ANALYZE FORMAT=JSON ") + sqlNow,
                                          {QStringLiteral("--raw"), QStringLiteral("--skip-column-names")});
        std::printf("%s\n", plan.constData());
    }
    if (failures)
        std::printf("%d searches failed (see the errors above): their times are not comparable\n", failures);
    std::printf("zel peak resident memory: %ld MB\n", peakRssKb() / 1024);
    return digestNow == digestBefore ? 0 : 1;
}
