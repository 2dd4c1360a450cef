/*
 * Runs the exchange list's SQL on the connections it is given and joins the results into one
 * Listing. The search reads the orders first, fetches their uploaded lines, ERP rows and
 * sale-order lines in bulk by number, and passes both comparisons to po_state::withStates, which
 * adds the state columns. Each comparison ends in its own error text, so the rows come back even
 * when one fails, while a failed first query or a cancel leaves as an exception. DocumentDetail
 * reads a single document for the detail view.
 */
#include "purchase_orders/POList.h"

#include "data/SqlText.h"
#include "data/TransactionGuard.h"
#include "data/Work.h"
#include "data/DateRange.h"
#include "purchase_orders/NoticeLog.h"
#include "purchase_orders/POStates.h"

namespace zel {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/purchase_orders/sql/") + QLatin1String(name)); }

// Document numbers per statement: well inside SQL Server's 2,100 parameters.
constexpr int docnosPerStatement = 1000;

// The rows of `statement` for every docno, in runs the server takes; the runs' rows joined.
ResultTable selectForAll(DbConnection &c, const QString &statement, const QStringList &docnos, int *statements)
{
    ResultTable all;
    // With 1000 numbers to a run, 2,500 orders take three statements: 1000, 1000 and 500.
    for (const QStringList &run : inRuns(docnos, docnosPerStatement)) {
        Params params;
        const QString text = withList(statement, QStringLiteral("docnos"), run, params);
        ResultTable part = c.select(text, params);
        // Counted after the select has returned, so a statement that throws is not in the figure.
        if (statements)
            ++*statements;
        // The first run brings the columns and later runs add only rows, which relies on one
        // statement giving the same columns in every run.
        if (all.columns.isEmpty())
            all = std::move(part);
        else
            all.rows += part.rows;
    }
    return all;
}
}

ResultTable POList::uploadedOrders(DbConnection &kr, const QDate &from, const QDate &to) const
{
    static const QString statement = sql("QryPOList.sql");
    return kr.select(statement, dateRangeParams(from, to));
}

ResultTable POList::openOrders(DbConnection &kr) const
{
    static const QString statement = sql("QryPOOpen.sql");
    return kr.select(statement);
}

namespace {
QStringList numbersOf(const ResultTable &t, const QString &field)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        if (const QString n = t.text(r, field).trimmed(); !n.isEmpty())
            out << n;
    // Several orders may carry the same sale-order number; it is asked for once.
    out.removeDuplicates();
    return out;
}

// A comparison that fails says why and leaves the list and the other comparison standing;
// only a cancel ends the whole search.
template <class F>
QString failureOf(F &&compare)
{
    try {
        compare();
        return {};
    } catch (const CancelledError &) {
        // This handler stands before the one for std::exception because handlers are tried in
        // order: the other way round, a cancel derived from it would end up as a mere error text.
        throw;
    } catch (const std::exception &e) {
        return errorText(e);
    }
}
}  // namespace

POList::Listing POList::search(DbConnection &kr, DbConnection &erp, const Search &what, int answerHours) const
{
    static const QString lines = sql("QryPOLinesOf.sql");
    static const QString saleOrders = sql("QrySOLinesOf.sql");
    static const QString inErp = sqlText(QStringLiteral(":/purchase_orders/sql/erp/QryErpCompare.sql"));
    Listing out;
    const ResultTable rows = what.openOnly ? openOrders(kr) : uploadedOrders(kr, what.from, what.to);
    out.statements = 1;
    const QStringList docnos = numbersOf(rows, QStringLiteral("docno"));
    // The uploaded lines serve both comparisons: without them neither can be made.
    ResultTable sent;
    // With no orders listed the error stays empty and neither the lines nor the ERP are asked for.
    if (!docnos.isEmpty())
        out.comparisonError = failureOf([&] { sent = selectForAll(kr, lines, docnos, &out.statements); });
    // Copied before the ERP step can write its own error into comparisonError: missing lines stop
    // both comparisons, a failing ERP stops only its own.
    if (what.answers)
        out.answerError = out.comparisonError;
    if (!docnos.isEmpty() && out.comparisonError.isEmpty())
        out.comparisonError = failureOf([&] {
            out.checks = compareWithErp(rows, sent, selectForAll(erp, inErp, docnos, &out.statements));
        });
    const QStringList answered = numbersOf(rows, QStringLiteral("kr_saleorder"));
    if (what.answers && out.answerError.isEmpty())
        out.answerError = failureOf([&] {
            // With nothing answered no statement is sent, but the comparison still runs on the
            // empty table and counts as made.
            const ResultTable replies =
                answered.isEmpty() ? ResultTable{} : selectForAll(kr, saleOrders, answered, &out.statements);
            out.answers = compareAnswers(rows, sent, replies);
        });
    // Keeps the rule that an error text goes with an empty map.
    if (!out.comparisonError.isEmpty())
        out.checks.clear();
    const bool compared = what.answers && out.answerError.isEmpty();
    if (!compared)
        out.answers.clear();
    // The null pointer is what tells "not compared" from "compared, nothing found": answered
    // orders then become Answered instead of Matching or Differing.
    out.rows = po_state::withStates(rows, answerHours, out.checks, compared ? &out.answers : nullptr);
    return out;
}

ResultTable POList::orderLines(DbConnection &kr, const QString &docno) const
{
    static const QString statement = sql("QryPOLines.sql");
    return kr.select(statement, {{QStringLiteral("docno"), docno}});
}

void POList::deleteOrder(DbConnection &kr, const QVariant &id, const QString &docno) const
{
    // The commit is reached only when both deletes have returned, so an exception from either one
    // skips it.
    TransactionGuard tx(kr);
    kr.execute(sql("Delete_header.sql"), {{QStringLiteral("id"), id}});
    kr.execute(sql("Delete_lines.sql"), {{QStringLiteral("docno"), docno}});
    tx.commit();
}

// The kind only picks the two statements. Both take the same docno parameter, so load needs no
// case of its own.
DocumentDetail::DocumentDetail(Kind kind)
    : headerSql_(sql(kind == Kind::PurchaseOrder ? "QryPOHeader.sql" : "QrySOHeader.sql")),
      linesSql_(sql(kind == Kind::PurchaseOrder ? "QryPOLines.sql" : "QrySOLines.sql"))
{
}

DocumentDetail::Rows DocumentDetail::load(DbConnection &kr, const QString &docno) const
{
    const Params params{{QStringLiteral("docno"), docno}};
    Rows r;
    r.header = kr.select(headerSql_, params);
    r.lines = kr.select(linesSql_, params);
    return r;
}

DocumentDetail::Rows DocumentDetail::load(DbConnection &kr, DbConnection &zel, const QString &docno) const
{
    Rows r = load(kr, docno);
    r.notices = notice_log::history(zel, docno, &r.noticesMissing);
    return r;
}

}  // namespace zel
