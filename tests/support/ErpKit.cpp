/*
 * Fills the tables of a test ERP database with rows and compares what a grid, or two connection
 * paths, give back. The row makers turn their arguments into column and value pairs and pass them
 * to insert, which builds and runs the statement. They share no state but the database itself, so
 * rows pile up until clear or clearAll is called. The comparisons stop at the first difference,
 * write its place into why and return false; on success why is left untouched.
 */
#include "support/ErpKit.h"

#include "data/ResultTable.h"
#include "frame/grid/GridArrangement.h"
#include "support/TestDb.h"

namespace zel::test::erp {

// A const at namespace scope is private to its file by default; the extern declaration in the
// header included above is what lets other files link to it.
const QStringList kMovementTables{"BCAPINVOICESUB", "BCARINVOICESUB", "BCCreditNoteSub", "BCStkIssueSub", "BCSTKAdjustSub"};

void clear(const QString &db, const QStringList &tables)
{
    // Table names cannot be bound as values, so they go into the statement text as given and must
    // be plain names written in the tests.
    for (const QString &t : tables)
        exec(QStringLiteral("DELETE FROM %1.%2").arg(db, t));
}

// A table that a helper here starts to write must be added to this list, or its rows survive into
// later cases.
void clearAll(const QString &db)
{
    clear(db, {"BCAR", "BCAP", "BCItemGroup", "BCItemUnit", "BCItem", "BCSTKLocationPeriod", "BCPurchaseOrder",
               "BCPurchaseOrderSub", "BCARINVOICE", "BCARINVOICESUB", "BCCreditNoteSub", "BCARDeposit", "BCARDepositUse",
               "BCAPINVOICE", "BCAPINVOICESUB", "BCIRSUB", "BCStkIssueSub", "BCSTKAdjustSub"});
}

// Column names and placeholders are built in step, so a row of Code and Name1 gives "(Code,Name1)
// VALUES (:v0,:v1)".
void insert(const QString &db, const QString &table, const Row &row)
{
    QStringList names, marks;
    Params p;
    for (qsizetype i = 0; i < row.size(); ++i) {
        names << row[i].first;
        // Placeholders are numbered by position rather than named after the column. The colon
        // belongs to the statement only; the key in p goes without it.
        const QString mark = QStringLiteral("v%1").arg(i);
        marks << u':' + mark;
        p.insert(mark, row[i].second);
    }
    exec(QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)").arg(db, table, names.join(u','), marks.join(u',')), p);
}

void item(const QString &db, const QString &code, const QVariant &averageCost, const QString &group, const QString &unit)
{
    insert(db, "BCItem", {{"Code", code}, {"Name1", QStringLiteral("สินค้า ") + code}, {"GroupCode", group}, {"ActiveStatus", 1}, {"AverageCost", averageCost}, {"DefStkUnitCode", unit}});
}

void opening(const QString &db, const QString &itemCode, const QVariant &qty, const QString &warehouse)
{
    insert(db, "BCSTKLocationPeriod", {{"ITEMCODE", itemCode}, {"WHCODE", warehouse}, {"QTY00", qty}});
}

// Table names are compared with case, so m.table must be spelled as in kMovementTables. A
// different spelling of the adjustment table would take the DOC branch and lose MyType.
void move(const QString &db, const Move &m)
{
    const QString table = QLatin1String(m.table);
    Row r{{"DocDate", QLatin1String(m.when)}, {"ItemCode", QLatin1String(m.code)}, {"IsCancel", m.cancel}};
    r.emplaceBack(table == u"BCCreditNoteSub" ? QStringLiteral("DiscQty") : QStringLiteral("Qty"), m.qty);
    // Only adjustments carry MyType; for the other tables m.myType is ignored. All lines of one
    // kind share a fixed document number.
    if (table == u"BCSTKAdjustSub") {
        r.emplaceBack(QStringLiteral("DocNo"), QStringLiteral("ADJ"));
        r.emplaceBack(QStringLiteral("MyType"), m.myType);
    } else {
        r.emplaceBack(QStringLiteral("DocNo"), QStringLiteral("DOC"));
    }
    insert(db, table, r);
}

// BillBalance is named in the statement even when the caller leaves it out, so the table's own
// default does not apply.
void deposit(const QString &db, const QString &docNo, const QString &when, const QString &arCode, const QString &arName,
             const QVariant &beforeTax, const QVariant &billBalance, int cancel)
{
    insert(db, "BCARDeposit", {{"DocNo", docNo}, {"DocDate", when}, {"ArCode", arCode}, {"ARName", arName}, {"BeforeTaxAmount", beforeTax}, {"BillBalance", billBalance}, {"IsCancel", cancel}});
}

// The using document's number is derived from the deposit, D1 giving IV-D1, so several uses of one
// deposit share it. Amount and NetAmount are always equal here.
void depositUse(const QString &db, const QString &depositNo, const QString &when, const QVariant &netAmount)
{
    insert(db, "BCARDepositUse", {{"DocNo", QStringLiteral("IV-") + depositNo}, {"DocDate", when}, {"DepositNo", depositNo}, {"Amount", netAmount}, {"NetAmount", netAmount}});
}

void apDocument(const QString &db, const QString &docNo, const QString &glFormat, const QVariant &when)
{
    insert(db, "BCAPINVOICE", {{"DocNo", docNo}, {"GLFormat", glFormat}, {"DocDate", when}});
}

void grLine(const QString &db, const GrLine &l)
{
    // Tests for a value that was left out, not for zero or NULL: a net of 0, or a typed null, is
    // stored as given.
    const QVariant net = l.net.isValid() ? l.net : QVariant(l.amount);
    insert(db, "BCAPINVOICESUB", {{"DocNo", QLatin1String(l.docNo)}, {"DocDate", QLatin1String(l.when)}, {"ApCode", QLatin1String(l.apCode)}, {"ItemCode", QLatin1String(l.itemCode)}, {"ItemName", QStringLiteral("สินค้า ") + QLatin1String(l.itemCode)}, {"Qty", 1}, {"Price", l.amount}, {"Amount", l.amount}, {"NetAmount", net}, {"IsCancel", l.cancel}});
}

void irLine(const QString &db, const QString &irDocNo, const QString &grRefNo, const QString &itemCode,
            const QString &when, double netAmount, int cancel)
{
    insert(db, "BCIRSUB", {{"DocNo", irDocNo}, {"GRRefNo", grRefNo}, {"ItemCode", itemCode}, {"DocDate", when}, {"Qty", 1}, {"Amount", netAmount}, {"NetAmount", netAmount}, {"IsCancel", cancel}});
}

void supplier(const QString &db, const QString &code, const QString &name)
{
    insert(db, "BCAP", {{"Code", code}, {"Name1", name}});
}

}  // namespace zel::test::erp

