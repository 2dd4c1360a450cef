#pragma once
#include "frame/ExportSink.h"
#include "frame/GridArrangement.h"

#include <QList>
#include <QString>

namespace zel {

// A column as the grid shows it: a declared column and its width on screen.
struct ExportColumn {
    int column;
    int widthPixels;
};

// The name an export is written to: the chosen name with its extension replaced by ".xls"
// ("report" and "report.xlsx" both become "report.xls").
QString xlsFileName(const QString &chosen);

// The fields of an export: the given columns in the given order, typed as the grid types them.
QList<ExportField> exportFields(const GridArrangement &grid, const QList<ExportColumn> &columns);

// Walks the rows as arranged into a sink: the given columns in the given order, every
// group expanded and nested, the footer totals when withFooter and any total stands under
// a given column, then finish().
void walkGrid(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, ExportSink &sink);

// Writes the rows as arranged to an .xls file through the walk: the captions as the header
// row; each group opened by a row "caption: value"; numbers as numbers in the column's
// format, dates as dates, text as text; the footer totals below when withFooter.
// Throws when the file cannot be written; then nothing is left under that name.
void exportGrid(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter,
                const QString &path);

} // namespace zel
