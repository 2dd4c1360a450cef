// The deposit balance report on the ERP stand-in: the list, the uses, the printout.
#include "frame/DateStyle.h"
#include "data/DBM.h"
#include "frame/CellFormat.h"
#include "frame/GridTestKit.h"
#include "reports/Deposit.h"
#include "reports/DepositPrint.h"
#include "reports/DepositU.h"
#include "support/DateStyleScope.h"
#include "support/ErpKit.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <algorithm>
#include <QScopeGuard>
#include <QBuffer>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QPdfWriter>
#include "base/Errors.h"
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace zel;
using namespace zel::test::erp;

namespace {
// The database that fillErp() empties and fills. The rows stay the same for the whole run, because
// the cases below only read them.
const QString kDb = QStringLiteral("zel63");
// Both ends count as whole days. DR3 at 23:59:59 and DR8 half a second later on 31 March are
// expected in the list.
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
// The order is also that of the cells in each expected row: code, name, document, amount, uses in
// the range, balance. balances() relies on it when it takes the DocNO as rows[0][2].
const QStringList kFields{"ArCode", "ARName", "DocNO", "beforevat", "sumusage", "balance"};

// One fixture for every case below (March 2026 is the range).
void fillErp()
{
    // Rows left from an earlier run would add to the lists and totals, so the tables are emptied
    // before anything is inserted.
    clearAll(kDb);
    const QString a = QStringLiteral("A1"), an = QStringLiteral("ลูกค้า ก"), b = QStringLiteral("B1"),
                  bn = QStringLiteral("ลูกค้า ข");
    // No use in the range: a use before it is not subtracted.
    deposit(kDb, "DR1", "2026-03-02 00:00:00", a, an, 1000, 900);
    // The list and the printout differ on this one. The list for March shows 1,000.00 left, as the
    // use is in February; the printout shows the stored balance of 900.00 and the February use.
    depositUse(kDb, "DR1", "2026-02-20 00:00:00", 100);
    // Used up exactly within the range.
    deposit(kDb, "DR2", "2026-03-03 09:00:00", a, an, 500, 0);
    // 500 - 500 leaves nothing, so the March list leaves DR2 out, while the printout still has it
    // with a balance of 0.00.
    depositUse(kDb, "DR2", "2026-03-10 00:00:00", 500);
    // Partly used in the range, the rest only after the end.
    deposit(kDb, "DR3", "2026-03-31 23:59:59", a, an, 1234567.5, 1234067.5);
    // Within March the list subtracts only these 300: 1,234,567.50 - 300 = 1,234,267.50. The
    // stored balance is 200 lower, since it also counts the April use.
    depositUse(kDb, "DR3", "2026-03-20 00:00:00", 300);
    depositUse(kDb, "DR3", "2026-04-05 00:00:00", 200);
    // Cancelled: never listed nor printed, whatever its balance.
    deposit(kDb, "DR4", "2026-03-05 00:00:00", b, bn, 400, 400, 1);
    // This use would show up in the totals if the cancelled deposit slipped through: the March
    // footer would have 460.00 in place of 450.00.
    depositUse(kDb, "DR4", "2026-03-06 00:00:00", 10);
    // More used than deposited: listed with a minus; two uses of one month print as one line.
    deposit(kDb, "DR5", "2026-03-07 00:00:00", b, bn, 100, -50);
    // 100 - (100 + 50) = -50, the same as the stored balance, as both uses fall in March.
    depositUse(kDb, "DR5", "2026-03-08 00:00:00", 100);
    depositUse(kDb, "DR5", "2026-03-09 00:00:00", 50);
    // Outside the range, and one without an amount.
    deposit(kDb, "DR6", "2026-02-27 00:00:00", a, an, 700, 700);
    // The null amount and balance keep DR7 out of the list, but the printout names it with both
    // cells blank, not 0.00.
    deposit(kDb, "DR7", "2026-03-08 00:00:00", a, an, QVariant(), QVariant());
    // In the end day's last second, past its whole second: inside.
    deposit(kDb, "DR8", "2026-03-31 23:59:59.500", a, an, 5, 5);
    // 2027, apart from the cases above: deposits never used, one customer with no use at all.
    deposit(kDb, "DR21", "2027-02-01 00:00:00", a, an, 880000, 880000);
    deposit(kDb, "DR22", "2027-03-01 00:00:00", a, an, 1000, 600);
    // The only use in the 2027 data. It lies within the year that is searched, so amount less uses
    // and stored balance agree at 600.
    depositUse(kDb, "DR22", "2027-05-10 00:00:00", 400);
    deposit(kDb, "DR23", "2027-04-01 00:00:00", QStringLiteral("C1"), QStringLiteral("ลูกค้า ค"), 400.4, 400.4);
}

// Gives the text of a PDF by running pdftotext, which must be on the search path. The "-" sends
// the text to standard output, and -layout keeps the texts of a line together, which the order
// check in previewSavesPdf() builds on.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This is also false when the program cannot be started, so a missing pdftotext gives an empty
    // text and fails the caller's text checks.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Where each expected text first stands after the one before it; -1 when missing.
// Rows as the print query gives them: ArCode, ARNAME, DocNO, BeforeTaxAmount, BillBalance, ym, NetAmount.
ResultTable printRows(const QList<QVariantList> &rows)
{
    // The rows go in as they are, so each must hold its seven values in this column order. With no
    // rows the table still has its columns.
    ResultTable t;
    for (const char *c : {"ArCode", "ARNAME", "DocNO"})
        t.columns << ResultColumn{QLatin1String(c), QMetaType(QMetaType::QString)};
    t.columns << ResultColumn{"BeforeTaxAmount", QMetaType(QMetaType::Double)}
              << ResultColumn{"BillBalance", QMetaType(QMetaType::Double)}
              << ResultColumn{"ym", QMetaType(QMetaType::QString)} << ResultColumn{"NetAmount", QMetaType(QMetaType::Double)};
    for (const QVariantList &r : rows)
        t.rows << r;
    return t;
}

// Returns the index of the first expected text not found after the one before it, or -1 when all
// are there in order. For "b a" and {"a", "b"} it finds "a" at 2, then no "b" from 3 on, and
// returns 1.
int missingInOrder(const QString &text, const QStringList &expected)
{
    qsizetype at = 0;
    for (int i = 0; i < expected.size(); ++i) {
        at = text.indexOf(expected[i], at);
        if (at < 0)
            return i;
        // Going on behind the match makes a repeated text count twice: the two "500.00" of DR2
        // need two places in the PDF.
        at += expected[i].size();
    }
    return -1;
}
}  // namespace

