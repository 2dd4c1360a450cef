#include "reports/ReportBalance.h"

#include "data/DateRange.h"
#include "data/ExactDecimal.h"
#include "data/FetchRows.h"
#include "data/SqlText.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

namespace zel {

ReportBalance::ReportBalance() : ReportBalance(sqlText(QStringLiteral(":/reports/sql/erp/QryBalance.sql")), true) {}

ReportBalance::ReportBalance(QString qryBalanceSql) : ReportBalance(std::move(qryBalanceSql), false) {}

ReportBalance::ReportBalance(QString qryBalanceSql, bool splits) : qryBalanceSql_(std::move(qryBalanceSql)), splits_(splits)
{
}

namespace {
Params balanceParams(const QDate &from, const QDate &to, const QString &code1, const QString &code2)
{
    Params params = dateRangeParams(from, to);
    params.insert(QStringLiteral("code1"), code1);
    params.insert(QStringLiteral("code2"), code2);
    return params;
}

constexpr int SampleKeys = 32;  // per movement table, as QryBalanceSample.sql names them

// Where a table's lines lie in its keys: lowest and highest key, and lines sampled at evenly
// spread keys with their dates.
struct KeySpread {
    qint64 first = 0, span = 0;  // span 0: no lines
    std::array<double, SampleKeys> weight{};
    qint64 key(int s) const { return first + span * s / SampleKeys; }
};

// What scanning a stretch of lines costs against summing it: a line outside the dates is
// read and left (about half the work of one that is summed).
constexpr double OutsideWeight = 0.5;

QMap<QString, KeySpread> keySpreads(DbConnection &erp, const QDate &from, const QDate &to)
{
    static const QString bounds = sqlText(QStringLiteral(":/reports/sql/erp/QryBalanceBounds.sql"));
    static const QString sample = sqlText(QStringLiteral(":/reports/sql/erp/QryBalanceSample.sql"));
    QMap<QString, KeySpread> spreads;
    const ResultTable ends = erp.select(bounds);
    Params keys;
    for (int r = 0; r < ends.rowCount(); ++r) {
        KeySpread k;
        const QVariant lo = ends.value(r, QStringLiteral("Lo")), hi = ends.value(r, QStringLiteral("Hi"));
        if (!lo.isNull()) {
            k.first = lo.toLongLong();
            k.span = hi.toLongLong() - k.first + 1;
        }
        const QString table = ends.text(r, QStringLiteral("T"));
        for (int s = 0; s < SampleKeys; ++s)
            keys.insert(table.toLower() + QString::number(s), k.key(s));
        k.weight.fill(1.0);  // a key without a line (one deleted) counts as lines to sum
        spreads.insert(table, k);
    }
    const ResultTable sampled = erp.select(sample, keys);
    for (int r = 0; r < sampled.rowCount(); ++r) {
        auto k = spreads.find(sampled.text(r, QStringLiteral("T")));
        if (k == spreads.end() || k->span == 0)
            continue;
        const qint64 key = sampled.value(r, QStringLiteral("K")).toLongLong();
        // The day as a number (yyyymmdd), as the search's range goes by days: no date and
        // time value is made, so no time zone is looked up on this thread.
        const QVariant day = sampled.value(r, QStringLiteral("D"));
        const auto number = [](const QDate &d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); };
        const bool inside = !day.isNull() && day.toLongLong() >= number(from) && day.toLongLong() <= number(to);
        for (int s = 0; s < SampleKeys; ++s)
            if (k->key(s) == key)
                k->weight[size_t(s)] = inside ? 1.0 : OutsideWeight;
    }
    return spreads;
}

// Each movement table's parts: its keys cut where each part gets as much of the table's work
// as the others (the stretches between sampled keys weighed by the sample's date), the first
// open below and the last open above, so that together they hold every line once.
QList<QMap<QString, KeyRange>> moveRanges(const QMap<QString, KeySpread> &spreads, int parts)
{
    QList<QMap<QString, KeyRange>> out(parts);
    for (auto t = spreads.cbegin(); t != spreads.cend(); ++t) {
        const KeySpread &k = *t;
        double total = 0;
        for (double w : k.weight)
            total += w;
        QList<qint64> cuts;  // parts - 1 of them, in key order
        double reached = 0;
        int s = 0;
        for (int p = 1; p < parts; ++p) {
            const double target = total * p / parts;
            while (s + 1 < SampleKeys && reached + k.weight[size_t(s)] <= target)
                reached += k.weight[size_t(s++)];
            const double within = std::clamp((target - reached) / k.weight[size_t(s)], 0.0, 1.0);
            const qint64 cut = k.key(s) + qint64(within * double(k.key(s + 1) - k.key(s)));
            cuts << std::max(cut, cuts.isEmpty() ? k.first : cuts.last());
        }
        for (int p = 0; p < parts; ++p)
            out[p].insert(t.key(), {p == 0 ? QVariant() : QVariant(cuts[p - 1]), p + 1 == parts ? QVariant() : QVariant(cuts[p])});
    }
    return out;
}

Params partParams(Params params, const QMap<QString, KeyRange> &ranges)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min(), highest = std::numeric_limits<qint64>::max();
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        const QString name = it.key().toLower();  // parameter names go without regard to case
        params.insert(name + QStringLiteral("_from"), it->from.isNull() ? QVariant(lowest) : it->from);
        params.insert(name + QStringLiteral("_below"), it->below.isNull() ? QVariant(highest) : it->below);
    }
    return params;
}

