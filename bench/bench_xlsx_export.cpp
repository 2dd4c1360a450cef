// Export Excel (.xlsx) of a large grid (default 200,000 rows x 10 columns: the rows of
// bench_xls_export with the note replaced by a document date: 4 Thai text, a date, 5 numbers) through the walk and the .xlsx sink, against the floor: libxlsxwriter's own
// constant-memory writer fed the same values directly, as UTF-8 and doubles made beforehand,
// with the same sheet (widths, bold header, frozen pane, filter, formats, footer totals).
// The two run in turn (A B A B ...) so that a drift of the machine hits both alike; prints
// each side's times, the ratio per pair (min / median / max) and each side's peak memory over
// the start of its run (the grid's rows, held before, are not counted).
//   bench_xlsx_export [rows] [pairs]
#include "BenchKit.h"
#include "ExportRows.h"
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridExport.h"
#include "frame/XlsxExportSink.h"
#include "xls/XlsCells.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zel;

namespace {

constexpr int TextColumns = 4;
constexpr int NumberColumns = 5;
// Columns 0 to 3 are text, 4 is the date and 5 to 9 are numbers, ten in all.
constexpr int Columns = TextColumns + 1 + NumberColumns;
// The count of text columns is also the index of the first column after them, so the date moves
// along if TextColumns changes.
constexpr int DateColumn = TextColumns;

void printSpread(const char *label, const QList<double> &v, const char *unit)
{
    const bench::Spread s = bench::spread(v);
    std::printf("%-40s min %.3f  median %.3f  max %.3f%s\n", label, s.min, s.median, s.max, unit);
}

// A null pattern leaves the number format at its default. The format belongs to the workbook and
// goes with it at workbook_close, so each run has to make its own set.
lxw_format *cellFormat(lxw_workbook *wb, const char *pattern, bool bold)
{
    lxw_format *f = workbook_add_format(wb);
    if (pattern)
        format_set_num_format(f, pattern);
    if (bold)
        format_set_bold(f);
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 200000;
    // Fewer than five pairs are raised to five, and so is an argument that is no number, which
    // atoi reads as 0.
    const int pairs = std::max(5, argc > 2 ? std::atoi(argv[2]) : 7);
    // The rows as a search hands them to the grid.
    const long rssBeforeData = bench::statusKb("VmRSS");
    ResultTable table;
    const QStringList fields = {"code", "name", "unit", "store", "docdate", "qty", "price", "amount", "balance", "seq"};
    for (int c = 0; c < Columns; ++c) {
        // The declared type has to match what the row loop stores: text for 0 to 3, a date-time
        // for 4, double for 5 to 8 and a 64-bit integer for 9.
        const int type = c < TextColumns    ? QMetaType::QString
                         : c == DateColumn  ? QMetaType::QDateTime
                         : c == Columns - 1 ? QMetaType::LongLong
                                            : QMetaType::Double;
        table.columns.append({fields[c], QMetaType(type)});
    }
    table.rows.reserve(rowCount);
    const QDateTime day0(QDate(2026, 1, 1), QTime(8, 30));
    for (int r = 0; r < rowCount; ++r) {
        QList<QVariant> row = bench::exportRow(r);
        // Each row is 97 seconds after the one before: row 0 has 08:30:00, row 1 has 08:31:37, and
        // 200,000 rows span about 224 days. The qint64 keeps the product from overflowing an int
        // in very long runs.
        row[DateColumn] = day0.addSecs(qint64(r) * 97);
        row[Columns - 1] = qlonglong(r);
        table.rows.append(std::move(row));
    }
    GridArrangement grid;
    QStringList captions = bench::exportCaptions();
    captions[DateColumn] = QStringLiteral("วันที่เอกสาร");
    GridColumns gridColumns;
    QList<ExportColumn> shown;
    for (int c = 0; c < Columns; ++c) {
        // The order of the tests matters: column 9 is also greater than DateColumn, so it must be
        // caught as Integer before the Amount test takes columns 5 to 8.
        const GridFormat format = c == DateColumn    ? GridFormat::DateTime
                                  : c == Columns - 1 ? GridFormat::Integer
                                  : c > DateColumn   ? GridFormat::Amount
                                                     : GridFormat::AsStored;
        const int width = c == 1 ? 200 : 90;
        gridColumns.append({fields[c], captions[c], width, format});
        shown.append({c, width});
    }
    grid.setColumns(gridColumns);
    // These are columns 5 and 7, the same two the floor totals and writes in its last row.
    grid.setTotals({{QStringLiteral("qty"), QStringLiteral("qty")}, {QStringLiteral("amount"), QStringLiteral("amount")}});
    // The table is not moved from, because its rows are read again below to build the floor's
    // input.
    grid.setTable(table);
    // Read before the floor's input is built, so that its strings and doubles don't count as
    // memory of the grid's rows.
    const long rssData = bench::statusKb("VmRSS");

    // The floor's input: the same values, converted beforehand into what libxlsxwriter takes.
    struct FloorRow {
        std::string text[TextColumns];
        // The date as a spreadsheet stores it, in days with the time as a fraction: 2026-01-01
        // 08:30 is about 46023.354.
        double serial = 0;
        // Index 0 is column 5 (qty), 2 is column 7 (amount) and 4 is column 9 (seq).
        double numbers[NumberColumns];
    };
    std::vector<FloorRow> input(size_t(table.rows.size()));
    double qtyTotal = 0, amountTotal = 0;
    for (size_t r = 0; r < input.size(); ++r) {
        const QList<QVariant> &from = table.rows[qsizetype(r)];
        FloorRow &to = input[r];
        for (int c = 0; c < TextColumns; ++c)
            to.text[c] = from[c].toString().toStdString();
        biff::serialOf(from[DateColumn], to.serial);
        for (int c = 0; c < NumberColumns; ++c)
            to.numbers[c] = from[DateColumn + 1 + c].toDouble();
        // Summed here, outside the timed runs, so the floor has nothing to do but write its two
        // totals.
        qtyTotal += to.numbers[0];
        amountTotal += to.numbers[2];
    }
    // The folder and both files are deleted when dir goes out of scope, so the file sizes have to
    // be read before main returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString oursPath = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString floorPath = dir.filePath(QStringLiteral("floor.xlsx"));

    std::vector<std::string> captionText;
    for (const QString &c : captions)
        captionText.push_back(c.toStdString());
    const std::string floorName = floorPath.toStdString();
    // The library's options hold a plain char pointer, so the string lives out here, where it
    // outlasts every run.
    const std::string tmpDir = QDir::tempPath().toStdString();
    // The grid was filled once above and serves every run, so loading it is not part of the time.
    auto ours = [&] { exportXlsx(grid, shown, true, oursPath); };
    bool floorOk = true;
    auto floor = [&] {
        lxw_workbook_options options = {};
        // In this mode a row is written out as soon as a later one begins, and can't be changed
        // afterwards. The calls below therefore go strictly downwards: header, data rows, footer.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmpDir.c_str());
        lxw_workbook *wb = workbook_new_opt(floorName.c_str(), &options);
        lxw_format *bold = cellFormat(wb, nullptr, true);
        lxw_format *date = cellFormat(wb, "yyyy-mm-dd hh:mm:ss", false);
        lxw_format *money = cellFormat(wb, "#,##0.00", false);
        lxw_format *whole = cellFormat(wb, "0", false);
        lxw_format *boldMoney = cellFormat(wb, "#,##0.00", true);
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        for (int c = 0; c < Columns; ++c)
            worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), c == 1 ? 200 : 90, nullptr);
        for (int c = 0; c < Columns; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), captionText[size_t(c)].c_str(), bold);
        worksheet_freeze_panes(ws, 1, 0);
        for (int r = 0; r < rowCount; ++r) {
            // The header takes sheet row 0, so data row r lands on r + 1 and the footer on
            // rowCount + 1.
            const lxw_row_t row = lxw_row_t(r + 1);
            const FloorRow &in = input[size_t(r)];
            for (int c = 0; c < TextColumns; ++c)
                worksheet_write_string(ws, row, lxw_col_t(c), in.text[c].c_str(), nullptr);
            // A date cell is a plain number; only the format makes it show as a date and time.
            worksheet_write_number(ws, row, DateColumn, in.serial, date);
            for (int c = 0; c < NumberColumns; ++c)
                worksheet_write_number(ws, row, lxw_col_t(DateColumn + 1 + c), in.numbers[c],
                                       c == NumberColumns - 1 ? whole : money);
        }
        // The range ends at the last data row, so the footer stays outside the filter. With
        // 200,000 rows it covers rows 0 to 200000 and the footer is row 200001, counted from 0.
        worksheet_autofilter(ws, 0, 0, lxw_row_t(rowCount), Columns - 1);
        const lxw_row_t last = lxw_row_t(rowCount + 1);
        worksheet_write_number(ws, last, DateColumn + 1, qtyTotal, boldMoney);
        worksheet_write_number(ws, last, DateColumn + 3, amountTotal, boldMoney);
        // The close must stay on the left of &&. With the operands swapped, one failed run would
        // make the later runs skip it, leaving their files unwritten and their workbooks unfreed.
        // One failure keeps floorOk false to the end.
        floorOk = workbook_close(wb) == LXW_NO_ERROR && floorOk;
    };

    // Side a is the export under test and b the floor, so a ratio below 1 means the export was
    // faster.
    const bench::Pairs p = bench::runPairs(ours, floor, pairs);

    std::printf("Export Excel (.xlsx) of %d rows x %d columns (%d Thai text, a date-time, %d numbers), header, "
                "filter and footer; %d pairs A B\n",
                rowCount, Columns, TextColumns, NumberColumns, pairs);
    std::printf("rows held in memory, as the grid holds them: %.1f MB\n", (rssData - rssBeforeData) / 1024.0);
    printSpread("zel walk + .xlsx sink (s):", p.a, " s");
    printSpread("libxlsxwriter fed directly (s):", p.b, floorOk ? " s (constant_memory)" : " s (FAILED)");
    printSpread("ratio zel / libxlsxwriter, per pair:", p.ratio, "");
    // A negative peak is the sign that it could not be measured.
    if (p.peakA >= 0)
        std::printf("peak memory over the start of a run: zel %.2f MB, libxlsxwriter %.2f MB (largest of the runs)\n",
                    p.peakA / 1024.0, p.peakB / 1024.0);
    else
        std::printf("peak memory per run: not measured (cannot reset the peak here)\n");
    // Every run writes to the same two paths, so these are the sizes left by the last pair.
    std::printf("file sizes: zel %.1f MB, libxlsxwriter %.1f MB\n", QFileInfo(oursPath).size() / 1048576.0,
                QFileInfo(floorPath).size() / 1048576.0);
    return floorOk ? 0 : 1;
}
