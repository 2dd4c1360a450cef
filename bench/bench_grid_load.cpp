// Loads 100,000 rows of 10 columns into the data grid on the offscreen platform, scrolls
// to the end and prints the times and the peak resident memory. Also times a Thai sort,
// grouping and a find, which run over every row, and keystrokes in the find panel of a
// fresh grid: typed at once after the load, and after a second of idle time; the machine's
// load is printed beside the first keystrokes.
//   bench_grid_load [rows]
#include "BenchKit.h"
#include "frame/grid/DataGrid.h"
#include "frame/XlsExportSink.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

using namespace zel;

namespace {

ResultTable makeRows(int count)
{
    const QStringList names = {"ข้าวหอมมะลิ", "น้ำดื่ม", "เกลือป่น", "กะทิกล่อง", "ไข่ไก่", "น้ำมันพืช",
                               "แป้งสาลี", "โซดา", "ปูนซีเมนต์", "เหล็กเส้น"};
    const QStringList groups = {"อาหาร", "เครื่องดื่ม", "เครื่องปรุง", "วัสดุก่อสร้าง", "เบ็ดเตล็ด"};
    ResultTable t;
    const auto col = [](const char *n, QMetaType::Type type) { return ResultColumn{QString::fromLatin1(n), QMetaType(type)}; };
    t.columns = {col("Code", QMetaType::QString), col("Name1", QMetaType::QString),
                 col("GroupCode", QMetaType::QString), col("GroupName", QMetaType::QString),
                 col("ActiveStatus", QMetaType::Int), col("AverageCost", QMetaType::Double),
                 col("Unit", QMetaType::QString), col("BalanceQty", QMetaType::Double),
                 col("netamount", QMetaType::Double), col("DocDate", QMetaType::QDateTime)};
    t.rows.reserve(count);
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        const double cost = 10 + (i * 37 % 1000) / 7.0;
        const double qty = (i * 13 % 500) - 50;
        t.rows.append({QStringLiteral("IT%1").arg(i, 6, 10, QChar(u'0')),
                       names[i % names.size()] + u' ' + QString::number(i % 997),
                       QStringLiteral("G%1").arg(i % 5), groups[i % groups.size()], i % 2, cost,
                       QStringLiteral("ชิ้น"), qty, qty * cost, start.addSecs(qint64(i) * 3600)});
    }
    return t;
}

