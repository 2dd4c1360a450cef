// The invoice window and the customer lookup as a user drives them, on the real test server.
#include "InvoiceFixture.h"
#include "app/MainU.h"
#include "app/Windows.h"
#include "frame/GridTestKit.h"
#include "invoice_upload/FindARCodeU.h"
#include "invoice_upload/LomarSOu.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

using namespace zel;
using namespace zel::test::lomar;
using Rows = QList<QStringList>;

namespace {
// Drives the invoice window and its customer lookup with synthetic clicks and typing, then checks
// grids, labels and stored rows. The helpers find a cell, click it, and stand in for a user inside
// the modal lookup. The lookup leaves its choice in ARCode of the Module that init() builds, and
// the window reads the account from there, so that module must exist before a form does. Dialogs,
// questions and messages go through a RecordingSeam, created ahead of the window, which answers
// them and keeps what was shown. Waiting for test::settled() after an action lets its queued work
// finish before results are compared.
QPoint cellCentre(DataGrid *grid, int row, int column = 1)
{
    return grid->view()->visualRect(grid->model()->index(row, column)).center();
}

// Clicks the viewport, because visualRect() gives viewport coordinates. The row must exist: an
// invalid index has an empty rectangle, and the click would land in the wrong place.
void selectRow(DataGrid *grid, int row)
{
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, row));
    test::settled();
}

// Finds the tab widget by its object name; page 0 holds the invoices and page 1 their lines. The
// result is null if the name in the window changes.
QTabWidget *pages(QWidget *w) { return w->findChild<QTabWidget *>("cxPageControl1"); }

// A lookup that picks the account in the given row by double-clicking it.
std::function<int(QDialog *)> pick(int row)
{
    // The returned function serves as the seam's onModal, in place of a user at the dialog. The
    // row counts in the lookup's own order, so pick(0) chooses AR-L2 and pick(1) chooses AR-L1.
    return [row](QDialog *d) {
        d->show();
        test::settled();
        // The cast is unchecked, so this handler fits only when the modal dialog is the customer
        // lookup.
        auto *f = static_cast<TFindARCodeForm *>(d);
        test::doubleClick(f->cxGrid1->view()->viewport(), cellCentre(f->cxGrid1, row));
        test::settled();
        // The double-click has already closed the dialog by now, so its result is what the window
        // gets as the answer.
        return d->result();
    };
}
}

// Each test starts from freshly seeded tables and a new Module, so the tests may break a
// connection or change ARCode without putting it back.
class TestInvoiceWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<Module> m;

