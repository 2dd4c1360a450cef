// The stock report as a user meets it: where the rows came from, a failed search, widths
// of its amounts, the keyboard.
#include "data/DBM.h"
#include "frame/GridTestKit.h"
#include "frame/QtThai.h"
#include "reports/ReportBalanceU.h"
#include "support/ErpKit.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace zel;
using namespace zel::test::erp;

// Each case gets new profiles, a new module and a new seam from init. The window is local to the
// case, so it is gone before cleanup takes those away. The database rows are written once and
// shared.
class TestReportBalanceUser : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDBModule> db;
    std::unique_ptr<test::RecordingSeam> ui;

    // The files alone change nothing in a module that has already read them; a case that calls
    // this again must follow it with Read_TarnbeckINIFile.
    void writeProfiles(int tarnbeckPort)
    {
        QFETCH_GLOBAL(int, parallel);
        QFETCH_GLOBAL(test::ErpPath, path);
        test::writeErpProfiles(dir->path(), tarnbeckPort, parallel, path);
    }

    // Opens the window, fills in March 2026 and the code range, and starts no search. The result
    // is null when the window does not become active, so callers check the pointer before using
    // it.
    std::unique_ptr<TReportBalanceForm> open(const char *from = "B1", const char *to = "B9")
    {
        auto f = std::make_unique<TReportBalanceForm>();
        f->show();
        test::settled();
        f->activateWindow();
        // Keyboard focus and Tab order work only in an active window. A failure is passed back as
        // null because QVERIFY leaves a function by a plain return, which does not fit one that
        // returns a value.
        if (!QTest::qWaitForWindowActive(f.get()))
            return {};
        f->findChild<QDateEdit *>("Dtp1")->setDate(QDate(2026, 3, 1));
        f->findChild<QDateEdit *>("Dtp2")->setDate(QDate(2026, 3, 31));
        f->cxTextEdit1->setText(QLatin1String(from));
        f->cxTextEdit2->setText(QLatin1String(to));
        return f;
    }

