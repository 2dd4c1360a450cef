#include "frame/grid/GridArrangement.h"

#include "frame/CellFormat.h"

#include <QCollator>
#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zel {

namespace {

const QCollator &thaiCollator()
{
    static const QCollator collator(QLocale(QLocale::Thai, QLocale::Thailand));
    return collator;
}

// Days and milliseconds without any time-zone lookup: only the order matters.
double dateKey(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return double(v.toDate().toJulianDay()) * 86400000.0;
    const QDateTime dt = v.toDateTime();
    return double(dt.date().toJulianDay()) * 86400000.0 + dt.time().msecsSinceStartOfDay();
}

}  // namespace

struct GridArrangement::Keys {
    GridKind kind = GridKind::Text;
    std::vector<double> number;  // numbers and dates
    std::vector<char> empty;
    std::vector<QCollatorSortKey> text;
};

GridArrangement::GridArrangement() = default;
GridArrangement::~GridArrangement() = default;
GridArrangement::GridArrangement(GridArrangement &&) noexcept = default;
GridArrangement &GridArrangement::operator=(GridArrangement &&) noexcept = default;

GridArrangement::GridArrangement(const Settings &settings, const ResultTable &table)
    : declared_(settings.declared), totals_(settings.totals), grouping_(settings.grouping),
      sortColumn_(settings.sortColumn), sortOrder_(settings.sortOrder), findText_(settings.findText)
{
    table_.columns.resize(settings.tableColumns);
    setTable(table);
}

GridArrangement::Settings GridArrangement::settings() const
{
    return {declared_, totals_, grouping_, sortColumn_, sortOrder_, findText_, table_.columnCount()};
}

void GridArrangement::setColumns(const GridColumns &columns)
{
    declared_ = columns;
    grouping_.clear();
    sortColumn_ = -1;
    bindFields();
    filter(false);
    arrange();
}

void GridArrangement::setTotals(const GridTotals &totals)
{
    totals_ = totals;
    bindFields();
    arrange();
}

void GridArrangement::setTable(const ResultTable &table)
{
    const bool sameColumns = declared_.isEmpty() && table.columnCount() == table_.columnCount();
    table_ = table;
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
    textCache_.clear();
    textCache_.resize(columns_.size());
    keyCache_.clear();
    keyCache_.resize(columns_.size());
    pending_.clear();
    pending_.resize(columns_.size());
    alphabets_.clear();
    alphabets_.resize(columns_.size());
    dateTexts_.clear();
    dateTexts_.resize(columns_.size());
}

GridRole GridArrangement::role(int column) const
{
    const GridRole declared = columns_.at(column).role;
    if (declared != GridRole::Auto)
        return declared;
    switch (kinds_.at(column)) {
    case GridKind::Number:
        return GridRole::Number;
    case GridKind::Date:
        return GridRole::Fixed;
    default:
        return GridRole::FreeText;
    }
}

QVariant GridArrangement::value(int sourceRow, int column) const
{
    const int f = fields_.at(column);
    return f < 0 ? QVariant() : table_.rows.at(sourceRow).at(f);
}

QString GridArrangement::textOfValue(const QVariant &value, int column) const
{
    const GridColumn &c = columns_.at(column);
    return formatCell(value, c.format, c.emptyText, locale_);
}

QString GridArrangement::text(int sourceRow, int column) const
{
    if (const auto &cache = textCache_[column])
        return (*cache)[sourceRow];
    if (const auto &built = pending_[column]; built && sourceRow < int(built->size()))
        return (*built)[sourceRow];
    return shownText(column, value(sourceRow, column));
}

QString GridArrangement::shownText(int column, const QVariant &v) const
{
    const GridColumn &c = columns_.at(column);
    const int type = v.metaType().id();
    if ((type == QMetaType::QDate || type == QMetaType::QDateTime) && !isEmptyValue(v)) {
        // A column of dates holds few days, each written the same: each is formatted once
        // and its text shared.
        const double key = c.format == GridFormat::Date ? std::floor(dateKey(v) / 86400000.0) : dateKey(v);
        auto &memo = dateTexts_[column];
        auto it = memo.constFind(key);
        if (it == memo.cend())
            it = memo.insert(key, formatCell(v, c.format, c.emptyText, locale_));
        return *it;
    }
    return formatCell(v, c.format, c.emptyText, locale_);
}

