/*
 * Collects the selected rows as marks, one per shown position, and writes them out as clipboard
 * text. Marking comes first, through addGroup() and addPosition() in any order; text() then walks
 * the marks from top to bottom, so the output follows the view and a row marked twice appears
 * once.
 */
#include "frame/grid/GridSelectionText.h"

#include "frame/CellFormat.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace zel {

namespace {
// A tab or a line end inside a value would split its row or column.
QString tsvField(QString text)
{
    for (QChar &ch : text)
        if (ch == u'\t' || ch == u'\n' || ch == u'\r')
            ch = u' ';
    return text;
}
}  // namespace

// The marks are sized once, so the arrangement must stay as it is from here until text() has run.
GridSelectionText::GridSelectionText(const GridArrangement &a) : a_(a), marked_(a.rows().size(), 0) {}

void GridSelectionText::addGroup(int group)
{
    const auto &g = a_.groups().at(group);
    // The range is half-open: first = 3 and last = 7 mark positions 3 to 6.
    std::fill(marked_.begin() + g.first, marked_.begin() + g.last, 1);
    any_ = true;
}

void GridSelectionText::addPosition(int position)
{
    // The position is not checked; it must lie within the rows shown at construction.
    marked_[position] = 1;
    any_ = true;
}

QString GridSelectionText::text(const QList<ExportColumn> &cols) const
{
    if (!any_)
        return {};
    const auto &a = a_;
    QString out;
    QStringList line;
    for (const ExportColumn &c : cols)
        line << tsvField(a.columns().at(c.column).caption);
    out += line.join(u'\t') + u'\n';
    for (int p = 0; p < int(marked_.size()); ++p) {
        if (!marked_[p])
            continue;
        const int row = a.rows().at(p);
        line.clear();
        for (const ExportColumn &c : cols) {
            const QVariant v = a.value(row, c.column);
            switch (a.kind(c.column)) {
            case GridKind::Number:
                if (isEmptyValue(v))
                    line << QString();
                else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
                    line << QString::number(v.toDouble(), 'g', 15);
                else
                    line << tsvField(v.toString());
                break;
            case GridKind::Date:
                if (isEmptyValue(v))
                    line << QString();
                else if (v.metaType().id() == QMetaType::QDate)
                    line << v.toDate().toString(Qt::ISODate);
                else {
                    const QDateTime dt = v.toDateTime();
                    // A time of exactly midnight counts as a plain date and is left off.
                    line << (dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                                      : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                }
                break;
            default:
                // Other kinds go out as the grid shows them, cleaned of tabs and line ends.
                line << tsvField(a.text(row, c.column));
            }
        }
        out += line.join(u'\t') + u'\n';
    }
    return out;
}

}  // namespace zel
