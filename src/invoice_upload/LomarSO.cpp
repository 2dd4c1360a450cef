/*
 * Replaces one account's invoices and lines in a MySQL exchange database with those of the ERP.
 * Upload() has the Writer read the ERP, then deletes the old rows and writes the new ones in one
 * transaction. batched() supplies a writer that fetches all lines at once and passes them to
 * writeBatched() for multi-row inserts. Written records what was sent, to find cut texts and to
 * check the commit. The order of values in boundValues() is relied on by the amount flags and by
 * the positions Written reads, so these change together.
 */
#include "invoice_upload/LomarSO.h"

#include "base/Errors.h"
#include "data/MultiRowInsert.h"
#include "data/ServerFacts.h"
#include "data/SqlText.h"
#include "data/TransactionGuard.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>

namespace zel {

const QString LomarSO::ExchangeDatabase = QStringLiteral("vozuzudiru");

namespace {

QString sql(const char *name) { return sqlText(QStringLiteral(":/invoice_upload/sql/") + QLatin1String(name)); }

const QString InvoiceTable = QStringLiteral("ap_invoioce_detail");
const QString LineTable = QStringLiteral("ap_invoioce_detailsub");

// A null text field becomes a string here, so in the row structs only dates and amounts can be
// absent.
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
        // "2024-03-05 00:00:00" gives 5 March 2024. Text that does not begin with an ISO date
        // gives an invalid date, which bindDate() turns into NULL.
        return QDate::fromString(s.left(10), Qt::ISODate);
    }
    }
}

// Bound values: text as it is, the date as "yyyy-mm-dd", NULL for an absent date or amount.
QVariant bindDate(const QDate &d) { return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(); }
QVariant bindNumber(const std::optional<DecimalText> &n) { return n ? QVariant(*n) : QVariant(); }

// The documents' numbers compare as the databases compare them: without regard to case
// and to trailing blanks.
QString docKey(const QString &docno)
{
    // "AB12  " and "ab12" give the same key. Blanks in front or in the middle still count.
    qsizetype end = docno.size();
    while (end > 0 && docno.at(end - 1) == u' ')
        --end;
    return docno.left(end).toCaseFolded();
}

// Switches a connection's current database and back, whatever happens in between.
class DatabaseSwitch {
public:
    // The old name is read before the switch, as the members are initialised ahead of the body.
    DatabaseSwitch(DbConnection &c, const QString &db) : c_(c), previous_(c.database()) { c_.setDatabase(db); }
    ~DatabaseSwitch()
    {
        // An exception leaving a destructor while another is under way would end the program, so
        // none gets out.
        try {
            c_.setDatabase(previous_);
        } catch (...) {
            // Only refused inside a transaction, and the guard inside has ended it.
        }
    }
    // A copy would switch the connection back a second time.
    DatabaseSwitch(const DatabaseSwitch &) = delete;
    DatabaseSwitch &operator=(const DatabaseSwitch &) = delete;

private:
    DbConnection &c_;
    QString previous_;
};

// A DECIMAL(19,4) as the server writes it out: four decimals, half away from zero.
QString atScale4(const QString &decimal)
{
    // Works on the digits as text, so that no binary rounding creeps in: 12.34567 becomes 12.3457.
    // Only a number in exponent form takes the way through a double.
    QString t = decimal.trimmed();
    if (t.contains(u'e', Qt::CaseInsensitive))
        t = QString::number(t.toDouble(), 'f', 6);
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        t.remove(0, 1);
    const qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // The fifth decimal alone decides, which is enough for half away from zero; the sign is
    // already off and plays no part.
    const bool up = fraction.size() > 4 && fraction.at(4) >= u'5';
    fraction = fraction.left(4).leftJustified(4, u'0');
    // Whole part and four decimals form one row of digits, so a carry can run across the point:
    // 9.99995 gives 99999, then 100000, and comes out as 10.0000.
    QString digits = (whole.isEmpty() ? QStringLiteral("0") : whole) + fraction;
    if (up) {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == u'9')
            digits[i--] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // Five digits must stay, one before the point and four after it: 007.5 gives 0075000 and then
    // 75000, written 7.5000.
    while (digits.size() > 5 && digits.at(0) == u'0')
        digits.remove(0, 1);
    // A value that rounds to nothing loses its sign: -0.00004 becomes 0.0000.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
    return (negative && !zero ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 4) + u'.' + digits.right(4);
}

