#include "purchase_orders/POUpload.h"

#include "base/Errors.h"
#include "data/DbConnection.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

#include <QRegularExpression>

namespace zel {

namespace {

QString headerSql() { return sqlText(QStringLiteral(":/purchase_orders/sql/Insert_header.sql")); }
QString lineSql() { return sqlText(QStringLiteral(":/purchase_orders/sql/Insert_line.sql")); }

// The line's values; docdate is the header's calendar date, the ERP line's own is not used.
Params lineParams(const PurchaseOrderLine &l, const QDate &docdate, const QString &suffix = {})
{
    return {
        {QStringLiteral("docno") + suffix, l.docno},
        {QStringLiteral("docdate") + suffix, docdate},
        {QStringLiteral("mydescription") + suffix, l.mydescription},
        {QStringLiteral("itemcode") + suffix, l.itemcode},
        {QStringLiteral("itemname") + suffix, l.itemname},
        {QStringLiteral("qty") + suffix, l.qty},
        {QStringLiteral("price") + suffix, l.price},
        {QStringLiteral("discountamount") + suffix, l.discountamount},
        {QStringLiteral("amount") + suffix, l.amount},
        {QStringLiteral("sorefno") + suffix, l.sorefno},
        {QStringLiteral("apcode") + suffix, l.apcode},
        {QStringLiteral("roworder") + suffix, l.roworder},
    };
}

// What one line adds to a statement on the wire, roughly but never less: each value's
// bytes with its length prefix and type, and the tuple's share of the text.
qint64 lineBytes(const PurchaseOrderLine &l)
{
    qint64 n = 12 * (9 + 2) + 6 * 8 + 200;
    for (const QString *t : {&l.docno, &l.mydescription, &l.itemcode, &l.itemname, &l.sorefno, &l.apcode})
        n += t->toUtf8().size();
    return n;
}

struct Template {
    QString head, tuple, tail;
};

Template splitLineSql()
{
    const QString sql = lineSql();
    static const QRegularExpression re(
        QStringLiteral(R"(^(.*?\bvalues\s*)(\([^()]*\))(\s*on\s+duplicate\s+key\s+update\b.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        throw Error(QStringLiteral("Insert_line.sql: no values tuple before ON DUPLICATE KEY UPDATE"));
    return {m.captured(1), m.captured(2), m.captured(3)};
}

constexpr int maxPlaceholders = 65535;  // of one prepared statement
constexpr int paramsPerLine = 12;

} // namespace

QString multiRowLineSql(int rows)
{
    const Template t = splitLineSql();
    static const QRegularExpression name(QStringLiteral(R"(:([A-Za-z_][A-Za-z0-9_]*))"));
    QString out = t.head;
    out.reserve(t.head.size() + rows * (t.tuple.size() + 40) + t.tail.size());
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            out += QStringLiteral(",\n  ");
        QString tuple = t.tuple;
        tuple.replace(name, QStringLiteral(":\\1_%1").arg(i));
        out += tuple;
    }
    return out + t.tail;
}

int uploadPurchaseOrder(DbConnection &kr, const PurchaseOrder &h, const QList<PurchaseOrderLine> &lines,
                        const QString &user, const UploadOptions &options)
{
    const QDate docdate = h.docdate.date();
    const QString header = headerSql();
    qint64 packet = options.packetLimit;

    TransactionGuard tx(kr);
    if (options.lines == LineWrite::MultiRow && packet <= 0 && !lines.isEmpty()) {
        const ResultTable r = kr.select(sqlText(QStringLiteral(":/purchase_orders/sql/Max_packet.sql")));
        packet = r.isEmpty() ? 0 : r.value(0, QStringLiteral("max_allowed_packet")).toLongLong();
        if (packet <= 0)
            packet = 1024 * 1024;  // the protocol's own floor for a server that will not say
    }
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
        // The text and the values travel in packets of their own (prepare, execute);
        // counting both against half the limit leaves room for the protocol's bytes.
        // A line too big for that goes alone, as it would one by one.
        const qint64 budget = packet / 2;
        const qint64 fixed = lineSql().toUtf8().size();
        for (qsizetype first = 0; first < lines.size();) {
            qsizetype end = first;
            qint64 bytes = fixed;
            while (end < lines.size() && (end - first) * paramsPerLine + paramsPerLine <= maxPlaceholders) {
                const qint64 more = lineBytes(lines.at(end));
                if (end > first && bytes + more > budget)
                    break;
                bytes += more;
                ++end;
            }
            Params params;
            params.reserve((end - first) * paramsPerLine);
            for (qsizetype i = first; i < end; ++i)
                params.insert(lineParams(lines.at(i), docdate, QStringLiteral("_%1").arg(i - first)));
            kr.execute(multiRowLineSql(int(end - first)), params);
            ++statements;
            first = end;
        }
    }
    tx.commit();
    return statements;
}

} // namespace zel
