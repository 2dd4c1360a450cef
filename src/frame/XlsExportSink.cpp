/*
 * Turns a walk over an arranged grid into calls on the .xls writer. columns() must come before any
 * row, since it sets the column kinds that row() and footer() consult and sizes the buffer that
 * row() refills. The rules for column formats and footer cells are free functions, so that another
 * sheet format can share them.
 */
#include "frame/XlsExportSink.h"

#include "frame/CellFormat.h"
#include "frame/grid/GridExport.h"

namespace zel {

XlsColumn sheetColumn(const ExportField &f)
{
    XlsColumn x;
    x.caption = f.caption;
    x.widthPixels = f.widthPixels;
    switch (f.kind) {
    case GridKind::Number:
        x.kind = XlsKind::Number;
        // wholeNumber is tested first, so such a field gets "0" even when its format is AsStored.
        if (f.wholeNumber)
            x.numberFormat = QStringLiteral("0");
        else if (f.format == GridFormat::AsStored)
            x.numberFormat = QStringLiteral("General");
        else
            x.numberFormat = QStringLiteral("#,##0.00");
        break;
    case GridKind::Date:
        x.kind = f.withTime ? XlsKind::DateTime : XlsKind::Date;
        break;
    case GridKind::Text:
    case GridKind::Auto:
        x.kind = XlsKind::Text;
        break;
    }
    return x;
}

QList<QVariant> footerCells(const QList<QVariant> &totals, const QList<XlsColumn> &columns)
{
    QList<QVariant> cells(totals);
    // A total under a date column would otherwise be taken for a date serial. Invalid totals stay
    // empty, and totals beyond the last column pass unchanged.
    for (int k = 0; k < cells.size() && k < columns.size(); ++k)
        if (cells[k].isValid() && columns[k].kind != XlsKind::Number)
            cells[k] = formatAmount(cells[k].toDouble());
    return cells;
}

void exportXls(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, const QString &path)
{
    XlsExportSink sink(path);
    walkGrid(grid, columns, withFooter, sink);
}

XlsExportSink::XlsExportSink(const QString &path, const QString &sheetName) : writer_(path), sheet_(sheetName) {}

void XlsExportSink::columns(const QList<ExportField> &fields)
{
    sheetColumns_.clear();
    for (const ExportField &f : fields)
        sheetColumns_.append(sheetColumn(f));
    cells_.resize(fields.size());
    writer_.beginSheet(sheet_, sheetColumns_);
}

void XlsExportSink::groupRow(int, const QString &caption, const ExportRow &)
{
    // At least one cell, so that head[0] exists even without columns.
    QList<QVariant> head(qMax<qsizetype>(1, sheetColumns_.size()));
    head[0] = caption;
    writer_.addRow(head);
}

void XlsExportSink::row(const ExportRow &row)
{
    // The row needs as many cells as columns() had fields: a longer one would index past the
    // lists, a shorter one would keep the previous row's values at its end.
    for (int k = 0; k < row.size(); ++k)
        cells_[k] = sheetColumns_[k].kind == XlsKind::Text ? QVariant(row.text(k)) : row.value(k);
    writer_.addRow(cells_);
}

void XlsExportSink::footer(const QList<QVariant> &totals) { writer_.addFooter(footerCells(totals, sheetColumns_)); }

void XlsExportSink::finish() { writer_.finish(); }

}  // namespace zel