// The first 32 bits of the MD5 of the values joined by '|', a null as '-': what the mirror's
// check statement sums for a row. Amounts come as bound (decimal text), dates as "yyyy-mm-dd".
quint64 rowSum(const QList<QVariant> &values, const QList<bool> &amounts)
{
    // The text has to match the server's character for character, as one differing decimal changes
    // the whole hash; hence the fixed scale for amounts.
    QStringList parts;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        parts << (v.isNull() ? QStringLiteral("-") : amounts.at(i) ? atScale4(v.toString())
                                                                   : v.toString());
    }
    const QByteArray md5 = QCryptographicHash::hash(parts.join(u'|').toUtf8(), QCryptographicHash::Md5);
    // Bytes are joined with the first one highest. Each is widened before the shift, since a byte
    // promoted to int could run into the sign bit when shifted by 24.
    return quint64(quint8(md5[0])) << 24 | quint64(quint8(md5[1])) << 16 | quint64(quint8(md5[2])) << 8 | quint8(md5[3]);
}

// Flags by position in the bound values: here only the fifth, totalamount, is an amount.
const QList<bool> InvoiceAmounts{false, false, false, false, true, false};
// Positions 5 to 8 are qty, price, discount and amount.
const QList<bool> LineAmounts{false, false, false, false, false, true, true, true, true, false};
// The text columns a warning may name: the measured ones (description, itemcode, itemname)
// and the keys.
const QStringList TextColumns{QStringLiteral("description"), QStringLiteral("itemcode"), QStringLiteral("itemname"),
                              QStringLiteral("docno"), QStringLiteral("arcode")};

// Runs before the first delete, because a table without transactions could not take its old rows
// back if the writing failed halfway.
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

}  // namespace

ResultTable LomarSO::QryInvoice(DbConnection &erp, const QString &arcode) const
{
    static const QString statement = sql("erp/QryInvoice.sql");
    // Exact decimals are asked for because the amounts travel on as decimal text and enter the row
    // sums digit by digit.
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
    // Column numbers in the order of the names given, so at[4] is the fifth name's column wherever
    // the query puts it.
    QList<int> at;
    Fields(const ResultTable &t, std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            const int c = t.columnIndex(QLatin1String(n));
            // A field the query does not return stops the work here, before any row is read with a
            // wrong position.
            if (c < 0)
                throw Error(QStringLiteral("Field '%1' not found").arg(QLatin1String(n)));
            at << c;
        }
    }
};
// The order is that of the indexes used in invoiceAt() and lineAt(); a name moved here would fill
// another member.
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
    // Stays absent when decimalText() gives no number, and is then bound as NULL.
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
}  // namespace

void LomarSO::MirrorSum::addInvoice(const QList<QVariant> &values)
{
    ++invoices;
    // Adding the row hashes makes the sum independent of row order, so the server may read its
    // rows in any order.
    invoiceSum += rowSum(values, InvoiceAmounts);
}

void LomarSO::MirrorSum::addLine(const QList<QVariant> &values)
{
    ++lines;
    lineSum += rowSum(values, LineAmounts);
}

// Takes the values exactly as they will be bound: 0 is docno, 3 the description and 5 roworder.
void LomarSO::Written::addInvoice(const QList<QVariant> &values)
{
    sum_.addInvoice(values);
    SentTexts t;
    t.docno = values.value(0).toString();
    t.roworder = values.value(5).toInt();
    t.chars[0] = serverChars(values.value(3).toString());
    sent_.append(t);
}

void LomarSO::Written::addLine(const QList<QVariant> &values)
{
    sum_.addLine(values);
    SentTexts t;
    t.line = true;
    t.docno = values.value(0).toString();
    t.itemcode = values.value(3).toString();
    t.roworder = values.value(9).toInt();
    // Counts the lines of each document from 1, for use in warnings; the key makes spellings of
    // one number that the database treats as equal share a count.
    t.position = ++linesOf_[docKey(t.docno)];
    t.chars[0] = serverChars(t.itemcode);
    t.chars[1] = serverChars(values.value(4).toString());
    sent_.append(t);
}

