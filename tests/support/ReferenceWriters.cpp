/*
 * Builds writers that send one INSERT per row, for purchase-order lines and for invoices with
 * their lines, and picks between them and the batched ones. Each writer is a callable that runs
 * only when handed its connection and rows. The invoice writer alternates between two connections:
 * it writes an invoice, reads its lines from the ERP, then writes those, counting statements as it
 * goes.
 */
#include "support/ReferenceWriters.h"

#include "data/MultiRowInsert.h"
#include "data/SqlText.h"

namespace zel::test {

namespace {
// The single-row statement with one row's values bound by its own parameter names.
Params byName(const MultiRowInsert &insert, const QList<QVariant> &values)
{
    // Names and values pair up by position, so the values must be in the statement's own column
    // order. A list that is too short binds invalid variants for the rest.
    Params p;
    for (int c = 0; c < insert.columns(); ++c)
        p.insert(insert.names().at(c), values.value(c));
    return p;
}
}  // namespace

LineWriter perLineWriter()
{
    return [](DbConnection &kr, const QList<Params> &rows, const std::function<void(int)> &wrote) {
        const QString sql = sqlText(QStringLiteral(":/purchase_orders/sql/Insert_line.sql"));
        // wrote gets the zero-based index only after its row went in; a throwing execute ends the
        // loop before that call.
        for (int i = 0; i < rows.size(); ++i) {
            kr.execute(sql, rows.at(i));
            wrote(i);
        }
        return int(rows.size());
    };
}

LineWriter lineWriter(LineWay way, qint64 packetLimit)
{
    return way == LineWay::PerLine ? perLineWriter() : multiRowLines(packetLimit);
}

LomarSO::Writer perRowWriter()
{
    // The returned callable holds erp and list by reference, so both must outlive it.
    return [](DbConnection &erp, const QString &, const ResultTable &list, LomarSO::Outcome &) -> LomarSO::RowWrite {
        // Each invoice's lines are read in turn, between its writes.
        return [&erp, &list](DbConnection &exchange, qint64, LomarSO::Outcome &out, LomarSO::Written &written,
                             const LomarSO::Progress &progress) {
            const QString invoiceSql = sqlText(QStringLiteral(":/invoice_upload/sql/InsertInvoice.sql"));
            const QString lineSql = sqlText(QStringLiteral(":/invoice_upload/sql/InsertInvoiceLine.sql"));
            // These two only supply the parameter names; the statements run are the single-row
            // texts.
            const MultiRowInsert invoiceInsert(invoiceSql), lineInsert(lineSql);
            for (int i = 0; i < list.rowCount(); ++i) {
                const QList<QVariant> head = LomarSO::boundValues(LomarSO::invoiceRow(list, i));
                written.addInvoice(head);
                exchange.execute(invoiceSql, byName(invoiceInsert, head));
                written.inserted(exchange, true);
                ++out.exchangeStatements;

                const ResultTable sub = LomarSO().QryInvoiceSub(erp, list.text(i, QStringLiteral("docno")));
                // Two invoices with 3 and 0 lines end with 2 ERP statements, 5 exchange statements
                // and 3 lines.
                ++out.erpStatements;
                for (int r = 0; r < sub.rowCount(); ++r) {
                    const QList<QVariant> line = LomarSO::boundValues(LomarSO::lineRow(sub, r));
                    written.addLine(line);
                    exchange.execute(lineSql, byName(lineInsert, line));
                    written.inserted(exchange, false);
                    ++out.exchangeStatements;
                    ++out.lines;
                }
                if (progress)
                    progress(i + 1);
            }
        };
    };
}

LomarSO::Writer invoiceWriter(InvoiceWay way)
{
    return way == InvoiceWay::PerRow ? perRowWriter() : LomarSO::batched();
}

}  // namespace zel::test
