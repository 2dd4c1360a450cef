#include "invoice_upload/LomarSO.h"

#include "base/Errors.h"
#include "data/MultiRowInsert.h"
#include "data/ServerFacts.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

#include <QHash>

namespace zel {

const QString LomarSO::ExchangeDatabase = QStringLiteral("vozuzudiru");

namespace {

QString sql(const char *name) { return sqlText(QStringLiteral(":/invoice_upload/sql/") + QLatin1String(name)); }

const QString InvoiceTable = QStringLiteral("ap_invoioce_detail");
const QString LineTable = QStringLiteral("ap_invoioce_detailsub");

QString text(const QVariant &v) { return v.isNull() ? QStringLiteral("") : v.toString(); }

QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QDate: return v.toDate();
    default: {
        // A driver that hands the date-time over as text: its first ten characters are the date.
        const QString s = v.toString().trimmed();
        return QDate::fromString(s.left(10), Qt::ISODate);
    }
    }
}

// Bound values: text as it is, the date as "yyyy-mm-dd", NULL for an absent date or amount.
QVariant bindDate(const QDate &d) { return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(); }
QVariant bindNumber(const std::optional<DecimalText> &n) { return n ? QVariant(*n) : QVariant(); }

QList<QVariant> values(const UploadedInvoice &r)
{
    return {r.docno, bindDate(r.docdate), r.arcode, r.description, bindNumber(r.totalamount), r.roworder};
}

QList<QVariant> values(const UploadedInvoiceLine &r)
{
    return {r.docno, bindDate(r.docdate), r.arcode, r.itemcode, r.itemname, bindNumber(r.qty),
            bindNumber(r.price), bindNumber(r.discount), bindNumber(r.amount), r.roworder};
}

// The documents' numbers compare as the databases compare them: without regard to case
// and to trailing blanks.
QString docKey(const QString &docno)
{
    qsizetype end = docno.size();
    while (end > 0 && docno.at(end - 1) == u' ')
        --end;
    return docno.left(end).toCaseFolded();
}

// Switches a connection's current database and back, whatever happens in between.
class DatabaseSwitch {
public:
    DatabaseSwitch(DbConnection &c, const QString &db) : c_(c), previous_(c.database()) { c_.setDatabase(db); }
    ~DatabaseSwitch()
    {
        try {
            c_.setDatabase(previous_);
        } catch (...) {
            // Only refused inside a transaction, and the guard inside has ended it.
        }
    }
    DatabaseSwitch(const DatabaseSwitch &) = delete;
    DatabaseSwitch &operator=(const DatabaseSwitch &) = delete;

private:
    DbConnection &c_;
    QString previous_;
};

void checkTables(const MySqlServerFacts &facts)
{
    for (const QString &table : {InvoiceTable, LineTable}) {
        const auto it = facts.engines.constFind(table);
        if (it == facts.engines.constEnd())
            throw Error(QStringLiteral("ไม่พบตาราง %1 ในฐานข้อมูล %2").arg(table, LomarSO::ExchangeDatabase));
        if (!isTransactionalEngine(it.value()))
            throw Error(QStringLiteral("ตาราง %1 ในฐานข้อมูล %2 เป็น %3 ซึ่งใช้ transaction ไม่ได้ "
                                       "จึงไม่ได้นำเข้าข้อมูล และไม่ได้เปลี่ยนแปลงข้อมูลเดิม (ต้องเป็น InnoDB)")
                            .arg(table, LomarSO::ExchangeDatabase, it.value()));
    }
}

} // namespace

ResultTable LomarSO::QryInvoice(DbConnection &erp, const QString &arcode) const
{
    static const QString statement = sql("erp/QryInvoice.sql");
    return erp.select(statement, {{QStringLiteral("arcode"), arcode}}, DbConnection::Decimals::Exact);
}

ResultTable LomarSO::QryInvoiceSub(DbConnection &erp, const QString &docno) const
{
    static const QString statement = sql("erp/QryInvoiceSub.sql");
    return erp.select(statement, {{QStringLiteral("docno"), docno}}, DbConnection::Decimals::Exact);
}

