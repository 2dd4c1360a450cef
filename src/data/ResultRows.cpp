/*
 * Keeps a table by column. Each column starts as nulls only, takes a compact kind from its first
 * real value, and falls back to a plain list of QVariant once a value comes that the kind cannot
 * give back exactly. The row count lives once in ResultRowsData and is passed to the columns,
 * which do not know it themselves, so an operation must treat all columns alike before the count
 * changes. Copies of a table share that data, and non-const access to it detaches first.
 */
#include "data/ResultRows.h"

#include <QHash>
#include <vector>

namespace zel {

namespace {
constexpr quint32 kNullCell = ResultRows::ColumnView::NullCell;      // a null of the column's null type
constexpr quint32 kNullString = ResultRows::ColumnView::NullString;  // a value that is a null QString

bool isWhole(int type)
{
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
           || type == QMetaType::ULongLong;
}

QVariant wholeValue(int type, qint64 v)
{
    switch (type) {
    case QMetaType::Int: return QVariant(int(v));
    case QMetaType::UInt: return QVariant(uint(v));
    case QMetaType::ULongLong: return QVariant(qulonglong(v));
    default: return QVariant(qlonglong(v));
    }
}

// An unsigned 64-bit number keeps its bits rather than its value: 18446744073709551615 is stored
// as -1, and wholeValue casts it back. The other whole types fit qint64 as they are.
qint64 wholeBits(const QVariant &v)
{
    return v.typeId() == QMetaType::ULongLong ? qint64(v.toULongLong()) : v.toLongLong();
}

// One column's values, in the most compact kind that holds every one of them exactly.
struct Column {
    // A column goes from Nulls to Text, Real or Whole, and from any of these to Any. Neither push
    // nor set takes it back; transformColumn builds a new column, which chooses afresh.
    enum Kind : quint8 {
        Nulls,
        Text,
        Real,
        Whole,
        Any
    };
    Kind kind = Nulls;
    int type = 0;       // Whole: the metatype of its numbers
    int nullType = -1;  // the metatype its nulls came with (0: untyped); -1 before the first
    // One entry per row: an index into strings, or one of the two null markers.
    std::vector<quint32> text;
    // Distinct texts in order of first use. Entries stay when the last cell using them is changed
    // or removed, since the indexes of the others depend on their positions.
    QList<QString> strings;
    // The reverse of strings: from a text to its position there.
    QHash<QString, quint32> index;
    std::vector<double> real;
    std::vector<qint64> whole;
    // Runs parallel to real or whole; a null row holds a placeholder 0 there, so that positions
    // still match row numbers.
    std::vector<bool> nulls;  // Real and Whole
    QList<QVariant> any;

    // Both "no null seen yet" and "untyped" give an invalid QVariant; any other type gives a null
    // of that type.
    QVariant null() const { return nullType <= 0 ? QVariant() : QVariant(QMetaType(nullType)); }

    QVariant get(int r) const
    {
        switch (kind) {
        case Nulls: return null();
        case Text: {
            const quint32 i = text[size_t(r)];
            return i == kNullCell ? null() : i == kNullString ? QVariant(QString())
                                                              : QVariant(strings.at(i));
        }
        case Real: return nulls[size_t(r)] ? null() : QVariant(real[size_t(r)]);
        case Whole: return nulls[size_t(r)] ? null() : wholeValue(type, whole[size_t(r)]);
        case Any: break;
        }
        return any.at(r);
    }

    // A column remembers a single null type for all its null cells, so a null of a second type
    // does not fit and sends the column to Any.
    bool nullFits(const QVariant &v) const { return nullType < 0 || nullType == v.typeId(); }
    // The kind a value needs, given what the column holds.
    bool fits(const QVariant &v) const
    {
        if (kind == Any)
            return true;
        if (v.isNull())
            return nullFits(v);
        const int t = v.typeId();
        switch (kind) {
        // Other types, such as bool or a date, have no compact kind and lead straight to Any.
        case Nulls: return t == QMetaType::QString || t == QMetaType::Double || isWhole(t);
        case Text: return t == QMetaType::QString;
        case Real: return t == QMetaType::Double;
        // The type must match exactly, as it is stored once for the column: a LongLong after Ints
        // does not fit, even if the number is small.
        case Whole: return t == type;
        case Any: break;
        }
        return true;
    }

    quint32 intern(const QString &s)
    {
        // A null QString equals an empty one, so looking it up would merge the two. The marker
        // keeps them apart.
        if (s.isNull())
            return kNullString;
        const auto it = index.constFind(s);
        if (it != index.constEnd())
            return *it;
        const quint32 i = quint32(strings.size());
        strings.append(s);
        index.insert(s, i);
        return i;
    }

