#pragma once
// One long read split into ranges of a key and run side by side, each range on a connection
// of its own; the rows come back in range order, the same rows in the same order as the
// whole statement gives them.
#include "data/DbConnection.h"
#include "data/ResultTable.h"
#include "data/Workers.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace zel {

// Part of a key's values: from `from` (null: from the lowest) up to and not including
// `below` (null: to the highest). Together the ranges of a split cover every key once.
struct KeyRange {
    QVariant from;
    QVariant below;
};

// A statement that can be split. `sql` holds the comment /*KEY_RANGE(expression)*/ wherever a
// range's condition goes (as " AND expression >= :range_from AND expression < :range_below");
// run whole, the comment is just a comment. `boundsSql` gives, with the statement's own
// parameters and :parts, the first key of each part in key order, one row each (NTILE).
struct SplitStatement {
    QString sql;
    QString boundsSql;
};

// The statement for one range.
QString rangeSql(const QString &sql, const KeyRange &range);
Params rangeParams(Params params, const KeyRange &range);
// The ranges from the bounds' first column; a key given twice starts one range.
QList<KeyRange> keyRanges(const ResultTable &bounds);

// What a split read ran, for the benchmarks: no ranges when it ran whole.
struct SplitPlan {
    QList<KeyRange> ranges;
};

// One of several statements run side by side.
struct SideStatement {
    QString sql;
    Params params;
    DbConnection::Decimals decimals = DbConnection::Decimals::AsDouble;
};

// Runs the statements at the same time, the first on c[id], the others on c's side threads with
// the same settings, and gives their rows in the same order. Cancelling the current work cancels
// every statement; when one fails the others are cancelled and this fails with its error.
// `eachPart`, when given, finishes each statement's rows on its own thread; it is told the
// statement's index in `statements`.
using PartFinish = std::function<void(ResultTable &rows, int statement)>;
std::vector<ResultTable> selectSideBySide(WorkConnections &c, ConnectionId id, const QList<SideStatement> &statements,
                                          const PartFinish &eachPart = {});

// Runs the statement in at most `parts` ranges, the first on c[id], the others on c's side
// threads with the same settings; with parts 1, fewer than two ranges, or no KEY_RANGE in
// the statement, it runs whole on c[id]. Cancelling the current work cancels every range's statement; when one range fails
// the others are cancelled and the read fails with that range's error, without rows.
// `eachPart`, when given, finishes each range's rows on its own thread before they are joined
// (statement: the range's index, 0 when it runs whole).
ResultTable selectSplit(WorkConnections &c, ConnectionId id, const SplitStatement &statement, const Params &params,
                        int parts, SplitPlan *plan = nullptr, const PartFinish &eachPart = {});

}  // namespace zel
