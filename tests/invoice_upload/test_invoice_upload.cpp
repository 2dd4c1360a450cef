// The upload's core against the real test server: what it leaves in vozuzudiru, both ways.
#include "InvoiceFixture.h"
#include "base/Errors.h"
#include "invoice_upload/LomarSO.h"
#include "data/TransactionGuard.h"
#include "invoice_upload/FindARCode.h"
#include "support/ErpKit.h"
#include "support/FaultProxy.h"
#include "support/ReferenceWriters.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QTest>

using namespace zel;
using namespace zel::test::lomar;
using Mode = zel::test::InvoiceWay;
using Rows = QList<QStringList>;
// Makes the enum storable in a QVariant, which QTest::addColumn<Mode> and QFETCH rely on. The
// macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(zel::test::InvoiceWay)

namespace {
// The AR-L2 rows that seedExchange() leaves in the exchange tables, spelled the way invoiceRows()
// and lineRows() give them: shortest numbers, so "50" and not "50.0000". An upload of AR-L1 must
// not touch them, so they turn up in most of the expected results below.
const QStringList seededL2Invoice{"IV-101", "2026-03-09", "AR-L2", "สาขา 2", "50", "601"};
const QStringList seededL2Line{"IV-101", "2026-03-09", "AR-L2", "Q-01", "สาขา", "5", "10", "0", "50", "9101"};

// Fits only tables whose single column is the Mode: each row streams one value, and a table with
// more columns would be left with incomplete rows.
void addModes(const char *name)
{
    QTest::newRow(qPrintable(QStringLiteral("%1, batched").arg(QLatin1String(name)))) << Mode::Batched;
    QTest::newRow(qPrintable(QStringLiteral("%1, row by row").arg(QLatin1String(name)))) << Mode::PerRow;
}
}

// Runs LomarSO::Upload against the ERP and exchange tables and compares the exchange rows
// afterwards with literal rows or with a snapshot taken before. Each test starts from freshly
// filled ERP tables, the same seeded exchange rows and a new Module, so cases may cancel invoices,
// break links or change session settings without tidying those up. Server-wide changes, such as a
// global variable or a table's engine, are outside that reset and must be undone in the test
// itself.
class TestInvoiceUpload : public QObject {
    Q_OBJECT
    std::unique_ptr<Module> m;

    // What the window keeps between its search and its upload.
    struct Listed {
        // A default-made Listed has an empty code and an empty table, which stands for an upload
        // before any search.
        QString arcode;
        // A snapshot of the invoice headers only. The lines are read from the ERP during the
        // upload, so a line cancelled after the search is already left out, while a cancelled
        // invoice stays listed until the next search.
        ResultTable invoices;
    };
    // Takes a new LomarSO for each call, so two uploads in one test share nothing but the module's
    // connections. Errors pass through to the caller, which catches them where a failure is
    // expected.
    LomarSO::Outcome upload(const Listed &l, Mode mode, const LomarSO::Progress &p = {})
    {
        return LomarSO().Upload(m->db->ZelConn, m->db->DovelConn, l.arcode, l.invoices, test::invoiceWriter(mode), p);
    }
    Listed listed(const QString &arcode) { return {arcode, LomarSO().QryInvoice(m->db->DovelConn, arcode)}; }
    // Run after successes and failures alike: the upload switches ZelConn to the exchange
    // database, and it has to hand the connection back in zel with no transaction open. A failed
    // check here returns from this helper only; the failure is recorded, but the calling test goes
    // on.
    void verifyBackInZel()
    {
        // This is the connection object's own idea of its database; the SELECT below asks the
        // server as well, since the two could differ after a reconnect. The SELECT also shows that
        // the connection can still be used.
        QCOMPARE(m->db->ZelConn.database(), QStringLiteral("zel"));
        QVERIFY(!m->db->ZelConn.inTransaction());
        QCOMPARE(m->db->ZelConn.select("SELECT DATABASE() AS d").text(0, "d"), QStringLiteral("zel"));
    }

private slots:
    // Every case through the MySQL path and through QODBC.
    void initTestCase_data()
    {
        // Global data: Qt Test repeats each test function, with all its own rows, once for every
        // path row added here. A table of 10 rows therefore runs 10 times per path.
        test::addErpPathColumn();
        test::addErpPathRows();
    }
    void initTestCase() { fillErp(); }
    void init()
    {
        // Refilled before each test because cases cancel invoices, change amounts and add lines in
        // the ERP tables. Triggers go before the seeding, as one left behind by a broken-off run
        // could reject the seed's own inserts.
        fillErp();
        clearTriggers();
        seedExchange();
        // The module is built last, once the tables are ready, with the ERP path of the current
        // global row.
        QFETCH_GLOBAL(test::ErpPath, path);
        m = std::make_unique<Module>(path);
    }
    // The upload's ERP reads and the customer finder give through QODBC what they give through
    // the MySQL path, cell by cell.
    void erpReadsAlikeOnBothPaths_data()
    {
        QTest::addColumn<QString>("read");
        for (const char *r : {"invoices", "invoice lines", "customers"})
            QTest::newRow(r) << QString::fromLatin1(r);
    }
    void erpReadsAlikeOnBothPaths()
    {
        QFETCH(QString, read);
        // The read must go through the connection it is handed, not through DovelConn directly, or
        // both sides of the comparison would come from the same path. Each return gives the same
        // type, which the lambda's deduced return type requires.
        ZEL_COMPARE_PATHS(m->db->DovelConn, [&](DbConnection &c) {
            if (read == u"customers")
                return FindARCode().QryARCode(c);
            return read == u"invoices" ? LomarSO().QryInvoice(c, QStringLiteral("AR-L1")) : LomarSO().QryInvoiceSub(c, QStringLiteral("IV-001"));
        });
    }