    // From nulls alone to the kind of the first value, the n rows before it null.
    void become(const QVariant &v, int n)
    {
        // Relies on push having called fits first: the type here can only be QString, Double or
        // one of the four whole types. If rows 0 to 2 are null and row 3 is the Int 7, whole
        // becomes 0, 0, 0 with three null flags, and push then adds the 7.
        const int t = v.typeId();
        if (t == QMetaType::QString) {
            kind = Text;
            text.assign(size_t(n), kNullCell);
        } else {
            kind = t == QMetaType::Double ? Real : Whole;
            type = t;
            (kind == Real ? real.assign(size_t(n), 0.0) : whole.assign(size_t(n), 0));
            nulls.assign(size_t(n), true);
        }
    }

    // The values are read out through get before the reset, because get depends on the kind and
    // the vectors being dropped. n must be the number of rows held now, not counting one about to
    // be added.
    void toAny(int n)
    {
        QList<QVariant> values;
        values.reserve(n);
        for (int r = 0; r < n; ++r)
            values.append(get(r));
        *this = Column();
        kind = Any;
        any = std::move(values);
    }

    // v as row n (the column holding n rows).
    void push(const QVariant &v, int n)
    {
        if (!fits(v))
            toAny(n);
        if (kind == Any) {
            any.append(v);
            return;
        }
        // A column still of kind Nulls stores nothing per row here, only the null type; its length
        // is known from the table's count alone.
        if (v.isNull()) {
            nullType = v.typeId();
            if (kind == Text)
                text.push_back(kNullCell);
            else if (kind != Nulls) {
                (kind == Real ? real.push_back(0.0) : whole.push_back(0));
                nulls.push_back(true);
            }
            return;
        }
        if (kind == Nulls)
            become(v, n);
        if (kind == Text) {
            text.push_back(intern(v.toString()));
        } else {
            (kind == Real ? real.push_back(v.toDouble()) : whole.push_back(wholeBits(v)));
            nulls.push_back(false);
        }
    }

    // A column of kind Nulls has no per-row storage to write into, so it turns to Any even for a
    // value that push would have kept compactly.
    void set(int r, const QVariant &v, int n)
    {
        if (!fits(v) || kind == Nulls)
            toAny(n);
        if (kind == Any) {
            any[r] = v;
            return;
        }
        const bool isNull = v.isNull();
        if (isNull)
            nullType = v.typeId();
        if (kind == Text) {
            text[size_t(r)] = isNull ? kNullCell : intern(v.toString());
            return;
        }
        nulls[size_t(r)] = isNull;
        if (kind == Real)
            real[size_t(r)] = isNull ? 0.0 : v.toDouble();
        else
            whole[size_t(r)] = isNull ? 0 : wholeBits(v);
    }

    void removeAt(int r)
    {
        switch (kind) {
        case Nulls: break;
        case Text: text.erase(text.begin() + r); break;
        case Real:
            real.erase(real.begin() + r);
            nulls.erase(nulls.begin() + r);
            break;
        case Whole:
            whole.erase(whole.begin() + r);
            nulls.erase(nulls.begin() + r);
            break;
        case Any: any.removeAt(r); break;
        }
    }

    void reserve(int n)
    {
        switch (kind) {
        case Nulls: break;
        case Text: text.reserve(size_t(n)); break;
        case Real:
            real.reserve(size_t(n));
            nulls.reserve(size_t(n));
            break;
        case Whole:
            whole.reserve(size_t(n));
            nulls.reserve(size_t(n));
            break;
        case Any: any.reserve(n); break;
        }
    }

    // The other column's n values after this one's m, where both are of one kind: whole
    // vectors at a time, texts matched once per distinct text.
    bool appendSameKind(Column &&o, int m, int n)
    {
        // Every refusal comes before anything is changed or moved, so the caller can still read
        // the other column and push its values singly. A null type of -1 on the other side means
        // it met no nulls and cannot conflict.
        if (o.kind != kind || (kind == Whole && o.type != type) || (o.nullType >= 0 && !nullFits(o.null())))
            return false;
        if (o.nullType >= 0)
            nullType = o.nullType;
        switch (kind) {
        case Nulls: break;
        case Text: {
            // Translates the other column's indexes to this one's. With strings A, B here and B, C
            // there, map is 1, 2, and the other's cells 0, 1, 0 are added as 1, 2, 1.
            std::vector<quint32> map(size_t(o.strings.size()));
            for (qsizetype i = 0; i < o.strings.size(); ++i)
                map[size_t(i)] = intern(o.strings.at(i));
            text.reserve(text.size() + o.text.size());
            // The null markers are the two highest quint32 values, so this comparison passes both
            // through; they must not be used to index map.
            for (quint32 i : o.text)
                text.push_back(i >= kNullString ? i : map[i]);
            break;
        }
        case Real:
            real.insert(real.end(), o.real.begin(), o.real.end());
            nulls.insert(nulls.end(), o.nulls.begin(), o.nulls.end());
            break;
        case Whole:
            whole.insert(whole.end(), o.whole.begin(), o.whole.end());
            nulls.insert(nulls.end(), o.nulls.begin(), o.nulls.end());
            break;
        case Any: any.append(std::move(o.any)); break;
        }
        Q_UNUSED(m);
        Q_UNUSED(n);
        return true;
    }

