// Loads rows of the invoice list's own shape into Lomar's window at its designed size and
// prints the median of five loads to the painted grid, 2,000 and 100,000 rows by default.
// Whether accessibility is on is the platform's affair: bench_grid_access.sh runs it with a
// screen reader's bus and listener and without, alternately.
//   bench_grid_access [ROWS...]
#include "data/DBM.h"
#include "frame/grid/DataGrid.h"
#include "invoice_upload/LomarSOu.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

using namespace zel;

namespace {

ResultTable invoices(int count)
{
    ResultTable t;
    const auto col = [](const char *n, QMetaType::Type type) { return ResultColumn{QString::fromLatin1(n), QMetaType(type)}; };
    t.columns = {col("docno", QMetaType::QString), col("docdate", QMetaType::QDateTime), col("arcode", QMetaType::QString),
                 col("description", QMetaType::QString), col("totalamount", QMetaType::Double)};
    t.rows.reserve(count);
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 30));
    for (int i = 0; i < count; ++i)
        t.rows.append({QStringLiteral("IV69%1-%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(i, 5, 10, QChar(u'0')),
                       start.addDays(i % 365), QStringLiteral("AR-LOMAR"),
                       QStringLiteral("ใบแจ้งหนี้ค่าวัสดุก่อสร้าง งวดที่ %1").arg(i + 1), (i + 1) * 10.25});
    return t;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {2000, 100000};
    QTemporaryDir dir;
    TDBModule db(dir.path());
    TLomarSOForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QApplication::processEvents();
    std::printf("accessibility %s (platform %s)\n", QAccessible::isActive() ? "on" : "off",
                qPrintable(QGuiApplication::platformName()));
    DataGrid *grid = form.listGrid();
    for (int count : counts) {
        const ResultTable rows = invoices(count);
        QList<double> times;
        for (int i = 0; i < 5; ++i) {
            // As the window takes a search's rows: the list emptied, then the new rows.
            grid->clear();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            grid->setResult(rows);
            QApplication::processEvents();
            grid->view()->viewport()->repaint();
            times << t.nsecsElapsed() / 1e6;
        }
        std::sort(times.begin(), times.end());
        std::printf("load %d rows %.1f ms (median of 5)\n", count, times[2]);
    }
    return 0;
}