// Qt Test runs each case once for each ERP path from initTestCase_data(). The rows in the database
// are filled once and shared, while the folder, the database module and the seam are new for each
// run, so a case may change those but must leave the rows alone.
class TestDeposit : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Built on the profiles in dir, so it is made after the folder and released before it.
    std::unique_ptr<TDBModule> db;
    // Collects the errors and the names of the modal dialogs. A case sets onModal to act in place
    // of the user; what that returns stands for the dialog's result.
    std::unique_ptr<test::RecordingSeam> seam;

    // The result may be null, so each case checks it with QVERIFY before using the window.
    static std::unique_ptr<TDepositForm> open() { return test::openShown<TDepositForm>(); }
    static void searchRange(TDepositForm &w, QDate from = kFrom, QDate to = kTo) { test::searchRange(w, from, to); }
    // The rectangle belongs to the grid's present rows; take it again after a search, which may
    // move them.
    static QRect rowRect(DataGrid *grid, const QString &docNo) { return test::rowRect(*grid, "DocNO", docNo); }
    // The details grid as one text per use, such as "2026-03-20 300.00". The date comes from the
    // result and the amount from the text the grid shows, so its formatting is tested too.
    static QStringList uses(TDepositForm &w)
    {
        QStringList out;
        const ResultTable &t = w.cxGrid2->result();
        // Row r of the result is paired with row r of the arrangement, which fits only while the
        // grid shows its rows in the order of the result.
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.value(r, "docdate").toDateTime().toString("yyyy-MM-dd") + u' ' + w.cxGrid2->arrangement().text(r, 1);
        return out;
    }

