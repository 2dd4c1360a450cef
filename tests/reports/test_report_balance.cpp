/*
 * Checks the stock balance report against a fixture in two test databases, first through the query
 * object and then through its window. The fixture is written once and shared, so a figure changed
 * there must also change in the cases that expect it. Before each data row, init writes connection
 * profiles to a new temporary folder and a TDBModule loads them; the global rows set the parallel
 * count and driver path. Query cases check totals, an older statement and split runs. Window cases
 * press the buttons, wait until work has settled, and read the grid.
 */
#include "data/DBM.h"
#include "data/SplitSelect.h"
#include "frame/GridTestKit.h"
#include "reports/ReportBalance.h"
#include "reports/ReportBalanceU.h"
#include "support/ErpKit.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QDateEdit>
#include <algorithm>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <freexl.h>

using namespace zel;
using namespace zel::test::erp;

namespace {
// The fixture's usual movement time, 15 March, lies well inside this month, so T9 is the only code
// whose total depends on how the two ends are treated.
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
// One fixture for every case below.
void fillMainErp()
{
    const QString db = QStringLiteral("zel63");
    clearAll(db);
    const char *in = "2026-03-15 10:00:00";
    // These items take the default cost, which balanceTerms relies on being 1: there the net
    // amount must equal the balance.
    for (const char *c : {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "TA", "TB", "TN"})
        item(db, QLatin1String(c));
    // Each code from T0 to T7 isolates one term of the balance and has a quantity of its own, so a
    // wrong sign or a dropped term shows up under one code.
    opening(db, "T0", 7);
    move(db, {"BCAPINVOICESUB", "T1", in, 10});
    move(db, {"BCARINVOICESUB", "T2", in, 3});
    move(db, {"BCCreditNoteSub", "T3", in, 2});
    move(db, {"BCStkIssueSub", "T4", in, 1});
    // The last value is the adjustment type: 10 adds, 11 takes away and 12 counts for nothing,
    // which is why T5, T6 and T7 are expected at 5, -4 and 0.
    move(db, {"BCSTKAdjustSub", "T5", in, 5, 0, 10});
    move(db, {"BCSTKAdjustSub", "T6", in, 4, 0, 11});
    move(db, {"BCSTKAdjustSub", "T7", in, 9, 0, 12});
    // The fifth value marks a line as cancelled. The type 10 is there for the adjustment table;
    // its other counted type, 11, gets a cancelled line of its own after the loop.
    for (const QString &t : kMovementTables)  // cancelled lines of every kind
        move(db, {qPrintable(t), "T8", in, 100, 1, 10});
    move(db, {"BCSTKAdjustSub", "T8", in, 100, 1, 11});
    // Edges: from the first instant to the last fraction of the end day; the midnight after does not count.
    move(db, {"BCAPINVOICESUB", "T9", "2026-03-01 00:00:00.000", 1});
    // The T9 quantities are powers of two, so a total tells which lines were counted: 1 + 2 + 4 =
    // 7 for the whole month. The line before the month would add 8 and the one after it 16.
    move(db, {"BCAPINVOICESUB", "T9", "2026-03-31 23:59:59.000", 2});
    move(db, {"BCAPINVOICESUB", "T9", "2026-03-31 23:59:59.500", 4});
    move(db, {"BCAPINVOICESUB", "T9", "2026-02-28 23:59:59.999", 8});
    move(db, {"BCAPINVOICESUB", "T9", "2026-04-01 00:00:00.000", 16});
    opening(db, "TA", 5, "W1");  // one row per warehouse: added up
    opening(db, "TA", 6, "W2");
    opening(db, "TA", QVariant(), "W3");  // an empty value counts 0
    // TB has neither opening nor movements; TN has no average cost.
    test::exec("UPDATE zel63.BCItem SET AverageCost = NULL WHERE Code = 'TN'");
    // Three pieces without a cost: the balance must still be 3 while the net amount stays null,
    // because in SQL a product with NULL is NULL.
    opening(db, "TN", 3);
    // Average cost values the balance.
    item(db, "V1", 2.5);
    // 50 in stock less 10 sold leaves 40, worth 40 × 2.5 = 100.
    opening(db, "V1", 50);
    move(db, {"BCARINVOICESUB", "V1", in, 10});
    // Fractions whose sums a double would not keep, in lines spread over every table's keys,
    // so that a split adds sums of several parts.
    item(db, "F1", 1.1);
    // One round nets 0.1 − 0.7 − 0.3 + 0.2 + 0.4 = −0.3, so seven rounds make −2.1. The rounds
    // also give each table seven more lines, which splitSharesOutEveryMovementTable needs because
    // it asks for at least as many lines as parts.
    for (int i = 0; i < 7; ++i) {
        move(db, {"BCAPINVOICESUB", "F1", in, 0.1});
        move(db, {"BCARINVOICESUB", "F1", in, 0.7});
        move(db, {"BCStkIssueSub", "F1", in, 0.3});
        move(db, {"BCCreditNoteSub", "F1", in, 0.2});
        move(db, {"BCSTKAdjustSub", "F1", in, 0.4, 0, 10});
    }
    opening(db, "F1", 0.2);
    // Codes that sort as text.
    for (const char *c : {"1", "10", "2", "9"})
        item(db, QLatin1String(c));
    // An item whose unit name and group code each match two rows is listed once per match.
    item(db, "U1", 1.0, "GG", "ถุง");
    // The unit name of U1 has two rows here and group GG has two below, so U1 comes out 2 × 2 = 4
    // times. The single rows for the other unit and for G1 serve items made without a unit or
    // group, such as V1, which then appear once with both names filled in.
    test::exec("INSERT INTO zel63.BCItemUnit (Code, Name) VALUES ('U-A', 'ถุง'), ('U-B', 'ถุง'), ('U-C', 'ชิ้น')");
    test::exec("INSERT INTO zel63.BCItemGroup (Code, Name) VALUES ('GG', 'กลุ่ม ก'), ('GG', 'กลุ่ม ข'), ('G1', 'ทั่วไป')");
}
}

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration; a slot ending in _data supplies the rows for the slot of the same name.
class TestReportBalance : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDBModule> db;

    // Writes the profiles for the current global row. The port of the second server is a parameter
    // so that a case can make that server unreachable. A call in the middle of a case takes effect
    // only once the module reads the file again.
    void writeProfiles(int tarnbeckPort)
    {
        QFETCH_GLOBAL(int, parallel);
        QFETCH_GLOBAL(test::ErpPath, path);
        test::writeErpProfiles(dir->path(), tarnbeckPort, parallel, path);
    }

