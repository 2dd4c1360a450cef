#pragma once
#include "frame/grid/GridColumn.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace zel {

class GridArrangement;

// A column of an export as the walk describes it: the declared column, its width on
// screen and how its cells are typed.
struct ExportField {
    int column = -1;  // declared column of the grid
    QString field;
    QString caption;
    int widthPixels = 0;
    GridKind kind = GridKind::Text;  // never Auto here
    GridFormat format = GridFormat::AsStored;
    bool withTime = false;     // Date columns: the value carries a time of day
    bool wholeNumber = false;  // Number columns shown without decimals
};

// One row handed to a sink. Values and display texts are made on demand, so a sink that
// needs only one of them pays for only that one.
class ExportRow {
public:
    ExportRow(const GridArrangement &grid, const QList<ExportField> &fields, int sourceRow)
        : grid_(grid), fields_(fields), row_(sourceRow) {}
    int size() const { return int(fields_.size()); }
    int sourceRow() const { return row_; }
    // The cell's own value: numbers as numbers, dates as dates; a column's fixed text for
    // an empty value ("0") as a number where it reads as one.
    QVariant value(int k) const;
    QString text(int k) const;  // as the grid shows it
    // Any field of the row, shown in a column or not.
    QVariant field(const QString &name) const;

private:
    const GridArrangement &grid_;
    const QList<ExportField> &fields_;
    int row_;
};

// What the walk over a grid's arrangement feeds: the columns once, then the rows in view
// order with every group expanded (a group row before a group's rows, its end after them,
// nested), then the footer totals, then finish.
class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual void columns(const QList<ExportField> &fields) = 0;
    // level 0 is the outermost group; caption "caption: value"; sample: a row of the group.
    virtual void groupRow(int level, const QString &caption, const ExportRow &sample) = 0;
    virtual void groupEnd(int level) { Q_UNUSED(level) }
    virtual void row(const ExportRow &row) = 0;
    // One cell per field: the total standing under it (a number) or an invalid value.
    virtual void footer(const QList<QVariant> &totals) = 0;
    virtual void finish() = 0;
};

}  // namespace zel
