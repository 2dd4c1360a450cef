// The goods-received-not-invoiced report on the ERP stand-in: the list and the two detail grids.
#include "frame/DateStyle.h"
#include "data/DBM.h"
#include "data/SplitSelect.h"
#include "frame/GridTestKit.h"
#include "reports/GrNoIrU.h"
#include "support/DateStyleScope.h"
#include "support/ErpKit.h"
#include "support/FaultProxy.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"
#include "xls/XlsReadBack.h"

#include <QScopeGuard>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>

using namespace zel;
using namespace zel::test::erp;

namespace {
const QString kDb = QStringLiteral("zel63");
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
const QStringList kFields{"Apcode", "NAME1", "DocNO", "DocDate", "ItemCode", "Name1_1", "GRSUM", "IRSUM", "BALANCE"};

// One fixture for every case below (March 2026 is the range).
void fillErp()
{
    clearAll(kDb);
    supplier(kDb, "S1", "ผู้ขาย หนึ่ง");
    for (const char *i : {"I1", "I2", "I3"})
        item(kDb, QLatin1String(i));
    // Fully invoiced within the range.
    apDocument(kDb, "GR1", "GR", "2026-03-05 00:00:00");
    grLine(kDb, {"GR1", "2026-03-05 00:00:00", "S1", "I1", 1000});
    irLine(kDb, "IR1", "GR1", "I1", "2026-03-20 00:00:00", 1000);
    // Invoiced only after the end.
    apDocument(kDb, "GR2", "GR", "2026-03-06 00:00:00");
    grLine(kDb, {"GR2", "2026-03-06 10:30:00", "S1", "I1", 500});
    irLine(kDb, "IR2", "GR2", "I1", "2026-04-02 00:00:00", 300);
    // Amount 0, below 0 and a cancelled line add nothing, but stand in the upper details.
    apDocument(kDb, "GR3", "GR", "2026-03-07 00:00:00");
    grLine(kDb, {"GR3", "2026-03-07 00:00:00", "S1", "I1", 200});
    grLine(kDb, {"GR3", "2026-03-07 00:00:00", "S1", "I2", 0, 0, 10});
    grLine(kDb, {"GR3", "2026-03-07 00:00:00", "S1", "I3", -5});
    grLine(kDb, {"GR3", "2026-03-07 00:00:00", "S1", "I2", 999, 1});
    // Several items, one of them on two line dates: each row against the item's whole invoiced
    // value; two lines of one date make one row; an invoice line of an item the receipt does not
    // hold and a cancelled one reduce nothing.
    apDocument(kDb, "GR4", "GR", "2026-03-10 00:00:00");
    grLine(kDb, {"GR4", "2026-03-10 00:00:00", "S1", "I1", 100});
    grLine(kDb, {"GR4", "2026-03-11 00:00:00", "S1", "I1", 50});
    grLine(kDb, {"GR4", "2026-03-10 00:00:00", "S1", "I2", 70});
    grLine(kDb, {"GR4", "2026-03-10 00:00:00", "S1", "I2", 30});
    irLine(kDb, "IR4", "GR4", "I1", "2026-03-15 00:00:00", 120);
    irLine(kDb, "IR4", "GR4", "I3", "2026-03-15 00:00:00", 40);
    irLine(kDb, "IR5", "GR4", "I2", "2026-03-16 00:00:00", 100, 1);
    // Supplier and item missing from their tables: names empty, the row still listed.
    apDocument(kDb, "GR5", "GR", "2026-03-31 00:00:00");
    grLine(kDb, {"GR5", "2026-03-31 23:59:59", "S9", "I9", 80});
    // Not a goods receipt; a line without a header; a receipt before the range; one at the
    // midnight after the end (its header in the range, as a split by receipt number counts it).
    apDocument(kDb, "AP1", "AP", "2026-03-12 00:00:00");
    grLine(kDb, {"AP1", "2026-03-12 00:00:00", "S1", "I1", 300});
    grLine(kDb, {"GR6", "2026-03-12 00:00:00", "S1", "I1", 300});
    apDocument(kDb, "GR7", "GR", "2026-02-28 00:00:00");
    grLine(kDb, {"GR7", "2026-02-28 00:00:00", "S1", "I1", 300});
    grLine(kDb, {"GR5", "2026-04-01 00:00:00", "S9", "I3", 7});
}
}  // namespace