// Must follow each insert directly, since both the id and the warnings belong to the connection's
// last statement. Only the first chunk of invoices sets the id.
void LomarSO::Written::inserted(DbConnection &exchange, bool invoices)
{
    // The id comes with the insert's answer; the warnings' statement would clear it.
    if (invoices && firstInvoiceId_ == 0)
        firstInvoiceId_ = exchange.lastInsertId();
    // One warning in any chunk is enough to make cuts() look at the stored texts.
    if (warnedOfCutText(exchange, [](const QString &column) { return TextColumns.contains(column.toLower()); }))
        textWarned_ = true;
}

// Tells whether the upload is in the database, for the commit's check. Finding the first inserted
// invoice is enough, since the rows are committed together or not at all; without an id the counts
// and sums of the whole mirror are compared.
bool LomarSO::Written::stored(DbConnection &exchange, const QString &arcode) const
{
    if (firstInvoiceId_ == 0)  // nothing inserted, or tables that give no ids
        return storedMirror(exchange, arcode) == sum_;
    const ResultTable t = exchange.select(sql("QryUploadedInvoice.sql"),
                                          {{QStringLiteral("id"), QVariant::fromValue(firstInvoiceId_)},
                                           {QStringLiteral("arcode"), arcode}});
    return t.value(0, QStringLiteral("found")).toLongLong() > 0;
}

// Compares the lengths of the sent texts with those stored. Without a warning the extra query is
// spared and nothing is listed.
QList<CutText> LomarSO::Written::cuts(DbConnection &exchange, const QString &arcode) const
{
    if (!textWarned_)
        return {};
    const ResultTable t = exchange.select(sql("QryMirrorTexts.sql"), {{QStringLiteral("arcode"), arcode}});
    const auto key = [](bool line, const QString &docno, int roworder) {
        return QStringLiteral("%1|%2|").arg(line ? 1 : 0).arg(roworder) + docKey(docno);
    };
    QHash<QString, int> rowOf;
    for (int r = 0; r < t.rowCount(); ++r)
        rowOf.insert(key(t.value(r, QStringLiteral("kind")).toInt() == 1, t.text(r, QStringLiteral("docno")),
                         t.value(r, QStringLiteral("roworder")).toInt()),
                     r);
    QList<CutText> out;
    for (const SentTexts &s : sent_) {
        const auto it = rowOf.constFind(key(s.line, s.docno, s.roworder));
        // A sent row with no stored row under its key yields no entry.
        if (it == rowOf.constEnd())
            continue;
        const QString document = QStringLiteral("ใบแจ้งหนี้ %1").arg(s.docno);
        const auto check = [&](int i, const char *column, const char *label) {
            const int kept = t.value(it.value(), i == 0 ? QStringLiteral("text1") : QStringLiteral("text2")).toInt();
            // An item name sent with 120 characters and stored with 100 is listed with both
            // numbers; equal lengths mean that nothing was cut.
            if (kept < s.chars[i])
                out.append({s.line ? s.position : 0, s.itemcode, QLatin1String(column), s.chars[i], kept, document,
                            QString::fromUtf8(label)});
        };
        if (s.line) {
            check(0, "itemcode", "รหัสสินค้า");
            check(1, "itemname", "ชื่อสินค้า");
        } else {
            check(0, "description", "คำอธิบาย");
        }
    }
    return out;
}

QString LomarSO::Outcome::warningText() const { return cutTextLines(QStringLiteral("Lomar"), cuts).join(u'\n'); }

// Counts as well as sums are read, so a differing number of rows shows even where the sums happen
// to agree.
LomarSO::MirrorSum LomarSO::storedMirror(DbConnection &exchange, const QString &arcode)
{
    const ResultTable t = exchange.select(sql("QryMirrorSum.sql"), {{QStringLiteral("arcode"), arcode}},
                                          DbConnection::Decimals::Exact);
    MirrorSum m;
    m.invoices = t.value(0, QStringLiteral("invoice_count")).toLongLong();
    // Read by way of text, because a double holds whole numbers exactly only up to 2^53.
    m.invoiceSum = t.value(0, QStringLiteral("invoice_sum")).toString().toULongLong();
    m.lines = t.value(0, QStringLiteral("line_count")).toLongLong();
    m.lineSum = t.value(0, QStringLiteral("line_sum")).toString().toULongLong();
    return m;
}

