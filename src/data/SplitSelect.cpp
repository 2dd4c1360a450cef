/*
 * Runs one long select as several key-range selects at the same time and joins their rows in range
 * order. selectSplit fetches the first key of each part, keyRanges turns these into ranges,
 * rangeSql and rangeParams write each range's condition, and selectSideBySide runs the resulting
 * statements. The threads meet in one shared Split, whose lock guards the countdown, the result
 * slots and the first error. The calling thread runs the first statement itself, then waits for
 * the countdown to reach zero before it reads the results.
 */
#include "data/SplitSelect.h"

#include "data/Work.h"

#include <QScopeGuard>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace zel {

namespace {
const QLatin1String kMarker("/*KEY_RANGE(");
const QLatin1String kMarkerEnd(")*/");

// The ranges of one read while they run; shared with the interrupts, which may outlive it.
struct Split {
    std::mutex lock;
    std::condition_variable finished;
    // Counts the side statements only; the one on the calling thread is not in it.
    int running = 0;
    std::vector<WorkTicketPtr> tickets;
    // One slot per statement, by index, so the order of finishing does not matter. A slot still
    // empty at the end means its statement gave no rows to keep: it failed, was cancelled or was
    // dropped.
    std::vector<std::optional<ResultTable>> results;
    std::exception_ptr error;  // the first failure that was no cancel

    // Walks tickets without the lock. That holds because the list is filled before the interrupts
    // are set and the jobs are posted, and does not change afterwards.
    void cancelAll()
    {
        for (const WorkTicketPtr &t : tickets)
            t->cancel();
    }
    void abortAll()
    {
        for (const WorkTicketPtr &t : tickets)
            t->abort();
    }
    PartFinish finish;

    void run(DbConnection &erp, int i, const SideStatement &statement)
    {
        try {
            ResultTable rows = erp.select(statement.sql, statement.params, statement.decimals);
            // Runs outside the lock, so that ranges can finish their rows in parallel. An
            // exception from it counts as a failure of the statement.
            if (finish)
                finish(rows, i);
            std::lock_guard guard(lock);
            results[size_t(i)] = std::move(rows);
        } catch (const CancelledError &) {
            // The whole read was cancelled, or another range failed first.
        } catch (...) {
            {
                std::lock_guard guard(lock);
                if (!error)
                    error = std::current_exception();
            }
            // The statements stopped by this end in CancelledError, which the handler above drops,
            // so error keeps the real cause.
            cancelAll();
        }
    }
    void done()
    {
        // A job's Finished object goes after run() has returned, so a count of zero means that
        // every side result or error is already stored.
        std::lock_guard guard(lock);
        --running;
        finished.notify_all();
    }
};

// Counts a range as finished when its job goes, whether it ran or was dropped unrun.
struct Finished {
    explicit Finished(std::shared_ptr<Split> s) : split(std::move(s)) {}
    Finished(const Finished &) = delete;
    Finished &operator=(const Finished &) = delete;
    ~Finished() { split->done(); }
    std::shared_ptr<Split> split;
};

// Writes placeholders, not values, and leaves out the side that is null. The text begins with AND,
// so the marker has to stand behind an existing condition.
void noteRange(QString &out, const QString &expression, const KeyRange &range)
{
    if (!range.from.isNull())
        out += QStringLiteral(" AND %1 >= :range_from").arg(expression);
    if (!range.below.isNull())
        out += QStringLiteral(" AND %1 < :range_below").arg(expression);
}
}  // namespace

// Copies the text between the markers and puts the condition in place of each one. A statement may
// hold several markers with different expressions; they share the same two parameters.
QString rangeSql(const QString &sql, const KeyRange &range)
{
    QString out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = sql.indexOf(kMarker, at);
        if (start < 0)
            break;
        const qsizetype end = sql.indexOf(kMarkerEnd, start + kMarker.size());
        if (end < 0)
            throw Error(QStringLiteral("An unclosed key range in a statement"));
        out += QStringView(sql).mid(at, start - at);
        noteRange(out, sql.mid(start + kMarker.size(), end - start - kMarker.size()).trimmed(), range);
        at = end + kMarkerEnd.size();
    }
    // A replaced marker moves at past its end, so zero here means that none was found. Running
    // such a statement per range would return all its rows once for each range.
    if (at == 0)
        throw Error(QStringLiteral("The statement has no place for a key range"));
    out += QStringView(sql).mid(at);
    return out;
}

// Binds just the names that noteRange writes for the same range. The parameters are taken by
// value, so each range adds to its own copy.
Params rangeParams(Params params, const KeyRange &range)
{
    if (!range.from.isNull())
        params.insert(QStringLiteral("range_from"), range.from);
    if (!range.below.isNull())
        params.insert(QStringLiteral("range_below"), range.below);
    return params;
}

