#include "purchase_orders/POUpload.h"

#include "base/Errors.h"
#include "data/DbConnection.h"
#include "data/MultiRowInsert.h"
#include "data/SqlText.h"
#include "data/TransactionGuard.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <iterator>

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

// The header's texts; zel_user is the uploading user's name.
struct HeaderText {
    const char *name;
    const char *label;
};
const HeaderText HeaderTexts[] = {
    {"ordertoarcode", "รหัสลูกค้า"},
    {"mydescription", "คำอธิบาย"},
    {"sorefno", "เลขที่อ้างอิง"},
    {"zel_user", "ผู้ส่ง"},
};
const char *const HeaderPlace = "หัวใบสั่งซื้อ";

// Whether a column is one of the texts (LineTexts or HeaderTexts), whatever the server's case.
template <class Texts>
bool isTextOf(const Texts &texts, const QString &column)
{
    return std::any_of(std::begin(texts), std::end(texts),
                       [&](const auto &c) { return column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0; });
}

// What a server without strict mode adjusted in the header statement just run: true when a
// text was cut (measured afterwards), the rest named here.
bool noteHeaderWarnings(DbConnection &kr, QStringList &others)
{
    return warnedOfCutText(
        kr, [](const QString &column) { return isTextOf(HeaderTexts, column); },
        [&](int, const QString &message) { others << QStringLiteral("%1: %2").arg(QString::fromUtf8(HeaderPlace), message); });
}

// The stored texts of the header against what was sent.
QList<CutText> headerCuts(DbConnection &kr, const PurchaseOrder &h, const QString &user)
{
    const ResultTable t = kr.select(sqlText(QStringLiteral(":/purchase_orders/sql/QryPOHeader.sql")),
                                    {{QStringLiteral("docno"), h.docno}});
    QList<CutText> cuts;
    if (t.rowCount() == 0)
        return cuts;
    const QString sent[] = {h.ordertoarcode, h.mydescription, h.sorefno, user};
    for (size_t i = 0; i < std::size(HeaderTexts); ++i) {
        const HeaderText &c = HeaderTexts[i];
        const int chars = serverChars(sent[i]);
        const int kept = serverChars(t.text(0, QLatin1String(c.name)));
        if (kept < chars)
            cuts.append({0, {}, QLatin1String(c.name), chars, kept, QString::fromUtf8(HeaderPlace), QString::fromUtf8(c.label)});
    }
    return cuts;
}

// What the server adjusted in the line statement just run, lines [first, ...): the texts
// are measured afterwards (the warnings stop at max_error_count), the rest named here.
void noteWarnings(DbConnection &kr, const QList<PurchaseOrderLine> &lines, int first, bool &textCut,
                  QStringList &others)
{
    const bool cut = warnedOfCutText(
        kr, [](const QString &column) { return isTextOf(LineTexts, column); },
        [&](int row, const QString &message) {
            const int line = first + row;  // row counts from 1
            const QString where = line > first && line <= lines.size()
                                      ? QStringLiteral("บรรทัด %1 (%2)").arg(line).arg(lines.at(line - 1).itemcode)
                                      : QStringLiteral("บรรทัด");
            others << QStringLiteral("%1: %2").arg(where, message);
        });
    if (cut)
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
            const int sent = serverChars(l.*c.member);
            const int kept = serverChars(stored.table.text(it.value(), QLatin1String(c.name)));
            if (kept < sent)
                cuts.append({i + 1, l.itemcode, QLatin1String(c.name), sent, kept, {}, QString::fromUtf8(c.label)});
        }
    }
    return cuts;
}

// After a commit whose answer was lost: whether this upload's writes are stored, by what
// identifies them: the header written by this upload (zel_update no older than the upload)
// and every line of it by its key. Values are not compared: the supplier's side may have
// changed them since, and the server may have stored a text otherwise than it was sent.
bool storedByThisUpload(DbConnection &kr, const QString &docno, const QList<PurchaseOrderLine> &lines,
                        qint64 uploadSeconds)
{
    const ResultTable head = kr.select(sqlText(QStringLiteral(":/purchase_orders/sql/QryUploadedHeader.sql")),
                                       {{QStringLiteral("docno"), docno}});
    if (head.rowCount() != 1)
        return false;
    const QVariant age = head.value(0, QStringLiteral("age"));
    if (age.isNull() || age.toLongLong() > uploadSeconds + 1)
        return false;
    const StoredLines stored(kr, docno);
    for (const PurchaseOrderLine &l : lines)
        if (!stored.rowOf.contains(l.roworder))
            return false;
    return true;
}

}  // namespace

QString POUploadOutcome::warningText() const
{
    if (cuts.isEmpty() && otherWarnings.isEmpty())
        return {};
    QStringList out = cutTextLines(QStringLiteral("Kerrow"), cuts);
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
        const MultiRowInsert insert(sqlText(QStringLiteral(":/purchase_orders/sql/Insert_line.sql")));
        QList<qint64> sizes;
        sizes.reserve(rows.size());
        for (const Params &row : rows)
            sizes.append(MultiRowInsert::valueBytes(row));
        int statements = 0;
        for (const auto &[first, end] : insert.chunks(sizes, insert.budgetOn(kr, sizes, packetLimit))) {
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

    const QString label = QStringLiteral("ใบสั่งซื้อ %1").arg(h.docno);
    TransactionGuard tx(kr);
    POUploadOutcome out;
    try {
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

        const bool headerCut = noteHeaderWarnings(kr, out.otherWarnings);
        bool textCut = false;
        out.statements = writeLines(kr, rows, [&](int first) { noteWarnings(kr, lines, first, textCut, out.otherWarnings); });
        if (headerCut)
            out.cuts = headerCuts(kr, h, user);
        if (textCut)
            out.cuts += cutTexts(kr, h.docno, lines);
    } catch (const DbTooLargeError &e) {
        // A statement over the server's packet limit is refused before it is sent: the order is named.
        throw Error(e.textFor(label));
    }
    tx.commit([&](DbConnection &c) { return storedByThisUpload(c, h.docno, lines, clock.elapsed() / 1000); }, label);
    return out;
}

}  // namespace zel