const std::vector<QString> &GridArrangement::texts(int column) const
{
    auto &cache = textCache_[column];
    if (!cache)
        continueTexts(column, std::numeric_limits<qint64>::max());
    return *cache;
}

// Goes on with a column's texts until they are done (true) or the budget is spent.
bool GridArrangement::continueTexts(int column, qint64 budgetNs) const
{
    if (textCache_[column])
        return true;
    auto &built = pending_[column];
    if (!built) {
        built = std::make_unique<std::vector<QString>>();
        built->reserve(table_.rows.size());
    }
    QElapsedTimer clock;
    clock.start();
    const int n = table_.rowCount();
    for (int r = int(built->size()); r < n; ++r) {
        built->push_back(text(r, column));
        if ((r & 1023) == 1023 && clock.nsecsElapsed() > budgetNs)
            return false;
    }
    textCache_[column] = std::move(built);
    return true;
}

bool GridArrangement::prepareFind(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    // Every call gets on by at least a thousand rows, however small the budget.
    auto needsTexts = [this](int c) { return !isRawText(c) && !textCache_[c]; };
    for (int c = 0; c < columns_.size(); ++c) {
        if (!needsTexts(c))
            continue;  // built, or matched on the values themselves
        if (!continueTexts(c, budgetNs - clock.nsecsElapsed()))
            return false;
        if (clock.nsecsElapsed() > budgetNs) {
            for (int k = c + 1; k < columns_.size(); ++k)
                if (needsTexts(k))
                    return false;
            return true;
        }
    }
    return true;
}

// A text field shown as stored: its display text is the value itself.
bool GridArrangement::isRawText(int column) const
{
    const int f = fields_.at(column);
    if (columns_.at(column).format != GridFormat::AsStored)
        return false;
    return f < 0 || table_.columns.at(f).type.id() == QMetaType::QString;
}

// Values whose texts hold every character a text of the column's numbers can hold, from the
// column's own range: numbers without a negative show no minus, numbers under a thousand no
// group separator (the largest value has the longest whole part, the smallest the most
// decimals; a half brings the decimal point).
QList<QVariant> GridArrangement::numberProbes(int field) const
{
    const double inf = std::numeric_limits<double>::infinity();
    double largest = 0, smallest = inf;
    bool negative = false, nonFinite = false;
    const ResultRows::ColumnView cells = table_.rows.columnView(field);
    auto note = [&](double d) {
        if (!std::isfinite(d)) {
            nonFinite = true;
            return;
        }
        negative = negative || d < 0;
        const double a = std::fabs(d);
        largest = std::max(largest, a);
        if (a > 0)
            smallest = std::min(smallest, a);
    };
    const int n = table_.rowCount();
    switch (cells.kind) {
    case ResultRows::ColumnView::Nulls:
    case ResultRows::ColumnView::Text:
        break;  // no numbers: texts are matched on their own text
    case ResultRows::ColumnView::Real:
        for (int r = 0; r < n; ++r)
            if (!cells.isNull(r))
                note(cells.real[r]);
        break;
    case ResultRows::ColumnView::Whole:
        for (int r = 0; r < n; ++r)
            if (!cells.isNull(r))
                note(cells.wholeAsDouble(r));
        break;
    case ResultRows::ColumnView::Any:
        for (int r = 0; r < n; ++r) {
            const QVariant &v = (*cells.any)[r];
            if (!isEmptyValue(v) && isNumberType(v.metaType().id()))
                note(v.toDouble());  // another type is matched on its own text
        }
        break;
    }
    QList<double> sizes = {0.0, 0.5, largest};
    if (smallest < inf)
        sizes << smallest;
    QList<QVariant> probes;
    for (double d : std::as_const(sizes)) {
        probes << QVariant(d);
        if (negative)
            probes << QVariant(-d);
    }
    if (largest < 9e18) {
        probes << QVariant(qlonglong(std::ceil(largest)));
        if (negative)
            probes << QVariant(-qlonglong(std::ceil(largest)));
    }
    if (nonFinite)
        probes << QVariant(inf) << QVariant(-inf) << QVariant(std::numeric_limits<double>::quiet_NaN());
    return probes;
}

