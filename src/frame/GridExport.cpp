/*
 * Writes an arranged grid to a single .xls sheet and derives the file name for it. exportGrid
 * describes the columns to the writer first, then sends the rows, through nested groups where
 * there are any, then the footer, and calls finish last. Column descriptions and cells both follow
 * the grid's kind for the column, so a value fits the format set for it.
 */
#include "frame/GridExport.h"

#include "frame/CellFormat.h"
#include "xls/XlsWriter.h"

#include <QFileInfo>

namespace zel {

namespace {

XlsColumn sheetColumn(const GridArrangement &grid, const ExportColumn &e)
{
    const GridColumn &c = grid.columns().at(e.column);
    XlsColumn x;
    x.caption = c.caption;
    x.widthPixels = e.widthPixels;
    switch (grid.kind(e.column)) {
    case GridKind::Number:
        x.kind = XlsKind::Number;
        if (c.format == GridFormat::Integer)
            x.numberFormat = QStringLiteral("0");
        else if (c.format == GridFormat::AsStored) {
            // Numbers shown as stored follow the field's type: a double such as 2.5 keeps its
            // decimals under "General", other types get "0". A field the table lacks counts as a
            // double.
            const int f = grid.table().columnIndex(c.field);
            const int type = f < 0 ? QMetaType::Double : grid.table().columns.at(f).type.id();
            x.numberFormat = type == QMetaType::Double || type == QMetaType::Float ? QStringLiteral("General")
                                                                                   : QStringLiteral("0");
        } else
            x.numberFormat = QStringLiteral("#,##0.00");
        break;
    case GridKind::Date: {
        const int f = grid.table().columnIndex(c.field);
        // A time of day is kept when the column asks for it, or when it is shown as stored and the
        // field holds date-times.
        const bool withTime = c.format == GridFormat::DateTime
                              || (c.format == GridFormat::AsStored && f >= 0
                                  && grid.table().columns.at(f).type.id() == QMetaType::QDateTime);
        x.kind = withTime ? XlsKind::DateTime : XlsKind::Date;
        break;
    }
    case GridKind::Text:
    case GridKind::Auto:
        x.kind = XlsKind::Text;
        break;
    }
    return x;
}

// Gives numbers and dates as values and anything else as the text shown. An empty number or date
// becomes a blank cell, or the column's fixed text where it has one.
QVariant cell(const GridArrangement &grid, int sourceRow, int column)
{
    const GridColumn &c = grid.columns().at(column);
    const QVariant v = grid.value(sourceRow, column);
    switch (grid.kind(column)) {
    case GridKind::Number:
    case GridKind::Date:
        if (!isEmptyValue(v))
            return v;
        if (c.emptyText.isEmpty())
            return {};
        // A fixed text such as "0" stays a number where it reads as one.
        if (bool ok = false; grid.kind(column) == GridKind::Number) {
            // Read in the C locale, so "0.5" means the same whatever decimal sign the system uses.
            // A text such as "-" does not parse and is written as it is.
            const double d = QLocale::c().toDouble(c.emptyText, &ok);
            if (ok)
                return d;
        }
        return c.emptyText;
    case GridKind::Text:
    case GridKind::Auto:
        break;
    }
    return grid.text(sourceRow, column);
}

class Walker {
public:
    Walker(const GridArrangement &g, const QList<ExportColumn> &c, XlsWriter &w) : grid(g), columns(c), writer(w) {}

    void rows(int first, int last)
    {
        // One list serves all rows, as each pass overwrites every cell.
        QList<QVariant> cells(columns.size());
        for (int i = first; i < last; ++i) {
            // i is a position in the view; cell() wants the source row behind it.
            const int r = grid.rows().at(i);
            for (int k = 0; k < columns.size(); ++k)
                cells[k] = cell(grid, r, columns[k].column);
            writer.addRow(cells);
        }
    }

    void groups(const QList<int> &ids)
    {
        for (int g : ids) {
            // At least one cell, so that head[0] exists even when no columns are given.
            QList<QVariant> head(qMax<qsizetype>(1, columns.size()));
            head[0] = grid.groupCaption(g);
            writer.addRow(head);
            const auto &group = grid.groups().at(g);
            // Rows are written at the innermost level only. An outer group's range covers the same
            // rows, so writing them there too would double them.
            if (group.children.isEmpty())
                rows(group.first, group.last);
            else
                groups(group.children);
        }
    }

    const GridArrangement &grid;
    const QList<ExportColumn> &columns;
    XlsWriter &writer;
};

} // namespace

void exportGrid(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, const QString &path)
{
    // Runs parallel to columns; the footer below relies on the shared index k.
    QList<XlsColumn> sheet;
    for (const ExportColumn &e : columns)
        sheet.append(sheetColumn(grid, e));

    XlsWriter writer(path);
    writer.beginSheet(QStringLiteral("Sheet1"), sheet);
    Walker walk(grid, columns, writer);
    if (grid.isGrouped())
        walk.groups(grid.topGroups());
    else
        walk.rows(0, int(grid.rows().size()));

    if (withFooter) {
        QList<QVariant> footer(columns.size());
        bool any = false;
        for (int t = 0; t < grid.totals().size(); ++t) {
            for (int k = 0; k < columns.size(); ++k) {
                // A total whose column is not among the exported ones finds no match and is left
                // out; if none matches, no footer row is written.
                if (columns[k].column != grid.totalColumn(t))
                    continue;
                // A number takes the column's number format; under a column of another kind the
                // total goes in as formatted text.
                footer[k] = sheet[k].kind == XlsKind::Number ? QVariant(grid.total(t)) : QVariant(grid.totalText(t));
                any = true;
            }
        }
        if (any)
            writer.addFooter(footer);
    }
    writer.finish();
}

QString xlsFileName(const QString &chosen)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    // Splits off the folder first, so a dot in it is not taken for an extension: "a.b/report"
    // gives "a.b/report.xls".
    QString base = chosen.left(chosen.size() - name.size());
    // Only the last extension goes: "report.v2.xlsx" becomes "report.v2.xls", and ".hidden"
    // becomes ".hidden.xls".
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    base += dot > 0 ? name.left(dot) : name;
    return base + QStringLiteral(".xls");
}

} // namespace zel