class TestGrNoIr : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDBModule> db;
    std::unique_ptr<test::RecordingSeam> seam;

    static std::unique_ptr<TGrNoIrForm> open() { return test::openShown<TGrNoIrForm>(); }
    static void searchRange(TGrNoIrForm &w, QDate from = kFrom, QDate to = kTo) { test::searchRange(w, from, to); }
    static QRect rowRect(DataGrid *grid, const QString &docNo) { return test::rowRect(*grid, "DocNO", docNo); }

private slots:
    // Every case as one statement and split into receipt-number ranges run side by side, through
    // the MySQL path and through QODBC.
    void initTestCase_data() { test::addParallelPathRows(); }
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        fillErp();
    }
    void init()
    {
        QFETCH_GLOBAL(int, parallel);
        QFETCH_GLOBAL(test::ErpPath, path);
        dir = std::make_unique<QTemporaryDir>();
        test::writeErpProfiles(dir->path(), 0, parallel, path);
        db = std::make_unique<TDBModule>(dir->path());
        db->Read_DovelINIFile();
        seam = std::make_unique<test::RecordingSeam>();
    }
    void cleanup()
    {
        seam.reset();
        db.reset();
        dir.reset();
    }

    // The line date as the list shows it, whatever form the database system gives it in.
    void dateAsText_data()
    {
        QTest::addColumn<QVariant>("fetched");
        QTest::addColumn<QVariant>("shown");
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 6), QTime(10, 30))) << QVariant("2026-03-06");
        QTest::newRow("canonical text") << QVariant("2026-03-06 23:59:59.500") << QVariant("2026-03-06");
        QTest::newRow("date") << QVariant(QDate(2026, 12, 31)) << QVariant("2026-12-31");
        QTest::newRow("empty") << QVariant() << QVariant();
    }
    void dateAsText()
    {
        QFETCH(QVariant, fetched);
        QFETCH(QVariant, shown);
        ResultTable t;
        t.columns = {{"DocNo", QMetaType(QMetaType::QString)}, {"DocDate", QMetaType(QMetaType::QDateTime)}};
        t.rows = {{"GR1", fetched}};
        GrNoIr::dateColumnAsText(t, "docdate");
        QCOMPARE(t.columns[1].type.id(), int(QMetaType::QString));
        QCOMPARE(t.rows[0][1], shown);
    }

    // With the Buddhist era the list's dates read as its date boxes do, though delivered as text.
    void listDatesInTheEra()
    {
        const test::DateStyleScope era(test::DateStyleScope::buddhist());
        auto w = open();
        QVERIFY(w);
        searchRange(*w, kFrom, kTo);
        QCOMPARE(seam->errors, QStringList());
        const int docDate = w->cxGrid3->arrangement().columnOfField(QStringLiteral("DocDate"));
        QVERIFY(w->cxGrid3->rowCount() > 0);
        QCOMPARE(w->cxGrid3->arrangement().text(0, docDate), QStringLiteral("06/03/2569"));
        QVERIFY(w->findChild<QDateEdit *>(QStringLiteral("Dtp1"))->text().endsWith(QStringLiteral("/2569")));
    }

    void frameAsDesigned()
    {
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("GrNoIrForm"));
        QCOMPARE(w->findChild<QGroupBox *>("TitleGroup")->title(), QStringLiteral("รับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ"));
        QCOMPARE(w->listGrid()->objectName(), QStringLiteral("cxGrid3"));
        QVERIFY(w->toolItem(TDocumentFrame::ToolItem::ExportExcel)->isVisible());
        QVERIFY(!w->toolItem(TDocumentFrame::ToolItem::Print)->isVisible());
        QVERIFY(w->cxGrid3->isGroupPanelVisible());
        QStringList captions;
        for (const GridColumn &c : w->cxGrid3->columns())
            captions << c.caption;
        QCOMPARE(captions, QStringList({"รหัสเจ้าหนี้", "เจ้าหนี้", "เลขที่เอกสาร", "วันที่เอกสาร", "รหัสสินค้า",
                                        "รายการสินค้า", "ยอดรับสินค้า", "ยอดตั้งหนี้", "คงเหลือ"}));
        // The detail grids are headed by their field names, stacked, 278 high.
        w->showDetailsTab();
        QVERIFY(test::settled());
        for (DataGrid *g : {w->cxGrid1, w->cxGrid2}) {
            QVERIFY(!g->isGroupPanelVisible());
            QVERIFY(g->isFooterVisible());
            QCOMPARE(g->height(), 278);
            QCOMPARE(g->header()->model()->headerData(1, Qt::Horizontal).toString(),
                     g->columns().first().field);
        }
        QVERIFY(w->cxGrid1->y() < w->cxGrid2->y());
        QCOMPARE(w->cxGrid2->columns().at(2).field, QStringLiteral("DocDate"));
    }

    void outstanding_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("footer");  // GRSUM, IRSUM, BALANCE
        const QString s1 = QStringLiteral("ผู้ขาย หนึ่ง");
        QTest::newRow("March") << kFrom << kTo
                               << QList<QStringList>{
                                      {"S1", s1, "GR2", "2026-03-06", "I1", "สินค้า I1", "500.00", "0.00", "500.00"},
                                      {"S1", s1, "GR3", "2026-03-07", "I1", "สินค้า I1", "200.00", "0.00", "200.00"},
                                      {"S1", s1, "GR4", "2026-03-10", "I1", "สินค้า I1", "100.00", "120.00", "-20.00"},
                                      {"S1", s1, "GR4", "2026-03-11", "I1", "สินค้า I1", "50.00", "120.00", "-70.00"},
                                      {"S1", s1, "GR4", "2026-03-10", "I2", "สินค้า I2", "100.00", "0.00", "100.00"},
                                      {"S9", "", "GR5", "2026-03-31", "I9", "", "80.00", "0.00", "80.00"}}
                               << QStringList{"1,030.00", "240.00", "790.00"};
        // The invoice after the end counts once the range holds it.
        QTest::newRow("to April") << kFrom << QDate(2026, 4, 30)
                                  << QList<QStringList>{
                                         {"S1", s1, "GR2", "2026-03-06", "I1", "สินค้า I1", "500.00", "300.00", "200.00"},
                                         {"S1", s1, "GR3", "2026-03-07", "I1", "สินค้า I1", "200.00", "0.00", "200.00"},
                                         {"S1", s1, "GR4", "2026-03-10", "I1", "สินค้า I1", "100.00", "120.00", "-20.00"},
                                         {"S1", s1, "GR4", "2026-03-11", "I1", "สินค้า I1", "50.00", "120.00", "-70.00"},
                                         {"S1", s1, "GR4", "2026-03-10", "I2", "สินค้า I2", "100.00", "0.00", "100.00"},
                                         {"S9", "", "GR5", "2026-04-01", "I3", "สินค้า I3", "7.00", "0.00", "7.00"},
                                         {"S9", "", "GR5", "2026-03-31", "I9", "", "80.00", "0.00", "80.00"}}
                                  << QStringList{"1,037.00", "540.00", "497.00"};
        // An invoice outside the range is not subtracted: GR1's is dated the 20th.
        QTest::newRow("first days of March") << kFrom << QDate(2026, 3, 6)
                                             << QList<QStringList>{
                                                    {"S1", s1, "GR1", "2026-03-05", "I1", "สินค้า I1", "1,000.00", "0.00", "1,000.00"},
                                                    {"S1", s1, "GR2", "2026-03-06", "I1", "สินค้า I1", "500.00", "0.00", "500.00"}}
                                             << QStringList{"1,500.00", "0.00", "1,500.00"};
        QTest::newRow("nothing") << QDate(2020, 1, 1) << QDate(2020, 1, 1) << QList<QStringList>{}
                                 << QStringList{"0.00", "0.00", "0.00"};
    }
    void outstanding()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, footer);
        // The delivered "yyyy-mm-dd" shows as a date in the user's style.
        for (QStringList &r : rows)
            r[3] = dateStyle().text(QDate::fromString(r[3], Qt::ISODate));
        auto w = open();
        QVERIFY(w);
        searchRange(*w, from, to);
        QCOMPARE(seam->errors, QStringList());
        ZEL_COMPARE_ROWS(*w->cxGrid3, kFields, rows);
        QCOMPARE(QStringList({w->cxGrid3->footerText("GRSUM"), w->cxGrid3->footerText("IRSUM"),
                              w->cxGrid3->footerText("BALANCE")}),
                 footer);
        // The search does not load the details.
        QVERIFY(!w->details());
    }

    // The list's statement gives the rows of its earlier, slower form (kept beside this test).
    void sameRowsAsBefore_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("March") << kFrom << kTo;
        QTest::newRow("to April") << kFrom << QDate(2026, 4, 30);
        QTest::newRow("first days of March") << kFrom << QDate(2026, 3, 6);
        QTest::newRow("whole year") << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("nothing") << QDate(2020, 1, 1) << QDate(2020, 1, 1);
    }
    void sameRowsAsBefore()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFile before(QStringLiteral(ZEL_SOURCE_DIR "/tests/reports/QryBCAPInvoice_before.sql"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const GrNoIr now;
        const ResultTable nowList = now.QryBCAPInvoice(db->DovelConn, from, to);
        const GrNoIr then(QString::fromUtf8(before.readAll()));
        const ResultTable thenList = then.QryBCAPInvoice(db->DovelConn, from, to);
        QVERIFY(then.qryBCAPInvoiceSql() != now.qryBCAPInvoiceSql());
        auto rowsOf = [](const ResultTable &t) {
            QStringList rows;
            for (const auto &r : t.rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                rows << cells.join(QLatin1Char('|'));
            }
            return rows;  // in the statement's order
        };
        auto fieldsOf = [](const ResultTable &t) {
            QStringList f;
            for (const ResultColumn &c : t.columns)
                f << c.name + QLatin1Char(':') + QString::fromLatin1(c.type.name());
            return f;
        };
        QCOMPARE(fieldsOf(nowList), fieldsOf(thenList));
        QCOMPARE(rowsOf(nowList), rowsOf(thenList));
        QCOMPARE(nowList.rowCount() > 0, from.year() > 2020);
    }

    // Split into ranges, on either path, the list is the whole statement's through the MySQL
    // path: its rows in its order, cell by cell.
    void splitGivesTheWholeList_data() { sameRowsAsBefore_data(); }
    void splitGivesTheWholeList()
    {
        QFETCH_GLOBAL(int, parallel);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        WorkConnections c(QStringLiteral("grnoir-test"));
        c.apply(test::onlyConnection(ConnectionId::Dovel, db->DovelConn.settings()));
        const GrNoIr report;
        const ResultTable whole = report.QryBCAPInvoice(*test::onPath(db->DovelConn, test::ErpPath::MySql), from, to);
        SplitPlan plan;
        const ResultTable split = report.QryBCAPInvoice(c, ConnectionId::Dovel, from, to, parallel, &plan);
        // March holds five receipt headers: three parts of them.
        if (parallel > 1 && from == kFrom && to == kTo)
            QCOMPARE(plan.ranges.size(), parallel);
        ZEL_COMPARE_TABLES(whole, split);
    }

    void details_data()
    {
        QTest::addColumn<QString>("docNo");
        QTest::addColumn<QList<QStringList>>("lines");     // ItemCode, Amount
        QTest::addColumn<QList<QStringList>>("invoices");  // DocNo, ItemCode, NetAmount
        QTest::newRow("every line of the document")
            << "GR3" << QList<QStringList>{{"I1", "200.00"}, {"I2", "0.00"}, {"I3", "-5.00"}, {"I2", "999.00"}}
            << QList<QStringList>{};
        QTest::newRow("the invoice after the end")
            << "GR2" << QList<QStringList>{{"I1", "500.00"}} << QList<QStringList>{{"IR2", "I1", "300.00"}};
        QTest::newRow("all items, any invoice line")
            << "GR4" << QList<QStringList>{{"I1", "100.00"}, {"I1", "50.00"}, {"I2", "70.00"}, {"I2", "30.00"}}
            << QList<QStringList>{{"IR4", "I1", "120.00"}, {"IR4", "I3", "40.00"}, {"IR5", "I2", "100.00"}};
    }
    void details()
    {
        QFETCH(QString, docNo);
        QFETCH(QList<QStringList>, lines);
        QFETCH(QList<QStringList>, invoices);
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        const QRect r = rowRect(w->cxGrid3, docNo);
        QVERIFY(r.isValid());
        QTest::mouseClick(w->cxGrid3->view()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(test::settled());
        QTest::mouseDClick(w->cxGrid3->view()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(test::settled());
        QVERIFY(w->isDetailsTabShowing());
        ZEL_COMPARE_ROWS(*w->cxGrid1, (QStringList{"ItemCode", "Amount"}), lines);
        ZEL_COMPARE_ROWS(*w->cxGrid2, (QStringList{"DocNo", "ItemCode", "NetAmount"}), invoices);
        QVERIFY(w->details());
        QCOMPARE(w->details()->docNo, docNo);
        // Back to the list and to the details by the tab: loaded again for the current row.
        auto *pages = w->findChild<QTabWidget *>("cxPageControl1");
        pages->setCurrentIndex(0);
        QVERIFY(test::settled());
        test::exec("INSERT INTO zel63.BCIRSUB (DocNo, GRRefNo, ItemCode, NetAmount) VALUES ('IRX', :d, 'I1', 1)",
                   {{"d", docNo}});
        pages->setCurrentIndex(1);
        QVERIFY(test::settled());
        QCOMPARE(w->cxGrid2->rowCount(), invoices.size() + 1);
        test::exec("DELETE FROM zel63.BCIRSUB WHERE DocNo = 'IRX'");
        QCOMPARE(seam->errors, QStringList());
    }

    // "Export Excel" writes the list as shown, whichever tab is in front; codes and dates stay
    // text, amounts numbers, the totals below.
    void exportsTheList()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        w->showDetailsTab();
        QVERIFY(test::settled());
        const QString chosen = dir->filePath("gr.xlsx");
        seam->onModal = [&](QDialog *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            if (!fd)
                return int(QDialog::Rejected);
            fd->selectFile(chosen);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(w->toolItem(TDocumentFrame::ToolItem::ExportExcel), Qt::LeftButton);
        QVERIFY(test::settled());
        QCOMPARE(seam->errors, QStringList());
        xlstest::FreeXlBook book(dir->filePath("gr.xls"));
        QCOMPARE(book.status(), FREEXL_OK);
        QVERIFY(book.select(0));
        QCOMPARE(book.rows(), 8u);  // header, six rows, totals
        using xlstest::numberCell;
        using xlstest::textCell;
        QCOMPARE(book.row(0), QStringList({textCell("รหัสเจ้าหนี้"), textCell("เจ้าหนี้"), textCell("เลขที่เอกสาร"),
                                           textCell("วันที่เอกสาร"), textCell("รหัสสินค้า"), textCell("รายการสินค้า"),
                                           textCell("ยอดรับสินค้า"), textCell("ยอดตั้งหนี้"), textCell("คงเหลือ")}));
        QCOMPARE(book.row(3), QStringList({textCell("S1"), textCell("ผู้ขาย หนึ่ง"), textCell("GR4"), QStringLiteral("D:2026-03-10"),
                                           textCell("I1"), textCell("สินค้า I1"), numberCell(100), numberCell(120),
                                           numberCell(-20)}));
        QCOMPARE(book.row(6).mid(0, 2), QStringList({textCell("S9"), "-"}));
        QCOMPARE(book.row(7).mid(6), QStringList({numberCell(1030), numberCell(240), numberCell(790)}));
    }

    void detailsBeforeAnySearch()
    {
        auto w = open();
        QVERIFY(w);
        w->findChild<QTabWidget *>("cxPageControl1")->setCurrentIndex(1);
        QVERIFY(test::settled());
        // Both statements ran, for no document.
        QVERIFY(w->details());
        QVERIFY(w->details()->QryBCAPInvoiceSub);
        QVERIFY(!w->details()->error);
        QCOMPARE(w->details()->docNo, QString());
        QCOMPARE(w->cxGrid1->rowCount(), 0);
        QCOMPARE(w->cxGrid2->rowCount(), 0);
        QCOMPARE(seam->errors, QStringList());
    }

    // One detail query fails while the other could run: the invoice lines load first, and
    // when they fail the receipt lines are not asked for; when only the receipt lines fail
    // the invoice lines stay shown.
    void oneDetailQueryFails_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("subAsked");  // the receipt lines' statement was sent
        QTest::addColumn<int>("irRows");
        QTest::newRow("invoice lines fail") << "BCIRSUB" << false << 0;
        QTest::newRow("receipt lines fail") << "BCAPINVOICESUB" << true << 1;
    }
    void oneDetailQueryFails()
    {
        QFETCH(QString, table);
        QFETCH(bool, subAsked);
        QFETCH(int, irRows);
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        const QRect r = rowRect(w->cxGrid3, "GR2");
        QVERIFY(r.isValid());
        QTest::mouseClick(w->cxGrid3->view()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(test::settled());
        const QString name = "zel63." + table, off = name + "_off";
        test::exec("RENAME TABLE " + name + " TO " + off);
        QTest::mouseDClick(w->cxGrid3->view()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(test::settled());
        test::exec("RENAME TABLE " + off + " TO " + name);
        QVERIFY(w->isDetailsTabShowing());
        QCOMPARE(seam->errors.size(), 1);
        QVERIFY2(seam->errors.first().contains(table, Qt::CaseInsensitive), qPrintable(seam->errors.first()));
        // The receipt lines were asked for GR2 only after the invoice lines came, and failed.
        QCOMPARE(bool(w->details()), subAsked);
        if (w->details()) {
            QCOMPARE(w->details()->docNo, QStringLiteral("GR2"));
            QVERIFY(!w->details()->QryBCAPInvoiceSub);
            QVERIFY(w->details()->error);
        }
        QCOMPARE(w->cxGrid1->rowCount(), 0);
        QCOMPARE(w->cxGrid2->rowCount(), irRows);
    }

    void failuresAreShownAndTheWindowStays()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        QCOMPARE(w->cxGrid3->rowCount(), 6);
        db->DovelConn.setDatabase("no_such_db");
        searchRange(*w);
        QCOMPARE(seam->errors.size(), 1);
        QVERIFY(seam->errors.first().contains("no_such_db"));
        QCOMPARE(w->cxGrid3->rowCount(), 0);
        // The first detail query fails: the second is not run.
        w->findChild<QTabWidget *>("cxPageControl1")->setCurrentIndex(1);
        QVERIFY(test::settled());
        QCOMPARE(seam->errors.size(), 2);
        QVERIFY(!w->details());
        QVERIFY(w->isVisible());
    }

    // The search runs on the worker while the window stays live: its inputs off, the label line
    // saying what it does; "ยกเลิก" ends it at once, leaves the list empty without an error box,
    // and the next search on the same worker gives its rows; a window closed meanwhile drops
    // the late result.
    void searchWhileTheServerHoldsIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("window closed") << "close";
    }
    void searchWhileTheServerHoldsIt()
    {
        QFETCH(QString, how);
        auto w = open();
        QVERIFY(w);
        auto lock = std::make_unique<test::TableLock>(QStringLiteral("zel63.bcapinvoice"));
        w->findChild<QDateEdit *>("Dtp1")->setDate(kFrom);
        w->findChild<QDateEdit *>("Dtp2")->setDate(kTo);
        QTest::mouseClick(w->findChild<QPushButton *>("BtnSearch"), Qt::LeftButton);
        QVERIFY(lock->waitUntilBlocking());
        QVERIFY(w->work().isBusy());
        for (const char *name : {"BtnSearch", "cxButton1", "Dtp1"})
            QVERIFY2(!w->findChild<QWidget *>(name)->isEnabled(), name);
        QTRY_VERIFY(test::cancelButton(*w)->isVisible());  // after half a second
        QVERIFY2(w->busy().status().startsWith(QStringLiteral("กำลังค้นหา… ")), qPrintable(w->busy().status()));
        QVERIFY(w->busy().status().contains(QStringLiteral("วินาที")));

        if (how == u"cancel") {
            QTest::mouseClick(test::cancelButton(*w), Qt::LeftButton);
            QVERIFY(!w->work().isBusy());  // free at once, before the server has answered
            QCOMPARE(w->busy().status(), QStringLiteral("ยกเลิกแล้ว"));
            QCOMPARE(w->cxGrid3->rowCount(), 0);
            QVERIFY(w->findChild<QWidget *>("BtnSearch")->isEnabled());
            QVERIFY(!test::cancelButton(*w)->isVisible());
            lock.reset();
            searchRange(*w);
            QCOMPARE(w->cxGrid3->rowCount(), 6);
            QCOMPARE(w->busy().status(), QString());
        } else {
            w->close();
            QVERIFY(!w->work().isBusy());
            lock.reset();
            QVERIFY(test::drain(ConnectionId::Dovel));
            QCOMPARE(w->cxGrid3->rowCount(), 0);  // the late rows were dropped
            w.reset();
            auto again = open();
            searchRange(*again);
            QCOMPARE(again->cxGrid3->rowCount(), 6);
        }
        QCOMPARE(seam->errors, QStringList());
    }

    // A server that stops answering: the window repaints and counts the seconds meanwhile, and
    // the time-out still ends the search with its message.
    void stalledServerKeepsTheWindowLive()
    {
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        db->DovelConn.setPort(proxy.port());
        db->DovelConn.setQueryTimeout(2);
        auto w = open();
        QVERIFY(w);
        searchRange(*w);  // the link is up
        QCOMPARE(w->cxGrid3->rowCount(), 6);
        proxy.setStalled(true);
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&] { ++ticks; });
        beat.start(10);
        QStringList statuses;
        connect(&beat, &QTimer::timeout, [&] { statuses << w->busy().status(); });
        QTest::mouseClick(w->findChild<QPushButton *>("BtnSearch"), Qt::LeftButton);
        QVERIFY(test::settle(*w));
        beat.stop();
        QVERIFY2(ticks > 50, qPrintable(QString::number(ticks)));  // the event loop went on
        // The label line counted the seconds of the wait.
        double shownSeconds = 0;
        for (const QString &status : std::as_const(statuses))
            if (status.startsWith(QStringLiteral("กำลังค้นหา… ")) && status.endsWith(QStringLiteral(" วินาที")))
                shownSeconds = qMax(shownSeconds, status.section(u' ', 1, 1).toDouble());
        QVERIFY2(shownSeconds >= 1.0, qPrintable(statuses.join(u'|')));
        QCOMPARE(seam->errors.size(), 1);
        QVERIFY2(seam->errors[0].contains(QStringLiteral("ไม่ตอบภายใน 2 วินาที")), qPrintable(seam->errors[0]));
        // Named as the user knows the connection, whichever thread ran it.
        QVERIFY2(seam->errors[0].contains(QStringLiteral("(DovelConn)")), qPrintable(seam->errors[0]));
        QCOMPARE(w->cxGrid3->rowCount(), 0);
        proxy.setStalled(false);
    }

    // Number columns sized from what the fetch noted (on the worker) are as wide as when every
    // row is read again: negative balances, an empty invoiced sum shown as "0", Thai captions.
    void fetchedRowsSizeTheirColumnsAsAFullRead()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w, kFrom, QDate(2026, 4, 30));
        ResultTable fetched = w->cxGrid3->result();
        QVERIFY(!fetched.reach.isEmpty());
        QList<int> noted;
        for (const char *field : {"GRSUM", "IRSUM", "BALANCE"})
            noted << w->cxGrid3->header()->sectionSize(w->cxGrid3->arrangement().columnOfField(field) + 1);
        ResultTable unnoted = fetched;
        unnoted.reach.clear();
        w->cxGrid3->setResult(unnoted);
        QList<int> reread;
        for (const char *field : {"GRSUM", "IRSUM", "BALANCE"})
            reread << w->cxGrid3->header()->sectionSize(w->cxGrid3->arrangement().columnOfField(field) + 1);
        QCOMPARE(noted, reread);
        QVERIFY(noted[0] > TGrNoIrForm::columns()[6].width);  // sized by its widest text, not as designed
    }
};

QTEST_MAIN(TestGrNoIr)
#include "test_grnoir.moc"