private slots:
    // Every case through the MySQL path and through QODBC.
    void initTestCase_data()
    {
        // The column has to exist before rows can be added to it. init() reads it back by the name
        // "path".
        test::addErpPathColumn();
        test::addErpPathRows();
    }
    void initTestCase()
    {
        // Sends the standard locations to Qt's test folders, so the run does not touch the user's
        // own settings. It has to come before any code asks for such a path.
        QStandardPaths::setTestModeEnabled(true);
        // Once is enough for both paths: initTestCase() runs a single time, not once for each row
        // of the global data.
        fillErp();
    }
    void init()
    {
        // The row of the global data the case runs under now; it decides which connection the
        // profiles below describe.
        QFETCH_GLOBAL(test::ErpPath, path);
        dir = std::make_unique<QTemporaryDir>();
        // The profiles must be in the folder before the module reads them: first write, then build
        // the module, then Read_DovelINIFile().
        test::writeErpProfiles(dir->path(), 0, 0, path);
        db = std::make_unique<TDBModule>(dir->path());
        db->Read_DovelINIFile();
        seam = std::make_unique<test::RecordingSeam>();
    }
    void cleanup()
    {
        // An error nobody expected fails the case even if all its own checks passed. A case that
        // provokes one must clear the list itself, as searchErrorGoesToTheDefaultBox() does.
        QVERIFY2(seam->errors.isEmpty(), qPrintable(seam->errors.join('\n')));
        // Released in the reverse order of init(), so the module is gone before the folder with
        // its profiles.
        seam.reset();
        db.reset();
        dir.reset();
    }

    // Each of the report's statements gives through QODBC what it gives through the MySQL path,
    // cell by cell: amounts at a million and more, a deposit of a day's last second, Thai names.
    void sameAnswersOnBothPaths_data()
    {
        // The text selects the query in sameAnswersOnBothPaths(), where whatever is neither "uses"
        // nor "deposits" runs the report query. A new name here needs its own branch there.
        QTest::addColumn<QString>("statement");
        for (const char *s : {"deposits", "uses", "report rows"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void sameAnswersOnBothPaths()
    {
        QFETCH(QString, statement);
        const Deposit d;
        // The lambda must use the connection it is handed and not db->DovelConn, or both answers
        // would come over the same path.
        ZEL_COMPARE_PATHS(db->DovelConn, [&](DbConnection &c) {
            // DR3 has two uses, in March and in April, so the order of the rows is compared as
            // well as their cells.
            if (statement == u"uses")
                return d.QryBCARDepositUse(c, QStringLiteral("DR3"));
            return statement == u"deposits" ? d.QryBCARDeposit(c, kFrom, kTo) : d.QryBCARDepositReport(c, kFrom, QDate(2026, 4, 30));
        });
    }

    void frameAsDesigned()
    {
        // No search is made here: both grids must start out empty, and the start date must be
        // today's.
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("DepositForm"));
        QCOMPARE(w->findChild<QGroupBox *>("TitleGroup")->title(), QStringLiteral("รายงานยอดคงเหลือใบรับมัดจำ"));
        QCOMPARE(w->findChild<QDateEdit *>("Dtp1")->date(), QDate::currentDate());
        QVERIFY(w->toolItem(TDocumentFrame::ToolItem::ExportExcel)->isVisible());
        QVERIFY(w->toolItem(TDocumentFrame::ToolItem::Print)->isVisible());
        // The report only reads, so the frame's edit button stays hidden while export and print
        // are shown.
        QVERIFY(!w->toolItem(TDocumentFrame::ToolItem::Edit)->isVisible());
        QCOMPARE(w->listGrid()->rowCount(), 0);
        QCOMPARE(w->cxGrid2->rowCount(), 0);
        QVERIFY(w->listGrid()->isGroupPanelVisible());
        QVERIFY(!w->cxGrid2->isGroupPanelVisible());
        QVERIFY(w->cxGrid2->isFooterVisible());
        QStringList captions;
        for (const GridColumn &c : w->listGrid()->columns())
            captions << c.caption;
        // Compared letter for letter and in column order, so a caption changed on the form has to
        // change here too.
        QCOMPARE(captions, QStringList({"รหัสลูกหนี้", "ลูกหนี้", "เลขที่เอกสาร", "ยอดเงิน", "เงืนคืน", "คงเหลือ"}));
    }

    // The list shows amount less the uses within the range, and leaves out deposits where that is
    // zero or has no value. That is why DR2 and DR7 are missing from the March row.
    void balances_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Cells are the texts the grid shows, with thousands separators and two decimals, not the
        // raw numbers.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("footer");  // beforevat, sumusage, balance
        // The uses of the first listed deposit, whatever their date. So the March row expects
        // DR1's use of 20 February, which its balance does not count.
        QTest::addColumn<QStringList>("firstUses");
        // DR1 unused in the range, DR2 used up, DR3 used after the end, DR4 cancelled, DR5 negative,
        // DR7 without an amount, DR8 in the last second of the end day.
        QTest::newRow("March") << kFrom << kTo
                               << QList<QStringList>{
                                      {"A1", "ลูกค้า ก", "DR1", "1,000.00", "0.00", "1,000.00"},
                                      {"A1", "ลูกค้า ก", "DR3", "1,234,567.50", "300.00", "1,234,267.50"},
                                      {"A1", "ลูกค้า ก", "DR8", "5.00", "0.00", "5.00"},
                                      {"B1", "ลูกค้า ข", "DR5", "100.00", "150.00", "-50.00"}}
                               << QStringList{"1,235,672.50", "450.00", "1,235,222.50"} << QStringList{"2026-02-20 100.00"};
        // DR1 stands at 00:00:00 of this day, so the start belongs to the range, and one day is a
        // full range.
        QTest::newRow("one day, start and end the same") << QDate(2026, 3, 2) << QDate(2026, 3, 2)
                                                         << QList<QStringList>{{"A1", "ลูกค้า ก", "DR1", "1,000.00", "0.00", "1,000.00"}}
                                                         << QStringList{"1,000.00", "0.00", "1,000.00"}
                                                         << QStringList{"2026-02-20 100.00"};
        // With February included DR1 drops to 1,000 - 100 = 900, and DR6 of 27 February joins the
        // list. The footer follows: 1,700 - 100 = 1,600.
        QTest::newRow("the use before is subtracted in a wider range")
            << QDate(2026, 2, 1) << QDate(2026, 3, 2)
            << QList<QStringList>{{"A1", "ลูกค้า ก", "DR1", "1,000.00", "100.00", "900.00"},
                                  {"A1", "ลูกค้า ก", "DR6", "700.00", "0.00", "700.00"}}
            << QStringList{"1,700.00", "100.00", "1,600.00"} << QStringList{"2026-02-20 100.00"};
        // Sums over no rows show as 0.00, not as blanks.
        QTest::newRow("empty result, empty details") << QDate(2020, 1, 1) << QDate(2020, 1, 31) << QList<QStringList>{}
                                                     << QStringList{"0.00", "0.00", "0.00"} << QStringList{};
        // Dates the wrong way round give an empty list and no message; a recorded error would fail
        // cleanup().
        QTest::newRow("start after end") << kTo << kFrom << QList<QStringList>{} << QStringList{"0.00", "0.00", "0.00"}
                                         << QStringList{};
    }
    void balances()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, footer);
        QFETCH(QStringList, firstUses);
        auto w = open();
        QVERIFY(w);
        searchRange(*w, from, to);
        ZEL_COMPARE_ROWS(*w->listGrid(), kFields, rows);
        QCOMPARE(QStringList({w->listGrid()->footerText("beforevat"), w->listGrid()->footerText("sumusage"),
                              w->listGrid()->footerText("balance")}),
                 footer);
        QCOMPARE(uses(*w), firstUses);
        // With nothing listed the document number is empty, so no deposit of an earlier search
        // stays behind in the details.
        QCOMPARE(w->usesDocNo(), rows.isEmpty() ? QString() : rows[0][2]);
    }

    void clickLoadsUsesAndDoubleClickShowsThem()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        // Taken after the search, when the row exists. An invalid rectangle means that DR3 is not
        // shown, and a click at its centre would prove nothing.
        const QRect dr3 = rowRect(w->listGrid(), "DR3");
        QVERIFY(dr3.isValid());
        // An item view gets its mouse events through the viewport, so the click goes there and not
        // to the grid itself.
        QTest::mouseClick(w->listGrid()->view()->viewport(), Qt::LeftButton, {}, dr3.center());
        QVERIFY(test::settled());
        // The details have no date filter: the use after the end is there too.
        QCOMPARE(uses(*w), QStringList({"2026-03-20 300.00", "2026-04-05 200.00"}));
        // A single click loads the uses but leaves the list in front; only the double click below
        // changes the tab.
        QVERIFY(!w->isDetailsTabShowing());
        const QRect dr5 = rowRect(w->listGrid(), "DR5");
        QTest::mouseClick(w->listGrid()->view()->viewport(), Qt::LeftButton, {}, dr5.center());
        QVERIFY(test::settled());
        QTest::mouseDClick(w->listGrid()->view()->viewport(), Qt::LeftButton, {}, dr5.center());
        QVERIFY(test::settled());
        QVERIFY(w->isDetailsTabShowing());
        // Here the two uses of March stay separate lines, while the printout adds them up to one
        // month line of 150.00.
        QCOMPARE(uses(*w), QStringList({"2026-03-08 100.00", "2026-03-09 50.00"}));
        // A new search resets the details to the first deposit of the new result.
        w->findChild<QTabWidget *>("cxPageControl1")->setCurrentIndex(0);
        QVERIFY(test::settled());
        // Only DR6 is of this day, and it was never used. The empty details show that the lines of
        // DR5 are gone, and usesDocNo() tells that DR6 was loaded and not that loading was
        // skipped.
        searchRange(*w, QDate(2026, 2, 27), QDate(2026, 2, 27));
        ZEL_COMPARE_ROWS(*w->listGrid(), kFields, (QList<QStringList>{{"A1", "ลูกค้า ก", "DR6", "700.00", "0.00", "700.00"}}));
        QCOMPARE(uses(*w), QStringList());
        QCOMPARE(w->usesDocNo(), QStringLiteral("DR6"));
    }

    // With the list grouped by the user, its current row after a search is a group row: the
    // details still show the first deposit the list shows.
    void searchWithGroupedListLoadsTheFirstDeposit()
    {
        auto w = open();
        QVERIFY(w);
        // Grouped before the search, so that the new result arrives in a list that is already
        // grouped.
        w->listGrid()->groupBy("ARName");
        searchRange(*w);
        // Counts the four deposits; the group rows of the two customers are not included.
        QCOMPARE(w->listGrid()->rowCount(), 4);
        QCOMPARE(w->usesDocNo(), QStringLiteral("DR1"));
        QCOMPARE(uses(*w), QStringList({"2026-02-20 100.00"}));
    }

    void searchErrorGoesToTheDefaultBox()
    {
        auto w = open();
        QVERIFY(w);
        // Changed only after the window is open, so that nothing but the search can fail. init()
        // builds a new module for each case, so the wrong name ends with this one.
        db->DovelConn.setDatabase("no_such_db");
        searchRange(*w);
        QCOMPARE(seam->errors.size(), 1);
        QVERIFY(w->isVisible());
        // The error was expected. Left in the list, it would fail the case in cleanup().
        seam->errors.clear();
    }

    // The printout's bands in order, from the print query of the range.
    void printBands()
    {
        auto w = open();
        QVERIFY(w);
        // The dates are set without a search: printing takes the range from the two date boxes and
        // runs its own query.
        w->findChild<QDateEdit *>("Dtp1")->setDate(kFrom);
        w->findChild<QDateEdit *>("Dtp2")->setDate(kTo);
        // Answers the preview as if the user had closed it, so nothing is saved and no second
        // dialog opens.
        seam->onModal = [](QDialog *) { return int(QDialog::Rejected); };
        QTest::mouseClick(w->toolItem(TDocumentFrame::ToolItem::Print), Qt::LeftButton);
        QVERIFY(test::settled());
        QCOMPARE(seam->modalDialogs, QStringList({"QPrintPreviewDialog"}));
        QVERIFY(w->printout());
        // Bands without texts are skipped, so the comparison holds only what can be read on paper.
        QStringList got;
        for (const DepositPrint::Band &b : w->printout()->bands())
            if (!b.texts.isEmpty())
                got << b.texts.join(u'|');
        // Unlike the list, the printout has the stored balance and every use of a deposit,
        // whatever its date. Months are in the Buddhist era, 2026 + 543 = 2569. A customer's total
        // adds the uses, not the deposits: 100 + 500 + 300 + 200 = 1,100 for A1.
        QCOMPARE(got, QStringList({"รายงาน",
                                   "A1|ลูกค้า ก",
                                   "DR1|1,000.00|900.00", "2569-02|100.00",
                                   "DR2|500.00|0.00", "2569-03|500.00",
                                   "DR3|1,234,567.50|1,234,067.50", "2569-03|300.00", "2569-04|200.00",
                                   "DR7||",
                                   "DR8|5.00|5.00",
                                   "1,100.00",
                                   "B1|ลูกค้า ข",
                                   "DR5|100.00|-50.00", "2569-03|150.00",
                                   "150.00"}));
    }

    // A deposit never used prints with its amount and balance and no month line, and the
    // printout adds up to what the list shows for the same range.
    void printShowsUnusedDepositsAndAddsUpToTheList()
    {
        // List and printout can agree here because every use in the 2027 data lies within the
        // year. For March they would not: DR1 has 1,000.00 in the list and 900.00 on paper.
        const QDate from(2027, 1, 1), to(2027, 12, 31);
        auto w = open();
        QVERIFY(w);
        searchRange(*w, from, to);
        ZEL_COMPARE_ROWS(*w->listGrid(), kFields,
                         (QList<QStringList>{{"A1", "ลูกค้า ก", "DR21", "880,000.00", "0.00", "880,000.00"},
                                             {"A1", "ลูกค้า ก", "DR22", "1,000.00", "400.00", "600.00"},
                                             {"C1", "ลูกค้า ค", "DR23", "400.40", "0.00", "400.40"}}));
        seam->onModal = [](QDialog *) { return int(QDialog::Rejected); };
        QTest::mouseClick(w->toolItem(TDocumentFrame::ToolItem::Print), Qt::LeftButton);
        QVERIFY(test::settled());
        QVERIFY(w->printout());
        QStringList got;
        double amounts = 0, balances = 0, uses = 0;
        const QLocale c = QLocale::c();
        // The bands hold formatted texts, so the thousands separators go before the parsing. A
        // text that is no number would count as 0 and show up in the sums below.
        const auto number = [&c](const QString &s) { return c.toDouble(QString(s).remove(u',')); };
        for (const DepositPrint::Band &b : w->printout()->bands()) {
            if (b.kind != DepositPrint::Band::Title && !b.texts.isEmpty())
                got << b.texts.join(u'|');
            // A document band holds number, amount and balance; a total band holds only the sum of
            // the uses.
            if (b.kind == DepositPrint::Band::Document) {
                amounts += number(b.texts[1]);
                balances += number(b.texts[2]);
            } else if (b.kind == DepositPrint::Band::CustomerTotal) {
                uses += number(b.texts[0]);
            }
        }
        // DR21 and DR23 have no month line below them, and C1 still closes with a total of 0.00.
        // May 2027 prints as 2570-05.
        QCOMPARE(got, QStringList({"A1|ลูกค้า ก", "DR21|880,000.00|880,000.00", "DR22|1,000.00|600.00",
                                   "2570-05|400.00", "400.00", "C1|ลูกค้า ค", "DR23|400.40|400.40", "0.00"}));
        // 880,000 + 1,000 + 400.40 = 881,400.40. Comparing the formatted texts keeps tiny rounding
        // errors of the sums out of it.
        QCOMPARE(formatAmount(amounts), w->listGrid()->footerText("beforevat"));
        QCOMPARE(formatAmount(uses), w->listGrid()->footerText("sumusage"));
        QCOMPARE(formatAmount(balances), w->listGrid()->footerText("balance"));
    }

    // A customer of the printout: a code under one name. Rows as the print query gives them:
    // ArCode, ARNAME, DocNO, BeforeTaxAmount, BillBalance, ym, NetAmount.
    void printCustomers_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QStringList>("bands");
        const QString g = QStringLiteral("ลูกค้า ก"), renamed = QStringLiteral("ลูกค้า ก ใหม่");
        // A total closes each customer before the next heading: 40 + 50 = 90 for A1, then 5 for
        // B1. The months come in as finished texts and print unchanged.
        QTest::newRow("one name per code")
            << QList<QVariantList>{{"A1", g, "DR1", 100, 60, "2563-08", 40}, {"A1", g, "DR2", 50, 0, "2563-08", 50}, {"B1", "ลูกค้า ข", "DR3", 10, 5, "2563-09", 5}}
            << QStringList{"A1|" + g, "DR1|100.00|60.00", "2563-08|40.00", "DR2|50.00|0.00", "2563-08|50.00", "90.00",
                           "B1|ลูกค้า ข", "DR3|10.00|5.00", "2563-09|5.00", "5.00"};
        // Deposits keep the name they were written under: each name heads its own deposits.
        QTest::newRow("a customer renamed")
            << QList<QVariantList>{{"A1", g, "DR1", 100, 60, "2563-08", 40}, {"A1", renamed, "DR2", 50, 0, "2563-08", 50}, {"A1", renamed, "DR3", 30, 0, "2563-09", 30}}
            << QStringList{"A1|" + g, "DR1|100.00|60.00", "2563-08|40.00", "40.00",
                           "A1|" + renamed, "DR2|50.00|0.00", "2563-08|50.00", "DR3|30.00|0.00", "2563-09|30.00", "80.00"};
        // Two customers of one name never share a total.
        QTest::newRow("two codes, one name")
            << QList<QVariantList>{{"A1", g, "DR1", 100, 60, "2563-08", 40}, {"A2", g, "DR2", 50, 0, "2563-08", 50}}
            << QStringList{"A1|" + g, "DR1|100.00|60.00", "2563-08|40.00", "40.00",
                           "A2|" + g, "DR2|50.00|0.00", "2563-08|50.00", "50.00"};
        // A missing amount prints as a blank, not as 0.00, and adds nothing: the total is the
        // 50.00 of DR2 alone.
        QTest::newRow("amounts the database does not hold")
            << QList<QVariantList>{{"A1", g, "DR1", QVariant(), QVariant(), "2563-08", QVariant()},
                                   {"A1", g, "DR2", 50, 0, "2563-08", 50}}
            << QStringList{"A1|" + g, "DR1||", "2563-08|", "DR2|50.00|0.00", "2563-08|50.00", "50.00"};
    }
    void printCustomers()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QStringList, bands);
        QStringList got;
        // Built from rows alone, without window or database, so the grouping into customers is
        // tested by itself. The title band is left out below because it is the same for each row.
        const DepositPrint print(printRows(rows));
        for (const DepositPrint::Band &b : print.bands())
            if (b.kind != DepositPrint::Band::Title && !b.texts.isEmpty())
                got << b.texts.join(u'|');
        QCOMPARE(got, bands);
    }

    // The printout laid out on a PDF page as the preview and the PDF file get it: what goes
    // where, not pixels. On every page the range and the print time at the top and "หน้า i/n"
    // at the foot; no two texts overlap, none is wider than its box or leaves the page; a
    // customer name too long takes two lines, elided, at no less than the design size less
    // two points; an amount too wide widens its box or wraps, at the design size, whole.
    void printLayout_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("nameLines");  // of the first customer
        QTest::addColumn<bool>("elided");
        const QString g = QStringLiteral("ลูกค้า ก");
        QList<QVariantList> many;
        // 18 deposits with two months each make 36 rows. i / 10 puts DR000 to DR009 under A0 and
        // the other eight under A1. The rows of one deposit stand next to each other, as they make
        // one document with two month lines.
        for (int i = 0; i < 18; ++i)
            for (const char *ym : {"2569-03", "2569-04"})
                many.append({QStringLiteral("A%1").arg(i / 10), QStringLiteral("ลูกค้า %1").arg(i / 10),
                             QStringLiteral("DR%1").arg(i, 3, 10, QChar(u'0')), 1000, 800, ym, 100});
        QTest::newRow("three pages") << many << 3 << 1 << false;
        const QString twoLines = QStringLiteral("บริษัท ลูกค้าชื่อยาวมาก ก่อสร้างและพัฒนาอสังหาริมทรัพย์ จำกัด (มหาชน) สาขาเชียงใหม่");
        QTest::newRow("a name on two lines") << QList<QVariantList>{{"A1", twoLines, "DR1", 100, 60, "2569-03", 40}} << 1 << 2 << false;
        QString tooLong;
        // Twelve repeats are more than two lines can hold, which forces the ellipsis.
        for (int i = 0; i < 12; ++i)
            tooLong += QStringLiteral("ก่อสร้างและพัฒนา ");
        QTest::newRow("a name elided on its second line") << QList<QVariantList>{{"A1", tooLong.trimmed(), "DR1", 100, 60, "2569-03", 40}}
                                                          << 1 << 2 << true;
        // Large enough to outgrow a normal box; the negative one has a minus sign on top.
        QTest::newRow("amounts wider than their boxes")
            << QList<QVariantList>{{"A1", g, "DR1", 9.99999999999e14, 9.99999999999e14, "2569-03", 9.99999999999e14},
                                   {"A1", g, "DR2", 1e22, -1e22, "2569-04", 1e22}}
            << 1 << 1 << false;
        // Even without data one page comes out. The name count of 0 is not looked at, as the case
        // returns before the name checks.
        QTest::newRow("an empty range") << QList<QVariantList>{} << 1 << 0 << false;
    }
    void printLayout()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(int, pages);
        QFETCH(int, nameLines);
        QFETCH(bool, elided);
        // A fixed time of printing, so that the page head can be compared word for word.
        const QDateTime printed(QDate(2026, 12, 21), QTime(9, 15));
        const DepositPrint print(printRows(rows), kFrom, kTo, printed);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        // Positions and widths are in device pixels, so resolution and page layout must be set
        // before layout() measures anything.
        pdf.setResolution(300);
        pdf.setPageLayout(DepositPrint::pageLayout());
        const DepositPrint::Layout l = print.layout(pdf);
        QCOMPARE(l.pages, pages);
        using P = DepositPrint::Placed;
        const QRectF page(0, 0, pdf.width(), pdf.height());
        QList<QStringList> heads(pages), feet(pages);
        double designPoints = 0;  // the body's design size as set for this font
        for (const P &t : l.texts) {
            // Must come first: the page number is the index into heads and feet, which have room
            // only for the expected pages.
            QVERIFY(t.page >= 0 && t.page < pages);
            QVERIFY2(page.contains(t.box), qPrintable(t.text));
            // Measured against the PDF device and not the screen, since the same font has another
            // width in pixels at 300 dpi. One pixel of rounding is allowed.
            const double wide = QFontMetricsF(t.font, &pdf).horizontalAdvance(t.text);
            QVERIFY2(wide <= t.box.width() + 1, qPrintable(QStringLiteral("%1: %2 > %3").arg(t.text).arg(wide).arg(t.box.width())));
            if (t.role == P::PageHead)
                heads[t.page] << t.text;
            if (t.role == P::PageFoot)
                feet[t.page] << t.text;
            // The label of the totals is set in the body's size, which makes it the measure for
            // names and amounts. With rows present it must occur, hence the check for more than 0
            // below.
            if (t.text == u"ยอดรวม")
                designPoints = t.font.pointSizeF();
        }
        for (int i = 0; i < pages; ++i) {
            // Exact lists, so a head that is missing, doubled or in another order on any page
            // fails.
            QCOMPARE(heads[i], (QStringList{"ช่วงวันที่ 01/03/2026 ถึง 31/03/2026", "พิมพ์วันที่ 21/12/2026 เวลา 09:15"}));
            QCOMPARE(feet[i], QStringList{QStringLiteral("หน้า %1/%2").arg(i + 1).arg(pages)});
        }
        // Compares each pair of texts on the same page once.
        for (int i = 0; i < l.texts.size(); ++i)
            for (int j = i + 1; j < l.texts.size(); ++j)
                if (l.texts[i].page == l.texts[j].page)
                    // Boxes that only touch (to a rounding) are side by side.
                    QVERIFY2(!l.texts[i].box.adjusted(1, 1, -1, -1).intersects(l.texts[j].box.adjusted(1, 1, -1, -1)),
                             qPrintable(QStringLiteral("\"%1\" over \"%2\"").arg(l.texts[i].text, l.texts[j].text)));

        // Without rows there must be one single notice, placed below the title. The return keeps
        // the checks further down from reading rows[0].
        if (rows.isEmpty()) {
            QList<P> empty;
            QRectF title;
            for (const P &t : l.texts) {
                if (t.role == P::Empty)
                    empty << t;
                if (t.text == u"รายงาน")
                    title = t.box;
            }
            QCOMPARE(empty.size(), 1);
            QCOMPARE(empty[0].text, QStringLiteral("ไม่พบข้อมูล"));
            QVERIFY(empty[0].box.top() >= title.bottom());
            return;
        }
        QVERIFY(designPoints > 0);
        // The limit is scaled, because the size really set may differ from the nominal one. With a
        // nominal 14 set as 21, for example, two points less means 21 * 12 / 14 = 18.
        const double floor = designPoints * (DepositPrint::BodyPoints - 2) / DepositPrint::BodyPoints;
        const QString name = rows[0][1].toString();
        QStringList lines;
        // Takes the first lines of names on page one, up to the expected number, which are those
        // of the first customer.
        for (const P &t : l.texts)
            if (t.role == P::CustomerName && t.page == 0 && lines.size() < nameLines) {
                lines << t.text;
                QVERIFY2(t.font.pointSizeF() >= floor - 1e-6, qPrintable(QString::number(t.font.pointSizeF())));
            }
        QCOMPARE(lines.size(), nameLines);
        // Checked both ways: an ellipsis where one is expected, and none where the name fits.
        QCOMPARE(lines.last().endsWith(QChar(0x2026)), elided);
        // Spaces are dropped on both sides, because the one at the line break belongs to neither
        // line. For an elided name only the first line can be compared with the start of the name.
        if (!elided)
            QCOMPARE(lines.join(QString()).remove(u' '), QString(name).remove(u' '));
        else
            QVERIFY(name.startsWith(lines[0]));
        // Amounts print whole, at the design size, wrapped or not.
        QStringList amounts;
        // An amount that wraps is several texts, so they are joined without a separator before the
        // search for the whole number.
        for (const P &t : l.texts)
            if (t.role == P::Amount) {
                amounts << t.text;
                QCOMPARE(t.font.pointSizeF(), designPoints);
            }
        // Columns 3, 4 and 6 are the deposit's amount, its balance and the month's use.
        for (const QVariantList &r : rows)
            for (int c : {3, 4, 6}) {
                const QString a = formatAmount(r[c].toDouble());
                QVERIFY2(amounts.join(QString()).contains(a), qPrintable(a + u'\n' + amounts.join(u'|')));
            }
    }

    // The preview shows the pages and saves a PDF that reads right.
    void previewSavesPdf()
    {
        auto w = open();
        QVERIFY(w);
        w->findChild<QDateEdit *>("Dtp1")->setDate(kFrom);
        w->findChild<QDateEdit *>("Dtp2")->setDate(kTo);
        // Set this variable to a path to look at the PDF after the run; otherwise it goes into the
        // temporary folder and disappears with it.
        const QString keep = qEnvironmentVariable("ZEL_KEEP_PDF");
        // The default name has no ending, so the save itself has to add ".pdf".
        const QString pdf = keep.isEmpty() ? dir->filePath("deposit") : keep;
        // Start values that no working preview gives, so a handler that never ran is noticed
        // below.
        int pages = -1;
        double zoom = 0;
        // Serves both dialogs. Triggering SavePdf opens the file dialog while the preview's call
        // is still running, so the handler is entered a second time from within itself. It holds
        // the locals by reference and must not be called after this case ends.
        seam->onModal = [&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->selectFile(pdf);
                return int(QDialog::Accepted);
            }
            auto *preview = qobject_cast<QPrintPreviewDialog *>(d);
            if (!preview)
                return int(QDialog::Rejected);
            // The preview makes its pages only once it is shown, so it needs a moment before they
            // can be counted.
            preview->show();
            test::settled();
            QTest::qWait(50);
            auto *view = preview->findChild<QPrintPreviewWidget *>();
            pages = view ? view->pageCount() : -1;
            zoom = view ? view->zoomFactor() : 0;
            // Found by its object name. Without the action no file dialog opens, and the
            // comparison of the dialogs below fails.
            auto *save = preview->findChild<QAction *>("SavePdf");
            if (save) {
                save->trigger();
                test::settled();
            }
            preview->hide();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(w->toolItem(TDocumentFrame::ToolItem::Print), Qt::LeftButton);
        QVERIFY(test::settled());
        QCOMPARE(seam->modalDialogs, QStringList({"QPrintPreviewDialog", "QFileDialog"}));
        QCOMPARE(pages, 1);
        QCOMPARE(zoom, 1.0);
        // A path from the variable may already have the ending, which must not be added twice.
        const QString saved = pdf.endsWith(".pdf") ? pdf : pdf + ".pdf";
        QVERIFY(QFile::exists(saved));
        const QString text = pdfText(saved);
        // Only the order is checked, so other texts may stand between these. Labels that repeat,
        // such as the total, are listed where they must turn up again.
        const QStringList expected{"01/03/2026", "31/03/2026", "รายงาน",
                                   "A1", "ลูกค้า ก",
                                   "เลขที่เอกสาร", "DR1", "ยอดเงิน", "1,000.00", "คงเหลือ", "900.00",
                                   "เดือน", "ยอดเงิน (บาท)", "2569-02", "100.00",
                                   "DR2", "500.00", "2569-03", "500.00",
                                   "DR3", "1,234,567.50", "1,234,067.50", "2569-03", "300.00", "2569-04", "200.00",
                                   "ยอดรวม", "1,100.00",
                                   "B1", "ลูกค้า ข", "DR5", "100.00", "-50.00", "2569-03", "150.00",
                                   "ยอดรวม", "150.00", "1/1"};
        // The text layer carries the marks as written: "หน้า" and "ช่วงวันที่" are found as typed.
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0xF700 || c.unicode() > 0xF8FF, qPrintable(QString::number(c.unicode(), 16)));
        QVERIFY2(text.contains(QStringLiteral("ช่วงวันที่")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("หน้า 1/1")), qPrintable(text));
        const int missing = missingInOrder(text, expected);
        // The index is used only when something is missing, since -1 is no valid position in the
        // list.
        QVERIFY2(missing < 0, qPrintable(QStringLiteral("\"%1\" missing or out of order in:\n%2")
                                             .arg(missing < 0 ? QString() : expected[missing], text)));
        QVERIFY(!text.contains("DR4"));
    }

    // The page heads follow the date style and era, as the months and the windows do.
    void printHeadInTheEra()
    {
        // Stands before the print is built and lasts to the end of the case, so the dates are
        // formatted under it. The era changes 2026 to 2026 + 543 = 2569.
        const test::DateStyleScope era(test::DateStyleScope::buddhist());
        const DepositPrint print(printRows({{"A1", "ลูกค้า ก", "DR1", 100, 60, "2569-03", 40}}), kFrom, kTo,
                                 QDateTime(QDate(2026, 12, 21), QTime(9, 15)));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setPageLayout(DepositPrint::pageLayout());
        // One deposit fits on one page, so exactly one pair of heads is expected.
        QStringList heads;
        for (const DepositPrint::Placed &t : print.layout(pdf).texts)
            if (t.role == DepositPrint::Placed::PageHead)
                heads << t.text;
        QCOMPARE(heads, (QStringList{"ช่วงวันที่ 01/03/2569 ถึง 31/03/2569", "พิมพ์วันที่ 21/12/2569 เวลา 09:15"}));
    }

    // A customer's heading never stands alone at the foot of a page: its first deposit is
    // on the same page, however the customers before it fall.
    void customerHeadingKeptWithItsDeposit()
    {
        QList<QVariantList> rows;
        // c % 4 gives the customers one to four month lines in turn, so their blocks differ in
        // height and the page breaks fall at different points within them.
        for (int c = 0; c < 60; ++c)
            for (int m = 0; m <= c % 4; ++m)
                rows.append({QStringLiteral("C%1").arg(c, 2, 10, QChar(u'0')), QStringLiteral("ลูกค้า %1").arg(c),
                             QStringLiteral("DR%1").arg(c, 2, 10, QChar(u'0')), 1000, 800,
                             QStringLiteral("2569-%1").arg(m + 1, 2, 10, QChar(u'0')), 100});
        const DepositPrint print(printRows(rows), kFrom, kTo);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setPageLayout(DepositPrint::pageLayout());
        const DepositPrint::Layout l = print.layout(pdf);
        // With too few pages there would be hardly a break to test.
        QVERIFY(l.pages > 3);
        int headings = 0;
        for (qsizetype i = 0; i < l.texts.size(); ++i) {
            if (l.texts[i].role != DepositPrint::Placed::CustomerName)
                continue;
            ++headings;
            // Relies on layout() placing the customer's code directly before the name. Code and
            // deposit have the same digits, so one leads to the other.
            const QString deposit = QStringLiteral("DR") + l.texts[i - 1].text.mid(1);  // C07 -> DR07
            // The search starts at the heading, so it finds the first place of the deposit after
            // it, on whatever page that is.
            const auto first = std::find_if(l.texts.begin() + i, l.texts.end(),
                                            [&](const DepositPrint::Placed &t) { return t.text == deposit; });
            QVERIFY2(first != l.texts.end(), qPrintable(deposit));
            QVERIFY2(first->page == l.texts[i].page, qPrintable(l.texts[i].text));
        }
        // Proves that the loop met every customer, and that each name was placed only once: short
        // names take one line and are not repeated on a following page.
        QCOMPARE(headings, 60);
    }

    void pdfToAnUnwritablePlaceFails()
    {
        // Printing no rows is allowed, as the empty range in printLayout() shows, so the error can
        // only come from the place.
        DepositPrint print({});
        QVERIFY_THROWS_EXCEPTION(zel::Error, print.savePdf("/nonexistent-folder/x.pdf"));
        // The failed save must not leave a file behind.
        QVERIFY(!QFile::exists("/nonexistent-folder/x.pdf"));
    }
};

// Provides main() with a QApplication, which the windows and dialogs of these cases need. The moc
// file is included after it because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(TestDeposit)
#include "test_deposit.moc"