double ms(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

struct Typed {
    QString text;
    double ms;
    int rows;
};

// A fresh grid over the rows; after idleMs of idle time the texts are typed one by one,
// each timed to the repainted grid.
QList<Typed> typeInto(const ResultTable &rows, const GridColumns &columns, int idleMs, const QStringList &texts)
{
    DataGrid grid;
    grid.setColumns(columns);
    grid.resize(1250, 800);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        return {};
    grid.setResult(rows);
    QApplication::processEvents();
    grid.view()->viewport()->repaint();
    if (idleMs > 0)
        QTest::qWait(idleMs);
    QList<Typed> out;
    QElapsedTimer t;
    for (const QString &text : texts) {
        t.start();
        grid.setFindText(text);
        grid.view()->viewport()->repaint();
        out.append({text, t.nsecsElapsed() / 1e6, grid.rowCount()});
    }
    return out;
}

void printTyped(const char *label, const QList<Typed> &typed)
{
    std::printf("%s\n", label);
    for (const Typed &k : typed)
        std::printf("  %-26s %8.1f ms (%d rows)\n", qPrintable(QStringLiteral("\"%1\"").arg(k.text)), k.ms, k.rows);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QElapsedTimer t;
    t.start();
    const ResultTable rows = makeRows(count);
    const double made = ms(t);

    const GridColumns columns = {
        {"Code", "รหัส", 92},
        {"Name1", "รายการ", 292},
        {"GroupCode", "รหัสกลุ่ม"},
        {"GroupName", "กลุ่ม", 83},
        {"ActiveStatus", "สถานะการใช้", 74},
        {"AverageCost", "ต้นทุนเฉลี่ย", 74, GridFormat::Amount},
        {"Unit", "หน่วยนับ", 71},
        {"BalanceQty", "จำนวนคงเหลือ", 76, GridFormat::Amount},
        {"netamount", "ยอดรวม", 75, GridFormat::Currency},
        {"DocDate", "วันที่", 90, GridFormat::Date},
    };
    DataGrid grid;
    grid.setColumns(columns);
    grid.setTotals({{"netamount", "netamount"}, {"BalanceQty", "BalanceQty"}});
    grid.setGroupPanelVisible(true);
    grid.resize(1250, 800);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        return 1;
    QApplication::processEvents();
    t.restart();

    grid.setResult(rows);
    QApplication::processEvents();
    grid.view()->viewport()->repaint();
    const double loaded = ms(t);
    grid.view()->scrollToBottom();
    QApplication::processEvents();
    grid.view()->viewport()->repaint();
    const double scrolled = ms(t);
    const bool atEnd = grid.view()->verticalScrollBar()->value() == grid.view()->verticalScrollBar()->maximum();
    // Export Excel as the window runs it, on the window thread: the walk and the writer.
    QTemporaryDir out;
    QList<double> exports;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        exportXls(grid.arrangement(), grid.exportColumns(), grid.isFooterVisible(), out.filePath(QStringLiteral("grid.xls")));
        exports << ms(t);
    }
    std::sort(exports.begin(), exports.end());

    grid.sortBy(QStringLiteral("Name1"));
    grid.view()->viewport()->repaint();
    const double sorted = ms(t);
    grid.groupBy(QStringLiteral("GroupName"));
    grid.expandAll();
    grid.view()->scrollToBottom();
    QApplication::processEvents();
    grid.view()->viewport()->repaint();
    const double grouped = ms(t);
    grid.setFindText(QStringLiteral("น้ำ"));
    grid.view()->viewport()->repaint();
    const double found = ms(t);

    std::printf("rows                      %d x 10 columns\n", count);
    std::printf("make rows                 %8.1f ms (not counted)\n", made);
    std::printf("load and paint            %8.1f ms\n", loaded);
    std::printf("scroll to the end         %8.1f ms%s\n", scrolled, atEnd ? "" : " (did not reach the end)");
    std::printf("load + scroll             %8.1f ms (goal < 1500)\n", loaded + scrolled);
    std::printf("export to .xls            %8.1f ms (median of 3)\n", exports[1]);
    std::printf("sort by Thai name         %8.1f ms\n", sorted);
    std::printf("group, expand, scroll     %8.1f ms\n", grouped);
    std::printf("find \"น้ำ\"                %8.1f ms (%d rows)\n", found, grid.rowCount());
    std::printf("peak RSS                  %8.1f MB (goal < 300)\n", bench::peakRssKb() / 1024.0);

    // Keystrokes of the find panel on fresh grids: letters, then digits, which match the
    // formatted numbers and dates.
    const QStringList letters = {QStringLiteral("น"), QStringLiteral("น้"), QStringLiteral("น้ำ"), QStringLiteral("น้"),
                                 QString()};
    const QStringList digits = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123"), QString()};
    printTyped("find panel, typed at once after the load (no idle time), letters first:",
               typeInto(rows, columns, 0, letters + digits));
    printTyped("find panel, typed at once after the load (no idle time), digits first:",
               typeInto(rows, columns, 0, digits + letters));
    printTyped("find panel, typed after 1 s of idle time, digits first:", typeInto(rows, columns, 1000, digits + letters));
    // The first keystroke alone, on a fresh grid at once after the load, for the kinds of
    // character a user starts with; each key on three fresh grids, the machine's load beside.
    constexpr int Rounds = 3;
    const std::string loadBefore = zel::bench::machineLoad();
    std::printf("find panel, the first keystroke at once after the load, %d fresh grids a key (goal at most 100 ms at "
                "a load of 4 or less, 150 ms above):\n",
                Rounds);
    double worst = 0;
    for (const char *first : {"1", "0", "9", "-", ".", ",", "/", ":", "I", "G", "น", "ข", "x"}) {
        QList<double> times;
        int shownRows = 0;
        for (int round = 0; round < Rounds; ++round) {
            const QList<Typed> one = typeInto(rows, columns, 0, {QString::fromUtf8(first)});
            if (one.isEmpty())
                return 1;
            times << one.first().ms;
            shownRows = one.first().rows;
        }
        const double most = *std::max_element(times.begin(), times.end());
        worst = std::max(worst, most);
        std::printf("  %-26s median %6.1f ms, worst %6.1f ms (%d rows)\n",
                    qPrintable(QStringLiteral("\"%1\"").arg(QString::fromUtf8(first))), zel::bench::median(times), most, shownRows);
    }
    std::printf("  worst of every key           %6.1f ms\n", worst);
    std::printf("machine load (1, 5, 15 min): %s before the keystrokes, %s after\n", loadBefore.c_str(),
                zel::bench::machineLoad().c_str());
    return 0;
}
