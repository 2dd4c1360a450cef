#pragma once
// Selected rows as the clipboard takes them: tab-separated text, a header line of the columns'
// captions, then one line per row in view order; numbers unformatted with a point, dates as
// yyyy-MM-dd, so that a paste into a spreadsheet gives numbers and dates.
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridExport.h"

#include <QList>
#include <QString>
#include <vector>

namespace zel {

class GridSelectionText {
public:
    explicit GridSelectionText(const GridArrangement &a);
    void addGroup(int group);        // a selected group row stands for its rows
    void addPosition(int position);  // a row by its place in the rows shown
    // The marked rows in the given columns; empty when none is marked.
    QString text(const QList<ExportColumn> &columns) const;

private:
    const GridArrangement &a_;
    std::vector<char> marked_;  // per position in the rows shown
    bool any_ = false;
};

}  // namespace zel