namespace {
// Field positions resolved once per result, not once per value.
struct Fields {
    QList<int> at;
    Fields(const ResultTable &t, std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            const int c = t.columnIndex(QLatin1String(n));
            if (c < 0)
                throw Error(QStringLiteral("Field '%1' not found").arg(QLatin1String(n)));
            at << c;
        }
    }
};
const std::initializer_list<const char *> InvoiceFieldNames{"docno", "docdate", "arcode", "description", "totalamount", "roworder"};
const std::initializer_list<const char *> LineFieldNames{"docno", "docdate", "arcode", "itemcode", "itemname",
                                                         "qty", "price", "discount", "amount", "roworder"};

UploadedInvoice invoiceAt(const ResultTable &t, int row, const Fields &f)
{
    const QList<QVariant> &v = t.rows.at(row);
    UploadedInvoice r;
    r.docno = text(v[f.at[0]]);
    r.docdate = dateOf(v[f.at[1]]);
    r.arcode = text(v[f.at[2]]);
    r.description = text(v[f.at[3]]);
    r.totalamount = decimalText(v[f.at[4]]);
    r.roworder = v[f.at[5]].toInt();
    return r;
}

UploadedInvoiceLine lineAt(const ResultTable &t, int row, const Fields &f)
{
    const QList<QVariant> &v = t.rows.at(row);
    UploadedInvoiceLine r;
    r.docno = text(v[f.at[0]]);
    r.docdate = dateOf(v[f.at[1]]);
    r.arcode = text(v[f.at[2]]);
    r.itemcode = text(v[f.at[3]]);
    r.itemname = text(v[f.at[4]]);
    r.qty = decimalText(v[f.at[5]]);
    r.price = decimalText(v[f.at[6]]);
    r.discount = decimalText(v[f.at[7]]);
    r.amount = decimalText(v[f.at[8]]);
    r.roworder = v[f.at[9]].toInt();
    return r;
}
} // namespace

UploadedInvoice LomarSO::invoiceRow(const ResultTable &t, int row) { return invoiceAt(t, row, Fields(t, InvoiceFieldNames)); }

UploadedInvoiceLine LomarSO::lineRow(const ResultTable &t, int row) { return lineAt(t, row, Fields(t, LineFieldNames)); }

LomarSO::Outcome LomarSO::Upload(DbConnection &exchange, DbConnection &erp, const QString &arcode,
                                 const ResultTable &invoices, Mode mode, const Progress &progress) const
{
    Outcome out;
    const int n = invoices.rowCount();

    // Batched: every line the upload needs, read before anything changes on the exchange side.
    QList<QList<UploadedInvoiceLine>> lines;
    if (mode == Mode::Batched && n > 0) {
        const ResultTable t = erp.select(sql("erp/QryInvoiceSubAll.sql"), {{QStringLiteral("arcode"), arcode}},
                                         DbConnection::Decimals::Exact);
        ++out.erpStatements;
        QHash<QString, int> invoiceIndex;
        invoiceIndex.reserve(n);
        for (int i = 0; i < n; ++i)
            invoiceIndex.insert(docKey(invoices.text(i, QStringLiteral("docno"))), i);
        lines.resize(n);
        const Fields f(t, LineFieldNames);
        for (int r = 0; r < t.rowCount(); ++r) {
            const auto it = invoiceIndex.constFind(docKey(t.rows[r][f.at[0]].toString()));
            if (it != invoiceIndex.constEnd())  // an invoice added since the list was run is not sent
                lines[it.value()].append(lineAt(t, r, f));
        }
    }

    DatabaseSwitch toExchange(exchange, ExchangeDatabase);
    const MySqlServerFacts facts = mySqlServerFacts(exchange, {InvoiceTable, LineTable});
    checkTables(facts);

    TransactionGuard transaction(exchange);
    // Lines first: those of the account's earlier invoices go too, whatever their own arcode,
    // then the lines and invoices of the arcode. Each statement finds its rows by an index.
    for (const char *name : {"DeleteInvoiceLinesOfInvoices.sql", "DeleteInvoiceLines.sql", "DeleteInvoices.sql"}) {
        exchange.execute(sql(name), {{QStringLiteral("arcode"), arcode}});
        ++out.exchangeStatements;
    }
    if (n == 0) {
        transaction.commit();
        return out;
    }
    if (mode == Mode::PerRow)
        uploadPerRow(exchange, erp, invoices, out, progress);
    else
        uploadBatched(exchange, invoices, lines, facts.maxAllowedPacket, out, progress);
    transaction.commit();
    out.result = Result::Done;
    out.invoices = n;
    return out;
}

