#pragma once
// Taking a large result into a grid without reading its rows on the window thread: the grid's
// settings and fonts are taken when a search starts, and the worker that fetched the rows
// arranges them and measures the columns; the window thread then only swaps them in.
#include "data/ResultTable.h"
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridFit.h"

#include <QFont>
#include <vector>

namespace zel {

// The grid's fonts and caption widths, taken when a search starts; usable on any thread
// (text measuring outside the window thread is supported by Qt).
struct GridMeasure {
    QFont cellFont;
    QFont footerFont;
    int cellMargin = 0;         // free room either side of a cell's text
    std::vector<int> captions;  // each declared column's caption width

    // The widths texts take in these fonts.
    GridTextMeasure widths() const;
};

// A result arranged and measured for one grid, ready to be swapped in.
struct GridLoad {
    GridArrangement arrangement;
    std::vector<int> needed;  // per column; empty when it was not measured
    std::vector<int> whole;   // per column, -1 where not measured
    quint64 generation = 0;   // of the grid's settings it was made for
};

// What a grid was when its search started; prepare() runs where the rows were fetched.
struct GridLoader {
    GridArrangement::Settings settings;
    GridMeasure measure;
    bool measures = false;  // declared columns, whose captions are known before the rows
    quint64 generation = 0;

    GridLoad prepare(const ResultTable &table) const;
};

}  // namespace zel