// False when the needle holds a character that no text of the column can hold: "น้ำ" is
// never part of an amount or a date, so such columns need no texts for it.
bool GridArrangement::mayShow(int column, const QString &needle) const
{
    auto &alphabet = alphabets_[column];
    if (!alphabet) {
        alphabet = std::make_unique<QString>();
        const int f = fields_.at(column);
        const int type = f < 0 ? QMetaType::UnknownType : table_.columns.at(f).type.id();
        const GridColumn &c = columns_.at(column);
        QList<QVariant> probes;
        if (isNumberType(type)) {
            probes = numberProbes(f);
        } else if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
            // A leap year has every month and weekday name the format can show.
            for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1))
                probes << QVariant(d) << QVariant(QDateTime(d, QTime(12, 34, 56)));
        } else {
            return true;  // texts of any kind: unknown
        }
        QString all;
        for (const QVariant &v : std::as_const(probes))
            all += formatCell(v, c.format, QString(), locale_);
        for (int d = 0; d <= 9; ++d)
            all += QString::number(d) + locale_.toString(d);
        for (const QChar ch : std::as_const(all).toCaseFolded())
            if (!alphabet->contains(ch))
                alphabet->append(ch);
    }
    if (alphabet->isEmpty())
        return true;
    for (const QChar ch : needle.toCaseFolded())
        if (!alphabet->contains(ch))
            return false;
    return true;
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
                k->empty[r] = 1;
                continue;
            }
            k->number[r] = k->kind == GridKind::Date ? dateKey(v) : v.toDouble();
        }
    }
    slot = std::move(k);
    return *slot;
}

int GridArrangement::compare(int column, int a, int b) const
{
    const Keys &k = keys(column);
    if (k.empty[a] || k.empty[b])
        return int(k.empty[b]) - int(k.empty[a]);  // empty values first
    if (k.kind == GridKind::Text)
        return k.text[a].compare(k.text[b]);
    const double x = k.number[a], y = k.number[b];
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
    findText_ = t;
    filter(narrowing);
    arrange();
}

// True when no character of the text has another case: a case-sensitive search then finds
// exactly what a case-insensitive one does, much faster (digits, Thai, punctuation).
bool GridArrangement::caseless(const QString &text)
{
    for (const QChar ch : text)
        if (ch.toUpper() != ch || ch.toLower() != ch || ch.toCaseFolded() != ch)
            return false;
    return true;
}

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
    // Per column, how a row is matched: text fields on their values, columns that cannot
    // show the needle not at all, the rest on their display texts: the column's texts where
    // they are built, else the row's text made when a row gets that far (most rows match an
    // earlier column and never need it). Cells are read from the column as it is kept; a
    // text is matched once however many rows hold it.
    struct Probe {
        int column;
        enum {
            Raw,
            Never,
            Texts,
            Lazy
        } how;
        GridFormat format = GridFormat::AsStored;
        const std::vector<QString> *texts = nullptr;
        bool emptyMatches = false;
        ResultRows::ColumnView cells;
        std::vector<qint8> known;  // per distinct text: -1 not matched yet, else the answer
        qint8 nullKnown = -1, nullStringKnown = -1;
    };
    const Qt::CaseSensitivity cs = caseless(findText_) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::vector<Probe> probes;
    for (int c = 0; c < columns_.size(); ++c) {
        Probe p{c, Probe::Lazy, columns_.at(c).format};
        p.emptyMatches = columns_.at(c).emptyText.contains(findText_, cs);
        p.cells = table_.rows.columnView(fields_.at(c));  // no field: nulls
        if (isRawText(c))
            p.how = Probe::Raw;
        else if (!mayShow(c, findText_))
            p.how = Probe::Never;
        else if (textCache_[c]) {
            p.how = Probe::Texts;
            p.texts = textCache_[c].get();
        }
        if (p.how != Probe::Texts && p.cells.kind == ResultRows::ColumnView::Text)
            p.known.assign(size_t(p.cells.strings->size()), qint8(-1));
        probes.push_back(std::move(p));
    }
    // Whether a cell's value shows the needle.
    auto valueMatches = [this, cs](const Probe &p, const QVariant &v) {
        if (p.how == Probe::Lazy)
            return shownText(p.column, v).contains(findText_, cs);
        if (isEmptyValue(v))
            return p.emptyMatches;
        const int type = v.metaType().id();
        if (p.how == Probe::Raw && type == QMetaType::QString)
            return static_cast<const QString *>(v.constData())->contains(findText_, cs);
        if (p.how == Probe::Never && (isNumberType(type) || type == QMetaType::QDate || type == QMetaType::QDateTime))
            return false;
        return shownText(p.column, v).contains(findText_, cs);  // a value of another type
    };
    auto once = [&](const Probe &p, qint8 &known, const QVariant &v) {
        if (known < 0)
            known = valueMatches(p, v) ? 1 : 0;
        return known == 1;
    };
    auto matches = [&](Probe &p, int r) {
        if (p.how == Probe::Texts)
            return (*p.texts)[r].contains(findText_, cs);
        const ResultRows::ColumnView &cells = p.cells;
        switch (cells.kind) {
        case ResultRows::ColumnView::Nulls:
            return once(p, p.nullKnown, cells.null);
        case ResultRows::ColumnView::Text: {
            const quint32 i = cells.text[r];
            if (i == ResultRows::ColumnView::NullCell)
                return once(p, p.nullKnown, cells.null);
            if (i == ResultRows::ColumnView::NullString)
                return once(p, p.nullStringKnown, QVariant(QString()));
            qint8 &known = p.known[i];
            if (known < 0)
                known = p.how == Probe::Raw ? qint8(cells.strings->at(i).contains(findText_, cs))
                                            : qint8(valueMatches(p, QVariant(cells.strings->at(i))));
            return known == 1;
        }
        case ResultRows::ColumnView::Real:
        case ResultRows::ColumnView::Whole: {
            if (cells.isNull(r))
                return once(p, p.nullKnown, cells.null);
            if (p.how == Probe::Never)
                return false;
            // An amount's text is written in place rather than made.
            const bool real = cells.kind == ResultRows::ColumnView::Real;
            char16_t shown[AmountTextRoom];
            const qsizetype length = amountText(real ? cells.real[r] : cells.wholeAsDouble(r), p.format, locale_, shown);
            if (length >= 0)
                return QStringView(shown, length).contains(findText_, cs);
            return valueMatches(p, real ? QVariant(cells.real[r]) : cells.cell(r));
        }
        case ResultRows::ColumnView::Any:
            break;
        }
        return valueMatches(p, (*cells.any)[r]);
    };
    QList<int> kept;
    for (int r : std::as_const(candidates)) {
        for (Probe &p : probes) {
            if (matches(p, r)) {
                kept.append(r);
                break;
            }
        }
    }
    matched_ = std::move(kept);
}