// Bounds 10, 50, 50, 90 give three ranges: below 50, 50 up to but not including 90, and from 90
// on. The outer ends stay open, so a key lower than the first bound or higher than the last still
// falls into a range.
QList<KeyRange> keyRanges(const ResultTable &bounds)
{
    QList<QVariant> firsts;
    for (int r = 0; r < bounds.rowCount(); ++r) {
        const QVariant v = bounds.value(r, 0);
        // Compares with the last key kept, so duplicates are found only when the bounds come in
        // key order.
        if (!v.isNull() && (firsts.isEmpty() || firsts.last() != v))
            firsts << v;
    }
    QList<KeyRange> ranges;
    for (qsizetype i = 0; i < firsts.size(); ++i)
        ranges.append({i == 0 ? QVariant() : firsts[i], i + 1 < firsts.size() ? firsts[i + 1] : QVariant()});
    return ranges;
}

ResultTable selectSplit(WorkConnections &c, ConnectionId id, const SplitStatement &statement, const Params &params,
                        int parts, SplitPlan *plan, const PartFinish &eachPart)
{
    DbConnection &erp = c[id];
    QList<KeyRange> ranges;
    // A statement with no place for a range (an earlier form of it, say) runs whole.
    if (parts > 1 && statement.sql.contains(kMarker)) {
        // The extra parameter goes to the bounds statement alone; the ranges are built from the
        // untouched params.
        Params p = params;
        p.insert(QStringLiteral("parts"), parts);
        // The bounds are no rows of the result: the label line counts those only.
        WorkTicket *work = currentWork();
        if (work)
            work->setCountingRows(false);
        // Turns counting back on even when the bounds statement throws.
        const auto counting = qScopeGuard([work] {
            if (work)
                work->setCountingRows(true);
        });
        ranges = keyRanges(erp.select(statement.boundsSql, p));
    }
    // A single range would be the whole read anyway. Clearing the list sends it down the plain
    // path and lets the plan show that it ran whole.
    if (ranges.size() < 2)
        ranges.clear();
    if (plan)
        plan->ranges = ranges;
    if (ranges.isEmpty()) {
        ResultTable rows = erp.select(statement.sql, params);
        if (eachPart)
            eachPart(rows, 0);
        return rows;
    }

    QList<SideStatement> statements;
    for (const KeyRange &range : std::as_const(ranges))
        statements.append({rangeSql(statement.sql, range), rangeParams(params, range)});
    std::vector<ResultTable> results = selectSideBySide(c, id, statements, eachPart);
    // At least two ranges get this far, so there is a first result to append to.
    ResultTable out = std::move(results.front());
    for (size_t i = 1; i < results.size(); ++i)
        out.append(std::move(results[i]));
    return out;
}

std::vector<ResultTable> selectSideBySide(WorkConnections &c, ConnectionId id, const QList<SideStatement> &statements,
                                          const PartFinish &eachPart)
{
    WorkTicket *whole = currentWork();
    auto split = std::make_shared<Split>();
    const int n = int(statements.size());
    for (int i = 0; i < n; ++i)
        split->tickets.push_back(std::make_shared<WorkTicket>(whole));
    split->results.resize(size_t(n));
    split->finish = eachPart;
    split->running = n - 1;
    if (whole) {
        whole->setInterrupt([split] { split->cancelAll(); });
        whole->setAbort([split] { split->abortAll(); });
        // A cancel that came before the interrupt was set found nothing to stop.
        if (whole->isCancelled())
            split->cancelAll();
    }
    for (int i = 1; i < n; ++i) {
        // Shared, so that copies of the job count as one: done() runs when the last copy goes,
        // also when the job is dropped without running.
        auto finished = std::make_shared<Finished>(split);
        // Statement i goes to side i - 1, because statement 0 stays on this thread. The job holds
        // its own copy of the statement.
        c.side(i - 1).post(split->tickets[size_t(i)], c.settings(),
                           [finished, i, id, statement = statements[i]](WorkConnections &side) {
                               finished->split->run(side[id], i, statement);
                           });
    }
    if (n > 0) {
        // Statement 0 gets a ticket of its own like the others, so that a failing side statement
        // can stop it through cancelAll.
        CurrentWork scope(split->tickets[0].get());
        split->run(c[id], 0, statements[0]);
    }
    {
        std::unique_lock guard(split->lock);
        // run() keeps exceptions to itself, so this wait is reached after a failure too. Side jobs
        // may still be using eachPart and what it refers to until the count is zero.
        split->finished.wait(guard, [&] { return split->running == 0; });
    }
    if (whole)
        whole->clearInterrupt();
    // A stored error goes first, so a real failure is reported even if the work was cancelled as
    // well.
    if (split->error)
        std::rethrow_exception(split->error);
    if (whole)
        whole->throwIfCancelled();
    std::vector<ResultTable> out;
    out.reserve(size_t(n));
    for (std::optional<ResultTable> &r : split->results) {
        // A statement dropped unrun (its thread ending with the program) is a cancel.
        if (!r)
            throw CancelledError();
        out.push_back(std::move(*r));
    }
    return out;
}

}  // namespace zel
