#include "purchase_orders/POUpload.h"

#include "base/Errors.h"
#include "data/DbConnection.h"
#include "data/MultiRowInsert.h"
#include "data/ServerFacts.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

#include <QElapsedTimer>
#include <QHash>

namespace zel {

namespace {

QString headerSql() { return sqlText(QStringLiteral(":/purchase_orders/sql/Insert_header.sql")); }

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

// Characters as the server counts them (code points, not UTF-16 units).
int chars(const QString &s) { return int(s.toUcs4().size()); }

struct TextColumn {
    const char *name;
    const char *label;
    QString PurchaseOrderLine::*member;
};
const TextColumn LineTexts[] = {
    {"mydescription", "คำอธิบาย", &PurchaseOrderLine::mydescription},
    {"itemcode", "รหัสสินค้า", &PurchaseOrderLine::itemcode},
    {"itemname", "ชื่อสินค้า", &PurchaseOrderLine::itemname},
    {"sorefno", "เลขที่อ้างอิง", &PurchaseOrderLine::sorefno},
    {"apcode", "รหัสผู้จำหน่าย", &PurchaseOrderLine::apcode},
};

bool isLineText(const QString &column)
{
    for (const TextColumn &c : LineTexts)
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "... for column 'itemname' at row 3": the column and the row of the statement, from 1.
// Read by hand: a regular expression leaves the worker thread a stack to free at its end.
std::pair<QString, int> columnAndRow(const QString &message)
{
    const QString lead = QStringLiteral("column '"), at = QStringLiteral("' at row ");
    const qsizetype c = message.indexOf(lead);
    if (c < 0)
        return {};
    const qsizetype start = c + lead.size();
    const qsizetype end = message.indexOf(at, start);
    if (end < 0)
        return {};
    return {message.mid(start, end - start), message.mid(end + at.size()).trimmed().toInt()};
}

// What the server adjusted in the line statement just run, lines [first, ...): the texts
// are measured afterwards (the warnings stop at max_error_count), the rest named here.
void noteWarnings(DbConnection &kr, const QList<PurchaseOrderLine> &lines, int first, bool &textCut,
                  QStringList &others)
{
    unsigned count = 0;
    const QList<DbConnection::Warning> warnings = kr.lastWarnings(&count);
    for (const DbConnection::Warning &w : warnings) {
        const auto [column, row] = columnAndRow(w.message);
        if (isLineText(column)) {
            textCut = true;
            continue;
        }
        const int line = first + row;  // row counts from 1
        const QString where = line > first && line <= lines.size()
            ? QStringLiteral("บรรทัด %1 (%2)").arg(line).arg(lines.at(line - 1).itemcode)
            : QStringLiteral("บรรทัด");
        others << QStringLiteral("%1: %2").arg(where, w.message);
    }
    // Past the list's end there may be more cut texts.
    if (count > unsigned(warnings.size()))
        textCut = true;
}

// The order's lines as the exchange holds them, found by roworder.
struct StoredLines {
    ResultTable table;
    QHash<int, int> rowOf;
    StoredLines(DbConnection &kr, const QString &docno)
        : table(kr.select(sqlText(QStringLiteral(":/purchase_orders/sql/QryPOLines.sql")),
                          {{QStringLiteral("docno"), docno}}))
    {
        for (int r = 0; r < table.rowCount(); ++r)
            rowOf.insert(table.value(r, QStringLiteral("roworder")).toInt(), r);
    }
};

// The stored texts of the order's lines against what was sent.
QList<CutText> cutTexts(DbConnection &kr, const QString &docno, const QList<PurchaseOrderLine> &lines)
{
    const StoredLines stored(kr, docno);
    QList<CutText> cuts;
    for (int i = 0; i < lines.size(); ++i) {
        const PurchaseOrderLine &l = lines.at(i);
        const auto it = stored.rowOf.constFind(l.roworder);
        if (it == stored.rowOf.constEnd())
            continue;
        for (const TextColumn &c : LineTexts) {
            const int sent = chars(l.*c.member);
            const int kept = chars(stored.table.text(it.value(), QLatin1String(c.name)));
            if (kept < sent)
                cuts.append({i + 1, l.itemcode, QLatin1String(c.name), sent, kept});
        }
    }
    return cuts;
}

// A text as stored: whole, or cut by the server to fit its column.
bool sameText(const QString &stored, const QString &sent)
{
    return stored == sent || (stored.size() < sent.size() && sent.startsWith(stored));
}

bool sameNumber(const QVariant &stored, const DecimalText &sent)
{
    return !stored.isNull() && stored.toDouble() == sent.toDouble();
}

// After a commit whose answer was lost: the order as it was written, header and every
// line, the header written by this upload (zel_update no older than it).
bool storedAsWritten(DbConnection &kr, const PurchaseOrder &h, const QList<PurchaseOrderLine> &lines,
                     const QString &user, qint64 uploadSeconds)
{
    const ResultTable head = kr.select(sqlText(QStringLiteral(":/purchase_orders/sql/QryUploadedHeader.sql")),
                                       {{QStringLiteral("docno"), h.docno}});
    if (head.rowCount() != 1)
        return false;
    const auto v = [&](const char *c) { return head.value(0, QLatin1String(c)); };
    const QVariant age = v("age");
    if (age.isNull() || age.toLongLong() > uploadSeconds + 1
        || v("docdate").toDate() != h.docdate.date() || v("postatus").toInt() != h.postatus
        || !sameText(v("ordertoarcode").toString(), h.ordertoarcode) || !sameText(v("mydescription").toString(), h.mydescription)
        || !sameText(v("sorefno").toString(), h.sorefno) || !sameText(v("zel_user").toString(), user)
        || !sameNumber(v("totalamount"), h.totalamount) || !sameNumber(v("discountamount"), h.discountamount)
        || !sameNumber(v("netamount"), h.netamount))
        return false;
    const StoredLines stored(kr, h.docno);
    for (const PurchaseOrderLine &l : lines) {
        const auto it = stored.rowOf.constFind(l.roworder);
        if (it == stored.rowOf.constEnd())
            return false;
        const auto s = [&](const char *c) { return stored.table.value(it.value(), QLatin1String(c)); };
        if (s("docdate").toDate() != h.docdate.date())
            return false;
        for (const TextColumn &c : LineTexts)
            if (!sameText(s(c.name).toString(), l.*c.member))
                return false;
        if (!sameNumber(s("qty"), l.qty) || !sameNumber(s("price"), l.price)
            || !sameNumber(s("discountamount"), l.discountamount) || !sameNumber(s("amount"), l.amount))
            return false;
    }
    return true;
}

QString columnLabel(const QString &column)
{
    for (const TextColumn &c : LineTexts)
        if (column == QLatin1String(c.name))
            return QString::fromUtf8(c.label);
    return column;
}

} // namespace

QString POUploadOutcome::warningText() const
{
    if (cuts.isEmpty() && otherWarnings.isEmpty())
        return {};
    QStringList out;
    if (!cuts.isEmpty()) {
        out << QStringLiteral("ข้อความยาวเกินช่องในตารางของ Kerrow จึงถูกตัด:");
        for (const CutText &c : cuts)
            out << QStringLiteral("บรรทัด %1 (%2) %3 %4: %5 ตัวอักษร ตัดเหลือ %6")
                       .arg(c.line)
                       .arg(c.itemcode, columnLabel(c.column), c.column)
                       .arg(c.sent)
                       .arg(c.stored);
    }
    if (!otherWarnings.isEmpty()) {
        out << QStringLiteral("ค่าที่เซิร์ฟเวอร์ปรับให้เข้ากับช่อง:");
        out << otherWarnings;
    }
    return out.join(u'\n');
}

LineWriter multiRowLines(qint64 packetLimit)
{
    return [packetLimit](DbConnection &kr, const QList<Params> &rows, const std::function<void(int)> &wrote) {
        if (rows.isEmpty())
            return 0;
        const qint64 packet = packetLimit > 0 ? packetLimit : mySqlServerFacts(kr, {}).maxAllowedPacket;
        const MultiRowInsert insert(sqlText(QStringLiteral(":/purchase_orders/sql/Insert_line.sql")));
        QList<qint64> sizes;
        sizes.reserve(rows.size());
        for (const Params &row : rows)
            sizes.append(MultiRowInsert::valueBytes(row));
        int statements = 0;
        for (const auto &[first, end] : insert.chunks(sizes, MultiRowInsert::packetBudget(packet))) {
            Params params;
            params.reserve((end - first) * insert.columns());
            for (int i = first; i < end; ++i)
                insert.bind(params, i - first, rows.at(i));
            kr.execute(insert.text(end - first), params);
            ++statements;
            wrote(first);
        }
        return statements;
    };
}

POUploadOutcome uploadPurchaseOrder(DbConnection &kr, const PurchaseOrder &h, const QList<PurchaseOrderLine> &lines,
                                    const QString &user, const LineWriter &writeLines)
{
    QElapsedTimer clock;
    clock.start();
    const QDate docdate = h.docdate.date();
    QList<Params> rows;
    rows.reserve(lines.size());
    for (const PurchaseOrderLine &l : lines)
        rows.append(lineParams(l, docdate));

    TransactionGuard tx(kr);
    kr.execute(headerSql(), {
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

    POUploadOutcome out;
    bool textCut = false;
    out.statements = writeLines(kr, rows, [&](int first) { noteWarnings(kr, lines, first, textCut, out.otherWarnings); });
    if (textCut)
        out.cuts = cutTexts(kr, h.docno, lines);
    tx.commit([&](DbConnection &c) { return storedAsWritten(c, h, lines, user, clock.elapsed() / 1000); },
              QStringLiteral("ใบสั่งซื้อ %1").arg(h.docno));
    return out;
}

} // namespace zel
