#pragma once
#include "frame/ExportSink.h"
#include "xls/XlsWriter.h"

#include <QList>
#include <QString>

#include <memory>

namespace zel {

class GridArrangement;
struct ExportColumn;

// Writes the rows as arranged to an .xlsx workbook through the walk, as exportXls does, on
// one sheet whatever the number of rows (up to Excel's 1,048,576 a sheet).
// Throws when the file cannot be written; then nothing is left under that name.
void exportXlsx(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, const QString &path);

// The .xlsx workbook as an export sink, written by libxlsxwriter in its constant-memory mode
// (one row held at a time): the captions in bold as the header row, frozen, with an
// autofilter over the header and the rows; columns as wide as on screen; numbers and dates as
// typed cells in the column's format; a group row as one cell "caption: value"; the footer
// totals as values in bold below the rows. Past a sheet's last row the rows go on in a sheet
// "<name> (2)" with the header repeated.
class XlsxExportSink : public ExportSink {
public:
    explicit XlsxExportSink(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));
    ~XlsxExportSink() override;

    void columns(const QList<ExportField> &fields) override;
    void groupRow(int level, const QString &caption, const ExportRow &sample) override;
    void row(const ExportRow &row) override;
    void footer(const QList<QVariant> &totals) override;
    void finish() override;  // throws zel::Error when the file cannot be written

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zel
