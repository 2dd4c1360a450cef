#pragma once
#include <QList>
#include <QString>

namespace zel {

// How a grid column shows its values.
enum class GridFormat {
    AsStored,  // the value as the query gave it (dates in the default date display)
    Amount,    // ",0.00;-,0.00" and "#,##0.00": thousands separators, exactly two decimals
    Currency,  // the system's currency format
    Date,      // the system's default date display, date only
    DateTime,  // the default date display, with the time when it is not midnight
    Integer,   // a whole number without separators
};

// What kind of cell a value is, for sorting, grouping and export. Auto takes it from
// the field's type in the result.
enum class GridKind {
    Auto,
    Text,
    Number,
    Date
};

// Emphasis: cells in bold red on the button-face colour, the caption in bold.
enum class GridStyle {
    Normal,
    Emphasis
};

// What a column gives up when the grid is narrow. Numbers (with their totals) and codes or
// document numbers always show whole; free text (descriptions, names) gives up room first and
// elides, its whole text in the tooltip; fixed columns keep their widths. Auto: a number
// column is Number, a date Fixed, any other text FreeText.
enum class GridRole {
    Auto,
    Code,
    Number,
    FreeText,
    Fixed
};

// One column of a grid, as a window declares it, e.g.
//   {"totalamount", "ยอดรวม", 98, GridFormat::Amount}  or  {.field = "docno", .caption = "เลขที่เอกสาร"}
struct GridColumn {
    QString field{};  // result field, matched without regard to case
    QString caption{};
    int width = 0;  // pixels; 0 = the grid's default
    GridFormat format = GridFormat::AsStored;
    QString emptyText{};  // shown for an empty value, e.g. "0"
    GridKind kind = GridKind::Auto;
    GridStyle style = GridStyle::Normal;
    GridRole role = GridRole::Auto;
    QString emphasisWhen{};  // with Emphasis: only rows whose value of this field is true
    QString hintField{};     // pointing at a cell shows this field's text (empty: none, or free text's own)
};

// A column of codes or document numbers, which never shows cut.
inline GridColumn codeColumn(GridColumn column)
{
    column.role = GridRole::Code;
    if (column.kind == GridKind::Auto)
        column.kind = GridKind::Text;
    return column;
}

// A footer total: the sum of one field over the rows shown, written under a column
// (which need not show that field), always as "#,##0.00".
struct GridTotal {
    QString sumField{};
    QString underField{};   // field of the column it stands under
    QString displayText{};  // what the total is called (its cell's hint); empty: the column's caption
};

using GridColumns = QList<GridColumn>;
using GridTotals = QList<GridTotal>;

}  // namespace zel
