/*
 * Turns a result table into the rows, groups and totals a grid shows. New columns, totals or a new
 * table go through bindFields first, which drops the cached texts and sort keys; filter then fills
 * matched_, and arrange derives rows_, groups_ and totalValues_ from it. A change of grouping or
 * sort needs arrange alone, since the matches stay the same. matched_ and rows_ hold source row
 * numbers, while a group's first and last are positions in rows_.
 */
#include "frame/GridArrangement.h"

#include "frame/CellFormat.h"

#include <QCollator>
#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace zel {

namespace {

const QCollator &thaiCollator()
{
    // Built on the first call and then shared: sort keys compare meaningfully only when the same
    // collator made them.
    static const QCollator collator(QLocale(QLocale::Thai, QLocale::Thailand));
    return collator;
}

// Days and milliseconds without any time-zone lookup: only the order matters.
double dateKey(const QVariant &v)
{
    // A plain date counts as midnight, so it compares with a date-time of the same day.
    // 2000-01-01, Julian day 2451545, gives 211813488000000, and 06:00 on that day adds 21600000;
    // a double holds such numbers exactly.
    if (v.metaType().id() == QMetaType::QDate)
        return double(v.toDate().toJulianDay()) * 86400000.0;
    const QDateTime dt = v.toDateTime();
    return double(dt.date().toJulianDay()) * 86400000.0 + dt.time().msecsSinceStartOfDay();
}

} // namespace

// The sort keys of one column, indexed by source row. Either number or text is filled, depending
// on kind; empty has an entry per row in both cases.
struct GridArrangement::Keys {
    GridKind kind = GridKind::Text;
    std::vector<double> number;       // numbers and dates
    std::vector<char> empty;
    std::vector<QCollatorSortKey> text;
};

GridArrangement::GridArrangement() = default;
GridArrangement::~GridArrangement() = default;

void GridArrangement::setColumns(const GridColumns &columns)
{
    declared_ = columns;
    // Grouping and sort name columns by position, which means nothing in a new set of columns. The
    // find text stays and is applied to the new columns by filter.
    grouping_.clear();
    sortColumn_ = -1;
    bindFields();
    filter(false);
    arrange();
}

void GridArrangement::setTotals(const GridTotals &totals)
{
    totals_ = totals;
    // Binds the totals to their fields and columns. The matches need no new filter, as totals do
    // not change which rows are shown.
    bindFields();
    arrange();
}

void GridArrangement::setTable(const ResultTable &table)
{
    // Compares with the old table, so it has to come before the assignment. With no declared
    // columns, grouping and sort survive a table of the same column count.
    const bool sameColumns = declared_.isEmpty() && table.columnCount() == table_.columnCount();
    table_ = table;
    // Read before bindFields empties the caches, so that texts built from here on are formatted in
    // this locale.
    locale_ = QLocale::system();
    if (declared_.isEmpty() && !sameColumns) {
        grouping_.clear();
        sortColumn_ = -1;
    }
    bindFields();
    filter(false);
    arrange();
}

int GridArrangement::columnOfField(const QString &field) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridArrangement::bindFields()
{
    columns_ = declared_;
    // Without declared columns the grid shows every field under its own name.
    if (columns_.isEmpty())
        for (const ResultColumn &c : table_.columns)
            columns_.append(GridColumn{c.name, c.name});
    fields_.clear();
    kinds_.clear();
    for (const GridColumn &c : columns_) {
        // Stays -1 for a column whose field the table lacks: the column is still shown, and
        // value() gives an invalid value for it.
        const int f = table_.columnIndex(c.field);
        fields_.append(f);
        kinds_.append(resolvedKind(c, f < 0 ? QMetaType() : table_.columns.at(f).type));
    }
    totalFields_.clear();
    totalColumns_.clear();
    for (const GridTotal &t : totals_) {
        totalFields_.append(table_.columnIndex(t.sumField));
        totalColumns_.append(columnOfField(t.underField));
    }
    // Cached texts and keys are indexed by column and source row, so they fit one table and one
    // set of columns. Clearing before resizing matters: resize alone would keep the old entries.
    textCache_.clear();
    textCache_.resize(columns_.size());
    keyCache_.clear();
    keyCache_.resize(columns_.size());
}