// One part's per-item sums (its rows: the item's code, the sum), made on the part's own thread.
QHash<QString, ExactDecimal> partSums(const ResultTable &part)
{
    QHash<QString, ExactDecimal> sums;
    sums.reserve(part.rowCount());
    for (int r = 0; r < part.rowCount(); ++r)
        if (const QVariant qty = part.value(r, 1); !qty.isNull())
            sums[part.value(r, 0).toString()] += ExactDecimal::parse(qty.toString());
    return sums;
}

// The items completed as the one statement gives them: BalanceQty = opening + movements (0
// without either), netamount = BalanceQty × average cost (empty without a cost), both worked
// out exactly and then made doubles, as a driver makes them of the database's text.
ResultTable balanceRows(ResultTable items, QList<QHash<QString, ExactDecimal>> parts)
{
    const int code = items.columnIndex(QStringLiteral("Code")), cost = items.columnIndex(QStringLiteral("AverageCost"));
    const int balance = items.columnIndex(QStringLiteral("BalanceQty")), value = items.columnIndex(QStringLiteral("netamount"));
    if (code < 0 || cost < 0 || balance < 0 || value < 0)
        throw Error(QStringLiteral("The items of the stock balance lack a field"));
    QHash<QString, ExactDecimal> moved = parts.isEmpty() ? QHash<QString, ExactDecimal>() : std::move(parts.first());
    for (qsizetype p = 1; p < parts.size(); ++p)
        for (auto it = parts[p].cbegin(); it != parts[p].cend(); ++it)
            moved[it.key()] += *it;
    const QVariant noDouble{QMetaType(QMetaType::Double)};
    std::vector<ExactDecimal> balances(size_t(items.rowCount()));
    NumberReach reachOfBalance, reachOfValue;
    reachOfBalance.numeric = reachOfValue.numeric = true;
    items.rows.transformColumn(balance, [&](int r, const QVariant &opening) {
        ExactDecimal b = opening.isNull() ? ExactDecimal() : ExactDecimal::parse(opening.toString());
        if (const auto m = moved.constFind(items.value(r, code).toString()); m != moved.cend())
            b += *m;
        balances[size_t(r)] = b;
        const QVariant out(b.toDouble());
        noteNumber(reachOfBalance, out);
        return out;
    });
    items.rows.transformColumn(value, [&](int r, const QVariant &averageCost) {
        const QVariant out = averageCost.isNull() ? noDouble
                                                  : QVariant((balances[size_t(r)] * ExactDecimal::parse(averageCost.toString())).toDouble());
        noteNumber(reachOfValue, out);
        return out;
    });
    items.rows.transformColumn(cost, [&](const QVariant &v) { return v.isNull() ? noDouble : QVariant(v.toString().toDouble()); });
    if (items.reach.size() == items.columnCount()) {
        items.reach[balance] = reachOfBalance;
        items.reach[value] = reachOfValue;
    }
    return items;
}
}  // namespace

std::optional<ResultTable> ReportBalance::QryBalance(DbConnection &erp, const QDate &from, const QDate &to,
                                                     const QString &code1, const QString &code2) const
{
    if (!hasCodeRange(code1, code2))
        return std::nullopt;
    return erp.select(qryBalanceSql_, balanceParams(from, to, code1, code2));
}

std::optional<ResultTable> ReportBalance::QryBalance(WorkConnections &c, ConnectionId erp, const QDate &from,
                                                     const QDate &to, const QString &code1, const QString &code2,
                                                     int parts, BalancePlan *plan) const
{
    if (!hasCodeRange(code1, code2))
        return std::nullopt;
    if (plan)
        plan->parts.clear();
    const Params params = balanceParams(from, to, code1, code2);
    if (parts <= 1 || !splits_)
        return c[erp].select(qryBalanceSql_, params);
    static const QString items = sqlText(QStringLiteral(":/reports/sql/erp/QryBalanceItems.sql"));
    static const QString moves = sqlText(QStringLiteral(":/reports/sql/erp/QryBalanceMoves.sql"));
    // The items first among side-by-side statements: the parts' sums join them in the program.
    QList<SideStatement> statements{{items, params, DbConnection::Decimals::Exact}};
    const QList<QMap<QString, KeyRange>> ranges = moveRanges(keySpreads(c[erp], from, to), parts);
    for (const QMap<QString, KeyRange> &r : ranges)
        statements.append({moves, partParams(params, r), DbConnection::Decimals::Exact});
    if (plan)
        plan->parts = ranges;
    // Each part's sums are made on its own thread while the others run; adding is exact, so
    // the order they come in does not matter.
    std::mutex lock;
    QList<QHash<QString, ExactDecimal>> sums;
    std::vector<ResultTable> results = selectSideBySide(c, erp, statements, [&](ResultTable &rows, int statement) {
        if (statement == 0)
            return;  // the items
        QHash<QString, ExactDecimal> part = partSums(rows);
        rows = ResultTable();
        const std::lock_guard guard(lock);
        sums.append(std::move(part));
    });
    return balanceRows(std::move(results.front()), std::move(sums));
}

}  // namespace zel