void LomarSO::uploadPerRow(DbConnection &exchange, DbConnection &erp, const ResultTable &list, Outcome &out,
                           const Progress &progress) const
{
    const QString insertInvoice = sql("InsertInvoice.sql"), insertLine = sql("InsertInvoiceLine.sql");
    static const QStringList invoiceNames{"docno", "docdate", "arcode", "description", "totalamount", "roworder"};
    static const QStringList lineNames{"docno", "docdate", "arcode", "itemcode", "itemname",
                                       "qty", "price", "discount", "amount", "roworder"};
    const Fields invoiceFields(list, InvoiceFieldNames);
    for (int i = 0; i < list.rowCount(); ++i) {
        const QList<QVariant> head = values(invoiceAt(list, i, invoiceFields));
        Params headParams;
        for (int c = 0; c < invoiceNames.size(); ++c)
            headParams.insert(invoiceNames[c], head[c]);
        exchange.execute(insertInvoice, headParams);
        ++out.exchangeStatements;

        const ResultTable sub = QryInvoiceSub(erp, list.text(i, QStringLiteral("docno")));
        ++out.erpStatements;
        const Fields lineFields(sub, LineFieldNames);
        for (int r = 0; r < sub.rowCount(); ++r) {
            const QList<QVariant> line = values(lineAt(sub, r, lineFields));
            Params lineParams;
            for (int c = 0; c < lineNames.size(); ++c)
                lineParams.insert(lineNames[c], line[c]);
            exchange.execute(insertLine, lineParams);
            ++out.exchangeStatements;
            ++out.lines;
        }
        if (progress)
            progress(i + 1);
    }
}

void LomarSO::uploadBatched(DbConnection &exchange, const ResultTable &list, QList<QList<UploadedInvoiceLine>> &lines,
                            qint64 maxPacket, Outcome &out, const Progress &progress)
{
    const int n = list.rowCount();
    const qint64 budget = MultiRowInsert::packetBudget(maxPacket);

    // Rows in the order one statement per row would write them; lastRowOf[i] is the index
    // one past invoice i's last line, so progress can follow the chunks.
    QList<QList<QVariant>> heads, subs;
    heads.reserve(n);
    QList<int> lastRowOf(n);
    const Fields invoiceFields(list, InvoiceFieldNames);
    for (int i = 0; i < n; ++i) {
        heads.append(values(invoiceAt(list, i, invoiceFields)));
        for (const UploadedInvoiceLine &l : lines[i])
            subs.append(values(l));
        lastRowOf[i] = int(subs.size());
    }
    lines = {};  // the bound values are all that is needed from here on

    int reported = 0;
    auto report = [&](int headsDone, int subsDone) {
        int done = reported;
        while (done < n && done < headsDone && lastRowOf[done] <= subsDone)
            ++done;
        for (int k = reported + 1; k <= done; ++k)
            if (progress)
                progress(k);
        reported = done;
    };

    auto writeAll = [&](const MultiRowInsert &insert, const QList<QList<QVariant>> &rows, auto &&after) {
        QList<qint64> sizes;
        sizes.reserve(rows.size());
        for (const QList<QVariant> &r : rows)
            sizes.append(MultiRowInsert::valueBytes(r));
        for (const auto &[from, to] : insert.chunks(sizes, budget)) {
            Params params;
            params.reserve((to - from) * insert.columns());
            for (int r = from; r < to; ++r)
                insert.bind(params, r - from, rows[r]);
            exchange.execute(insert.text(to - from), params);
            ++out.exchangeStatements;
            after(to);
        }
    };

    writeAll(MultiRowInsert(sql("InsertInvoice.sql")), heads, [&](int done) { report(done, 0); });
    writeAll(MultiRowInsert(sql("InsertInvoiceLine.sql")), subs, [&](int done) { report(n, done); });
    report(n, int(subs.size()));
    out.lines = int(subs.size());
}

} // namespace zel