    void cleanup()
    {
        // The module goes first so that its connections are gone before the triggers are dropped.
        // A transaction left open by a test that stopped midway would hold metadata locks on the
        // exchange tables and could make the drop wait.
        m.reset();
        clearTriggers();
    }

    void lists_data()
    {
        QTest::addColumn<QString>("arcode");
        QTest::addColumn<QStringList>("docnos");
        // The list order is part of the expectation: the codes are compared in sequence, so the
        // right invoices in the wrong order fail too.
        QTest::newRow("newest first, cancelled left out") << "AR-L1" << QStringList{"IV-003", "IV-002", "IV-001"};
        QTest::newRow("other account") << "AR-L2" << QStringList{"IV-101"};
        QTest::newRow("empty code lists nothing") << "" << QStringList{};
    }
    void lists()
    {
        QFETCH(QString, arcode);
        QFETCH(QStringList, docnos);
        const Listed l = listed(arcode);
        QStringList got;
        // Checks the account of each row as well as collecting the numbers, so an invoice of
        // another customer is reported by its arcode. For the empty code the loop body does not
        // run and the two empty lists are equal.
        for (int i = 0; i < l.invoices.rowCount(); ++i) {
            got << l.invoices.text(i, "docno");
            QCOMPARE(l.invoices.text(i, "arcode"), arcode);
        }
        QCOMPARE(got, docnos);
    }

    // A line belongs to its invoice through docno, even when its own arcode names someone else. A
    // filter on the account would lose the AR-OTHER line of IV-001. An empty docno selects no
    // lines.
    void detailSelectsByDocnoAlone()
    {
        const LomarSO l;
        const ResultTable t = l.QryInvoiceSub(m->db->DovelConn, "IV-001");
        QCOMPARE(t.rowCount(), 2);  // the cancelled line is left out, the other arcode's line is not
        QCOMPARE(t.text(0, "itemcode"), QStringLiteral("P-01"));
        QCOMPARE(t.text(1, "arcode"), QStringLiteral("AR-OTHER"));
        QCOMPARE(l.QryInvoiceSub(m->db->DovelConn, "").rowCount(), 0);
    }

