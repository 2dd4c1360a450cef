// Every working window at its designed size with the sandbox's sample rows: each number
// column with its footer total and each code column lies whole inside the grid, no code is
// cut, and free text gives up the room instead; every label reads to a screen reader what it
// shows (the source line "ข้อมูลจาก …" among them).
#include "data/DBM.h"
#include "frame/grid/DataGrid.h"
#include "frame/grid/DataGridWidgets.h"
#include "frame/GridTestKit.h"
#include "invoice_upload/LomarSOu.h"
#include "purchase_orders/FindTPOOrderU.h"
#include "frame/grid/GridModel.h"
#include "purchase_orders/PODetailU.h"
#include "purchase_orders/POU.h"
#include "purchase_orders/SODetailU.h"
#include "reports/DepositU.h"
#include "reports/GrNoIrU.h"
#include "reports/ReportBalanceU.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QAccessible>
#include <QDateEdit>
#include <QLabel>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

using namespace zel;

namespace {

// Copies the table structures of four databases under a prefix, fills them by script, opens the
// windows on them and measures their grids and labels as laid out. The profiles written in
// initTestCase point the database module at the copies, so loading, writing and reading must run
// in that order. Most tests show a window, let it settle, search and pass its grids to check,
// which joins the findings of layoutFaults and labelFaults into one message. The order views are
// modal, so detailViews measures them inside the seam's onModal hook instead.
const QString kPrefix = QStringLiteral("zellayout_");
// One list drives both the making and the dropping of the copies; zel63, for example, becomes
// zellayout_zel63.
const QStringList kSources = {"zel63", "tarnbeck63", "kr_report", "zel"};

// The sandbox's sample data, as scripts/run.sh loads it, in databases of their own.
void loadSampleData()
{
    for (const QString &db : kSources) {
        // Copies left by a run that broke off would make CREATE DATABASE fail, so they go first.
        test::exec(QStringLiteral("DROP DATABASE IF EXISTS %1%2").arg(kPrefix, db));
        test::exec(QStringLiteral("CREATE DATABASE %1%2 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(kPrefix, db));
        // The tables are looked up in the source database, which must already be on the server.
        // CREATE TABLE ... LIKE then takes over columns and indexes but no rows; those come from
        // the script below.
        const ResultTable tables = test::query(
            QStringLiteral("SELECT table_name AS t FROM information_schema.tables WHERE table_schema = :db"), {{"db", db}});
        for (int r = 0; r < tables.rowCount(); ++r)
            test::exec(QStringLiteral("CREATE TABLE %1%2.%3 LIKE %2.%3").arg(kPrefix, db, tables.text(r, "t")));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEL_GEN"), QStringLiteral(ZEL_GEN_SAMPLE_DATA));
    p.setProcessEnvironment(env);
    // The day is passed in, and it is also the end of the tests' search ranges, so the outcome
    // does not hang on the day of the run.
    p.start(QStringLiteral("bash"), {test::sourceDir() + "/scripts/load-sample-data.sh", qEnvironmentVariable("ZEL_TESTDB_DIR"),
                                     "--today", "2026-12-20", "--db-prefix", kPrefix});
    // Waits up to 300000 ms, five minutes. The exit code means something only after a normal exit,
    // so the exit status is asked first.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        QFAIL(qPrintable("sample data not loaded: " + QString::fromUtf8(p.readAllStandardError())));
}

void writeProfiles(const QString &folder)
{
    const test::ServerInfo s = test::testServer();
    const QString port = QString::number(s.port);
    test::writePlainProfile(folder + "/Zel.ini", s.host, kPrefix + "zel", s.user, s.password, port);
    test::writePlainProfile(folder + "/Dovel.ini", s.host, kPrefix + "zel63", s.user, s.password, port);
    test::writePlainProfile(folder + "/Tarnbeck.ini", s.host, kPrefix + "tarnbeck63", s.user, s.password, port);
    // The kr_report copy is reached through the KR_ keys here, the three others through a profile
    // each.
    QFile settings(folder + "/Settings.ini");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // This form of arg fills all places in one pass, so a percent sign in the password is not
    // taken for another place.
    settings.write(QStringLiteral("[ZEL]\nERP_PROVIDER=MySQL\nKR_SERVER=%1\nKR_PORT=%2\nKR_DATABASE=%3kr_report\nKR_USERNAME=%4\n"
                                  "KR_PASSWORD=%5\n")
                       .arg(s.host, port, kPrefix, s.user, s.password)
                       .toUtf8());
}

// What fails in a grid: a number or code column (or its total) outside the grid, a code cut.
// Where scrolling is allowed, a column outside is a fault only while free text could still
// give up room.
QStringList layoutFaults(const DataGrid &grid, const QString &name, bool mayScroll = false)
{
    QStringList faults;
    const GridArrangement &a = grid.arrangement();
    const QHeaderView *header = grid.header();
    bool freeTextLeft = false;
    // Free text can still give up room when its column is wider than both the general minimum and
    // its own caption. The header has one section ahead of the arrangement's columns, hence c + 1
    // throughout.
    for (int c = 0; c < a.columnCount(); ++c)
        if (a.role(c) == GridRole::FreeText && !header->isSectionHidden(c + 1)
            && header->sectionSize(c + 1) > qMax(GridFreeTextMinimum, static_cast<const GridHeader *>(header)->captionWidth(c + 1)))
            freeTextLeft = true;
    const int room = grid.view()->viewport()->width();
    // Cells and footer can have different fonts, so codes and totals are each measured in their
    // own.
    const QFontMetrics cells(grid.view()->font()), footer(grid.footer()->font());
    const int margin = static_cast<GridTreeView *>(grid.view())->cellTextMargin();
    for (int c = 0; c < a.columnCount(); ++c) {
        const GridRole role = a.role(c);
        if ((role != GridRole::Number && role != GridRole::Code) || header->isSectionHidden(c + 1))
            continue;
        const QString column = name + " \"" + a.columns().at(c).caption + '"';
        // The position is relative to the viewport, so a column scrolled off to the left has a
        // negative one.
        const int left = header->sectionViewportPosition(c + 1), width = header->sectionSize(c + 1);
        // With a room of 560, a column at 480 that is 90 wide ends at 570 and is a fault. In a
        // grid that may scroll it is one only while freeTextLeft is true.
        if ((left < 0 || left + width > room) && (!mayScroll || freeTextLeft))
            faults << QStringLiteral("%1 lies at %2..%3 of %4").arg(column).arg(left).arg(left + width).arg(room);
        // Several totals may belong to one column, and each must fit: a text 60 pixels wide needs
        // a column of at least 67.
        for (int t = 0; t < a.totals().size(); ++t)
            if (a.totalColumn(t) == c && footer.horizontalAdvance(a.totalText(t)) + 7 > width)
                faults << QStringLiteral("%1: total %2 cut").arg(column, a.totalText(t));
        // Cell text is measured for code columns only, and the first cut code speaks for its
        // column.
        if (role == GridRole::Code)
            for (int r = 0; r < a.table().rowCount(); ++r)
                if (cells.horizontalAdvance(a.text(r, c)) + margin > width) {
                    faults << QStringLiteral("%1: %2 cut").arg(column, a.text(r, c));
                    break;
                }
    }
    return faults;
}

// A label a screen reader reads by its accessible name (and description) must read what
// it shows: a name of its own in place of the text hides the text.
QStringList labelFaults(QWidget &w)
{
    QStringList faults;
    for (QLabel *label : w.findChildren<QLabel *>()) {
        // An ampersand in a label marks the shortcut letter and is not shown: "&Date" reads
        // "Date".
        const QString shown = label->text().remove(u'&');
        // A label on a tab that is not in front counts as not visible and is passed over until its
        // tab is shown. Rich text holds markup, which would never match what is read.
        if (!label->isVisibleTo(&w) || shown.isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        // Either the name or the description may carry the text. Without an interface the result
        // is empty, which is reported as a fault.
        const QString read = iface ? iface->text(QAccessible::Name) + u'\n' + iface->text(QAccessible::Description) : QString();
        if (!read.contains(shown))
            faults << QStringLiteral("label %1 shows \"%2\" and reads \"%3\"").arg(label->objectName(), shown, read.trimmed());
    }
    return faults;
}

}  // namespace

// The databases are loaded once for all tests, while init clears the seam before each, so an error
// counts against the test that raised it.
class TestWindowLayout : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDBModule> db;
    test::RecordingSeam ui;

    // The grids of a window with rows in them; fails when a search found nothing. Grids that
    // may be empty (details) are checked when they hold rows.
    void check(QWidget &w, const QList<DataGrid *> &grids, const QString &name, const QList<DataGrid *> &mayBeEmpty = {})
    {
        // Errors come first: a failed search would otherwise be reported as missing sample rows.
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join('\n')));
        QStringList faults;
        for (DataGrid *g : grids + mayBeEmpty) {
            // An empty grid passes only if it is listed in mayBeEmpty; its columns are still
            // measured below.
            QVERIFY2(g->rowCount() > 0 || mayBeEmpty.contains(g), qPrintable(name + '/' + g->objectName() + ": no sample rows"));
            // A detail grid of many figures may need its scrollbar once free text is at its least.
            faults += layoutFaults(*g, name + '/' + g->objectName(), mayBeEmpty.contains(g));
        }
        faults += labelFaults(w);
        // Faults of all the grids and labels are gathered before failing, so one run shows them
        // together.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

private slots:
    void initTestCase()
    {
        // Moves Qt's standard paths to test locations, away from the user's own files, before any
        // window or module is made.
        QStandardPaths::setTestModeEnabled(true);
        loadSampleData();
        writeProfiles(dir.path());
        db = std::make_unique<TDBModule>(dir.path());
        db->Read_INIFile();
        db->Read_DovelINIFile();
        db->Read_TarnbeckINIFile();
    }
    void cleanupTestCase()
    {
        // The module goes before the databases its profiles point at.
        db.reset();
        for (const QString &d : kSources)
            test::exec(QStringLiteral("DROP DATABASE IF EXISTS %1%2").arg(kPrefix, d));
    }
    void init() { ui.clear(); }

    void reportsAndTheList_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("deposits") << 0;
        QTest::newRow("goods received") << 1;
        QTest::newRow("stock") << 2;
        QTest::newRow("purchase orders") << 3;
    }
    void reportsAndTheList()
    {
        QFETCH(int, window);
        std::unique_ptr<TDocumentFrame> w;
        switch (window) {
        case 0: w = std::make_unique<TDepositForm>(); break;
        case 1: w = std::make_unique<TGrNoIrForm>(); break;
        case 2: {
            auto f = std::make_unique<TReportBalanceForm>();
            // This window also needs its two text boxes filled before the date search that all
            // four windows share.
            f->cxTextEdit1->setText("0");
            f->cxTextEdit2->setText("9");
            w = std::move(f);
            break;
        }
        default: w = std::make_unique<TPOForm>(); break;
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(test::settle(*w));
        // Drops what was recorded while the window opened, so check judges the search alone.
        ui.clear();
        test::searchRange(*w, QDate(2026, 1, 1), QDate(2026, 12, 20));
        check(*w, {w->listGrid()}, w->objectName());
        if (w->detailGrids().isEmpty())
            return;
        // The details must be in front before they are measured, as a page behind another tab has
        // no final widths.
        w->showDetailsTab();
        QVERIFY(test::settle(*w));
        // Passed as mayBeEmpty, the detail grids may lack rows and may scroll.
        check(*w, {}, w->objectName(), w->detailGrids());
    }

    // The purchase-order view and the sale-order view of an answered order, from the list.
    void detailViews()
    {
        QStringList checked;
        // Called for each modal window in place of a user. It shows and measures the window, then
        // returns the result the caller would get from the dialog.
        ui.onModal = [&](QDialog *d) -> int {
            d->show();
            // Leaving here adds nothing to checked, so the comparison at the end fails.
            if (!QTest::qWaitForWindowExposed(d) || !test::settled())
                return int(QDialog::Rejected);
            QStringList faults;
            bool shown = false;
            for (DataGrid *g : d->findChildren<DataGrid *>()) {
                if (g->rowCount() == 0)
                    continue;
                // A grid on a tab is measured as the user sees it: with its tab in front.
                if (auto *tabs = d->findChild<QTabWidget *>())
                    for (int t = 0; t < tabs->count(); ++t)
                        if (tabs->widget(t)->isAncestorOf(g)) {
                            // The new page needs its layout done before its widths count.
                            tabs->setCurrentIndex(t);
                            test::settled();
                        }
                shown = true;
                faults << layoutFaults(*g, d->objectName() + '/' + g->objectName());
            }
            // A window without faults enters by its name, another by its faults, so the last
            // comparison prints them. One whose grids are all empty does not enter.
            if (shown)
                checked << (faults.isEmpty() ? d->objectName() : faults.join('\n'));
            if (auto *p = qobject_cast<TPODetailForm *>(d)) {
                // This opens the sale-order view, which comes through this same hook while the
                // outer call is still running. The purchase-order view is already in checked,
                // which gives the order expected at the end.
                p->BtnView->click();
                test::settled();
            }
            d->hide();
            return int(QDialog::Accepted);
        };
        auto w = test::openShown<TPOForm>();
        QVERIFY(w);
        QVERIFY(test::settle(*w));
        test::searchRange(*w, QDate(2026, 1, 1), QDate(2026, 12, 20));
        DataGrid *list = w->listGrid();
        const int answered = list->arrangement().columnOfField("kr_saleorder");
        int position = -1;
        // Finds the first shown row with a sale order. rows() turns a shown position into a table
        // row, and the two differ once the list is sorted or filtered.
        for (int p = 0; p < list->rowCount() && position < 0; ++p)
            if (!list->arrangement().text(list->arrangement().rows().at(p), answered).isEmpty())
                position = p;
        QVERIFY2(position >= 0, "no answered order in the sample data");
        list->view()->setCurrentIndex(list->model()->indexOfPosition(position, 1));
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        // The hook holds checked by reference and the seam outlives this method, so it must be
        // taken off before the list goes.
        ui.onModal = {};
        QCOMPARE(checked, QStringList({"PODetailForm", "SODetailForm"}));
    }

    void lomarList()
    {
        // Takes the account with the most invoices, the lowest code on a tie, so the choice is the
        // same each run and the list has rows.
        const ResultTable accounts = test::query(QStringLiteral(
                                                     "SELECT ArCode AS a FROM %1zel63.BCARINVOICE GROUP BY ArCode ORDER BY COUNT(*) DESC, ArCode")
                                                     .arg(kPrefix));
        QVERIFY(accounts.rowCount() > 0);
        auto w = test::openShown<TLomarSOForm>();
        QVERIFY(w);
        // Set ahead of the click, as this test installs no onModal hook that would pick an
        // account.
        db->ARCode = accounts.text(0, "a");
        QTest::mouseClick(w->cxButton3, Qt::LeftButton);
        QVERIFY(test::settle(*w));
        check(*w, {w->listGrid()}, w->objectName());
        w->showDetailsTab();
        QVERIFY(test::settle(*w));
        check(*w, {}, w->objectName(), w->detailGrids());
    }

    void finder()
    {
        auto w = test::openShown<TFinTPOOrderForm>();
        QVERIFY(w);
        // This window is searched through its own date boxes and button, not searchRange, and its
        // one grid must hold rows.
        w->Dtp1->setDate(QDate(2026, 1, 1));
        w->Dtp2->setDate(QDate(2026, 12, 20));
        QTest::mouseClick(w->BtnFind, Qt::LeftButton);
        QVERIFY(test::settle(*w));
        check(*w, {w->cxGrid1}, w->objectName());
    }
};

QTEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
