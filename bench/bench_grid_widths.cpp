// Fitting number columns to their widest value after a load of 100,000 rows: the grid's
// way (formatted texts, advances summed per character, the widest one measured exactly)
// against measuring every formatted text with QFontMetrics, interleaved A B over pairs.
// Also prints how long the whole load takes, fitting included.
//   bench_grid_widths [rows] [pairs]
#include "frame/grid/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zel;

namespace {

// The rows follow from the index alone, so each run measures the same texts. Row 1 gets cost 10 +
// 37 / 7.0 = 15.29, quantity 13 - 50 = -37 and a net amount near -565.57. Quantities run from -50
// to 4949 and costs up to about 14295.57, which gives the number columns a mix of signs and digit
// counts.
ResultTable makeRows(int count)
{
    ResultTable t;
    const auto col = [](const char *n, QMetaType::Type type) { return ResultColumn{QString::fromLatin1(n), QMetaType(type)}; };
    t.columns = {col("Code", QMetaType::QString), col("Name1", QMetaType::QString), col("ActiveStatus", QMetaType::Int),
                 col("AverageCost", QMetaType::Double), col("BalanceQty", QMetaType::Double),
                 col("netamount", QMetaType::Double)};
    t.rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double cost = 10 + (i * 37 % 100000) / 7.0;
        const double qty = (i * 13 % 5000) - 50;
        t.rows.append({QStringLiteral("IT%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("สินค้า %1").arg(i % 997),
                       i % 2, cost, qty, qty * cost});
    }
    return t;
}

// Reads the timer without restarting it, so the caller has to start or restart it before each
// span.
double msSince(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// Takes the vector by value, so sorting leaves the caller's run order alone. It needs at least one
// value. The median is the element at size / 2: index 3 of 7, or the upper of the two middle ones
// for an even count.
void printStats(const char *what, std::vector<double> v, const char *unit)
{
    std::sort(v.begin(), v.end());
    std::printf("%-44s min %8.3f  median %8.3f  max %8.3f %s\n", what, v.front(), v[v.size() / 2], v.back(), unit);
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // Fewer than five pairs are raised to five, and text that is not a number, which toInt turns
    // into 0, ends up there too.
    const int pairs = std::max(5, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 7);
    const ResultTable rows = makeRows(count);

    DataGrid grid;
    grid.setColumns({
        {"Code", "รหัส", 92},
        {"Name1", "รายการ", 292},
        {"ActiveStatus", "สถานะการใช้", 74, GridFormat::Integer},
        {"AverageCost", "ต้นทุนเฉลี่ย", 74, GridFormat::Amount},
        {"BalanceQty", "จำนวนคงเหลือ", 76, GridFormat::Amount},
        {"netamount", "ยอดรวม", 75, GridFormat::Currency},
    });
    grid.resize(1250, 800);
    grid.show();
    QApplication::processEvents();

    std::vector<double> load;
    for (int i = 0; i < 3; ++i) {
        // Emptying the grid happens before the timer starts, so each load begins from an empty
        // grid and only setResult is timed.
        grid.clear();
        QElapsedTimer t;
        t.start();
        grid.setResult(rows);
        load.push_back(msSince(t));
    }
    // Positions of ActiveStatus, AverageCost, BalanceQty and netamount, the same in the table and
    // in the grid's column list. Changing either list means changing these.
    const QList<int> numbers = {2, 3, 4, 5};
    const GridArrangement &a = grid.arrangement();
    const QFontMetrics fm(grid.view()->font());

    std::vector<double> fitted, naive, ratio;
    // Both ways add their widths here and the sum is printed, so the compiler cannot drop the
    // measuring as unused work.
    int sink = 0;
    for (int p = 0; p < pairs; ++p) {
        QElapsedTimer t;
        t.start();
        for (int c : numbers)
            sink += grid.fittedWidth(c);
        const double ta = msSince(t);
        t.restart();
        for (int c : numbers) {
            int best = 0;
            for (int r = 0; r < a.table().rowCount(); ++r)
                best = std::max(best, fm.horizontalAdvance(a.text(r, c)));
            sink += best;
        }
        const double tb = msSince(t);
        fitted.push_back(ta);
        naive.push_back(tb);
        // Dividing within a pair compares two timings taken back to back, so a slow spell of the
        // machine tends to hit both. Below 1 the grid's way is quicker: 5 ms against 100 ms gives
        // 0.05.
        ratio.push_back(ta / tb);
    }
    std::printf("rows %d, 4 number columns, %d pairs (checksum %d)\n", count, pairs, sink);
    printStats("whole load (setResult, fitting included)", load, "ms");
    printStats("A fit the 4 number columns", fitted, "ms");
    printStats("B horizontalAdvance of every text", naive, "ms");
    printStats("ratio A / B per pair", ratio, "");
    return 0;
}