namespace zel::test {

QList<QStringList> gridRows(const GridArrangement &a, const QStringList &fields)
{
    QList<int> columns;
    // Looked up once per field, before the rows. An unknown field gives a negative column and
    // shows as "<no field>", so a misspelt name turns up as a difference instead of an invalid
    // index.
    for (const QString &f : fields)
        columns << a.columnOfField(f);
    QList<QStringList> out;
    for (int r : a.rows()) {
        QStringList texts;
        for (int c : columns)
            texts << (c < 0 ? QStringLiteral("<no field>") : a.text(r, c));
        out << texts;
    }
    return out;
}

bool sameRows(const GridArrangement &a, const QStringList &fields, const QList<QStringList> &expected, QString *why)
{
    const QList<QStringList> got = gridRows(a, fields);
    // Runs to the longer of the two lists, so a missing or surplus row is reported as well. With 2
    // rows shown and 3 expected, the first two are compared and r = 2 is the difference; row
    // numbers count from 0.
    for (qsizetype r = 0; r < qMax(got.size(), expected.size()); ++r) {
        // The range checks must come first, as they keep got[r] and expected[r] from being read
        // past the end. Both row texts go into the message in one arg call, so a percent sign and
        // digit in the first is not replaced by the second.
        if (r >= got.size() || r >= expected.size() || got[r] != expected[r]) {
            *why = QStringLiteral("row %1 of %2 shown, %3 expected: shown [%4], expected [%5]")
                       .arg(r)
                       .arg(got.size())
                       .arg(expected.size())
                       .arg(r < got.size() ? got[r].join(QStringLiteral(" | ")) : QString(),
                            r < expected.size() ? expected[r].join(QStringLiteral(" | ")) : QString());
            return false;
        }
    }
    return true;
}

namespace {
// Bool is not in the list, so a bool against an int remains a difference.
bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Qt's ODBC driver types a SMALLINT column as short but hands its values over as int: a whole
// number is the same cell in any integer carrier, given the column types agree.
bool sameCell(const QVariant &a, const QVariant &b)
{
    // Settled first, so that NULL equals only NULL and never an empty text or a zero.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Compared as decimal text, so a short 5 equals an int 5, while -1 stays apart from the
    // unsigned number with the same bits.
    if (isWholeNumber(a) && isWholeNumber(b))
        return a.toString() == b.toString();
    // The types are checked too because QVariant's own comparison converts between numbers and
    // would call int 1 and double 1.0 equal.
    return a.metaType() == b.metaType() && a == b;
}

QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // Shows the type next to the value, since two cells may differ in type alone and would
    // otherwise print the same.
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(v.metaType().name()), v.toString());
}
}  // namespace

