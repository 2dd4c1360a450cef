#pragma once
#include "data/ResultTable.h"
#include "data/Work.h"

#include <QVarLengthArray>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace zel {

inline void noteNumber(NumberReach &r, const QVariant &v)
{
    if (v.isNull()) {
        r.anyEmpty = true;
        return;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        r.numeric = false;
        return;
    }
    if (d >= 0) {
        r.largest = r.anyPositive ? std::max(r.largest, d) : d;
        r.anyPositive = true;
    } else {
        r.mostNegative = r.anyNegative ? std::min(r.mostNegative, d) : d;
        r.anyNegative = true;
    }
}

// A query's columns and rows into a table, the numbers followed as they come: what a grid
// needs to size their columns. Source: a session's rows (columnCount, name, type, next, value).
template <class Source>
void fetchRows(Source &src, ResultTable &table, WorkTicket *work)
{
    const int cols = src.columnCount();
    table.columns.reserve(cols);
    for (int i = 0; i < cols; ++i)
        table.columns.append({src.name(i), src.type(i)});
    QList<NumberReach> &reach = table.reach;
    reach.resize(cols);
    for (int i = 0; i < cols; ++i)
        reach[i].numeric = isNumberType(table.columns[i].type.id());
    // One row's values at a time, kept by the table in its compact form.
    QVarLengthArray<QVariant, 16> row(cols);
    while (src.next()) {
        for (int i = 0; i < cols; ++i) {
            row[i] = src.value(i);
            if (reach[i].numeric)
                noteNumber(reach[i], row[i]);
        }
        table.rows.append(row.constData(), cols);
        if (work)
            work->addRows(1);
    }
}

}  // namespace zel
