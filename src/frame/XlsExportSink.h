#pragma once
#include "frame/ExportSink.h"
#include "xls/XlsWriter.h"

#include <QString>

namespace zel {

class GridArrangement;
struct ExportColumn;

// How a field stands in a sheet, .xls or .xlsx: its kind and number format.
XlsColumn sheetColumn(const ExportField &f);
// The footer as a sheet writes it: a total under a column that is no number column stands as
// the text the grid's footer shows.
QList<QVariant> footerCells(const QList<QVariant> &totals, const QList<XlsColumn> &columns);

// Writes the rows as arranged to an .xls file through the walk: the captions as the header
// row; each group opened by a row "caption: value"; numbers as numbers in the column's
// format, dates as dates, text as text; the footer totals below when withFooter.
// Throws when the file cannot be written; then nothing is left under that name.
void exportXls(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, const QString &path);

// The .xls file as an export sink: one sheet, the captions as its header row, a group
// row as one cell "caption: value", the footer in bold below the rows.
class XlsExportSink : public ExportSink {
public:
    explicit XlsExportSink(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));

    void columns(const QList<ExportField> &fields) override;
    void groupRow(int level, const QString &caption, const ExportRow &sample) override;
    void row(const ExportRow &row) override;
    void footer(const QList<QVariant> &totals) override;
    void finish() override;  // throws zel::Error when the file cannot be written

private:
    XlsWriter writer_;
    QString sheet_;
    QList<XlsColumn> sheetColumns_;
    QList<QVariant> cells_;
};

}  // namespace zel