    // An estimate from capacities, so reserved but unused room counts too. A vector of bool packs
    // its flags as bits, hence the division by 8.
    qint64 bytes() const
    {
        qint64 b = qint64(text.capacity()) * 4 + qint64(real.capacity()) * 8 + qint64(whole.capacity()) * 8
                   + qint64(nulls.capacity()) / 8 + any.capacity() * qint64(sizeof(QVariant))
                   + strings.capacity() * qint64(sizeof(QString)) + index.capacity() * 2 * qint64(sizeof(void *));
        for (const QString &s : strings)
            b += 24 + s.capacity() * 2 + qint64(sizeof(QString)) * 2;  // the text's block and its index entry
        return b;
    }
};
}  // namespace

struct ResultRowsData : QSharedData {
    std::vector<Column> columns;
    // The number of rows in every column; a Nulls column has no other record of it.
    int count = 0;
    int reserved = 0;

    void widen(int width)
    {
        while (int(columns.size()) < width) {
            Column c;
            // A column that comes later holds nulls in the rows before it.
            columns.push_back(std::move(c));
        }
    }
};

ResultRows::ResultRows() : d(new ResultRowsData) {}
ResultRows::ResultRows(const ResultRows &) = default;
// A moved-from table stays usable, empty.
ResultRows::ResultRows(ResultRows &&o) noexcept : d(std::move(o.d)) { o.d = new ResultRowsData; }  // NOLINT(bugprone-unhandled-exception-at-new)
ResultRows &ResultRows::operator=(const ResultRows &) = default;
// After the swap the other table holds what this one held before, so it stays usable.
ResultRows &ResultRows::operator=(ResultRows &&o) noexcept
{
    d.swap(o.d);
    return *this;
}
ResultRows::~ResultRows() = default;

ResultRows &ResultRows::operator=(std::initializer_list<QList<QVariant>> rows)
{
    clear();
    for (const QList<QVariant> &r : rows)
        append(r);
    return *this;
}

int ResultRows::size() const { return d->count; }
int ResultRows::columnCount() const { return int(d->columns.size()); }

QVariant ResultRows::cell(int row, int column) const
{
    // The row is the caller's duty and is checked by the assertion only; a column outside the
    // table reads as an invalid QVariant.
    Q_ASSERT(row >= 0 && row < d->count);
    if (column < 0 || column >= int(d->columns.size()))
        return QVariant();
    return d->columns[size_t(column)].get(row);
}

QList<QVariant> ResultRows::Row::toList() const
{
    QList<QVariant> out;
    out.reserve(size());
    for (int c = 0; c < size(); ++c)
        out.append(at(c));
    return out;
}

QList<QVariant> ResultRows::value(int row) const
{
    return row >= 0 && row < size() ? at(row).toList() : QList<QVariant>();
}

QList<QList<QVariant>> ResultRows::toList() const
{
    QList<QList<QVariant>> out;
    out.reserve(size());
    for (int r = 0; r < size(); ++r)
        out.append(at(r).toList());
    return out;
}

void ResultRows::append(const QList<QVariant> &row) { append(row.constData(), int(row.size())); }

void ResultRows::append(const QVariant *cells, int count)
{
    // Going through the non-const pointer detaches shared rows once, and the reference then serves
    // the whole call.
    ResultRowsData &data = *d;
    if (data.columns.empty() && data.count == 0) {
        data.widen(count);
        for (Column &c : data.columns)
            c.reserve(data.reserved);
    }
    const int n = data.count;
    // A longer row widens the table. Pushing untyped nulls for the earlier rows records their null
    // type, so that a typed null arriving later turns the column to Any instead of changing how
    // those rows read back.
    if (count > int(data.columns.size())) {
        const int before = int(data.columns.size());
        data.widen(count);
        for (int c = before; c < count; ++c)
            for (int r = 0; r < n; ++r)
                data.columns[size_t(c)].push(QVariant(), r);
    }
    for (int c = 0; c < int(data.columns.size()); ++c)
        data.columns[size_t(c)].push(c < count ? cells[c] : QVariant(), n);
    // Raised only after every column has its value, since each push needs the old count as its row
    // number.
    ++data.count;
}

void ResultRows::appendRows(ResultRows &&other)
{
    if (other.isEmpty())
        return;
    if (isEmpty() && columnCount() == 0) {
        *this = std::move(other);
        return;
    }
    // With different widths the rows go through append, which pads short ones and widens the table
    // for long ones.
    if (other.columnCount() != columnCount()) {
        for (int r = 0; r < other.size(); ++r)
            append(other.value(r));
        return;
    }
    ResultRowsData &data = *d;
    // This detaches the other table as well, so the columns moved from below are its own and no
    // table sharing its rows loses them.
    ResultRowsData &from = *other.d;
    for (size_t c = 0; c < data.columns.size(); ++c) {
        Column &to = data.columns[c];
        if (to.appendSameKind(std::move(from.columns[c]), data.count, from.count))
            continue;
        // Reached only when appendSameKind refused and left the source column whole. The kinds may
        // differ, so each value is pushed singly and may turn the target to Any.
        for (int r = 0; r < from.count; ++r)
            to.push(from.columns[c].get(r), data.count + r);
    }
    data.count += from.count;
    other.clear();
}

ResultRows &ResultRows::operator+=(const ResultRows &other)
{
    ResultRows copy = other;  // the rows may be these
    copy.d.detach();
    appendRows(std::move(copy));
    return *this;
}

void ResultRows::setCell(int row, int column, const QVariant &value)
{
    Q_ASSERT(row >= 0 && row < d->count && column >= 0 && column < columnCount());
    ResultRowsData &data = *d;
    data.columns[size_t(column)].set(row, value, data.count);
}

void ResultRows::transformColumn(int column, const std::function<QVariant(const QVariant &)> &f)
{
    transformColumn(column, [&f](int, const QVariant &v) { return f(v); });
}

// The results go into a new column, so its kind follows from what f returns: numbers turned into
// texts become a Text column. The old column is replaced only at the end, so it stays as it was if
// f throws. f must not change this table, because old refers into it.
void ResultRows::transformColumn(int column, const std::function<QVariant(int, const QVariant &)> &f)
{
    if (column < 0 || column >= columnCount())
        return;
    ResultRowsData &data = *d;
    Column &old = data.columns[size_t(column)];
    Column next;
    for (int r = 0; r < data.count; ++r)
        next.push(f(r, old.get(r)), r);
    old = std::move(next);
}

// The columns and their kinds remain even when the last row goes, so the width holds until
// clear().
void ResultRows::removeAt(int row)
{
    Q_ASSERT(row >= 0 && row < d->count);
    ResultRowsData &data = *d;
    for (Column &c : data.columns)
        c.removeAt(row);
    --data.count;
}

void ResultRows::reserve(int rows)
{
    ResultRowsData &data = *d;
    data.reserved = rows;
    for (Column &c : data.columns)
        c.reserve(rows);
}

// Takes new data instead of emptying the old, which other tables may share. The width and the
// reserved count go with it.
void ResultRows::clear() { d = new ResultRowsData; }

qint64 ResultRows::bytes() const
{
    qint64 b = 0;
    for (const Column &c : d->columns)
        b += c.bytes();
    return b;
}

// Reads the stored form by the same rules as Column::get, so a change to the markers or kinds has
// to be made in both. The row is not checked.
QVariant ResultRows::ColumnView::cell(int row) const
{
    switch (kind) {
    case Nulls: return null;
    case Text: {
        const quint32 i = text[row];
        return i == NullCell ? null : i == NullString ? QVariant(QString())
                                                      : QVariant(strings->at(i));
    }
    case Real: return isNull(row) ? null : QVariant(real[row]);
    case Whole: return isNull(row) ? null : wholeValue(wholeType, whole[row]);
    case Any: break;
    }
    return any->at(row);
}

// The view points straight into the column and holds no share of the data, so it must not outlive
// the rows. Only the null value is copied into it.
ResultRows::ColumnView ResultRows::columnView(int column) const
{
    ColumnView v;
    if (column < 0 || column >= columnCount())
        return v;
    const Column &c = d->columns[size_t(column)];
    v.null = c.null();
    switch (c.kind) {
    case Column::Nulls: v.kind = ColumnView::Nulls; break;
    case Column::Text:
        v.kind = ColumnView::Text;
        v.text = c.text.data();
        v.strings = &c.strings;
        break;
    case Column::Real:
        v.kind = ColumnView::Real;
        v.real = c.real.data();
        v.nulls = &c.nulls;
        break;
    case Column::Whole:
        v.kind = ColumnView::Whole;
        v.whole = c.whole.data();
        v.wholeType = c.type;
        v.nulls = &c.nulls;
        break;
    case Column::Any:
        v.kind = ColumnView::Any;
        v.any = &c.any;
        break;
    }
    return v;
}

}  // namespace zel
