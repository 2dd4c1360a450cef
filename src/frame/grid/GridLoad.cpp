/*
 * Arranges a fetched result for a grid and measures its columns, in fonts and settings copied
 * beforehand. GridMeasure turns the fonts into measuring functions, which GridLoader::prepare()
 * hands to GridFit.
 */
#include "frame/grid/GridLoad.h"

#include <QFontMetrics>

namespace zel {

namespace {
GridTextWidth widthsIn(const QFont &font)
{
    // Each function captures its own copy of fm, since this local is gone when they are called.
    const QFontMetrics fm(font);
    return {[fm](const QString &text) { return fm.horizontalAdvance(text); }, [fm](QChar ch) { return fm.horizontalAdvance(ch); }};
}
}  // namespace

GridTextMeasure GridMeasure::widths() const
{
    QFont bold = cellFont;
    bold.setBold(true);
    return {widthsIn(cellFont), widthsIn(bold), widthsIn(footerFont), cellMargin, captions};
}

GridLoad GridLoader::prepare(const ResultTable &table) const
{
    GridLoad load{GridArrangement(settings, decimalsAsDoubles(table)), {}, {}, generation};
    const GridArrangement &a = load.arrangement;
    // Captions stand for the declared columns only; a grid that shows every field measures
    // when it takes the rows.
    if (!measures || size_t(a.columnCount()) != measure.captions.size())
        return load;
    const GridTextMeasure m = measure.widths();
    load.needed = GridFit::neededWidths(a, m);
    // Columns that can never show cut keep -1 and are spared the whole-text measuring.
    load.whole.assign(size_t(a.columnCount()), -1);
    for (int c = 0; c < a.columnCount(); ++c)
        if (GridFit::mayShowCut(a, c))
            load.whole[size_t(c)] = m.wholeTextWidth(a, c);
    return load;
}

}  // namespace zel