private slots:
    // Every case as one statement and split into item-code ranges run side by side, through the
    // MySQL path and through QODBC.
    void initTestCase_data() { test::addParallelPathRows(); }
    // Qt Test runs this once and not once per global row, so the parallel and driver rows share
    // the same data and a case must not change it.
    void initTestCase()
    {
        // Sends QStandardPaths to its test locations, so a run does not touch the folders of the
        // user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        fillMainErp();
        clearAll("tarnbeck63");
        item("tarnbeck63", "T1", 4.0);
        // T1 exists in both databases with different figures: 10 in zel63 and 42 at a cost of 4.0
        // here. The window cases tell from the number which database answered.
        opening("tarnbeck63", "T1", 42);
        test::exec("INSERT INTO tarnbeck63.BCItemUnit (Code, Name) VALUES ('U', 'ชิ้น')");
    }
    // Runs before each data row. The profiles must be on disk before the module is told to read
    // them, and the folder must exist before either.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        writeProfiles(test::testServer().port);
        db = std::make_unique<TDBModule>(dir->path());
        db->Read_DovelINIFile();
        db->Read_TarnbeckINIFile();
    }
    void cleanup()
    {
        // The module goes first, while the folder it was given still exists.
        db.reset();
        dir.reset();
    }

    void balanceTerms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QVariant>("balance");
        QTest::newRow("opening quantity") << "T0" << kFrom << QVariant(7.0);
        QTest::newRow("opening whatever the dates") << "T0" << QDate(2020, 1, 1) << QVariant(7.0);
        QTest::newRow("received adds") << "T1" << kFrom << QVariant(10.0);
        QTest::newRow("sold takes") << "T2" << kFrom << QVariant(-3.0);
        QTest::newRow("returned adds") << "T3" << kFrom << QVariant(2.0);
        QTest::newRow("issued takes") << "T4" << kFrom << QVariant(-1.0);
        QTest::newRow("adjustment up adds") << "T5" << kFrom << QVariant(5.0);
        QTest::newRow("adjustment down takes") << "T6" << kFrom << QVariant(-4.0);
        QTest::newRow("other adjustment type ignored") << "T7" << kFrom << QVariant(0.0);
        QTest::newRow("cancelled lines ignored") << "T8" << kFrom << QVariant(0.0);
        QTest::newRow("both edges in, outside out") << "T9" << kFrom << QVariant(7.0);
        // Only the T9 line at the first instant of 1 March falls before this start: 7 − 1 = 6.
        QTest::newRow("later start leaves out earlier movements") << "T9" << QDate(2026, 3, 2) << QVariant(6.0);
        QTest::newRow("several opening rows added") << "TA" << kFrom << QVariant(11.0);
        QTest::newRow("no opening and no movement") << "TB" << kFrom << QVariant(0.0);
    }
    // Passes the code as both ends of the range, so exactly one row must come back, even for TB,
    // which has neither opening nor movements. It uses the overload that takes a single connection
    // and no parallel count.
    void balanceTerms()
    {
        QFETCH(QString, code);
        QFETCH(QDate, from);
        QFETCH(QVariant, balance);
        const std::optional<ResultTable> rows = ReportBalance().QryBalance(db->DovelConn, from, kTo, code, code);
        QVERIFY(rows);
        const ResultTable &t = *rows;
        QCOMPARE(t.rowCount(), 1);
        // QCOMPARE allows doubles a relative tolerance, which leaves no room when the expected
        // value is 0: T7, T8 and TB must come out as exact zeros.
        QCOMPARE(t.value(0, "BalanceQty").toDouble(), balance.toDouble());
        QCOMPARE(t.value(0, "netamount").toDouble(), balance.toDouble());  // average cost 1
    }

    // The one-pass statement against the one it replaced (kept beside this test), on every
    // range the cases above use and on the whole fixture: same fields, types and rows.
    void sameRowsAsTheCorrelatedStatement_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("code1");
        QTest::addColumn<QString>("code2");
        for (const char *c : {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "TA", "TB", "TN", "V1", "U1"})
            QTest::addRow("%s", c) << kFrom << kTo << QString::fromLatin1(c) << QString::fromLatin1(c);
        QTest::newRow("opening whatever the dates") << QDate(2020, 1, 1) << kTo << "T0"
                                                    << "T0";
        QTest::newRow("later start") << QDate(2026, 3, 2) << kTo << "T9"
                                     << "T9";
        QTest::newRow("no cost and a value") << kFrom << kTo << "TN"
                                             << "V1";
        QTest::newRow("text order 1-2") << kFrom << kTo << "1"
                                        << "2";
        QTest::newRow("text order 9-9") << kFrom << kTo << "9"
                                        << "9";
        QTest::newRow("start above end") << kFrom << kTo << "9"
                                         << "10";
        QTest::newRow("T0 to T2") << kFrom << kTo << "T0"
                                  << "T2";
        // "0" to "zzzz" encloses the fixture's codes in text order. This brings in F1 as well,
        // which has no row of its own above.
        QTest::newRow("everything, the month") << kFrom << kTo << "0"
                                               << "zzzz";
        QTest::newRow("everything, ten years") << QDate(2020, 1, 1) << QDate(2030, 12, 31) << "0"
                                               << "zzzz";
        QTest::newRow("start after end date") << kTo << kFrom << "0"
                                              << "zzzz";
        // The fixture's codes are in upper case, so this row checks that the statements under
        // comparison treat letter case alike, whichever way the collation decides.
        QTest::newRow("lower case range") << kFrom << kTo << "t0"
                                          << "t9";
    }
    // Runs the report twice on one connection: with its own SQL, and with the SQL read from
    // QryBalance_before.sql, which the constructor takes instead. The path is built from
    // ZEL_SOURCE_DIR, so the source tree must be present when the test runs.
    void sameRowsAsTheCorrelatedStatement()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, code1);
        QFETCH(QString, code2);
        QFile before(QStringLiteral(ZEL_SOURCE_DIR "/tests/reports/QryBalance_before.sql"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const ReportBalance now;
        const std::optional<ResultTable> nowRows = now.QryBalance(db->DovelConn, from, to, code1, code2);
        QVERIFY(nowRows);
        const ReportBalance then(QString::fromUtf8(before.readAll()));
        const std::optional<ResultTable> thenRows = then.QryBalance(db->DovelConn, from, to, code1, code2);
        QVERIFY(thenRows);
        // If the file ever held the current SQL, the comparison would pass by checking a statement
        // against itself; this line rules that out.
        QVERIFY(then.qryBalanceSql() != now.qryBalanceSql());

        // Turns each row into one line of text and sorts the lines, so row order is not compared
        // here; splitGivesTheWholeReport does that. Nulls get a mark of their own because toString
        // gives an empty string for them, just as for an empty text.
        auto rowsOf = [](const ResultTable &t) {
            QStringList rows;
            for (const auto &r : t.rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                rows << cells.join(QLatin1Char('|'));
            }
            rows.sort();
            return rows;
        };
        // Lists name and type in column order, so a column whose type changed is caught even when
        // its cells still read the same.
        auto fieldsOf = [](const ResultTable &t) {
            QStringList f;
            for (const ResultColumn &c : t.columns)
                f << c.name + QLatin1Char(':') + QString::fromLatin1(c.type.name());
            return f;
        };
        const ResultTable &a = *nowRows;
        const ResultTable &b = *thenRows;
        QCOMPARE(fieldsOf(a), fieldsOf(b));
        QCOMPARE(rowsOf(a), rowsOf(b));
    }

    // Split into ranges, on either path, the report is the whole statement's through the MySQL
    // path: its rows in its order, cell by cell.
    void splitGivesTheWholeReport_data() { sameRowsAsTheCorrelatedStatement_data(); }
    // The whole report goes through the MySQL path in every global row, so a QODBC row compares
    // the two drivers as well as split against unsplit.
    void splitGivesTheWholeReport()
    {
        QFETCH_GLOBAL(int, parallel);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, code1);
        QFETCH(QString, code2);
        WorkConnections c(QStringLiteral("balance-test"));
        c.apply(test::onlyConnection(ConnectionId::Dovel, db->DovelConn.settings()));
        const ReportBalance report;
        const std::optional<ResultTable> whole = report.QryBalance(*test::onPath(db->DovelConn, test::ErpPath::MySql), from, to, code1, code2);
        BalancePlan plan;
        const std::optional<ResultTable> split = report.QryBalance(c, ConnectionId::Dovel, from, to, code1, code2, parallel, &plan);
        QVERIFY(whole && split);
        // A single statement leaves the plan empty. A split has exactly as many parts as asked
        // for, even for a range without items such as "9" to "10", since the parts divide the
        // movement keys and not the codes found.
        QCOMPARE(plan.parts.size(), parallel > 1 ? parallel : 0);
        ZEL_COMPARE_TABLES(*whole, *split);
        // An empty code gives no result at all, unlike a range that matches nothing, which gives a
        // table without rows.
        QVERIFY(!report.QryBalance(c, ConnectionId::Dovel, from, to, code1, QString(), parallel));
    }

    // A split divides each movement table by its own row keys: every line falls in exactly one
    // part, and the parts share each table's lines out (none reads them all).
    void splitSharesOutEveryMovementTable()
    {
        QFETCH_GLOBAL(int, parallel);
        if (parallel < 2)
            QSKIP("one statement");
        WorkConnections c(QStringLiteral("balance-test"));
        c.apply(test::onlyConnection(ConnectionId::Dovel, db->DovelConn.settings()));
        BalancePlan plan;
        QVERIFY(ReportBalance().QryBalance(c, ConnectionId::Dovel, kFrom, kTo, "0", "zzzz", parallel, &plan));
        QCOMPARE(plan.parts.size(), parallel);
        // The map's keys are the names under which a part of the plan holds the range for each
        // table.
        const QMap<QString, QString> tables{{"A", "BCAPINVOICESUB"}, {"R", "BCARINVOICESUB"}, {"C", "BCCreditNoteSub"}, {"I", "BCStkIssueSub"}, {"J", "BCSTKAdjustSub"}};
        for (auto t = tables.cbegin(); t != tables.cend(); ++t) {
            const int lines = test::query(QStringLiteral("SELECT COUNT(*) FROM zel63.%1").arg(*t)).value(0, 0).toInt();
            // With fewer lines than parts, some part would have to be empty and the sharing could
            // not be judged.
            QVERIFY2(lines >= parallel, qPrintable(*t));
            int counted = 0, most = 0;
            for (const auto &part : std::as_const(plan.parts)) {
                QVERIFY(part.contains(t.key()));
                const KeyRange r = part[t.key()];
                QString where = QStringLiteral("1 = 1");
                if (!r.from.isNull())
                    where += QStringLiteral(" AND roworder >= %1").arg(r.from.toLongLong());
                if (!r.below.isNull())
                    where += QStringLiteral(" AND roworder < %1").arg(r.below.toLongLong());
                const int n = test::query(QStringLiteral("SELECT COUNT(*) FROM zel63.%1 WHERE %2").arg(*t, where)).value(0, 0).toInt();
                counted += n;
                // Keeps the largest share for the bound checked below. With 9 lines in 4 parts it
                // may be at most 2 * 9 / 4 + 1 = 5 in integer arithmetic.
                most = std::max(most, n);
            }
            // An overlap between parts would push the sum above the table's count, and a gap would
            // leave it below.
            QCOMPARE(counted, lines);
            // Shared by the work of each stretch (a line outside the dates costs less), never all in one.
            QVERIFY2(most <= 2 * lines / parallel + 1, qPrintable(QStringLiteral("%1: %2 of %3").arg(*t).arg(most).arg(lines)));
            // The first part open below, the last open above: lines yet to come are not left out.
            QVERIFY(plan.parts.first()[t.key()].from.isNull());
            QVERIFY(plan.parts.last()[t.key()].below.isNull());
        }
    }

    // Fractions added across parts come out as the database adds them: exactly.
    void fractionsAddExactly()
    {
        QFETCH_GLOBAL(int, parallel);
        WorkConnections c(QStringLiteral("balance-test"));
        c.apply(test::onlyConnection(ConnectionId::Dovel, db->DovelConn.settings()));
        const std::optional<ResultTable> rows = ReportBalance().QryBalance(c, ConnectionId::Dovel, kFrom, kTo, "F1", "F1", parallel);
        QVERIFY(rows);
        // The sums from the parts have to be folded into one row for the item, not listed once per
        // part.
        QCOMPARE(rows->rowCount(), 1);
        // 0.2 + 7 × (0.1 − 0.7 + 0.2 − 0.3 + 0.4) = −1.9; its value at 1.1 is −2.09.
        QCOMPARE(rows->value(0, "BalanceQty").toDouble(), -1.9);
        QCOMPARE(rows->value(0, "netamount").toDouble(), -2.09);
    }

    // The range TN to V1 also takes in U1, four times over, so rows are looked up by code and not
    // by position. TN and V1 occur once each; for U1 the map keeps the last row, which is not
    // used.
    void valueAndEmptyCost()
    {
        const std::optional<ResultTable> rows = ReportBalance().QryBalance(db->DovelConn, kFrom, kTo, "TN", "V1");
        QVERIFY(rows);
        const ResultTable &t = *rows;
        QCOMPARE(t.columnCount(), 10);
        QMap<QString, int> at;
        for (int i = 0; i < t.rowCount(); ++i)
            at.insert(t.text(i, "Code"), i);
        QCOMPARE(t.value(at["V1"], "BalanceQty").toDouble(), 40.0);
        QCOMPARE(t.value(at["V1"], "netamount").toDouble(), 100.0);
        QCOMPARE(t.value(at["TN"], "BalanceQty").toDouble(), 3.0);
        QVERIFY(t.value(at["TN"], "netamount").isNull());
        QCOMPARE(t.text(at["V1"], "GroupName"), QStringLiteral("ทั่วไป"));
        QCOMPARE(t.text(at["V1"], "Unit"), QStringLiteral("ชิ้น"));
        QCOMPARE(t.text(at["V1"], "Name1"), QStringLiteral("สินค้า V1"));
    }

    void codeRange_data()
    {
        QTest::addColumn<QString>("code1");
        QTest::addColumn<QString>("code2");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("text order: 10 lies between 1 and 2") << "1"
                                                             << "2" << QStringList{"1", "10", "2"};
        QTest::newRow("text order: 9 lies above 10") << "9"
                                                     << "9" << QStringList{"9"};
        QTest::newRow("start above end") << "9"
                                         << "10" << QStringList{};
        QTest::newRow("both ends included") << "T0"
                                            << "T2" << QStringList{"T0", "T1", "T2"};
        QTest::newRow("unit and group rows multiply") << "U1"
                                                      << "U1" << QStringList{"U1", "U1", "U1", "U1"};
    }
    void codeRange()
    {
        QFETCH(QString, code1);
        QFETCH(QString, code2);
        QFETCH(QStringList, codes);
        const std::optional<ResultTable> rows = ReportBalance().QryBalance(db->DovelConn, kFrom, kTo, code1, code2);
        QVERIFY(rows);
        QStringList got;
        for (int i = 0; i < rows->rowCount(); ++i)
            got << rows->text(i, "Code");
        // QStringList sorts as text, which gives 1, 10, 2 as in the expected lists; the report's
        // own order is not checked here. Duplicates stay in, so U1 has to appear four times.
        got.sort();
        QCOMPARE(got, codes);
    }

    void emptyCodeDoesNothing_data()
    {
        QTest::addColumn<QString>("code1");
        QTest::addColumn<QString>("code2");
        QTest::newRow("start empty") << ""
                                     << "T9";
        QTest::newRow("end empty") << "T0"
                                   << "";
    }
    // Presses both search buttons while one code box is empty. Neither may start work, report an
    // error or put a row in the grid.
    void emptyCodeDoesNothing()
    {
        QFETCH(QString, code1);
        QFETCH(QString, code2);
        // The seam is made before the form and is therefore destroyed after it, so it is there to
        // record for the form's whole life.
        test::RecordingSeam ui;
        TReportBalanceForm form;
        form.show();
        QVERIFY(test::settled());
        form.cxTextEdit1->setText(code1);
        form.cxTextEdit2->setText(code2);
        form.findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        form.cxButton2->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.busyCount, 0);  // no statement ran
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(form.listGrid()->rowCount(), 0);
    }

    // Takes one window from the main database to the second and back with the same code and dates,
    // so a changed balance can only come from the change of database.
    void windowSearchesBothDatabases()
    {
        test::RecordingSeam ui;
        TReportBalanceForm form;
        form.show();
        QVERIFY(test::settled());
        QCOMPARE(form.windowTitle(), QStringLiteral("ReportBalanceForm"));
        QCOMPARE(form.findChild<QDateEdit *>("Dtp1")->date(), QDate::currentDate());
        QCOMPARE(form.findChild<QDateEdit *>("Dtp2")->date(), QDate::currentDate());
        QCOMPARE(form.cxLabel1->text(), test::testServer().host);
        QCOMPARE(form.cxLabel3->text(), QStringLiteral("zel63"));
        QCOMPARE(form.cxLabel2->text(), QStringLiteral("Server"));
        QCOMPARE(form.cxLabel4->text(), QStringLiteral("DB"));
        QCOMPARE(form.listGrid()->rowCount(), 0);

        form.findChild<QDateEdit *>("Dtp1")->setDate(kFrom);
        form.findChild<QDateEdit *>("Dtp2")->setDate(kTo);
        form.cxTextEdit1->setText("T1");
        form.cxTextEdit2->setText("T1");
        form.findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(form.listGrid()->rowCount(), 1);
        QCOMPARE(form.listGrid()->result().value(0, "BalanceQty").toDouble(), 10.0);

        form.cxButton2->click();  // the second database
        QVERIFY(test::settled());
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(form.listGrid()->rowCount(), 1);
        QCOMPARE(form.listGrid()->result().value(0, "BalanceQty").toDouble(), 42.0);
        // 42 × 4.0, the cost held in the second database; in zel63 T1 costs 1.
        QCOMPARE(form.listGrid()->result().value(0, "netamount").toDouble(), 168.0);
        QCOMPARE(form.cxLabel3->text(), QStringLiteral("zel63"));  // still names the main one

        form.findChild<QPushButton *>("BtnSearch")->click();  // and back
        QVERIFY(test::settled());
        QCOMPARE(form.listGrid()->result().value(0, "BalanceQty").toDouble(), 10.0);
        // The depth is back at 0 only when the busy states begun by the three searches have all
        // ended.
        QCOMPARE(ui.busyDepth, 0);
    }

    void unreachableSecondServerShowsItsErrorAndTheWindowGoesOn()
    {
        // init has already loaded working profiles, so the second server's is rewritten with a
        // dead port and read again. The main connection is not reread and keeps its settings.
        writeProfiles(1);
        db->Read_TarnbeckINIFile();
        test::RecordingSeam ui;
        TReportBalanceForm form;
        form.show();
        QVERIFY(test::settled());
        form.cxTextEdit1->setText("T0");
        form.cxTextEdit2->setText("T9");
        form.cxButton2->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY(!ui.errors[0].isEmpty());
        QVERIFY(form.isVisible());
        QCOMPARE(ui.busyDepth, 0);
        form.findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.errors.size(), 1);
        // T0 to T9 are all listed although the dates were left at today, because an item appears
        // whether or not it has movements in the period.
        QCOMPARE(form.listGrid()->rowCount(), 10);
    }

    void exportsWhatTheGridShows()
    {
        QTemporaryDir out;
        const QString chosen = out.filePath("stock.xlsx");
        test::RecordingSeam ui;
        // Answers modal dialogs in the user's place: a file dialog gets the chosen path and is
        // accepted, other dialogs are rejected. It has to be set before the export click, which is
        // what opens the file dialog.
        ui.onModal = [&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->selectFile(chosen);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        TReportBalanceForm form;
        form.show();
        QVERIFY(test::settled());
        form.findChild<QDateEdit *>("Dtp1")->setDate(kFrom);
        form.findChild<QDateEdit *>("Dtp2")->setDate(kTo);
        form.cxTextEdit1->setText("V1");
        form.cxTextEdit2->setText("V1");
        form.findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        QCOMPARE(form.listGrid()->rowCount(), 1);
        form.toolItem(TDocumentFrame::ToolItem::ExportExcel)->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.errors, QStringList());
        // The name picked ends in .xlsx, but the export must be stored as stock.xls and leave
        // nothing under the name picked.
        QVERIFY(!QFile::exists(chosen));
        const QString written = out.filePath("stock.xls");
        QVERIFY(QFile::exists(written));

        const void *h = nullptr;
        QCOMPARE(freexl_open(written.toUtf8().constData(), &h), FREEXL_OK);
        // FreeXL takes dimensions and cells from the active worksheet, so one has to be selected
        // before the calls that follow.
        QCOMPARE(freexl_select_active_worksheet(h, 0), FREEXL_OK);
        unsigned int rows = 0;
        unsigned short cols = 0;
        QCOMPARE(freexl_worksheet_dimensions(h, &rows, &cols), FREEXL_OK);
        QCOMPARE(int(cols), 10);
        const auto text = [&](unsigned r, unsigned short c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(h, r, c, &v);
            return (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) ? QString::fromUtf8(v.value.text_value) : QString();
        };
        // A cell that holds no number gives -1e9, so an amount written as text fails the
        // comparison. Integer cells are accepted because a whole amount such as 40 may be stored
        // that way.
        const auto number = [&](unsigned r, unsigned short c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(h, r, c, &v);
            return v.type == FREEXL_CELL_DOUBLE ? v.value.double_value : v.type == FREEXL_CELL_INT ? double(v.value.int_value)
                                                                                                   : -1e9;
        };
        QStringList header;
        for (unsigned short c = 0; c < cols; ++c)
            header << text(0, c);
        QCOMPARE(header, (QStringList{"รหัส", "รายการ", "รหัสกลุ่ม", "กลุ่ม", "สถานะการใช้", "ต้นทุนเฉลี่ย", "หน่วยนับ",
                                      "หน่วยนับ", "จำนวนคงเหลือ", "ยอดรวม"}));
        QCOMPARE(text(1, 0), QStringLiteral("V1"));
        QCOMPARE(text(1, 1), QStringLiteral("สินค้า V1"));
        // Row 0 holds the captions, so V1 is in row 1. Columns 5, 8 and 9 are cost, balance and
        // value: 2.5 × 40 = 100.
        QCOMPARE(number(1, 5), 2.5);
        QCOMPARE(number(1, 8), 40.0);
        QCOMPARE(number(1, 9), 100.0);
        freexl_close(h);
    }

    // A second search while the first still waits on the server: only the second's rows are
    // shown, and the first one's late outcome is dropped without a box.
    void secondSearchSupersedesTheFirst()
    {
        test::RecordingSeam ui;
        TReportBalanceForm form;
        form.show();
        form.findChild<QDateEdit *>("Dtp1")->setDate(kFrom);
        form.findChild<QDateEdit *>("Dtp2")->setDate(kTo);
        form.cxTextEdit1->setText("T1");
        form.cxTextEdit2->setText("T1");
        // The lock covers the item table of zel63 only. The first search stalls on it, while the
        // second reads tarnbeck63 and can finish.
        auto lock = std::make_unique<test::TableLock>(QStringLiteral("zel63.bcitem"));
        form.findChild<QPushButton *>("BtnSearch")->click();
        // Without this wait the second click could come before the first statement had reached the
        // server, and there would be no search in progress to supersede.
        QVERIFY(lock->waitUntilBlocking());
        emit form.cxButton2->clicked();  // its handler, though the button is off while the first waits
        QVERIFY(test::settled());
        QCOMPARE(form.listGrid()->result().value(0, "BalanceQty").toDouble(), 42.0);
        // Lets the first search finish late, and drain waits for it. Only after that does an
        // unchanged 42 show that the late 10 was dropped.
        lock.reset();
        QVERIFY(test::drain(ConnectionId::Dovel));
        QCOMPARE(form.listGrid()->rowCount(), 1);
        QCOMPARE(form.listGrid()->result().value(0, "BalanceQty").toDouble(), 42.0);
        QCOMPARE(ui.errors, QStringList());
        QVERIFY(form.sourceLine().contains(QStringLiteral("Tarnbeck")));
    }
};

QTEST_MAIN(TestReportBalance)
#include "test_report_balance.moc"
