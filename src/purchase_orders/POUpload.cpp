#include "purchase_orders/POUpload.h"

#include "base/Errors.h"
#include "data/DbConnection.h"
#include "data/MultiRowInsert.h"
#include "data/ServerFacts.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

namespace zel {

namespace {

QString headerSql() { return sqlText(QStringLiteral(":/purchase_orders/sql/Insert_header.sql")); }
QString lineSql() { return sqlText(QStringLiteral(":/purchase_orders/sql/Insert_line.sql")); }

// The line's values; docdate is the header's calendar date, the ERP line's own is not used.
Params lineParams(const PurchaseOrderLine &l, const QDate &docdate)
{
    return {
        {QStringLiteral("docno"), l.docno},
        {QStringLiteral("docdate"), docdate},
        {QStringLiteral("mydescription"), l.mydescription},
        {QStringLiteral("itemcode"), l.itemcode},
        {QStringLiteral("itemname"), l.itemname},
        {QStringLiteral("qty"), l.qty},
        {QStringLiteral("price"), l.price},
        {QStringLiteral("discountamount"), l.discountamount},
        {QStringLiteral("amount"), l.amount},
        {QStringLiteral("sorefno"), l.sorefno},
        {QStringLiteral("apcode"), l.apcode},
        {QStringLiteral("roworder"), l.roworder},
    };
}

} // namespace

int uploadPurchaseOrder(DbConnection &kr, const PurchaseOrder &h, const QList<PurchaseOrderLine> &lines,
                        const QString &user, const UploadOptions &options)
{
    const QDate docdate = h.docdate.date();
    const QString header = headerSql();
    qint64 packet = options.packetLimit;

    TransactionGuard tx(kr);
    if (options.lines == LineWrite::MultiRow && packet <= 0 && !lines.isEmpty())
        packet = mySqlServerFacts(kr, {}).maxAllowedPacket;
    kr.execute(header, {
        {QStringLiteral("roworder"), h.roworder},
        {QStringLiteral("docno"), h.docno},
        {QStringLiteral("docdate"), docdate},
        {QStringLiteral("ordertoarcode"), h.ordertoarcode},
        {QStringLiteral("mydescription"), h.mydescription},
        {QStringLiteral("postatus"), h.postatus},
        {QStringLiteral("totalamount"), h.totalamount},
        {QStringLiteral("discountamount"), h.discountamount},
        {QStringLiteral("netamount"), h.netamount},
        {QStringLiteral("sorefno"), h.sorefno},
        {QStringLiteral("zel_user"), user},
    });
    if (options.afterHeader)
        options.afterHeader();

    int statements = 0;
    if (options.lines == LineWrite::PerLine) {
        const QString sql = lineSql();
        for (const PurchaseOrderLine &l : lines) {
            kr.execute(sql, lineParams(l, docdate));
            ++statements;
        }
    } else {
        const MultiRowInsert insert(lineSql());
        QList<Params> rows;
        QList<qint64> sizes;
        rows.reserve(lines.size());
        for (const PurchaseOrderLine &l : lines) {
            rows.append(lineParams(l, docdate));
            sizes.append(MultiRowInsert::valueBytes(rows.last()));
        }
        for (const auto &[first, end] : insert.chunks(sizes, MultiRowInsert::packetBudget(packet))) {
            Params params;
            params.reserve((end - first) * insert.columns());
            for (int i = first; i < end; ++i)
                insert.bind(params, i - first, rows.at(i));
            kr.execute(insert.text(end - first), params);
            ++statements;
        }
    }
    tx.commit();
    return statements;
}

} // namespace zel
