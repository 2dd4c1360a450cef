/*
 * Turns an arranged grid into a run of calls on an ExportSink. walkGrid() describes the chosen
 * columns once, hands them to the sink, sends the rows flat or nested in their groups, then the
 * footer if wanted, and ends with finish(). Each row goes out as an ExportRow, which looks its
 * cells up in the grid only when the sink asks for them.
 */
#include "frame/grid/GridExport.h"

#include "frame/CellFormat.h"

#include <QFileInfo>

namespace zel {

namespace {

ExportField describe(const GridArrangement &grid, const ExportColumn &e)
{
    const GridColumn &c = grid.columns().at(e.column);
    ExportField f;
    f.column = e.column;
    f.field = c.field;
    f.caption = c.caption;
    f.widthPixels = e.widthPixels;
    f.format = c.format;
    // A grid column is tied to the table by its field name. Where the table has no such field, the
    // type stays unknown and only the declared format can decide.
    const int at = grid.table().columnIndex(c.field);
    const int type = at < 0 ? QMetaType::UnknownType : grid.table().columns.at(at).type.id();
    switch (grid.kind(e.column)) {
    case GridKind::Number:
        f.kind = GridKind::Number;
        // As stored, every type but double and float counts as whole. An unknown type would pass
        // both tests too, so a field the table lacks is ruled out by at >= 0.
        f.wholeNumber = c.format == GridFormat::Integer
                        || (c.format == GridFormat::AsStored && at >= 0 && type != QMetaType::Double
                            && type != QMetaType::Float);
        break;
    case GridKind::Date:
        f.kind = GridKind::Date;
        f.withTime = c.format == GridFormat::DateTime
                     || (c.format == GridFormat::AsStored && type == QMetaType::QDateTime);
        break;
    case GridKind::Text:
    case GridKind::Auto:
        f.kind = GridKind::Text;
        break;
    }
    return f;
}

// Keeps references only, so the grid, the fields and the sink must outlive it.
class Walker {
public:
    Walker(const GridArrangement &g, const QList<ExportField> &f, ExportSink &s) : grid(g), fields(f), sink(s) {}

    // first and last are positions in the arranged order, last excluded; grid.rows() turns each
    // into the table row that ExportRow takes.
    void rows(int first, int last)
    {
        for (int i = first; i < last; ++i)
            sink.row(ExportRow(grid, fields, grid.rows().at(i)));
    }

    // Goes down the group tree depth first. Only a group without children sends rows, as its
    // parents cover the same ones: an outer group holding one inner group gives groupRow,
    // groupRow, its rows, groupEnd, groupEnd.
    void groups(const QList<int> &ids)
    {
        for (int g : ids) {
            const auto &group = grid.groups().at(g);
            sink.groupRow(group.level, grid.groupCaption(g), ExportRow(grid, fields, group.sampleRow));
            if (group.children.isEmpty())
                rows(group.first, group.last);
            else
                groups(group.children);
            sink.groupEnd(group.level);
        }
    }

    const GridArrangement &grid;
    const QList<ExportField> &fields;
    ExportSink &sink;
};

}  // namespace

// Text columns give the text as shown; numbers and dates give the stored value, so that the sink
// can write them typed. An empty cell gives the column's empty text, or an invalid QVariant when
// there is none.
QVariant ExportRow::value(int k) const
{
    const ExportField &f = fields_.at(k);
    const GridColumn &c = grid_.columns().at(f.column);
    const QVariant v = grid_.value(row_, f.column);
    if (f.kind == GridKind::Text)
        return grid_.text(row_, f.column);
    if (!isEmptyValue(v))
        return v;
    if (c.emptyText.isEmpty())
        return {};
    // A fixed text such as "0" stays a number where it reads as one.
    if (bool ok = false; f.kind == GridKind::Number) {
        // Read in the C locale, so the result does not hang on the user's settings: "0" becomes
        // the number 0, while "-" does not parse and goes out as text.
        const double d = QLocale::c().toDouble(c.emptyText, &ok);
        if (ok)
            return d;
    }
    return c.emptyText;
}

QString ExportRow::text(int k) const { return grid_.text(row_, fields_.at(k).column); }

// Looks in the table itself, so it also reaches fields that are not among the exported columns.
QVariant ExportRow::field(const QString &name) const
{
    const int at = grid_.table().columnIndex(name);
    return at < 0 ? QVariant() : grid_.table().rows.at(row_).at(at);
}

QList<ExportField> exportFields(const GridArrangement &grid, const QList<ExportColumn> &columns)
{
    QList<ExportField> fields;
    for (const ExportColumn &e : columns)
        fields.append(describe(grid, e));
    return fields;
}

void walkGrid(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, ExportSink &sink)
{
    const QList<ExportField> fields = exportFields(grid, columns);
    sink.columns(fields);
    Walker walk(grid, fields, sink);
    if (grid.isGrouped())
        walk.groups(grid.topGroups());
    else
        walk.rows(0, int(grid.rows().size()));

    if (withFooter) {
        // One entry per exported field, in the same order; a field without a total keeps an
        // invalid QVariant.
        QList<QVariant> totals(fields.size());
        bool any = false;
        for (int t = 0; t < grid.totals().size(); ++t)
            for (int k = 0; k < fields.size(); ++k)
                if (fields[k].column == grid.totalColumn(t)) {
                    totals[k] = grid.total(t);
                    any = true;
                }
        if (any)
            sink.footer(totals);
    }
    sink.finish();
}

QString exportFileName(const QString &chosen, const QString &suffix)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    // Only the last part of the path is searched for a dot: "out.d/report" keeps its folder and
    // becomes "out.d/report.xls" with "xls".
    QString base = chosen.left(chosen.size() - name.size());
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    base += dot > 0 ? name.left(dot) : name;
    return base + u'.' + suffix;
}

}  // namespace zel