// Looks the columns up anew on every call; loops over many rows resolve Fields once and use
// invoiceAt() instead.
UploadedInvoice LomarSO::invoiceRow(const ResultTable &t, int row) { return invoiceAt(t, row, Fields(t, InvoiceFieldNames)); }

UploadedInvoiceLine LomarSO::lineRow(const ResultTable &t, int row) { return lineAt(t, row, Fields(t, LineFieldNames)); }

QList<QVariant> LomarSO::boundValues(const UploadedInvoice &r)
{
    return {r.docno, bindDate(r.docdate), r.arcode, r.description, bindNumber(r.totalamount), r.roworder};
}

QList<QVariant> LomarSO::boundValues(const UploadedInvoiceLine &r)
{
    return {r.docno, bindDate(r.docdate), r.arcode, r.itemcode, r.itemname, bindNumber(r.qty),
            bindNumber(r.price), bindNumber(r.discount), bindNumber(r.amount), r.roworder};
}

// The work is split in two: the outer function reads the ERP, and the one it returns writes to the
// exchange database. Upload() can thus finish reading before it changes anything.
LomarSO::Writer LomarSO::batched()
{
    return [](DbConnection &erp, const QString &arcode, const ResultTable &invoices, Outcome &out) -> RowWrite {
        // Every line the upload needs, in one statement.
        const int n = invoices.rowCount();
        const ResultTable t = erp.select(sql("erp/QryInvoiceSubAll.sql"), {{QStringLiteral("arcode"), arcode}},
                                         DbConnection::Decimals::Exact);
        ++out.erpStatements;
        // Maps a document to its place in the list, so each line finds its invoice without a
        // search. Should two invoices share a key, the later one takes the lines.
        QHash<QString, int> invoiceIndex;
        invoiceIndex.reserve(n);
        for (int i = 0; i < n; ++i)
            invoiceIndex.insert(docKey(invoices.text(i, QStringLiteral("docno"))), i);
        // One list per invoice, in the invoices' order; an invoice without lines keeps an empty
        // one.
        QList<QList<UploadedInvoiceLine>> lines(n);
        const Fields f(t, LineFieldNames);
        for (int r = 0; r < t.rowCount(); ++r) {
            const auto it = invoiceIndex.constFind(docKey(t.rows[r][f.at[0]].toString()));
            if (it != invoiceIndex.constEnd())  // an invoice added since the list was run is not sent
                lines[it.value()].append(lineAt(t, r, f));
        }
        // The list of invoices is held by reference and must live until the writing is over, as it
        // does within Upload(). The lines are moved in and emptied by writeBatched(), so the
        // returned function is good for one run.
        return [&invoices, lines = std::move(lines)](DbConnection &exchange, qint64 maxPacket, Outcome &o,
                                                     Written &written, const Progress &progress) mutable {
            writeBatched(exchange, invoices, lines, maxPacket, o, written, progress);
        };
    };
}

LomarSO::Outcome LomarSO::Upload(DbConnection &exchange, DbConnection &erp, const QString &arcode,
                                 const ResultTable &invoices, const Writer &writer, const Progress &progress) const
{
    Outcome out;
    // With no invoices the ERP is not asked for lines, and write stays empty and must not be
    // called.
    const int n = invoices.rowCount();
    // What the writing reads from the ERP is read before anything changes on the exchange side.
    const RowWrite write = n > 0 ? writer(erp, arcode, invoices, out) : RowWrite();

    // Declared before the transaction and so destroyed after it: the database can be switched back
    // only once the transaction has ended.
    DatabaseSwitch toExchange(exchange, ExchangeDatabase);
    const MySqlServerFacts facts = mySqlServerFacts(exchange, {InvoiceTable, LineTable});
    checkTables(facts);

    TransactionGuard transaction(exchange);
    Written written;
    // Shared by both ways out. The check runs on the connection the guard passes in, which need
    // not be the one used so far.
    const auto committed = [&] {
        transaction.commit([&](DbConnection &c) { return written.stored(c, arcode); },
                           QStringLiteral("ข้อมูลใบแจ้งหนี้ของลูกค้า %1").arg(arcode));
    };
    // Lines first: those of the account's earlier invoices go too, whatever their own arcode,
    // then the lines and invoices of the arcode. Each statement finds its rows by an index.
    for (const char *name : {"DeleteInvoiceLinesOfInvoices.sql", "DeleteInvoiceLines.sql", "DeleteInvoices.sql"}) {
        exchange.execute(sql(name), {{QStringLiteral("arcode"), arcode}});
        ++out.exchangeStatements;
    }
    // An empty list still clears the account's old rows and commits that, while out.result keeps
    // its initial value.
    if (n == 0) {
        committed();
        return out;
    }
    write(exchange, 0, out, written, progress);
    // Read inside the transaction, while the new rows are already visible to this connection.
    out.cuts = written.cuts(exchange, arcode);
    committed();
    // Set only after the commit, so an exception on the way never leaves a result marked as done.
    out.result = Result::Done;
    out.invoices = n;
    return out;
}