QVariant GridArrangement::value(int sourceRow, int column) const
{
    const int f = fields_.at(column);
    return f < 0 ? QVariant() : table_.rows.at(sourceRow).at(f);
}

QString GridArrangement::text(int sourceRow, int column) const
{
    // Formats a single cell when the column has no cache yet, without building one; texts() fills
    // its cache through this path.
    if (const auto &cache = textCache_[column])
        return (*cache)[sourceRow];
    const GridColumn &c = columns_.at(column);
    return formatCell(value(sourceRow, column), c.format, c.emptyText, locale_);
}

const std::vector<QString> &GridArrangement::texts(int column) const
{
    auto &cache = textCache_[column];
    if (!cache) {
        // Built aside and stored at the end: text(), called in the loop, looks into the same cache
        // slot and would read from a half-filled vector.
        auto built = std::make_unique<std::vector<QString>>();
        built->reserve(table_.rows.size());
        for (int r = 0; r < table_.rowCount(); ++r)
            built->push_back(text(r, column));
        cache = std::move(built);
    }
    return *cache;
}

const GridArrangement::Keys &GridArrangement::keys(int column) const
{
    auto &slot = keyCache_[column];
    if (slot)
        return *slot;
    auto k = std::make_unique<Keys>();
    k->kind = kinds_.at(column);
    const int n = table_.rowCount();
    k->empty.resize(n);
    // Text columns sort by the text shown, in Thai order. Their empty flags stay 0, so an empty
    // text is placed by the collator.
    if (k->kind == GridKind::Text) {
        const std::vector<QString> &t = texts(column);
        k->text.reserve(n);
        for (int r = 0; r < n; ++r)
            k->text.push_back(thaiCollator().sortKey(t[r]));
    } else {
        k->number.resize(n);
        for (int r = 0; r < n; ++r) {
            const QVariant v = value(r, column);
            if (isEmptyValue(v)) {
                // The number stays 0 here; compare looks at the flag first, so an empty value is
                // not taken for a zero.
                k->empty[r] = 1;
                continue;
            }
            k->number[r] = k->kind == GridKind::Date ? dateKey(v) : v.toDouble();
        }
    }
    slot = std::move(k);
    return *slot;
}

// Negative, zero or positive in ascending sense; arrange turns it round for descending order,
// which puts empty values last. Two empty values are equal and so fall into one group.
int GridArrangement::compare(int column, int a, int b) const
{
    const Keys &k = keys(column);
    if (k.empty[a] || k.empty[b])
        return int(k.empty[b]) - int(k.empty[a]);  // empty values first
    if (k.kind == GridKind::Text)
        return k.text[a].compare(k.text[b]);
    const double x = k.number[a], y = k.number[b];
    // Not x - y, which would lose fractions as an int: 2.2 against 2.5 gives 0 - 1 = -1 here, but
    // a difference of -0.3 would become 0.
    return (x > y) - (x < y);
}

void GridArrangement::setGrouping(const QList<GroupLevel> &levels)
{
    grouping_ = levels;
    arrange();
}

void GridArrangement::setSort(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    arrange();
}

void GridArrangement::setFindText(const QString &text)
{
    const QString t = text.trimmed();
    if (t == findText_)
        return;
    // A longer needle can only narrow what the shorter one matched.
    const bool narrowing = !findText_.isEmpty() && t.contains(findText_, Qt::CaseInsensitive);
    // The old text has to be compared before this. Going from "an" to "ban" searches the earlier
    // matches only; from "ban" to "bat" starts over from all rows.
    findText_ = t;
    filter(narrowing);
    arrange();
}