// The order of the checks matters: equal column and row counts are established before the loops,
// so indexes taken from one table are valid in the other.
bool sameTable(const ResultTable &mysql, const ResultTable &odbc, QString *why)
{
    if (mysql.columnCount() != odbc.columnCount()) {
        *why = QStringLiteral("%1 columns through MySQL, %2 through ODBC").arg(mysql.columnCount()).arg(odbc.columnCount());
        return false;
    }
    for (int c = 0; c < mysql.columnCount(); ++c) {
        const ResultColumn &a = mysql.columns[c], &b = odbc.columns[c];
        if (a.name != b.name || a.type != b.type) {
            *why = QStringLiteral("column %1: %2 %3 through MySQL, %4 %5 through ODBC")
                       .arg(c)
                       .arg(a.name, QString::fromLatin1(a.type.name()), b.name, QString::fromLatin1(b.type.name()));
            return false;
        }
    }
    if (mysql.rowCount() != odbc.rowCount()) {
        *why = QStringLiteral("%1 rows through MySQL, %2 through ODBC").arg(mysql.rowCount()).arg(odbc.rowCount());
        return false;
    }
    for (int r = 0; r < mysql.rowCount(); ++r)
        for (int c = 0; c < mysql.columnCount(); ++c) {
            const QVariant a = mysql.value(r, c), b = odbc.value(r, c);
            if (!sameCell(a, b)) {
                *why = QStringLiteral("row %1, %2: %3 through MySQL, %4 through ODBC")
                           .arg(r)
                           .arg(mysql.columns[c].name, cellText(a), cellText(b));
                return false;
            }
        }
    return true;
}

bool sameOnBothPaths(const DbConnection &like, const std::function<ResultTable(DbConnection &)> &read, QString *why)
{
    // read runs once per path, so it must not change what the second run will find. Its result
    // must stand on its own, as the connection may be gone once this statement ends.
    const ResultTable mysql = read(*onPath(like, ErpPath::MySql));
    if (mysql.rowCount() == 0) {
        *why = QStringLiteral("no rows through MySQL: nothing to compare");
        return false;
    }
    return sameTable(mysql, read(*onPath(like, ErpPath::Odbc)), why);
}

}  // namespace zel::test