void GridArrangement::arrange()
{
    // Levels or a sort column that no longer exist are dropped, and a column groups once: its
    // first level stands (each repeat would nest every group once more).
    std::vector<char> grouped(columns_.size(), 0);
    grouping_.removeIf([&](const GroupLevel &l) {
        if (l.column < 0 || l.column >= columns_.size() || grouped[l.column])
            return true;
        grouped[l.column] = 1;
        return false;
    });
    if (sortColumn_ >= columns_.size())
        sortColumn_ = -1;

    rows_ = matched_;
    if (!grouping_.isEmpty() || sortColumn_ >= 0) {
        std::stable_sort(rows_.begin(), rows_.end(), [this](int a, int b) {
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
        double sum = 0;
        if (f >= 0) {
            // Numbers straight from the column; the sum is the one QVariant::toDouble() gives.
            const ResultRows::ColumnView cells = table_.rows.columnView(f);
            const double nullValue = cells.null.toDouble();
            for (int r : std::as_const(rows_)) {
                if (cells.kind == ResultRows::ColumnView::Real)
                    sum += cells.isNull(r) ? nullValue : cells.real[r];
                else if (cells.kind == ResultRows::ColumnView::Whole)
                    sum += cells.isNull(r) ? nullValue : cells.wholeAsDouble(r);
                else
                    sum += cells.cell(r).toDouble();
            }
        }
        totalValues_.append(sum);
    }
}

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
        group.rowInParent = int(out.size());
        group.first = start;
        group.last = end;
        group.sampleRow = rows_[start];
        groups_.push_back(group);
        out.append(g);
        if (level + 1 < grouping_.size()) {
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

QString GridArrangement::totalName(int index) const
{
    const QString &shown = totals_.at(index).displayText;
    const int column = totalColumn(index);
    return !shown.isEmpty() || column < 0 ? shown : columns_.at(column).caption;
}

}  // namespace zel
