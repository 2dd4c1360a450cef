#pragma once
// Rows of the ERP stand-in (tests/fixtures/40_erp.sql) made by tests, and what a grid shows
// compared with an expected table.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>

namespace zel {
class GridArrangement;
class DbConnection;
class ResultTable;
}

namespace zel::test::erp {

// Column name and value; values are bound, names are the stand-in's own.
using Row = QList<std::pair<QString, QVariant>>;

// Empties the given tables of the ERP database db ("zel63", "tarnbeck63").
void clear(const QString &db, const QStringList &tables);
// Empties every table of the stand-in.
void clearAll(const QString &db);

// Inserts one row into table of db; columns left out take the table's defaults.
void insert(const QString &db, const QString &table, const Row &row);

// The stock tables, with the defaults the stock report's cases share.
void item(const QString &db, const QString &code, const QVariant &averageCost = 1.0,
          const QString &group = QStringLiteral("G1"), const QString &unit = QStringLiteral("ชิ้น"));
void opening(const QString &db, const QString &itemCode, const QVariant &qty, const QString &warehouse = QStringLiteral("W1"));

// One stock movement line: table is one of the five movement tables; the credit note's
// quantity goes to DiscQty, the adjustment's type to MyType.
struct Move {
    const char *table;
    const char *code;
    const char *when;
    double qty;
    int cancel = 0;
    int myType = 10;
};
void move(const QString &db, const Move &m);
extern const QStringList kMovementTables;

// Deposits and their uses (BCARDeposit, BCARDepositUse); dates as "yyyy-mm-dd hh:mm:ss".
void deposit(const QString &db, const QString &docNo, const QString &when, const QString &arCode, const QString &arName,
             const QVariant &beforeTax, const QVariant &billBalance = {}, int cancel = 0);
void depositUse(const QString &db, const QString &depositNo, const QString &when, const QVariant &netAmount);

// Supplier documents: a header of BCAPINVOICE (GLFormat "GR" for a goods receipt), its lines
// in BCAPINVOICESUB (amount and net amount the same unless given), invoice-receipt lines in
// BCIRSUB against a receipt, suppliers in BCAP.
void apDocument(const QString &db, const QString &docNo, const QString &glFormat = QStringLiteral("GR"),
                const QVariant &when = {});
struct GrLine {
    const char *docNo;
    const char *when;
    const char *apCode;
    const char *itemCode;
    double amount;
    int cancel = 0;
    QVariant net = {};  // the amount when left out
};
void grLine(const QString &db, const GrLine &l);
void irLine(const QString &db, const QString &irDocNo, const QString &grRefNo, const QString &itemCode,
            const QString &when, double netAmount, int cancel = 0);
void supplier(const QString &db, const QString &code, const QString &name);

}  // namespace zel::test::erp

namespace zel::test {

// The data rows as a grid shows them (pass grid.arrangement()) (sort, filter, groups expanded), each row the
// display texts of the given fields.
QList<QStringList> gridRows(const GridArrangement &a, const QStringList &fields);

// Compares a grid's rows with an expected table; on a difference says which row and field.
// Use as QVERIFY2(sameRows(...), qPrintable(why)) or through ZEL_COMPARE_ROWS.
bool sameRows(const GridArrangement &a, const QStringList &fields, const QList<QStringList> &expected, QString *why);

// Two paths' answers to one statement, cell by cell: the same columns with the same names and
// types, the same rows in the same order, each cell of the same type and value (NULL apart
// from an empty text; a whole number in any integer carrier). On a difference says where.
bool sameTable(const ResultTable &mysql, const ResultTable &odbc, QString *why);
// One read run through both paths, on connections with like's settings, compared by
// sameTable; a read that finds no rows on the MySQL path is a failure too (it would prove nothing).
bool sameOnBothPaths(const DbConnection &like, const std::function<ResultTable(DbConnection &)> &read, QString *why);

}  // namespace zel::test

#define ZEL_COMPARE_TABLES(mysql, odbc)                                             \
    do {                                                                            \
        QString why_;                                                               \
        QVERIFY2(::zel::test::sameTable((mysql), (odbc), &why_), qPrintable(why_)); \
    } while (false)

// Use as ZEL_COMPARE_PATHS(db->DovelConn, [&](DbConnection &c) { return ...; }).
#define ZEL_COMPARE_PATHS(like, ...)                                                          \
    do {                                                                                      \
        QString why_;                                                                         \
        QVERIFY2(::zel::test::sameOnBothPaths((like), __VA_ARGS__, &why_), qPrintable(why_)); \
    } while (false)

#define ZEL_COMPARE_ROWS(grid, fields, expected)                                                              \
    do {                                                                                                      \
        QString why_;                                                                                         \
        QVERIFY2(::zel::test::sameRows((grid).arrangement(), (fields), (expected), &why_), qPrintable(why_)); \
    } while (false)
