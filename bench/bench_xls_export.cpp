// Export of a large grid (default 200,000 rows x 10 columns: 5 Thai text, 5 number), written
// by our .xls writer and, on the same cells, by libxlsxwriter to .xlsx in constant-memory
// mode. The two run in turn (A B A B ...) so that a drift of the machine hits both alike;
// prints each pair's ratio (min / median / max) and each side's peak memory over the run.
//   bench_xls_export [rows] [pairs] [repeating]
// "repeating" draws every text from 1,000 values. The writer's peak stays the same however
// many rows or distinct strings: try 1000000. The machine's load is printed beside the figures.
#include "BenchKit.h"
#include "ExportRows.h"
#include "xls/XlsWriter.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int TextColumns = 5;
constexpr int NumberColumns = 5;

using zel::bench::statusKb;

void spread(const char *label, std::vector<double> v, const char *unit)
{
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    std::printf("%-36s min %.3f  median %.3f  max %.3f%s\n", label, v.front(), median, v.back(), unit);
}

}  // namespace

int main(int argc, char **argv)
{
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int pairs = std::max(5, argc > 2 ? std::atoi(argv[2]) : 7);
    const bool repeating = argc > 3 && std::string(argv[3]) == "repeating";
    // The rows as the grid holds them.
    const long rssBeforeData = statusKb("VmRSS");
    QList<QList<QVariant>> rows;
    rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r)
        rows.append(zel::bench::exportRow(r, repeating));
    const long rssData = statusKb("VmRSS");

    QList<zel::XlsColumn> columns;
    const QStringList &captions = zel::bench::exportCaptions();
    for (int c = 0; c < TextColumns + NumberColumns; ++c) {
        zel::XlsColumn col;
        col.caption = captions[c];
        col.kind = c < TextColumns ? zel::XlsKind::Text : zel::XlsKind::Number;
        col.widthPixels = c == 1 ? 200 : 90;
        col.numberFormat = c == 5 || c == 9 ? QStringLiteral("0") : QStringLiteral("#,##0.00");
        columns.append(col);
    }
    const QList<QVariant> footer = {QStringLiteral("รวม"), QVariant(), QVariant(), QVariant(), QVariant(),
                                    12345.0, QVariant(), 987654321.5, QVariant(), QVariant()};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString xlsPath = dir.filePath(QStringLiteral("export.xls"));
    const QString xlsxPath = dir.filePath(QStringLiteral("export.xlsx"));

    // libxlsxwriter takes UTF-8: converted beforehand, each library gets its own native input.
    std::vector<std::string> text;
    text.reserve(size_t(rowCount) * TextColumns);
    std::vector<double> numbers;
    numbers.reserve(size_t(rowCount) * NumberColumns);
    for (const auto &r : rows) {
        for (int c = 0; c < TextColumns; ++c)
            text.push_back(r[c].toString().toStdString());
        for (int c = TextColumns; c < TextColumns + NumberColumns; ++c)
            numbers.push_back(r[c].toDouble());
    }
    std::vector<std::string> captionText;
    for (const QString &c : captions)
        captionText.push_back(c.toStdString());
    const std::string xlsxName = xlsxPath.toStdString();
    const std::string footerCaption = footer[0].toString().toStdString();

    auto ours = [&] {
        zel::XlsWriter w(xlsPath);
        w.beginSheet(QStringLiteral("รายงานยอดคงเหลือสินค้า"), columns);
        for (const auto &r : rows)
            w.addRow(r);
        w.addFooter(footer);
        w.finish();
    };
    bool xlsxOk = true;
    auto theirs = [&] {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *wb = workbook_new_opt(xlsxName.c_str(), &options);
        // constant_memory holds one row at a time, so a sheet of the .xls's 65,536-row limit
        // would not change its figures: one sheet holds every row.
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Data");
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format *money = workbook_add_format(wb);
        format_set_num_format(money, "#,##0.00");
        lxw_format *whole = workbook_add_format(wb);
        format_set_num_format(whole, "0");
        lxw_format *boldMoney = workbook_add_format(wb);
        format_set_bold(boldMoney);
        format_set_num_format(boldMoney, "#,##0.00");
        for (int c = 0; c < TextColumns + NumberColumns; ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), c == 1 ? 27.9 : 12.3, nullptr);
        for (int c = 0; c < TextColumns + NumberColumns; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), captionText[size_t(c)].c_str(), bold);
        for (int r = 0; r < rowCount; ++r) {
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < TextColumns; ++c)
                worksheet_write_string(ws, row, lxw_col_t(c), text[size_t(r) * TextColumns + size_t(c)].c_str(), nullptr);
            for (int c = 0; c < NumberColumns; ++c)
                worksheet_write_number(ws, row, lxw_col_t(TextColumns + c), numbers[size_t(r) * NumberColumns + size_t(c)],
                                       c == 0 || c == 4 ? whole : money);
        }
        const lxw_row_t last = lxw_row_t(rowCount + 1);
        worksheet_write_string(ws, last, 0, footerCaption.c_str(), bold);
        worksheet_write_number(ws, last, 5, 12345.0, boldMoney);
        worksheet_write_number(ws, last, 7, 987654321.5, boldMoney);
        xlsxOk = workbook_close(wb) == LXW_NO_ERROR && xlsxOk;
    };

    const std::string loadBefore = zel::bench::machineLoad();
    const zel::bench::Pairs p = zel::bench::runPairs(ours, theirs, pairs);
    const std::string loadAfter = zel::bench::machineLoad();
    const std::vector<double> oursS(p.a.begin(), p.a.end()), theirsS(p.b.begin(), p.b.end()),
        ratio(p.ratio.begin(), p.ratio.end());
    const bool peaks = p.peakA >= 0;
    const long oursPeak = p.peakA, theirsPeak = p.peakB;

    std::printf("Export of %d rows x %d columns (%d Thai text, %d number), header and footer; %d pairs A B%s\n", rowCount,
                TextColumns + NumberColumns, TextColumns, NumberColumns, pairs,
                repeating ? "; texts drawn from 1,000 values" : "");
    std::printf("machine load (1, 5, 15 min): %s before the pairs, %s after\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("rows held in memory, as the grid holds them: %.1f MB\n", (rssData - rssBeforeData) / 1024.0);
    spread("zel .xls writer (s):", oursS, " s");
    spread("libxlsxwriter .xlsx (s):", theirsS, xlsxOk ? " s (constant_memory)" : " s (FAILED)");
    spread("ratio zel / libxlsxwriter, per pair:", ratio, " (goal at most 0.15)");
    if (peaks) {
        std::printf("peak memory over the start of a run:  zel .xls %.2f MB (goal under 8), libxlsxwriter %.2f MB (largest of the runs)\n",
                    oursPeak / 1024.0, theirsPeak / 1024.0);
    } else {
        std::printf("peak memory per run: not measured (cannot reset the peak here)\n");
    }
    std::printf("file sizes: .xls %.1f MB, .xlsx %.1f MB\n", QFileInfo(xlsPath).size() / 1048576.0,
                QFileInfo(xlsxPath).size() / 1048576.0);
    return xlsxOk ? 0 : 1;
}
