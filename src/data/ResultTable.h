#pragma once
#include "base/Errors.h"
#include "data/ResultRows.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace zel {

struct ResultColumn {
    QString name;
    QMetaType type;
};

// Whole numbers of any width, as the drivers type them.
inline bool isWholeNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}
inline bool isNumberType(int type) { return isWholeNumberType(type) || type == QMetaType::Double || type == QMetaType::Float; }

// How far one column's numbers reach, noted while its rows were fetched (off the window
// thread), so that a grid sizes the column without reading every row again. Rows taken out
// later can only leave it wider than needed, never narrower.
struct NumberReach {
    bool numeric = false;      // every value a finite number or empty
    bool anyPositive = false;  // a value at or above zero, the largest being `largest`
    bool anyNegative = false;  // a value below zero, the smallest being `mostNegative`
    bool anyEmpty = false;
    double largest = 0;
    double mostNegative = 0;

    // The reach of two parts of one column together.
    void merge(const NumberReach &o)
    {
        numeric = numeric && o.numeric;
        if (o.anyPositive)
            largest = anyPositive ? std::max(largest, o.largest) : o.largest;
        if (o.anyNegative)
            mostNegative = anyNegative ? std::min(mostNegative, o.mostNegative) : o.mostNegative;
        anyPositive = anyPositive || o.anyPositive;
        anyNegative = anyNegative || o.anyNegative;
        anyEmpty = anyEmpty || o.anyEmpty;
    }
};

// The rows of one query, fetched whole.
class ResultTable {
public:
    QList<ResultColumn> columns;
    ResultRows rows;
    QList<NumberReach> reach;  // per column, as fetched; empty for a table made otherwise

    int rowCount() const { return int(rows.size()); }
    int columnCount() const { return int(columns.size()); }
    // Field names compare without regard to case, as in the databases; -1 when absent.
    int columnIndex(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant value(int row, int column) const { return rows.cell(row, column); }
    QVariant value(int row, const QString &name) const
    {
        const int c = columnIndex(name);
        return c < 0 ? QVariant() : rows.cell(row, c);
    }
    QString text(int row, const QString &name) const { return value(row, name).toString(); }
    bool isEmpty() const { return rows.isEmpty(); }
    // The rows of another fetch of the same statement after these (one range of a split read).
    void append(ResultTable &&other)
    {
        if (columns.isEmpty())
            columns = other.columns;
        if (reach.isEmpty() && rows.isEmpty())
            reach = other.reach;
        else if (reach.size() == other.reach.size())
            for (qsizetype c = 0; c < reach.size(); ++c)
                reach[c].merge(other.reach[c]);
        rows.appendRows(std::move(other.rows));
    }
};

// A fetched number as exact decimal text (as the server gave it under Decimals::Exact);
// empty for a null. Anything that is not a number is refused.
inline std::optional<QString> decimalText(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    v.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("\"%1\" is not a number").arg(v.toString()));
    return v.toString().trimmed();
}

// The table with exactly fetched decimals (their text, in columns typed as doubles) as
// doubles: for showing, where two decimals are all that is seen.
// A column is fetched one way or the other, so its first value tells; a table fetched as
// usual is handed on as it is, without a copy of its rows.
inline ResultTable decimalsAsDoubles(const ResultTable &table)
{
    QList<int> exact;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.columns[c].type.id() != QMetaType::Double)
            continue;
        for (int r = 0; r < table.rowCount(); ++r) {
            const QVariant v = table.value(r, c);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QString)
                exact << c;
            break;
        }
    }
    if (exact.isEmpty())
        return table;
    ResultTable t = table;
    for (int c : std::as_const(exact))
        t.rows.transformColumn(c, [](const QVariant &v) {
            if (v.typeId() != QMetaType::QString)
                return v;
            return v.toString().isEmpty() ? QVariant() : QVariant(v.toDouble());
        });
    return t;
}

}  // namespace zel