private slots:
    // Every case as one statement and split into item-code ranges run side by side, through the
    // MySQL path and through QODBC.
    void initTestCase_data() { test::addParallelPathRows(); }
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(installThaiTexts());
        for (const char *erp : {"zel63", "tarnbeck63"})
            clearAll(QLatin1String(erp));
        // A value of more than a million at cost 1,371,046.50 and a balance of 1.
        item("zel63", "B1", 1371046.5);
        // B1 is worth 1 × 1,371,046.50 here and 42 × 4.0 in tarnbeck63. Between B1 and B9 this
        // database has two items and the other one, so the row count also shows which of them
        // answered.
        opening("zel63", "B1", 1);
        item("zel63", "B2", 2.0);
        opening("zel63", "B2", 10);
        item("tarnbeck63", "B1", 4.0);
        opening("tarnbeck63", "B1", 42);
    }
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        writeProfiles(test::testServer().port);
        db = std::make_unique<TDBModule>(dir->path());
        db->Read_DovelINIFile();
        db->Read_TarnbeckINIFile();
        // A new seam starts without errors, so the error counts in a case refer to that case
        // alone.
        ui = std::make_unique<test::RecordingSeam>();
    }
    void cleanup()
    {
        // Taken down in the reverse of the order in init.
        ui.reset();
        db.reset();
        dir.reset();
    }

    // Searches the second database first and then the main one, so the source line has to appear
    // and later change its name, while the label line stays on zel63 throughout.
    void sourceLineNamesTheDatabaseOfTheRows()
    {
        auto f = open();
        QVERIFY(f);
        auto *line = f->findChild<QLabel *>("SourceLine");
        QVERIFY(line);
        QVERIFY(!line->isVisible());  // nothing shown yet, nothing to name
        const QString host = test::testServer().host;

        f->cxButton2->click();
        QVERIFY(test::settled());
        QCOMPARE(ui->errors, QStringList());
        QCOMPARE(f->listGrid()->rowCount(), 1);
        // A MySQL session knows its own link; the ODBC path can only say what its driver was asked.
        QFETCH_GLOBAL(test::ErpPath, path);
        // The same link text is expected after both searches, because the global row puts both
        // databases on the same path.
        const QString link = path == test::ErpPath::Odbc ? QStringLiteral("ไม่ได้ขอให้ไดรเวอร์เข้ารหัส (MySQL ODBC)")
                                                         : QStringLiteral("เข้ารหัส TLS 1.3");
        QCOMPARE(f->sourceLine(), QStringLiteral("ข้อมูลจาก Tarnbeck: Server %1 DB tarnbeck63 · %2").arg(host, link));
        QVERIFY(line->isVisible());
        // The label line still names the main connection, and the source line stands beside it.
        QCOMPARE(f->cxLabel1->text(), host);
        QCOMPARE(f->cxLabel3->text(), QStringLiteral("zel63"));
        // Geometry is relative to the parent widget, so the two labels must share one before their
        // positions can be compared.
        QCOMPARE(line->parentWidget(), f->cxLabel3->parentWidget());
        QVERIFY(line->geometry().left() > f->cxLabel3->geometry().right());
        QCOMPARE(line->geometry().center().y(), f->cxLabel3->geometry().center().y());

        f->findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        QCOMPARE(f->listGrid()->rowCount(), 2);
        QCOMPARE(f->sourceLine(), QStringLiteral("ข้อมูลจาก Velbrook: Server %1 DB zel63 · %2").arg(host, link));
    }

    // The main database is searched first so that there are two rows and a source line to clear.
    // The failed search must then remove both, or old rows would stand as the answer to the new
    // search.
    void failedSearchLeavesNoRowsOfAnotherSearch()
    {
        writeProfiles(1);  // nothing listens on port 1
        db->Read_TarnbeckINIFile();
        auto f = open();
        QVERIFY(f);
        f->findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        QCOMPARE(f->listGrid()->rowCount(), 2);
        f->cxButton2->click();
        QVERIFY(test::settled());
        QCOMPARE(ui->errors.size(), 1);
        QCOMPARE(f->listGrid()->rowCount(), 0);
        QCOMPARE(f->listGrid()->rowCountText(), QStringLiteral("0"));
        QCOMPARE(f->sourceLine(), QString());
        QVERIFY(f->isVisible());
    }

    void amountsAndCaptionsAreWhole()
    {
        auto f = open();
        QVERIFY(f);
        f->findChild<QPushButton *>("BtnSearch")->click();
        QVERIFY(test::settled());
        DataGrid *g = f->listGrid();
        const QHeaderView *h = g->header();
        const QFontMetrics fm(g->view()->font());
        // Qt's item views inset text by the focus frame margin plus one pixel on each side, so a
        // column needs this much beyond the width of the text itself.
        const int margin = 2 * (g->view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g->view()) + 1);
        const int net = g->arrangement().columnOfField("netamount");
        const int cost = g->arrangement().columnOfField("AverageCost");
        // The row is found by code, not by position. It stays -1 when B1 is absent, and the check
        // after the loop stops the case before it is used as an index.
        int row = -1;
        for (int r = 0; r < g->result().rowCount(); ++r)
            if (g->result().text(r, "Code") == QLatin1String("B1"))
                row = r;
        QVERIFY(row >= 0);
        const QString netText = g->arrangement().text(row, net);
        QVERIFY2(netText.contains(QStringLiteral("1,371,046.50")), qPrintable(netText));
        for (int c : {net, cost}) {
            const QString text = g->arrangement().text(row, c);
            // Header sections run one ahead of the arrangement's columns, hence c + 1 here and the
            // + 1 in the lookups below.
            QVERIFY2(h->sectionSize(c + 1) >= fm.horizontalAdvance(text) + margin,
                     qPrintable(QStringLiteral("%1: %2 px for %3").arg(c).arg(h->sectionSize(c + 1)).arg(text)));
        }
        // "จำนวนคงเหลือ" whole in its header; the declared widths stay the minimum.
        const int qty = g->arrangement().columnOfField("BalanceQty") + 1;
        QVERIFY(h->sectionSize(qty) >= h->sectionSizeHint(qty));
        QVERIFY(h->sectionSize(qty) >= 76);
        // This width must hold exactly: the short names in the fixture neither widen the column
        // nor shrink it.
        QCOMPARE(h->sectionSize(g->arrangement().columnOfField("Name1") + 1), 292);
    }

    void keyboard()
    {
        auto f = open();
        QVERIFY(f);
        // Enter in a code box runs "ค้นหา Velbrook".
        f->cxTextEdit2->setFocus();
        QTest::keyClick(f->cxTextEdit2, Qt::Key_Return);
        QVERIFY(test::settled());
        QCOMPARE(f->listGrid()->rowCount(), 2);
        QVERIFY(f->sourceLine().contains(QStringLiteral("Velbrook")));
        // Escape keeps the window and its result.
        f->listGrid()->view()->setFocus();
        QTest::keyClick(f->listGrid()->view(), Qt::Key_Escape);
        QVERIFY(test::settled());
        QVERIFY(f->isVisible());
        QCOMPARE(f->listGrid()->rowCount(), 2);
        // Tab: the code boxes stand between the dates and the buttons, before the tool pane.
        f->findChild<QDateEdit *>("Dtp1")->setFocus();
        const QStringList expected = {"Dtp1", "Dtp2", "cxTextEdit1", "cxTextEdit2",
                                      "BtnSearch", "cxButton2", "qt_tabwidget_tabbar", "FindEdit",
                                      "GridView", "dxNavBar2Group1", "dxNavBar2Item5", "dxNavBar2Item6", "cxButton1"};
        // The walk starts on Dtp1, which already has the focus, so 13 names take 12 presses of
        // Tab.
        QCOMPARE(test::tabWalk(int(expected.size()) - 1), expected);
    }

    // The form is built but not shown, so these are the texts and sizes it has straight from its
    // constructor.
    void searchButtonsKeepTheirTextsAndSizes()
    {
        TReportBalanceForm f;
        auto *search = f.findChild<QPushButton *>("BtnSearch");
        QCOMPARE(search->text(), QStringLiteral("ค้นหา Velbrook"));
        QCOMPARE(search->accessibleName(), QStringLiteral("ค้นหา Velbrook"));
        QCOMPARE(search->size(), QSize(100, 25));
        QCOMPARE(f.cxButton2->size(), QSize(100, 25));
        QCOMPARE(f.windowTitle(), QStringLiteral("ReportBalanceForm"));
    }
};

QTEST_MAIN(TestReportBalanceUser)
#include "test_report_balance_user.moc"
