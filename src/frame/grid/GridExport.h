#pragma once
#include "frame/ExportSink.h"
#include "frame/grid/GridArrangement.h"

#include <QList>
#include <QString>

namespace zel {

// A column as the grid shows it: a declared column and its width on screen.
struct ExportColumn {
    int column;
    int widthPixels;
};

// The name an export is written to: the chosen name with its extension replaced by the
// type's own (with "xls": "report" and "report.xlsx" both become "report.xls").
QString exportFileName(const QString &chosen, const QString &suffix);

// The fields of an export: the given columns in the given order, typed as the grid types them.
QList<ExportField> exportFields(const GridArrangement &grid, const QList<ExportColumn> &columns);

// Walks the rows as arranged into a sink: the given columns in the given order, every
// group expanded and nested, the footer totals when withFooter and any total stands under
// a given column, then finish().
void walkGrid(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, ExportSink &sink);

}  // namespace zel