void LomarSO::writeBatched(DbConnection &exchange, const ResultTable &list, QList<QList<UploadedInvoiceLine>> &lines,
                           qint64 maxPacket, Outcome &out, Written &written, const Progress &progress)
{
    const int n = list.rowCount();
    // Rows in the order one statement per row would write them; lastRowOf[i] is the index
    // one past invoice i's last line, so progress can follow the chunks.
    QList<QList<QVariant>> heads, subs;
    heads.reserve(n);
    // Invoices with 2, 0 and 3 lines give 2, 2 and 5.
    QList<int> lastRowOf(n);
    const Fields invoiceFields(list, InvoiceFieldNames);
    for (int i = 0; i < n; ++i) {
        // The same bound values go into the insert and into written, so the check compares what
        // was really sent.
        heads.append(boundValues(invoiceAt(list, i, invoiceFields)));
        written.addInvoice(heads.last());
        for (const UploadedInvoiceLine &l : lines[i]) {
            subs.append(boundValues(l));
            written.addLine(subs.last());
        }
        lastRowOf[i] = int(subs.size());
    }
    lines = {};  // the bound values are all that is needed from here on

    int reported = 0;
    auto report = [&](int headsDone, int subsDone) {
        int done = reported;
        while (done < n && done < headsDone && lastRowOf[done] <= subsDone)
            ++done;
        // Progress is told once per invoice, counted from 1 and in order, even when one chunk
        // finishes several; an empty callback is passed over.
        for (int k = reported + 1; k <= done; ++k)
            if (progress)
                progress(k);
        reported = done;
    };

    // Sends rows in chunks sized to the byte budget and calls after() with the number of rows
    // written so far. It serves both tables; invoiceRows tells written whether the insert's id is
    // wanted.
    auto writeAll = [&](const MultiRowInsert &insert, const QList<QList<QVariant>> &rows, bool invoiceRows, auto &&after) {
        QList<qint64> sizes;
        sizes.reserve(rows.size());
        for (const QList<QVariant> &r : rows)
            sizes.append(MultiRowInsert::valueBytes(r));
        for (const auto &[from, to] : insert.chunks(sizes, insert.budgetOn(exchange, sizes, maxPacket))) {
            Params params;
            params.reserve((to - from) * insert.columns());
            // Row numbers start again at 0 in each chunk, to match a statement text made for to -
            // from rows.
            for (int r = from; r < to; ++r)
                insert.bind(params, r - from, rows[r]);
            try {
                exchange.execute(insert.text(to - from), params);
            } catch (const DbTooLargeError &e) {
                // Only a row too big on its own goes over the limit: its invoice is named.
                throw Error(e.textFor(QStringLiteral("ใบแจ้งหนี้ %1").arg(rows[from].value(0).toString())));
            }
            written.inserted(exchange, invoiceRows);
            ++out.exchangeStatements;
            after(to);
        }
    };

    // Invoices go in before their lines. During this step no line is written yet, so only invoices
    // without lines, up to the first that has some, can be reported.
    writeAll(MultiRowInsert(sql("InsertInvoice.sql")), heads, true, [&](int done) { report(done, 0); });
    // All n heads are in by now, so the lines alone decide how far progress moves.
    writeAll(MultiRowInsert(sql("InsertInvoiceLine.sql")), subs, false, [&](int done) { report(n, done); });
    report(n, int(subs.size()));
    out.lines = int(subs.size());
}

}  // namespace zel