// Fills matched_ with source rows in ascending order. Pass narrowing only when matched_ comes from
// the same table and columns and a text contained in the new one.
void GridArrangement::filter(bool narrowing)
{
    const int n = table_.rowCount();
    if (findText_.isEmpty()) {
        matched_.resize(n);
        std::iota(matched_.begin(), matched_.end(), 0);
        return;
    }
    QList<int> candidates;
    if (narrowing) {
        candidates = matched_;
    } else {
        candidates.resize(n);
        std::iota(candidates.begin(), candidates.end(), 0);
    }
    // These pointers stay good because each column's texts live in their own allocation and the
    // cache is not resized here.
    std::vector<const std::vector<QString> *> columnTexts;
    for (int c = 0; c < columns_.size(); ++c)
        columnTexts.push_back(&texts(c));
    QList<int> kept;
    for (int r : std::as_const(candidates)) {
        for (const auto *t : columnTexts) {
            if ((*t)[r].contains(findText_, Qt::CaseInsensitive)) {
                kept.append(r);
                // One matching column is enough; going on would list the row twice.
                break;
            }
        }
    }
    matched_ = std::move(kept);
}

void GridArrangement::arrange()
{
    // Levels or a sort column that no longer exist are dropped.
    grouping_.removeIf([this](const GroupLevel &l) { return l.column < 0 || l.column >= columns_.size(); });
    if (sortColumn_ >= columns_.size())
        sortColumn_ = -1;

    // Starts from the matches, not from the previous rows_, so an earlier sort leaves no trace in
    // the order of ties.
    rows_ = matched_;
    if (!grouping_.isEmpty() || sortColumn_ >= 0) {
        std::stable_sort(rows_.begin(), rows_.end(), [this](int a, int b) {
            // Group levels come before the sort column: buildGroups needs the rows of a group next
            // to each other.
            for (const GroupLevel &l : std::as_const(grouping_))
                if (const int c = compare(l.column, a, b))
                    return l.order == Qt::AscendingOrder ? c < 0 : c > 0;
            if (sortColumn_ >= 0)
                if (const int c = compare(sortColumn_, a, b))
                    return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
            return false;  // ties keep the query's order
        });
    }

    groups_.clear();
    topGroups_.clear();
    if (!grouping_.isEmpty())
        buildGroups(0, 0, int(rows_.size()), -1, topGroups_);

    totalValues_.clear();
    for (int t = 0; t < totals_.size(); ++t) {
        const int f = totalFields_.at(t);
        // Sums the rows in view, so a find text changes the totals. A total without a field still
        // gets an entry of 0, which keeps the indexes in step with totals_.
        double sum = 0;
        if (f >= 0)
            for (int r : std::as_const(rows_))
                sum += table_.rows.at(r).at(f).toDouble();
        totalValues_.append(sum);
    }
}

// Cuts rows_ from first up to, not including, last into runs equal in this level's column, and
// appends each run's group number to out. Values A, A, B from position 0 give the groups 0 to 2
// and 2 to 3. A parent is stored before its children.
void GridArrangement::buildGroups(int level, int first, int last, int parent, QList<int> &out)
{
    const int column = grouping_.at(level).column;
    int start = first;
    while (start < last) {
        int end = start + 1;
        while (end < last && compare(column, rows_[start], rows_[end]) == 0)
            ++end;
        const int g = int(groups_.size());
        Group group;
        group.parent = parent;
        group.level = level;
        // Taken before the append below, so it is the group's own position among its siblings.
        group.rowInParent = int(out.size());
        group.first = start;
        group.last = end;
        group.sampleRow = rows_[start];
        groups_.push_back(group);
        out.append(g);
        if (level + 1 < grouping_.size()) {
            // Collected apart and stored by index: the recursion adds to groups_ and may move its
            // elements, which would leave a reference to this group dangling.
            QList<int> children;
            buildGroups(level + 1, start, end, g, children);
            groups_[g].children = std::move(children);
        }
        start = end;
    }
}

QString GridArrangement::groupValueText(int group) const
{
    const Group &g = groups_.at(group);
    return text(g.sampleRow, grouping_.at(g.level).column);
}

QString GridArrangement::groupCaption(int group) const
{
    const Group &g = groups_.at(group);
    return columns_.at(grouping_.at(g.level).column).caption + QStringLiteral(": ") + groupValueText(group);
}

QString GridArrangement::groupText(int group) const
{
    return groupCaption(group) + QStringLiteral(" (") + QString::number(groups_.at(group).count()) + u')';
}

QString GridArrangement::totalText(int index) const { return formatAmount(total(index), locale_); }

} // namespace zel