private slots:
    // Every case through the MySQL path and through QODBC.
    void initTestCase_data()
    {
        // Global data: Qt Test repeats the test functions for each row added here, and init()
        // reads the current one with QFETCH_GLOBAL.
        test::addErpPathColumn();
        test::addErpPathRows();
    }
    void init()
    {
        fillErp();
        // Triggers go before the seeding, so one left behind by an interrupted run cannot fire on
        // the rows it inserts.
        clearTriggers();
        seedExchange();
        QFETCH_GLOBAL(test::ErpPath, path);
        // A new module also undoes what the last test did to the old one, such as setting the port
        // to 1.
        m = std::make_unique<Module>(path);
    }
    void cleanup()
    {
        m.reset();
        // Qt Test runs cleanup after a failed check too, so the trigger made by upload() does not
        // outlive its case.
        clearTriggers();
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("action");
        // Index into the rows as they stand after the find text is applied. Unfiltered, 0 is
        // AR-L2, 1 is AR-L1 and 2 is AR-L0.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("result");
        const int yes = QDialog::Accepted, no = QDialog::Rejected;
        QTest::newRow("select takes the focused row") << ""
                                                      << "select" << 1 << ""
                                                      << "AR-L1" << yes;
        QTest::newRow("double-click selects as select does") << "AR-L1"
                                                             << "double-click" << 0 << ""
                                                             << "AR-L2" << yes;
        // Row 0 is AR-L2, which differs from the stored AR-L1, so a cancel that took over the
        // focused row would show.
        QTest::newRow("cancel keeps the earlier code") << "AR-L1"
                                                       << "cancel" << 0 << ""
                                                       << "AR-L1" << no;
        QTest::newRow("close box as cancel") << "AR-L2"
                                             << "close" << 1 << ""
                                             << "AR-L2" << no;
        QTest::newRow("find panel narrows the rows") << ""
                                                     << "select" << 0 << "สาขา"
                                                     << "AR-L2" << yes;
        // The dialog is still accepted, and the empty code replaces AR-L1 instead of leaving it in
        // place.
        QTest::newRow("nothing found stores an empty code") << "AR-L1"
                                                            << "select" << 0 << "no such"
                                                            << "" << yes;
    }
    void lookup()
    {
        QFETCH(QString, before);
        QFETCH(QString, action);
        QFETCH(int, row);
        QFETCH(QString, find);
        QFETCH(QString, after);
        QFETCH(int, result);
        test::RecordingSeam ui;
        // Set before the form exists, as the window would have it from an earlier search.
        m->db->ARCode = before;
        TFindARCodeForm f;
        f.show();
        QVERIFY(test::settled());
        QCOMPARE(f.windowTitle(), QStringLiteral("ค้นหาลูกหนี้"));
        QCOMPARE(f.size(), QSize(397, 422));
        // Highest row order first; names that only nearly match are not listed.
        QCOMPARE(test::shown(*f.cxGrid1, "Code"), (QStringList{"AR-L2", "AR-L1", "AR-L0"}));
        QCOMPARE(f.cxGrid1->header()->sectionSize(1), 94);
        QVERIFY(f.cxGrid1->isFindPanelVisible());
        QCOMPARE(f.cxGrid1->view()->selectionBehavior(), QAbstractItemView::SelectRows);
        if (!find.isEmpty())
            test::typeText(f.cxGrid1->findEdit(), find);
        if (action == "select") {
            // With no row left by the find text there is no cell to click, yet the select button
            // is still pressed.
            if (f.cxGrid1->rowCount() > 0)
                selectRow(f.cxGrid1, row);
            f.BtnSelect->click();
            QVERIFY(test::settled());
        } else if (action == "double-click") {
            test::doubleClick(f.cxGrid1->view()->viewport(), cellCentre(f.cxGrid1, row));
            QVERIFY(test::settled());
        } else if (action == "cancel") {
            selectRow(f.cxGrid1, row);
            f.BtnClose->click();
            QVERIFY(test::settled());
        } else {
            selectRow(f.cxGrid1, row);
            // close() delivers the close event before it returns, so the result can be checked
            // without waiting.
            f.close();
        }
        QCOMPARE(m->db->ARCode, after);
        QCOMPARE(f.result(), result);
        QVERIFY(!f.isVisible());
        QCOMPARE(ui.errors, QStringList());
    }

    void lookupOnAFailingServerOpensEmpty()
    {
        // Only the ERP connection is pointed at a port where no server is expected. It must happen
        // before the form is shown, because showing it loads the list.
        m->db->DovelConn.setPort(1);
        test::RecordingSeam ui;
        m->db->ARCode = "AR-L1";
        TFindARCodeForm f;
        f.show();
        QVERIFY(test::settled());
        // One failure gives one message, not one for each step of the opening.
        QCOMPARE(ui.errors.size(), 1);
        QCOMPARE(f.cxGrid1->rowCount(), 0);
        f.BtnClose->click();
        QVERIFY(test::settled());
        // Closing after the failed load must leave the earlier choice alone.
        QCOMPARE(m->db->ARCode, QStringLiteral("AR-L1"));
    }

    void opensEmpty()
    {
        // The command counts as registered only after this call, so it comes before the check.
        registerWindows();
        QVERIFY(TMainForm::isRegistered(Command::Lomar));
        test::RecordingSeam ui;
        TLomarSOForm w;
        w.show();
        QVERIFY(test::settled());
        QCOMPARE(w.windowTitle(), QStringLiteral("ดึงข้อมูล"));
        QCOMPARE(w.size(), QSize(948, 653));
        QCOMPARE(w.TitleLabel->text(), QStringLiteral("ระบบดึงข้อมูลลูกหนี้Lomar"));
        QVERIFY(w.TxtARCode->isReadOnly());
        QCOMPARE(w.TxtARCode->text(), QString());
        QCOMPARE(w.cxGrid1->rowCount(), 0);
        QCOMPARE(w.cxGrid2->rowCount(), 0);
        QCOMPARE(pages(&w)->currentIndex(), 0);
        QVERIFY(!w.Prgressbar->isVisible());
        QCOMPARE(w.cxButton3->text(), QStringLiteral("ค้นหา"));
        QCOMPARE(w.cxButton2->text(), QStringLiteral("ส่งข้อมูล"));
        QCOMPARE(w.cxButton2->size(), QSize(105, 45));
        QCOMPARE(ui.busyCount, 0);  // nothing runs on opening
        // The details before any search: empty, without an error.
        pages(&w)->setCurrentIndex(1);
        QVERIFY(test::settled());
        QCOMPARE(w.cxGrid2->rowCount(), 0);
        QCOMPARE(ui.errors, QStringList());
        w.findChild<QPushButton *>("cxButton1")->click();  // "ออก" closes without a question
        QVERIFY(test::settled());
        QVERIFY(!w.isVisible());
        QCOMPARE(ui.confirms, QStringList());
    }

    void searchShowsTheAccountsInvoicesAndLines()
    {
        test::RecordingSeam ui;
        ui.onModal = pick(1);
        TLomarSOForm w;
        w.show();
        QVERIFY(test::settled());
        w.cxButton3->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.modalDialogs, QStringList{"zel::TFindARCodeForm"});
        QCOMPARE(w.TxtARCode->text(), QStringLiteral("AR-L1"));
        QCOMPARE(w.listedArCode(), QStringLiteral("AR-L1"));
        // Newest number first, so row 2, double-clicked below, is IV-001.
        QCOMPARE(test::shown(*w.cxGrid1, "docno"), (QStringList{"IV-003", "IV-002", "IV-001"}));
        QCOMPARE(test::shown(*w.cxGrid1, "totalamount"), (QStringList{"0.00", "1,234,567.89", "12.50"}));
        test::doubleClick(w.cxGrid1->view()->viewport(), cellCentre(w.cxGrid1, 2));
        QVERIFY(test::settled());
        QCOMPARE(pages(&w)->currentIndex(), 1);
        QCOMPARE(test::shown(*w.cxGrid2, "itemcode"), (QStringList{"P-01", "P-03"}));
        // Lines are listed by their invoice, not by their own account: P-03 carries AR-OTHER and
        // still belongs to IV-001.
        QCOMPARE(test::shown(*w.cxGrid2, "arcode"), (QStringList{"AR-L1", "AR-OTHER"}));
        // A search with the details in front shows the new list's first invoice there.
        ui.onModal = pick(0);
        w.cxButton3->click();
        QVERIFY(test::settled());
        QCOMPARE(w.TxtARCode->text(), QStringLiteral("AR-L2"));
        QCOMPARE(test::shown(*w.cxGrid2, "itemcode"), QStringList{"Q-01"});
        // A cancelled lookup shows the code chosen before again.
        ui.onModal = [](QDialog *) { return int(QDialog::Rejected); };
        pages(&w)->setCurrentIndex(0);
        QVERIFY(test::settled());
        w.cxButton3->click();
        QVERIFY(test::settled());
        QCOMPARE(w.TxtARCode->text(), QStringLiteral("AR-L2"));
        QCOMPARE(test::shown(*w.cxGrid1, "docno"), QStringList{"IV-101"});
        QCOMPARE(ui.errors, QStringList());
    }

    void failedSearchShowsItsErrorAndNoOtherAccountsRows()
    {
        test::RecordingSeam ui;
        ui.onModal = pick(1);
        TLomarSOForm w;
        w.show();
        QVERIFY(test::settled());
        w.cxButton3->click();
        QVERIFY(test::settled());
        // The list must be filled first, or the empty grid after the failure would prove nothing.
        QCOMPARE(w.cxGrid1->rowCount(), 3);
        // Does by hand what the lookup does on a choice, storing the code and accepting, so that
        // the connection can be broken between the choice and the window's own query.
        ui.onModal = [this](QDialog *) {
            m->db->ARCode = QStringLiteral("AR-L2");
            m->db->DovelConn.setPort(1);  // the ERP goes away after the choice
            return int(QDialog::Accepted);
        };
        w.cxButton3->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.errors.size(), 1);
        // The label follows the new choice even though its query failed. Keeping AR-L1's three
        // rows beside it would show one account's invoices under another's code.
        QCOMPARE(w.TxtARCode->text(), QStringLiteral("AR-L2"));
        QCOMPARE(w.cxGrid1->rowCount(), 0);
        // An upload now goes by the account asked for, with none of the earlier account's invoices.
        QCOMPARE(w.listedArCode(), QStringLiteral("AR-L2"));
        QCOMPARE(w.listedInvoices().rowCount(), 0);
        QVERIFY(w.isVisible());
    }

    void cancelledFirstLookupListsNothing()
    {
        test::RecordingSeam ui;
        TLomarSOForm w;
        w.show();
        QVERIFY(test::settled());
        w.cxButton3->click();  // the seam cancels
        QVERIFY(test::settled());
        QCOMPARE(w.TxtARCode->text(), QString());
        QCOMPARE(w.cxGrid1->rowCount(), 0);
        QCOMPARE(ui.errors, QStringList());
    }

    void upload_data()
    {
        QTest::addColumn<int>("lookupRow");  // -1: no search
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("fail");  // trigger condition, or empty
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<Rows>("invoicesL1");
        // What the exchange holds for AR-L1 before the upload. Every case but the successful one
        // must leave exactly this.
        const Rows seeded{{"IV-OLD", "2025-12-01", "AR-L1", "เก่า", "1", "400"}};
        QTest::newRow("yes: uploaded") << 1 << true << "" << QStringList{} << QStringList{"นำเข้าสำเร็จ"} << expectedInvoicesL1();
        QTest::newRow("no: nothing changes") << 1 << false << "" << QStringList{} << QStringList{} << seeded;
        QTest::newRow("no search: nothing to import") << -1 << true << "" << QStringList{"ไม่พบข้อมูลนำเข้า"} << QStringList{} << seeded;
        // The condition is true only for the line with that item name, so the insert is refused
        // there, possibly after other lines were written. Those must be gone as well.
        QTest::newRow("failure: its text, no success, previous mirror")
            << 1 << true << "NEW.itemname = 'บริการ'" << QStringList{"injected failure"} << QStringList{} << seeded;
    }
    void upload()
    {
        QFETCH(int, lookupRow);
        QFETCH(bool, answer);
        QFETCH(QString, fail);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, infos);
        QFETCH(Rows, invoicesL1);
        // The trigger raises an SQL error on a matching insert, and its message text is what the
        // window is expected to show. It is created after init() has cleared the triggers and
        // seeded the rows.
        if (!fail.isEmpty())
            test::execText(QStringLiteral("CREATE TRIGGER vozuzudiru.zel_test_fail BEFORE INSERT ON vozuzudiru.ap_invoioce_detailsub "
                                          "FOR EACH ROW BEGIN IF %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'; "
                                          "END IF; END")
                               .arg(fail));
        test::RecordingSeam ui;
        TLomarSOForm w;
        w.show();
        QVERIFY(test::settled());
        if (lookupRow >= 0) {
            ui.onModal = pick(lookupRow);
            w.cxButton3->click();
            QVERIFY(test::settled());
        }
        // What the window looks like each time the bar moves.
        QList<int> values;
        // Starts true and can only turn false, so a single moment with a control enabled is
        // remembered to the end. Cases where the bar never moves leave it true.
        bool lockedThroughout = true;
        connect(w.cxProgressBar1, &QProgressBar::valueChanged, &w, [&](int v) {
            // A return to zero is a reset of the bar, not progress, and may come while the
            // controls are not locked.
            if (v == 0)
                return;
            values << v;
            for (QWidget *c : QList<QWidget *>{w.cxButton2, w.cxButton3, w.findChild<QPushButton *>("cxButton1"), pages(&w)})
                lockedThroughout = lockedThroughout && !c->isEnabled();
            lockedThroughout = lockedThroughout && w.Prgressbar->isVisible() && w.isUploading();
        });
        ui.confirmAnswers = {answer};
        w.cxButton2->click();
        QVERIFY(test::settled());
        // The question comes first in every case, even with no search made; only after a yes does
        // the window report that there is nothing to import.
        QCOMPARE(ui.confirms, QStringList{"ยืนยันการนำเข้าข้อมูล"});
        QCOMPARE(ui.errors, errors);
        QCOMPARE(ui.infos, infos);
        QCOMPARE(invoiceRows("AR-L1"), invoicesL1);
        QCOMPARE(invoiceRows("AR-L2").size(), 1);  // another account's rows are never touched
        // The bar moves forward as the worker writes and ends at the last invoice (a burst of
        // invoices written by one statement may move it once).
        if (infos == QStringList{"นำเข้าสำเร็จ"}) {
            QVERIFY(!values.isEmpty());
            QVERIFY(std::is_sorted(values.begin(), values.end()));
            // AR-L1 has three invoices, IV-001 to IV-003, so a finished upload leaves the bar at
            // 3.
            QCOMPARE(values.last(), 3);
        }
        QVERIFY(lockedThroughout);
        QVERIFY(!w.Prgressbar->isVisible());
        // The controls must come back after success, refusal and failure alike.
        QVERIFY(w.cxButton2->isEnabled() && w.cxButton3->isEnabled() && pages(&w)->isEnabled());
        // The upload writes to another database, but the shared connection must still name its own
        // one afterwards.
        QCOMPARE(m->db->ZelConn.database(), QStringLiteral("zel"));
        QCOMPARE(ui.busyDepth, 0);
    }

    // "ยกเลิก" during the upload: the window is free at once, nothing of the upload is stored
    // (the account keeps the rows of its last good upload), the label line says so, and the
    // next upload on the same worker goes through.
    void cancelledUploadStoresNothing()
    {
        test::RecordingSeam ui;
        ui.onModal = pick(1);
        TLomarSOForm w;
        w.show();
        w.cxButton3->click();
        QVERIFY(test::settled());
        QCOMPARE(w.TxtARCode->text(), QStringLiteral("AR-L1"));
        // A snapshot of all accounts' rows, to show that the cancelled upload changed none of
        // them.
        const Rows before = allRows();
        // Holds the detail table so that the upload gets stuck in the middle. Without the lock it
        // could finish before the cancel button is pressed.
        auto lock = std::make_unique<test::TableLock>(QStringLiteral("vozuzudiru.ap_invoioce_detailsub"));
        ui.confirmAnswers = {true};
        w.cxButton2->click();
        // Waits until the upload is really held by the lock, so that the cancel meets a running
        // statement and not one still to be sent.
        QVERIFY(lock->waitUntilBlocking());
        QVERIFY(w.isUploading() && w.work().isBusy());
        QTRY_VERIFY(test::cancelButton(w)->isVisible());
        QTest::mouseClick(test::cancelButton(w), Qt::LeftButton);
        // Checked without settling first: the window must be free as soon as the click returns,
        // while the table is still locked.
        QVERIFY(!w.work().isBusy() && !w.isUploading());
        QVERIFY2(w.busy().status().startsWith(QStringLiteral("ยกเลิกแล้ว: ไม่ได้นำเข้าข้อมูล")), qPrintable(w.busy().status()));
        QVERIFY(!w.Prgressbar->isVisible());
        QVERIFY(w.cxButton2->isEnabled());
        // The lock goes before the drain, since the worker may still be waiting on it. The rows
        // are compared only after the drain, when a late write would already be visible.
        lock.reset();
        QVERIFY(test::drain(ConnectionId::Zel));
        QCOMPARE(allRows(), before);
        QCOMPARE(ui.infos, QStringList());
        QCOMPARE(ui.errors, QStringList());

        // The second upload uses the same window and the invoices already listed, with no new
        // search.
        ui.confirmAnswers = {true};
        w.cxButton2->click();
        QVERIFY(test::settled());
        QCOMPARE(ui.infos, QStringList{"นำเข้าสำเร็จ"});
        QCOMPARE(invoiceRows("AR-L1"), expectedInvoicesL1());
    }
};

QTEST_MAIN(TestInvoiceWindows)
#include "test_invoice_windows.moc"