    // A table of cases, each run both ways.
    void upload_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("result");
        QTest::addColumn<Rows>("invoices");
        QTest::addColumn<Rows>("lines");
        // Rows are ordered by id. The seeded AR-L2 rows stay where they were and the uploaded ones
        // are inserted after them, so the AR-L2 row comes first; the seeded AR-L1 rows are gone.
        const Rows first = Rows{seededL2Invoice} + expectedInvoicesL1();
        const Rows firstLines = Rows{seededL2Line} + expectedLinesL1();
        Rows cancelled = first, cancelledLines = firstLines;
        cancelled.removeAt(2);        // IV-002
        cancelledLines.remove(1, 3);  // its three lines
        cancelledLines.removeAt(1);   // line 9001 of IV-001
        // The seeded rows of AR-L1, which must survive an upload of AR-L2. The second line carries
        // AR-OTHER but hangs on IV-OLD, so an upload of AR-L1 has to remove it with its invoice:
        // deleting lines by arcode alone would leave it behind.
        const Rows oldL1{{"IV-OLD", "2025-12-01", "AR-L1", "เก่า", "1", "400"}};
        const Rows oldL1Lines{{"IV-OLD", "2025-12-01", "AR-L1", "O-1", "เก่า", "1", "1", "0", "1", "8001"},
                              {"IV-OLD", "2025-12-01", "AR-OTHER", "O-2", "เก่า อื่น", "1", "1", "0", "1", "8002"}};
        // The results are kept as int so that the table needs no metatype for the Result enum;
        // upload() casts the outcome the same way before comparing.
        const int done = int(LomarSO::Result::Done), empty = int(LomarSO::Result::Empty);
        for (Mode mode : {Mode::Batched, Mode::PerRow}) {
            const QString way = mode == Mode::Batched ? QStringLiteral("batched") : QStringLiteral("row by row");
            // Starts a row and fills its first column, then returns the QTestData so that the
            // caller streams the rest. The values must follow the order of the addColumn calls:
            // scenario, result, invoices, lines.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QString::fromUtf8(name) + QStringLiteral(", ") + way)) << mode; };
            row("first upload replaces the earlier one") << "first" << done << first << firstLines;
            row("repeated upload leaves the same rows") << "repeated" << done << first << firstLines;
            row("invoice and line cancelled since") << "cancelled" << done << cancelled << cancelledLines;
            row("empty list removes the account's rows") << "empty" << empty << oldL1 << oldL1Lines;
            row("no search yet removes nothing") << "nosearch" << empty << (oldL1 + Rows{seededL2Invoice})
                                                 << (oldL1Lines.mid(0, 2) + Rows{seededL2Line});
        }
    }
    void upload()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, scenario);
        QFETCH(int, result);
        QFETCH(Rows, invoices);
        QFETCH(Rows, lines);
        test::RecordingSeam ui;
        LomarSO::Outcome out;
        // These three share a first upload of AR-L1. A repeat with the same list must replace the
        // rows and not add to them, including the line stored under AR-OTHER, which a deletion by
        // account would miss and so double.
        if (scenario == "first" || scenario == "repeated" || scenario == "cancelled") {
            Listed l = listed("AR-L1");
            out = upload(l, mode);
            if (scenario == "repeated")
                out = upload(l, mode);
            if (scenario == "cancelled") {
                // Cancelled in the ERP after the first upload has stored them, so the second
                // upload has to take rows away. The new search is needed because the earlier list
                // still holds IV-002.
                test::exec("UPDATE zel63.BCARINVOICE SET IsCancel = 1 WHERE DocNo = 'IV-002'");
                test::exec("UPDATE zel63.BCARINVOICESUB SET IsCancel = 1 WHERE ROWORDER = 9001");
                Listed again = listed("AR-L1");
                out = upload(again, mode);
            }
        } else if (scenario == "empty") {
            // With its invoices cancelled, AR-L2 is searched and found empty. The upload then
            // reports Empty but still removes the account's earlier rows, which no longer have a
            // counterpart in the ERP.
            test::exec("UPDATE zel63.BCARINVOICE SET IsCancel = 1 WHERE ArCode = 'AR-L2'");
            Listed l = listed("AR-L2");
            out = upload(l, mode);
        } else {
            // Also reports Empty, but here no account is named, so there is nothing whose rows
            // could be removed and both seeded accounts stay whole.
            out = upload(Listed{}, mode);
        }
        QCOMPARE(int(out.result), result);
        QCOMPARE(invoiceRows(), invoices);
        QCOMPARE(lineRows(), lines);
        // An ordinary upload reports no error through the interface seam, and a depth of 0 means
        // that each busy state it entered was left again.
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(ui.busyDepth, 0);
        verifyBackInZel();
    }

    // ERP amounts reach the exchange tables digit for digit, to the edge of DECIMAL(19,4).
    void amountsArriveExactly_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("amount");
        // The first amount has 18 significant digits, more than a double can hold, so a detour
        // through floating point would change its end. The other two are the limits of
        // DECIMAL(19,4), 15 digits before the point and 4 after; as a double, 999999999999999.9999
        // would become 1000000000000000.
        for (const char *amount : {"12345678901234.5678", "999999999999999.9999", "-999999999999999.9999"}) {
            QTest::addRow("%s, batched", amount) << Mode::Batched << QString::fromLatin1(amount);
            QTest::addRow("%s, row by row", amount) << Mode::PerRow << QString::fromLatin1(amount);
        }
    }
    void amountsArriveExactly()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, amount);
        // The amount is bound as text, so the server turns it into a decimal itself and the test's
        // own setup cannot round it.
        test::exec("UPDATE zel63.BCARINVOICE SET TotalAmount = :a WHERE DocNo = 'IV-001'", {{"a", amount}});
        test::exec("UPDATE zel63.BCARINVOICESUB SET Qty = :a, Price = :a, DiscountAmount = :a, Amount = :a"
                   " WHERE DocNo = 'IV-001'",
                   {{"a", amount}});
        test::RecordingSeam ui;
        QCOMPARE(int(upload(listed("AR-L1"), mode).result), int(LomarSO::Result::Done));
        // Cast to text by the server, so that the comparison sees the stored digits and not a
        // number converted on the client. The expected value is one row with one cell, which also
        // rules out a doubled invoice.
        QCOMPARE(test::query("SELECT CAST(totalamount AS CHAR) FROM vozuzudiru.ap_invoioce_detail"
                             " WHERE docno = 'IV-001'")
                     .rows.toList(),
                 (QList<QList<QVariant>>{{amount}}));
        const ResultTable lines = test::query("SELECT CAST(qty AS CHAR), CAST(price AS CHAR), CAST(discount AS CHAR),"
                                              " CAST(amount AS CHAR) FROM vozuzudiru.ap_invoioce_detailsub"
                                              " WHERE docno = 'IV-001'");
        // Without this, a result with no lines would skip the loop below and pass.
        QVERIFY(lines.rowCount() > 0);
        for (const QList<QVariant> &l : lines.rows)
            QCOMPARE(l, (QList<QVariant>{amount, amount, amount, amount}));
        QCOMPARE(ui.errors, QStringList());
    }

    // Uploads the same list in both ways from the same seeded state. allRows() leaves out id, so
    // the ids given on the second run do not count as a difference. The comparison with
    // expectedLinesL1() is needed besides, as two ways that were wrong alike would still agree
    // with each other.
    void bothWaysLeaveIdenticalRowsAndBatchedTakesFewerStatements()
    {
        Listed l = listed("AR-L1");
        const LomarSO::Outcome slow = upload(l, Mode::PerRow);
        const Rows perRow = allRows();
        seedExchange();
        const LomarSO::Outcome fast = upload(l, Mode::Batched);
        QCOMPARE(allRows(), perRow);
        QCOMPARE(lineRows(), Rows{seededL2Line} + expectedLinesL1());
        // 3 invoices, 5 lines: 3 deletions + 3 + 5 inserts and 3 detail queries, against
        // 3 deletions, 2 inserts and 1 read.
        QCOMPARE(slow.exchangeStatements, 11);
        QCOMPARE(slow.erpStatements, 3);
        QCOMPARE(fast.exchangeStatements, 5);
        QCOMPARE(fast.erpStatements, 1);
        QCOMPARE(fast.invoices, 3);
        QCOMPARE(fast.lines, 5);
        QCOMPARE(slow.lines, 5);
    }

    void chunksFollowThePacketLimit()
    {
        // A server that takes tiny packets: the lines go in many statements, the rows stay the same.
        for (int i = 0; i < 40; ++i)
            test::exec(QStringLiteral("INSERT INTO zel63.BCARINVOICESUB (ROWORDER, DocNo, DocDate, ArCode, ItemCode, ItemName, Qty, Price, "
                                      "DiscountAmount, Amount, IsCancel) VALUES (:r, 'IV-003', '2026-03-12 10:00:00', 'AR-L1', "
                                      ":c, :n, 1, 2.5, 0, 2.5, 0)"),
                       {{"r", 9500 + i}, {"c", QStringLiteral("C-%1").arg(i)}, {"n", QStringLiteral("รายการ ที่ %1 'x' \\").arg(i)}});
        // The expected rows come from the row-by-row way under the normal packet limit, so the
        // small packets affect only the run being tested.
        Listed l = listed("AR-L1");
        upload(l, Mode::PerRow);
        const Rows perRow = allRows();
        seedExchange();
        // A server-wide setting that an open session does not pick up, hence the close() below. It
        // would outlast this test, so it is put back both when the upload throws and, after a
        // success, before the checks, since a failing QCOMPARE returns at once.
        test::execText("SET GLOBAL max_allowed_packet = 1024");
        LomarSO::Outcome out;
        try {
            m->db->ZelConn.close();  // a new session takes the new limit
            out = upload(l, Mode::Batched);
        } catch (...) {
            test::execText("SET GLOBAL max_allowed_packet = 16777216");
            throw;
        }
        test::execText("SET GLOBAL max_allowed_packet = 16777216");
        QCOMPARE(allRows(), perRow);
        // The 5 usual lines and the 40 added to IV-003.
        QCOMPARE(out.lines, 45);
        qInfo("statements under a 1024-byte packet limit: %d", out.exchangeStatements);
        // Under the normal limit the same upload takes 5 statements: 3 deletions, 1 insert of
        // invoices and 1 of lines. More than 14 shows that the lines were really split over
        // several inserts.
        QVERIFY2(out.exchangeStatements > 3 + 1 + 10, qPrintable(QString::number(out.exchangeStatements)));
    }

    void progressOncePerInvoice_data()
    {
        QTest::addColumn<Mode>("mode");
        addModes("progress");
    }
    void progressOncePerInvoice()
    {
        QFETCH(Mode, mode);
        Listed l = listed("AR-L1");
        QList<int> seen;
        // The callback gets a running count that starts at 1, not an index. The batched way
        // reports each invoice as well, although it writes them together.
        upload(l, mode, [&](int done) { seen << done; });
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
    }

    // A failure after the deletions: the previous mirror stays exactly as it was.
    void failureLeavesThePreviousMirror_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");
        for (Mode mode : {Mode::Batched, Mode::PerRow}) {
            const QString way = mode == Mode::Batched ? QStringLiteral("batched") : QStringLiteral("row by row");
            // The conditions are SQL text placed into the trigger below. IV-001 comes last in the
            // newest-first list, so row by row the other invoices are already written when it is
            // rejected, and the rollback has to undo them too.
            QTest::newRow(qPrintable("line rejected, " + way)) << mode << "ap_invoioce_detailsub"
                                                               << "NEW.itemname = 'บริการ'";
            QTest::newRow(qPrintable("invoice rejected, " + way)) << mode << "ap_invoioce_detail"
                                                                  << "NEW.docno = 'IV-001'";
        }
    }
    void failureLeavesThePreviousMirror()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, table);
        QFETCH(QString, when);
        // Fires on INSERT, so the deletions go through and the failure comes after them, when the
        // old rows exist only as long as the transaction can be rolled back. SQLSTATE 45000 is the
        // general state for errors raised by a user, and its message must reach the Error's text.
        test::execText(QStringLiteral("CREATE TRIGGER vozuzudiru.zel_test_fail BEFORE INSERT ON vozuzudiru.%1 FOR EACH ROW "
                                      "BEGIN IF %2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'; END IF; END")
                           .arg(table, when));
        const Rows before = allRows();
        Listed l = listed("AR-L1");
        QString text;
        try {
            upload(l, mode);
        } catch (const Error &e) {
            text = e.text();
        }
        // The text is still empty if nothing was thrown, so this also catches an upload that
        // wrongly succeeds.
        QVERIFY2(text.contains("injected failure"), qPrintable(text));
        QCOMPARE(allRows(), before);
        verifyBackInZel();
        // The same list and the same connection are used again: a failed upload must not leave a
        // state behind that spoils a retry.
        clearTriggers();
        QCOMPARE(int(upload(l, mode).result), int(LomarSO::Result::Done));  // and the next one goes through
        QCOMPARE(invoiceRows("AR-L1"), expectedInvoicesL1());
    }

    void lostLinkMidwayLeavesThePreviousMirror_data()
    {
        QTest::addColumn<Mode>("mode");
        addModes("link lost");
    }
    void lostLinkMidwayLeavesThePreviousMirror()
    {
        QFETCH(Mode, mode);
        const Rows before = allRows();
        Listed l = listed("AR-L1");
        bool killed = false;
        QString text;
        try {
            // The session is ended from within the progress callback, which puts the break inside
            // the open transaction. The upload must then fail and not carry on in a new session:
            // the server has rolled back the deletions with the old one, and the remaining inserts
            // would land beside the old rows.
            upload(l, mode, [&](int) {
                if (!killed) {  // after the deletions and the first invoice
                    killed = true;
                    test::killSession(m->db->ZelConn);
                }
            });
        } catch (const Error &e) {
            text = e.text();
        }
        QVERIFY(killed);
        QVERIFY2(!text.isEmpty(), "the upload must fail");
        QCOMPARE(allRows(), before);
        verifyBackInZel();
    }

    // The link drops after COMMIT went and before its answer came: the account's mirror is
    // compared with what was written (counts and checksums). As written is a success; the
    // previous mirror is the commit's failure; a server out of reach names the account.
    void lostCommitAnswer_data()
    {
        using L = test::FaultProxy::Lost;
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("arcode");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("outcome");  // committed, failed, unknown
        for (Mode mode : {Mode::Batched, Mode::PerRow}) {
            const char *way = mode == Mode::Batched ? "batched" : "row by row";
            QTest::addRow("answer lost, %s", way) << mode << "AR-L1" << int(L::Answer) << "committed";
            // Nothing is listed for this account and the seed has no rows of it, so the read-back
            // finds an empty mirror, which is exactly what was written. It must count as committed
            // and not as a failure.
            QTest::addRow("answer lost, an account without invoices, %s", way) << mode << "AR-NONE" << int(L::Answer) << "committed";
            QTest::addRow("COMMIT lost, %s", way) << mode << "AR-L1" << int(L::Statement) << "failed";
            QTest::addRow("answer lost, server out of reach, %s", way) << mode << "AR-L1" << int(L::AnswerThenUnreachable) << "unknown";
        }
    }
    void lostCommitAnswer()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, arcode);
        QFETCH(int, lost);
        QFETCH(QString, outcome);
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        // The connection is led through the proxy first and the fault is armed only after the
        // search and the snapshot, so just the upload's own COMMIT can meet it.
        test::throughProxy(m->db->ZelConn, proxy);
        Listed l = listed(arcode);
        const Rows before = allRows();
        proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost(lost));
        const test::CommitOutcome got = test::commitOutcome([&] { upload(l, mode); });
        const QString &text = got.text;
        // Proves that the fault took place. Otherwise an undisturbed upload would pass as
        // "committed".
        QVERIFY(proxy.lostDone());
        QVERIFY2(got.outcome == outcome, qPrintable(got.outcome + u'\n' + text));
        // When the COMMIT itself was lost, the earlier rows must be back, and the check polls
        // until they are. In the other cases the COMMIT did arrive, so the new rows are stored
        // even where the upload could not find that out and reports "unknown".
        if (outcome == u"failed")
            QTRY_COMPARE(allRows(), before);
        else if (arcode == u"AR-L1")
            QCOMPARE(invoiceRows("AR-L1"), expectedInvoicesL1());
        if (outcome == u"unknown") {
            QVERIFY2(text.startsWith(QStringLiteral("ไม่ทราบว่าข้อมูลใบแจ้งหนี้ของลูกค้า AR-L1 บันทึกแล้วหรือไม่")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("กรุณาตรวจสอบข้อมูลใบแจ้งหนี้ของลูกค้า AR-L1 ก่อนส่งใหม่")), qPrintable(text));
        }
        // Looks only at the connection's own state. verifyBackInZel() would send a SELECT, which
        // cannot succeed in the case where the server stays out of reach.
        QCOMPARE(m->db->ZelConn.database(), QStringLiteral("zel"));
        QVERIFY(!m->db->ZelConn.inTransaction());
    }

    // A commit whose answer was lost is settled by the upload's own rows, once the old session
    // can no longer commit: a COMMIT held up past the time-out is not stored (the old session
    // is ended before the read-back, so it never lands later); a line another program changed
    // meanwhile, or a description a server without strict mode cut, is stored, and the cut
    // is reported.
    void lostCommitSettledByThisUpload_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");  // committed, failed
        for (Mode mode : {Mode::Batched, Mode::PerRow}) {
            const char *way = mode == Mode::Batched ? "batched" : "row by row";
            QTest::addRow("COMMIT held past the time-out, %s", way) << mode << "late commit"
                                                                    << "failed";
            QTest::addRow("another program changes a line meanwhile, %s", way) << mode << "line changed"
                                                                               << "committed";
            QTest::addRow("a description cut by a server without strict mode, %s", way)
                << mode << "cut without strict mode"
                << "committed";
        }
    }
    void lostCommitSettledByThisUpload()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        DbConnection &zel = m->db->ZelConn;
        test::throughProxy(zel, proxy);
        Listed l = listed("AR-L1");
        // The cut case below overwrites the description in row 0 and later expects the warning to
        // name IV-003.
        QCOMPARE(l.invoices.text(0, "docno"), QStringLiteral("IV-003"));
        const Rows before = allRows();
        if (fault == u"late commit") {
            // The time-out of 2 seconds ends before the 4000 ms delay does, so the upload has
            // given up while its COMMIT is still on the way.
            zel.setQueryTimeout(2);
            proxy.delayAt(QStringLiteral("^\\s*commit\\b"), 4000);
        } else if (fault == u"line changed") {
            // The callback acts as the other program, over a connection of its own that bypasses
            // the proxy. It keeps the number of lines but changes their content, so a plain
            // checksum of the account no longer matches what was sent, and the commit must still
            // be recognised.
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost::Answer, [] {
                DbConnection other(QStringLiteral("lomar-other-program"), Provider::MySQL);
                test::pointAtTestServer(other, "vozuzudiru");
                other.execute(QStringLiteral("UPDATE ap_invoioce_detailsub SET itemname = 'แก้โดย Lomar', qty = 7 WHERE arcode = 'AR-L1'"));
            });
        } else {
            // Without strict mode MySQL shortens a text that is too long and gives a warning where
            // it would otherwise refuse the row. The setting belongs to this session, so it takes
            // effect only because the upload works in the session it is given.
            zel.execute(QStringLiteral("SET SESSION sql_mode = ''"));
            l.invoices.rows.setCell(0, l.invoices.columnIndex(QStringLiteral("description")), QString(300, u'ค'));
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost::Answer);
        }
        LomarSO::Outcome out;
        const test::CommitOutcome got = test::commitOutcome([&] { out = upload(l, mode); });
        QVERIFY(proxy.lostDone());
        QVERIFY2(got.outcome == outcome, qPrintable(got.outcome + u'\n' + got.text));
        // The comparison has to wait until the held COMMIT has been let go; before that, unchanged
        // rows would prove nothing about its late arrival.
        if (fault == u"late commit") {
            // Whatever the held COMMIT met on its way, the account's earlier rows are there after it.
            QTRY_VERIFY_WITH_TIMEOUT(proxy.delayDone(), 20000);
            QCOMPARE(allRows(), before);
            QVERIFY2(got.text.contains(QStringLiteral("ไม่ตอบภายใน 2 วินาที")), qPrintable(got.text));
            QVERIFY2(got.text.contains(QStringLiteral("ข้อมูลใบแจ้งหนี้ของลูกค้า AR-L1 ไม่ได้บันทึก")), qPrintable(got.text));
        } else {
            // Only the counts are compared, since the contents differ on purpose here: changed
            // lines in one case, a shortened description in the other.
            QCOMPARE(invoiceRows("AR-L1").size(), expectedInvoicesL1().size());
            QCOMPARE(lineRows("AR-L1").size(), expectedLinesL1().size() - 1);  // less the line under AR-OTHER
        }
        if (fault == u"cut without strict mode") {
            QCOMPARE(out.cuts.size(), 1);
            QCOMPARE(out.cuts[0].document, QStringLiteral("ใบแจ้งหนี้ IV-003"));
            QCOMPARE(out.cuts[0].column, QStringLiteral("description"));
            // Lengths are counted in characters, not bytes: this Thai letter takes three bytes in
            // UTF-8, yet 255 of the 300 are kept.
            QCOMPARE(out.cuts[0].sent, 300);
            QCOMPARE(out.cuts[0].stored, 255);
            QVERIFY2(out.warningText().contains(QStringLiteral("ใบแจ้งหนี้ IV-003 คำอธิบาย description: 300 ตัวอักษร ตัดเหลือ 255")),
                     qPrintable(out.warningText()));
        }
        QCOMPARE(zel.database(), QStringLiteral("zel"));
        QVERIFY(!zel.inTransaction());
    }

    // The ERP link drops during the upload: in the batched way before anything changed,
    // row by row after the first invoice's rows went in.
    void erpFailureLeavesThePreviousMirror_data()
    {
        QTest::addColumn<Mode>("mode");
        addModes("ERP link cut");
    }
    void erpFailureLeavesThePreviousMirror()
    {
        QFETCH(Mode, mode);
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        test::throughProxy(m->db->DovelConn, proxy, {.connectTimeoutS = 0, .tls = true});
        Listed l = listed("AR-L1");
        QCOMPARE(l.invoices.rowCount(), 3);
        const Rows before = allRows();
        // The batched way reads the lines of all invoices in one ERP query before it deletes
        // anything, so the link has to be cut before the upload starts. Row by row, the cut comes
        // in the first progress call and hits the line query of the second invoice.
        if (mode == Mode::Batched)
            proxy.cutAfter(0);
        QString text;
        int progressed = 0;
        try {
            upload(l, mode, [&](int) {
                if (++progressed == 1)
                    proxy.cutAfter(0);  // every ERP read from here on fails, the repeat too
            });
        } catch (const Error &e) {
            text = e.text();
        }
        QVERIFY2(!text.isEmpty(), "the upload must fail");
        // Pins where the failure struck: before any invoice was written in the batched way, after
        // exactly one row by row.
        QCOMPARE(progressed, mode == Mode::Batched ? 0 : 1);
        QCOMPARE(allRows(), before);
        verifyBackInZel();
    }

    void tablesOutsideTransactionsStopBeforeAnyChange()
    {
        // MyISAM ignores transactions, so lines deleted from such a table could not be brought
        // back by a rollback. The upload must notice the engine and refuse before its first
        // deletion.
        test::exec("ALTER TABLE vozuzudiru.ap_invoioce_detailsub ENGINE=MyISAM");
        const Rows before = allRows();
        Listed l = listed("AR-L1");
        QString text;
        try {
            upload(l, Mode::Batched);
        } catch (const Error &e) {
            text = e.text();
        }
        // Put back before the checks, because a failing one returns at once and the following
        // tests need a table that can roll back.
        test::exec("ALTER TABLE vozuzudiru.ap_invoioce_detailsub ENGINE=InnoDB");
        QVERIFY2(text.contains("ap_invoioce_detailsub") && text.contains("MyISAM") && text.contains("InnoDB"), qPrintable(text));
        QCOMPARE(allRows(), before);
        verifyBackInZel();
    }
};

// Starts a QCoreApplication without a GUI; messages the upload would show go to the RecordingSeam
// in the tests that set one up.
QTEST_GUILESS_MAIN(TestInvoiceUpload)
#include "test_invoice_upload.moc"
