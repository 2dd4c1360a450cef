#pragma once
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

// Writes the rows as arranged to an .xls file: the given columns in the given order,
// their captions as the header row; every group expanded, each opened by a row
// "caption: value" and followed by its rows, nested; numbers as numbers in the column's
// format, dates as dates, text as text; the footer totals below when withFooter.
// Throws when the file cannot be written; then nothing is left under that name.
void exportGrid(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter,
                const QString &path);

} // namespace zel
