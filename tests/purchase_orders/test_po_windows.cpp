// The exchange list, the finder and the detail views as real windows on the offscreen
// platform, over the private server, with LINE and Slack on loopback sinks.
#include "data/DBM.h"
#include "frame/CellFormat.h"
#include "frame/grid/GridLayoutStore.h"
#include "frame/GridTestKit.h"
#include "frame/grid/DataGrid.h"
#include "http_sink/HttpSink.h"
#include "purchase_orders/FindTPOOrder.h"
#include "purchase_orders/FindTPOOrderU.h"
#include "purchase_orders/PODetailU.h"
#include "purchase_orders/POU.h"
#include "purchase_orders/PoKit.h"
#include "purchase_orders/SODetailU.h"
#include "support/FaultProxy.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include "frame/grid/GridModel.h"
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace zel;
using namespace zel::test;

namespace {

// Read once when the program starts, so the stored orders, the date filters and the expected texts
// of a run refer to the same day.
const QDate today = QDate::currentDate();

// An uploaded order in the exchange tables, as the upload or Kerrow's side left it.
void exchangeOrder(const QString &docno, const QDate &day, double total, double net, const QString &so = {},
                   int lines = 0)
{
    // Writes straight into the exchange tables, so no matching ERP order exists and no notice is
    // sent. An empty so is stored as NULL, which stands for an order not answered yet. The remark
    // ends in a blank on purpose: detailViews compares the memo text with that blank included.
    exec("INSERT INTO kr_report.zel_purchaseorder (roworder, docno, docdate, ordertoarcode, mydescription, postatus,"
         " totalamount, discountamount, netamount, sorefno, status, kr_saleorder, zel_user, zel_update)"
         " VALUES (1, :d, :day, 'AR-01', 'หมายเหตุ ' , 0, :t, 0, :n, 'REF', 0, :so, 'demo', NOW())",
         {{"d", docno}, {"day", day}, {"t", total}, {"n", net}, {"so", so.isEmpty() ? QVariant() : QVariant(so)}});
    // With lines = 0 the loop writes nothing and the order has a header alone. Line i gets code
    // I1, I2 and so on, quantity 1 and amount 100 * i, so three lines add up to 100 + 200 + 300 =
    // 600, the footer detailViews expects.
    for (int i = 1; i <= lines; ++i)
        exec("INSERT INTO kr_report.zel_purchaseordersub (docno, docdate, itemcode, itemname, qty, price, discountamount,"
             " amount, apcode, roworder) VALUES (:d, :day, :c, 'คอนกรีต', 1, :a, 0, :a, '10-KR-0001', :r)",
             {{"d", docno}, {"day", day}, {"c", QStringLiteral("I%1").arg(i)}, {"a", 100.0 * i}, {"r", i}});
}

// Stores a sale order with the same number as total and net amount. Unlike exchangeOrder it uses
// one day for both the document date and the due date. Nothing here links it to a purchase order:
// that link is the kr_saleorder text the caller puts in the order's own row.
void saleOrder(const QString &docno, const QDate &day, double total, int sostatus, int lines)
{
    exec("INSERT INTO kr_report.kr_saleorder (docno, docdate, arcode, duedate, mydescription, sostatus, sumofitemamount,"
         " afterdiscount, beforetaxamount, taxamount, totalamount, netamount)"
         " VALUES (:d, :day, 'AR-VB001', :day, 'ขายตามใบสั่งซื้อ', :st, 0, 0, 0, 0, :t, :t)",
         {{"d", docno}, {"day", day}, {"st", sostatus}, {"t", total}});
    // amount and netamount differ on purpose, 10 * i against 10.7 * i. Two lines give 30.00 or
    // 32.10, so a footer of 32.10 shows that the net amounts were added and not the amounts.
    for (int i = 1; i <= lines; ++i)
        exec("INSERT INTO kr_report.kr_saleordersub (roworder, docno, docdate, arcode, itemcode, itemname, qty, price,"
             " discountamount, amount, netamount, unitcode, sostatus) VALUES (:r, :d, :day, 'AR-VB001', :c, 'คอนกรีต',"
             " 1, 10, 0, :a, :n, 1, :st)",
             {{"r", i}, {"d", docno}, {"day", day}, {"c", QStringLiteral("S%1").arg(i)}, {"a", 10.0 * i}, {"n", 10.7 * i}, {"st", sostatus}});
}

// Reads one field in the order of the loaded result, not in the order on screen. Sorting or
// grouping the grid does not change what comes back; a check of the shown order has to go through
// arrangement(), as shownRows does in answersInListAndView.
QStringList column(const DataGrid *g, const QString &field)
{
    QStringList out;
    for (int r = 0; r < g->result().rowCount(); ++r)
        out << g->result().text(r, field);
    return out;
}

// The two value(0) calls fall back to an empty row and an invalid QVariant, so a query without
// rows counts as 0 instead of reading past the end.
int count(const QString &sql) { return query(sql).rows.value(0).value(0).toInt(); }

// The notice log of one order, oldest first: "user|channel|outcome|http status|detail".
QStringList noticeLog(const QString &docno)
{
    QStringList out;
    // A sixth cell follows the five named above: the server compares logged_at with its own NOW(),
    // giving 1 for a time that is not in the future. A sent notice with an empty detail therefore
    // reads "demo|LINE|ส่งแล้ว|200||1", and the test machine's clock plays no part.
    const ResultTable t = query("SELECT username, channel, outcome, http_status, detail, logged_at <= NOW()"
                                " FROM zel.zel_notice_log WHERE docno = :d ORDER BY id",
                                {{"d", docno}});
    for (const auto &row : t.rows) {
        QStringList cells;
        // NULL is spelled out because an empty string would look the same after joining. An
        // attempt that reached no server has a NULL status, while a sent notice has an empty
        // detail, and the cases tell these apart.
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << cells.join(u'|');
    }
    return out;
}

// A grid grouped by a field: its top groups' texts, sorted.
QStringList groupsBy(DataGrid *g, const QString &field)
{
    // The grid stays grouped after the call; a case that goes on working with single rows clears
    // the grouping itself. The texts are sorted because callers sort their expected list the same
    // way, which keeps the comparison independent of the order the groups stand in.
    g->groupBy(field);
    QStringList groups;
    for (int top : g->arrangement().topGroups())
        groups << g->arrangement().groupText(top);
    groups.sort();
    return groups;
}

// What a sink was sent as notices: its requests but the reads of LINE's quota.
QList<HttpSink::Request> notices(const HttpSink &sink)
{
    // With the Messaging API, opening the list already reads the quota from the same sink.
    // Counting raw requests would mix those reads with the messages, so cases that count sends
    // under either API use this list.
    QList<HttpSink::Request> out;
    for (const HttpSink::Request &r : sink.requests())
        if (HttpSink::service(r) != u"line-quota")
            out << r;
    return out;
}

// A grid's rows as text, one row a line, the given fields joined by '|'.
QStringList rowsOf(const DataGrid *g, const QStringList &fields)
{
    // Like column() this follows the result order, not the screen order. An empty cell still
    // leaves its bar, so an order without a waiting time ends in '|', as in "PO-W2|ตอบไม่ตรง|".
    QStringList out;
    for (int r = 0; r < g->result().rowCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields)
            cells << g->result().text(r, f);
        out << cells.join(u'|');
    }
    return out;
}

}  // namespace

// Each case stores orders in the ERP or exchange tables, opens a TPOForm, queues answers in seam_
// and triggers a command. It then waits with test::settled() and compares four places: the tables,
// the grid, the requests that reached the two sinks, and the messages the seam recorded. The wait
// matters because the windows work asynchronously, and a check made earlier would see the state
// before the command. init() builds the module, seam and sinks afresh for each case, so nothing
// carries over but the database, which it clears.
class TestPoWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // Owns the database connections the windows use. It has to outlive any window, which holds
    // here because the cases keep their windows in locals, and recordWrittenBeforeTheEnd resets
    // its window first.
    std::unique_ptr<TDBModule> db_;
    // Stands in for the message boxes and modal dialogs. It collects errors, infos and confirms as
    // lists, takes its replies to questions from confirmAnswers, and hands each modal dialog to
    // onModal, whose return value becomes the dialog's result.
    std::unique_ptr<RecordingSeam> seam_;
    // Local HTTP servers in the place of the two services. Their addresses are written into
    // Settings.ini and the slack_token row, so both must exist before startModule() and
    // setTokens() run.
    std::unique_ptr<HttpSink> line_, slack_;

    // Builds a new module from freshly written profiles. lineForm, "notify" or "messaging",
    // chooses which LINE API is used. init() calls it with "notify", and a case may call it again
    // before opening a window to switch; tokens and stored orders stay as they are, since no table
    // is touched here.
    void startModule(const QByteArray &lineForm)
    {
        // The old module goes before its directory does: assigning a new QTemporaryDir deletes the
        // previous one together with the profiles in it.
        db_.reset();
        dir_ = std::make_unique<QTemporaryDir>();
        const ServerInfo s = testServer();
        const QString port = QString::number(s.port);
        // The two profiles differ in the database name alone. ZEL's own database and the ERP's
        // live on the same test server, so cases can reach either with a schema prefix in plain
        // SQL.
        writePlainProfile(dir_->filePath("Zel.ini"), s.host, "zel", s.user, s.password, port);
        writePlainProfile(dir_->filePath("Dovel.ini"), s.host, po::kErp, s.user, s.password, port);
        QFile f(dir_->filePath("Settings.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The row of the global data set by initTestCase_data() decides the ERP provider.
        // QFETCH_GLOBAL works while a test function or init() is running, so this helper cannot be
        // used from initTestCase_data() itself.
        QFETCH_GLOBAL(ErpPath, path);
        // Both LINE endpoints lead to the same sink but with different paths, so a request's path
        // tells which API was used. The timeouts of 5000 ms let a case fail in seconds if a sink
        // gives no answer.
        f.write("[ZEL]\nERP_PROVIDER=" + providerName(providerOf(path)).toUtf8() + "\nKR_SERVER=" + s.host.toUtf8() + "\nKR_PORT=" + port.toUtf8()
                + "\nKR_USERNAME=" + s.user.toUtf8() + "\nKR_PASSWORD=" + s.password.toUtf8()
                + "\nLINE_API=" + lineForm + "\nLINE_ENDPOINT=" + line_->url("/api/notify").toEncoded()
                + "\nLINE_PUSH_ENDPOINT=" + line_->url("/v2/bot/message/push").toEncoded()
                + "\nLINE_TO=Ckerrowgroup\nLINE_TIMEOUT_MS=5000\nSLACK_CONNECT_TIMEOUT_MS=5000\nSLACK_RESPONSE_TIMEOUT_MS=5000\n");
        f.close();
        db_ = std::make_unique<TDBModule>(dir_->path());
        db_->Read_INIFile();
        db_->Read_DovelINIFile();
        // This name ends up as the first field of the notice log, which is why the expected lines
        // there begin with "demo|".
        db_->username = "demo";
        // Profiles that cannot be read would show up here, at the setup, rather than as a puzzling
        // failure later in the case.
        QCOMPARE(seam_->errors, QStringList());
    }
    void setTokens(bool lineToken, bool slackRow)
    {
        // Both tables are emptied first, so the call leaves exactly zero or one row in each
        // whatever was there before. That lets a case call it again after init() has already
        // stored both rows.
        exec("DELETE FROM zel.line_token");
        exec("DELETE FROM kr_report.slack_token");
        if (lineToken)
            exec("INSERT INTO zel.line_token (token_text) VALUES ('lt-token')");
        if (slackRow)
            exec("INSERT INTO kr_report.slack_token (bot_name, bot_url) VALUES ('VelbrookBot', :u)",
                 {{"u", slack_->url("/services/T0/B0/hook").toString()}});
    }

    // A list window as the command opens it.
    std::unique_ptr<TPOForm> openList()
    {
        // Returns after the opening load has finished, so a caller can read the grid at once.
        // Anything meant to be in the first list has to be stored before this call; later changes
        // need a reload or a refresh.
        auto w = std::make_unique<TPOForm>();
        w->show();
        test::settled();
        return w;
    }
    // Drives the finder of "เพิ่ม": today's dates, search, pick docno, confirm as told.
    // later: the answers to the questions after "ยืนยันการเลือก".
    void finderPicks(const QString &docno, bool confirm, const QList<bool> &later = {})
    {
        // Nothing happens yet: this installs the handler that runs when "เพิ่ม" opens the finder.
        // docno, confirm and later are captured by value because the handler outlives this call.
        // It stays in place for later modal dialogs too, and turns away any that is not the
        // finder.
        seam_->onModal = [this, docno, confirm, later](QDialog *d) {
            auto *f = qobject_cast<TFinTPOOrderForm *>(d);
            if (!f)
                return int(QDialog::Rejected);
            // The seam gets the dialog instead of running it, so it is shown here. Only then does
            // isVisible() at the end tell a finder that closed itself from one that stayed open.
            f->show();
            test::settled();
            f->BtnFind->click();
            test::settled();
            const QStringList docs = column(f->cxGrid1, "DocNO");
            // The row number in the result is used as the position in the view, which holds while
            // the finder's grid is neither sorted nor grouped. An order that was not found gives
            // -1 and the finder is left by Rejected, so the case fails at its own checks.
            const int row = docs.indexOf(docno);
            if (row < 0)
                return int(QDialog::Rejected);
            f->cxGrid1->view()->setCurrentIndex(f->cxGrid1->model()->indexOfPosition(row));
            test::settled();
            // The first answer is for the selection, the others for questions that follow. With
            // confirm = true and later = {false} the list is {true, false}: the upload goes ahead
            // and the repeated notice is declined.
            seam_->confirmAnswers = QList<bool>{confirm} + later;
            f->BtnSelected->click();
            test::settled();
            // A finder still open after the click did not accept the choice, for example when the
            // answer was No. The seam needs some result to go on, so that counts as a cancel.
            return f->isVisible() ? int(QDialog::Rejected) : f->result();
        };
    }

    // An order of today in the ERP, uploaded as the finder does it.
    void uploadToday(const QString &docno, const erp::Row &header = {})
    {
        // The date is added to a copy of the caller's fields, with today as the day so that the
        // order falls into the list's opening range. 08:00 is also the time that places these
        // orders against those a case stores at 07:00.
        erp::Row h = header;
        h.append({"DocDate", today.toString("yyyy-MM-dd") + " 08:00:00"});
        po::header(docno, h);
        uploadErp(docno);
    }
    // Takes the finder's own steps, reading the live order over the ERP connection and writing it
    // over the exchange connection, but without a window and without notices. Returns void because
    // QCOMPARE leaves the function it stands in with a plain return. The order must exist exactly
    // once in the ERP.
    void uploadErp(const QString &docno)
    {
        const FindTPOOrder f;
        const ResultTable found = f.liveOrder(db_->DovelConn, docno);
        QCOMPARE(found.rowCount(), 1);
        f.upload(db_->DovelConn, db_->KRConnection, FindTPOOrder::header(found, 0), "demo");
    }
    static void selectDocNo(DataGrid *g, const QString &docno)
    {
        // p is a position on screen and rows().at(p) the result row shown there, so this also
        // works in a sorted list. An unknown docno changes nothing and the former row stays
        // current. The wait lets what the selection set going come to its end.
        for (int p = 0; p < g->arrangement().rows().size(); ++p)
            if (g->result().text(g->arrangement().rows().at(p), "docno") == docno)
                g->view()->setCurrentIndex(g->model()->indexOfPosition(p));
        test::settled();
    }

private slots:
    // Every case through the MySQL path and through QODBC.
    void initTestCase_data()
    {
        // Data added by initTestCase_data() is global: Qt Test runs each test function once for
        // each of these rows, multiplied by the function's own rows. startModule() reads the
        // current one.
        test::addErpPathColumn();
        test::addErpPathRows();
    }
    // In test mode QStandardPaths answers with directories of its own, so files placed through it,
    // and the removal of the layout file in init(), stay away from the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Every case starts from the designed layouts: a grouping one case left is kept per user.
        QFile::remove(GridLayoutStore::filePath());
        // The order counts: the sinks must listen before setTokens() and startModule() write their
        // addresses down, and the seam must be there because startModule() checks its errors.
        seam_ = std::make_unique<RecordingSeam>();
        line_ = std::make_unique<HttpSink>();
        slack_ = std::make_unique<HttpSink>();
        po::clearAll();
        exec("DELETE FROM zel.zel_notice_log");
        setTokens(true, true);
        startModule("notify");
    }
    void cleanup()
    {
        // The module goes first, while the seam and the sinks still stand, because closing it
        // finishes work under way, such as a notice record still to be written. The other three
        // can then go without anyone using them. A case that has already reset the module loses
        // nothing here: resetting an empty pointer does nothing.
        db_.reset();
        seam_.reset();
        line_.reset();
        slack_.reset();
    }

    void listRangeAndFooter_data()
    {
        // Null dates mean that the window's own opening range is left alone. The footers are sums
        // of net amounts: 1070 + 1930 = 3000.00 for today, and with the older order 3000 + 500.25
        // = 3500.25.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("docnos");
        QTest::addColumn<QString>("footer");
        QTest::newRow("opening: today only") << QDate() << QDate() << QStringList{"PO-T2", "PO-T1"} << "3,000.00";
        QTest::newRow("widened to last week")
            << today.addDays(-7) << today << QStringList{"PO-T2", "PO-T1", "PO-OLD"} << "3,500.25";
        QTest::newRow("start after end") << today << today.addDays(-1) << QStringList() << "0.00";
    }
    void listRangeAndFooter()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, docnos);
        QFETCH(QString, footer);
        // The totals differ from the net amounts so that the footer tells them apart: by totals
        // today's orders would give 1000 + 1800 = 2800, not 3000.
        exchangeOrder("PO-T1", today, 1000, 1070);
        exchangeOrder("PO-T2", today, 1800, 1930, "SO-1");
        exchangeOrder("PO-OLD", today.addDays(-3), 400, 500.25);
        auto w = openList();
        // In the opening case the dates are invalid and nothing is clicked, so the checks below
        // see the list just as the window loaded it.
        if (from.isValid()) {
            w->findChild<QDateEdit *>("Dtp1")->setDate(from);
            w->findChild<QDateEdit *>("Dtp2")->setDate(to);
            w->findChild<QPushButton *>("BtnSearch")->click();
            QVERIFY(test::settled());
        }
        QCOMPARE(column(w->listGrid(), "docno"), docnos);
        // The footer adds netamount, under the column that shows totalamount.
        QCOMPARE(w->listGrid()->footerText("totalamount"), footer);
        QCOMPARE(w->listGrid()->footerDisplayText("totalamount"), QStringLiteral("มูลค่ารวม"));
        // The two orders of today come first in either range, the answered one before the one
        // whose NULL number reads as an empty text. mid(0, 2) drops the older order, which is in
        // the wider range alone.
        if (!docnos.isEmpty())
            QCOMPARE(column(w->listGrid(), "kr_saleorder").mid(0, 2), (QStringList{"SO-1", ""}));
        // Three lists joined into one: the comparison holds only if there was no error, no info
        // box and no question.
        QCOMPARE(seam_->errors + seam_->infos + seam_->confirms, QStringList());
    }

    void deleteOrder_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("with lines, confirmed") << 3 << true << true;
        QTest::newRow("without lines, confirmed") << 0 << true << true;
        QTest::newRow("answered No") << 3 << false << false;
    }
    void deleteOrder()
    {
        QFETCH(int, lines);
        QFETCH(bool, answer);
        QFETCH(bool, deleted);
        // The second order is a day old, so the list does not show it, but its lines are in the
        // same table. They are counted at the end to show that the delete is limited to its own
        // docno.
        exchangeOrder("PO-D", today, 10, 10, {}, lines);
        exchangeOrder("PO-KEEP", today.addDays(-1), 10, 10, {}, 2);
        auto w = openList();
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-D"});
        // One answer is queued for one question. No row is selected first: the single row of the
        // list is the one the command takes.
        seam_->confirmAnswers = {answer};
        w->toolItem(TDocumentFrame::ToolItem::Delete)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการลบ"});
        QCOMPARE(seam_->errors, QStringList());
        // After No the header must still be there, and after Yes it must be gone; the next check
        // does the same for the lines. In the case without lines that count is 0 before and after,
        // so there the header check carries the result.
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-D'"), deleted ? 0 : 1);
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-D'"), deleted ? 0 : lines);
        QCOMPARE(column(w->listGrid(), "docno"), deleted ? QStringList() : QStringList{"PO-D"});
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-KEEP'"), 2);
    }

    // A delete that fails part-way stores nothing of it: header and lines stay, in the
    // table and in the list, and the error is shown.
    void deleteFails_data()
    {
        QTest::addColumn<QString>("table");  // where the delete is refused
        // The two rows refuse the delete at different moments. Refused at the header, nothing has
        // been deleted yet; refused at the lines, the header's delete has already run and must be
        // undone.
        QTest::newRow("at the header") << "zel_purchaseorder";
        QTest::newRow("at the lines, after the header") << "zel_purchaseordersub";
    }
    void deleteFails()
    {
        QFETCH(QString, table);
        exchangeOrder("PO-F", today, 10, 10, {}, 2);
        auto w = openList();
        // A BEFORE DELETE trigger that signals SQLSTATE 45000 makes MySQL fail the statement for
        // the first row it would delete. It therefore needs rows to act on, which is why the order
        // has two lines. It is created after the window has loaded, so just the delete meets it.
        execText(QStringLiteral("CREATE TRIGGER kr_report.refuse_delete BEFORE DELETE ON kr_report.%1 FOR EACH ROW"
                                " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'delete refused'")
                     .arg(table));
        // Runs on each way out, including the early return of a failed check. A trigger left
        // behind would make deletes fail in the cases that follow.
        const auto drop = qScopeGuard([] { execText("DROP TRIGGER IF EXISTS kr_report.refuse_delete"); });
        seam_->confirmAnswers = {true};
        w->toolItem(TDocumentFrame::ToolItem::Delete)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->errors.size(), 1);
        QVERIFY2(seam_->errors.first().contains("delete refused"), qPrintable(seam_->errors.first()));
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-F'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-F'"), 2);
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-F"});
        // The list's own total is checked as well: the row must not only still be listed but still
        // be counted.
        QCOMPARE(w->listGrid()->footerText("totalamount"), QStringLiteral("10.00"));
    }

    // On an empty list the commands do nothing and ask nothing.
    void emptyListCommands()
    {
        // init() has emptied the tables, so there is no current row. Each command is followed by
        // its own wait, so work started by one of them would end before the next begins and its
        // messages would be in the lists checked below.
        auto w = openList();
        QCOMPARE(w->listGrid()->rowCount(), 0);
        w->toolItem(TDocumentFrame::ToolItem::Delete)->click();
        QVERIFY(test::settled());
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        w->SendLine1->trigger();
        QVERIFY(test::settled());
        w->SendSlack1->trigger();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms + seam_->errors + seam_->infos, QStringList());
        QCOMPARE(seam_->modalDialogs, QStringList());
        QCOMPARE(line_->requests().size() + slack_->requests().size(), 0);
    }

    // The list's context menu: the grid's own copy, then the two notices, then the grid's layout.
    void contextMenu()
    {
        auto w = openList();
        // The menu has the window as its parent and a unique_ptr as its owner. Being declared
        // after w, it is destroyed first and takes itself off the window's children, so it is
        // deleted once.
        std::unique_ptr<QMenu> menu(w->listGrid()->createContextMenu(w.get()));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        // The empty text is the separator between the notices and the layout commands.
        QCOMPARE(texts, (QStringList{"คัดลอก", "ส่ง Line", "ส่ง Slack", "", "คอลัมน์ที่แสดง", "คืนค่าเริ่มต้น"}));
    }

    void linesTab()
    {
        exchangeOrder("PO-L", today, 10, 10, {}, 2);
        auto w = openList();
        // The page is chosen by its index, 1 being the second. The lines belong to the current
        // order, which is the single one stored here, so no row has to be selected.
        w->findChild<QTabWidget *>("cxPageControl1")->setCurrentIndex(1);
        QVERIFY(test::settled());
        QCOMPARE(column(w->cxGrid2, "itemcode"), (QStringList{"I1", "I2"}));
    }

    // The purchase-order view and, from it, the sale-order view.
    void detailViews_data()
    {
        QTest::addColumn<QString>("so");       // the order's kr_saleorder
        QTest::addColumn<int>("soRows");       // header rows of that sale order
        QTest::addColumn<QString>("soShown");  // "เลขที่เอกสาร" of the sale-order view; "-" = not opened
        QTest::newRow("not answered yet") << "" << 0 << "-";
        // The number names a sale order that does not exist: the view still opens, but its number,
        // its total and its lines stay empty.
        QTest::newRow("answered, no such sale order") << "SO-MISSING" << 0 << "";
        QTest::newRow("answered") << "SO-7" << 1 << "SO-7";
        QTest::newRow("several header rows") << "SO-7" << 2 << "SO-7";
    }
    void detailViews()
    {
        QFETCH(QString, so);
        QFETCH(int, soRows);
        QFETCH(QString, soShown);
        exchangeOrder("PO-V", today, 1234.5, 1300, so, 3);
        // The unique key on docno forbids two headers with one number, so it is taken away for the
        // row that needs them.
        if (soRows > 1)
            exec("ALTER TABLE kr_report.kr_saleorder DROP INDEX ux_kr_saleorder_docno");
        // The rows go before the key comes back: MySQL refuses to add a unique key while
        // duplicates are in the table. As a scope guard this also runs after a failed check, so
        // later cases find the table as it was.
        const auto restore = qScopeGuard([&] {
            if (soRows > 1) {
                exec("DELETE FROM kr_report.kr_saleorder");
                exec("ALTER TABLE kr_report.kr_saleorder ADD UNIQUE KEY ux_kr_saleorder_docno (docno)");
            }
        });
        if (soRows > 1)
            saleOrder(so, today.addDays(-5), 1.0, 9, 0);  // older: not the one shown
        // With two header rows this is the newer one, and its total of 749 is the one to be shown.
        // Its lines are the only ones stored, as the older row was given none.
        if (soRows > 0)
            saleOrder(so, today, 749.0, soRows > 1 ? 3 : 0, 2);

        // "-" stays if the sale-order view never opens, which tells that case from a view that
        // opened with an empty number.
        QString poBoxes, soBox = "-", soNumber, soTotal, soFooter, soLinesSo;
        int poLines = 0;
        QString poFooter;
        QStringList titles;
        // One handler serves both views and is entered again while it is still running: the click
        // on BtnView opens the sale-order view, whose turn ends before the outer one goes on. That
        // is why titles lists the purchase order first. Texts are copied out here because the
        // dialogs may be gone once the command is finished.
        seam_->onModal = [&](QDialog *d) -> int {
            titles << d->windowTitle();
            if (auto *p = qobject_cast<TPODetailForm *>(d)) {
                poBoxes = QStringList{p->TxtDocNo->text(), p->TxtArCode->text(), p->TxtKRSO->text(),
                                      p->TxtTotalAmount->text(), p->cxDBMemo1->toPlainText()}
                              .join(u'|');
                poLines = p->cxGrid1->rowCount();
                poFooter = p->cxGrid1->footerText("amount") + u'|' + p->cxGrid1->footerDisplayText("amount");
                p->BtnView->click();
                test::settled();
            } else if (auto *s = qobject_cast<TSODetailForm *>(d)) {
                soBox = s->TxtDocNo->text();
                soNumber = s->TxtPONo->text();
                soTotal = s->TxtTotalAmount->text();
                soFooter = s->cxGrid1->footerText("amount") + u'|' + s->cxGrid1->footerDisplayText("amount");
                soLinesSo = QString::number(s->cxGrid1->rowCount());
            }
            return int(QDialog::Accepted);
        };
        auto w = openList();
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        // The box shows the total of 1234.5 with separator and two decimals, not the net amount of
        // 1300.
        QCOMPARE(poBoxes, QStringLiteral("PO-V|AR-01|%1|1,234.50|หมายเหตุ ").arg(so));
        QCOMPARE(poLines, 3);
        QCOMPARE(poFooter, QStringLiteral("600.00|มูลค่ารวม"));  // the lines' amounts, totalled
        QCOMPARE(soBox, soShown);
        QStringList expectedTitles{"Velbrook Purchase Order"};
        if (soShown != u"-")
            expectedTitles << "Kerrow Sale Order";
        QCOMPARE(titles, expectedTitles);
        if (soShown != u"-") {
            QCOMPARE(soNumber, QStringLiteral("PO-V"));  // the order it was opened from
            // Without a sale order the total is an empty text and not 0.00, while the footer
            // below, a sum over no lines, does read 0.00.
            QCOMPARE(soTotal, soRows ? QStringLiteral("749.00") : QString());
            QCOMPARE(soLinesSo, QString::number(soRows ? 2 : 0));
            // netamount of the lines
            QCOMPARE(soFooter, (soRows ? QStringLiteral("32.10") : QStringLiteral("0.00")) + QStringLiteral("|มูลค่ารวม"));
        }
        QCOMPARE(seam_->errors, QStringList());
    }

    // A failed load of a detail view goes to the default error box; that view is not shown.
    void detailViewFails_data()
    {
        QTest::addColumn<QString>("missing");    // table taken away
        QTest::addColumn<QStringList>("shown");  // views that were shown
        // The first row stops at the purchase-order view, so no title is recorded at all. The
        // second lets that view open and fails one step later, when the sale-order view loads its
        // lines.
        QTest::newRow("purchase-order lines") << "zel_purchaseordersub" << QStringList();
        QTest::newRow("sale-order lines") << "kr_saleordersub" << QStringList{"Velbrook Purchase Order"};
    }
    void detailViewFails()
    {
        QFETCH(QString, missing);
        QFETCH(QStringList, shown);
        exchangeOrder("PO-E", today, 5, 5, "SO-E", 1);
        saleOrder("SO-E", today, 5, 0, 1);
        auto w = openList();
        // Renamed after the list has loaded, so the failure belongs to the detail view alone. One
        // arg() call fills both places, since it replaces each occurrence of %1.
        exec(QStringLiteral("RENAME TABLE kr_report.%1 TO kr_report.%1_away").arg(missing));
        // Without renaming the table back, the cases after this one would find it missing.
        const auto back = qScopeGuard(
            [&] { exec(QStringLiteral("RENAME TABLE kr_report.%1_away TO kr_report.%1").arg(missing)); });
        QStringList titles;
        seam_->onModal = [&](QDialog *d) -> int {
            titles << d->windowTitle();
            if (auto *p = qobject_cast<TPODetailForm *>(d)) {
                p->BtnView->click();
                test::settled();
            }
            return int(QDialog::Accepted);
        };
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        QCOMPARE(titles, shown);
        QCOMPARE(seam_->errors.size(), 1);
        // The error must name the missing table, which ties it to the intended cause and not to
        // some other failure.
        QVERIFY2(seam_->errors.first().contains(missing), qPrintable(seam_->errors.first()));
    }

    // Add through the finder: upload, both notices, one message per channel, list reloaded.
    void addThroughFinder_data()
    {
        QTest::addColumn<QByteArray>("form");     // notify or messaging
        QTest::addColumn<int>("lineStatus");      // 0: no token row
        QTest::addColumn<int>("slackStatus");     // 0: no webhook row
        QTest::addColumn<QStringList>("report");  // lines after the first of the message
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("log");  // zel_notice_log: channel|outcome|status|detail
        const QString lineSent = "LINE|ส่งแล้ว|200|", slackSent = "Slack|ส่งแล้ว|200|";
        // Two forms times five outcomes give ten rows. The form changes the API name inside the
        // LINE messages; the Slack texts are the same in both.
        for (const QByteArray &form : {QByteArray("notify"), QByteArray("messaging")}) {
            const QString api = form == "notify" ? "LINE Notify" : "LINE Messaging API";
            // Builds the expected log line of a refused notice. A status from 500 up means that
            // sending again may help, anything lower that address or token must be corrected.
            // refused("LINE", "LINE Notify", 500) gives "LINE|ส่งใหม่ได้|500|LINE Notify: the
            // server answered HTTP 500".
            const auto refused = [&](const QString &channel, const QString &name, int status) {
                const QString action = status >= 500 ? QStringLiteral("ส่งใหม่ได้") : QStringLiteral("แก้ที่อยู่/โทเค็น");
                // The two texts are filled in together for %1 and %2. The later arg() calls each
                // take the lowest marker left, so the status lands in %3 and the action in %4,
                // although %4 stands earlier in the text.
                return QStringLiteral("%1|%4|%3|%2: the server answered HTTP %3").arg(channel, name).arg(status).arg(action);
            };
            QTest::addRow("%s: both sent", form.data()) << form << 200 << 200 << QStringList{"LINE: ส่งแล้ว", "Slack: ส่งแล้ว"} << false
                                                        << QStringList{lineSent, slackSent};
            QTest::addRow("%s: LINE fails", form.data()) << form << 500 << 200
                                                         << QStringList{QStringLiteral("LINE: ส่งใหม่ได้ (%1: the server answered HTTP 500)").arg(api), "Slack: ส่งแล้ว"} << true
                                                         << QStringList{refused("LINE", api, 500), slackSent};
            QTest::addRow("%s: Slack fails", form.data()) << form << 200 << 403
                                                          << QStringList{"LINE: ส่งแล้ว", "Slack: แก้ที่อยู่/โทเค็น (Slack: the server answered HTTP 403)"} << true
                                                          << QStringList{lineSent, refused("Slack", "Slack", 403)};
            QTest::addRow("%s: both fail", form.data()) << form << 401 << 404
                                                        << QStringList{QStringLiteral("LINE: แก้ที่อยู่/โทเค็น (%1: the server answered HTTP 401)").arg(api),
                                                                       "Slack: แก้ที่อยู่/โทเค็น (Slack: the server answered HTTP 404)"}
                                                        << true
                                                        << QStringList{refused("LINE", api, 401), refused("Slack", "Slack", 404)};
            // No token and no webhook means that no request is made, so the log has NULL for the
            // status and the reason as its detail.
            QTest::addRow("%s: no rows", form.data()) << form << 0 << 0
                                                      << QStringList{"LINE: แก้ที่อยู่/โทเค็น (ไม่พบ Line Token)", "Slack: แก้ที่อยู่/โทเค็น (ไม่พบ Slack webhook ของ VelbrookBot)"} << true
                                                      << QStringList{"LINE|แก้ที่อยู่/โทเค็น|NULL|ไม่พบ Line Token",
                                                                     "Slack|แก้ที่อยู่/โทเค็น|NULL|ไม่พบ Slack webhook ของ VelbrookBot"};
        }
    }
    void addThroughFinder()
    {
        QFETCH(QByteArray, form);
        QFETCH(int, lineStatus);
        QFETCH(int, slackStatus);
        QFETCH(QStringList, report);
        QFETCH(bool, error);
        QFETCH(QStringList, log);
        startModule(form);
        setTokens(lineStatus != 0, slackStatus != 0);
        // A status of 0 stands for a missing row. The sink is then set to answer 200 all the same,
        // so a request sent by mistake would be accepted and show up in the count below.
        line_->setAnswer(lineStatus ? lineStatus : 200, "{}");
        slack_->setAnswer(slackStatus ? slackStatus : 200, "ok", "text/plain");
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        // The apostrophe in PO'9 is carried through the search, the upload, the log and both
        // messages, and would break any SQL text it was pasted into unescaped.
        po::header("PO'9", {{"DocDate", now}});
        po::line("PO'9", "K1", 2, 100, {{"DocDate", now}});
        // Has another supplier code. The finder reports one row found, so this order must have
        // been filtered out although its date matches.
        po::header("PO-OTHER", {{"DocDate", now}, {"APCode", "10-SC-0002"}});

        auto w = openList();
        QCOMPARE(w->listGrid()->rowCount(), 0);
        finderPicks("PO'9", true);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->modalDialogs, QStringList{"zel::TFinTPOOrderForm"});
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการเลือก"});
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO'9"});  // reloaded
        // The net amount po::header() gives an order when the case names none.
        QCOMPARE(w->listGrid()->footerText("totalamount"), QStringLiteral("1,059.27"));
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO''9'"), 1);

        // The same text is expected in one error box as soon as one channel fails, including the
        // line of the channel that succeeded. When both succeed no box appears and the label line
        // carries a shorter form.
        const QString message = (QStringList{QStringLiteral("แจ้ง Kerrow เรื่อง PO PO'9")} + report).join(u'\n');
        // Success is no box to press: the list's label line says it, over the reloaded list.
        QCOMPARE(seam_->infos, QStringList{"พบ 1 แถว"});
        QCOMPARE(seam_->errors, error ? QStringList{message} : QStringList());
        QCOMPARE(w->busy().status(), error ? QString() : QStringLiteral("แจ้ง Kerrow แล้ว: PO'9, LINE ส่งแล้ว, Slack ส่งแล้ว"));
        // Every attempt recorded, by the server's clock, without token or address.
        QStringList logged;
        for (const QString &l : log)
            logged << "demo|" + l + "|1";
        QCOMPARE(noticeLog("PO'9"), logged);
        // Each channel was tried, whatever the other did.
        QCOMPARE(notices(*line_).size(), lineStatus ? 1 : 0);
        QCOMPARE(slack_->requests().size(), slackStatus ? 1 : 0);
        if (lineStatus) {
            // notices() leaves out the quota reads, which with the Messaging API reached this sink
            // before the message did.
            const HttpSink::Request r = notices(*line_).first();
            // The LINE text has the number in quotes with its apostrophe doubled, the Slack text
            // below has it plain. The two are compared literally, blanks and quotation marks
            // included.
            const QString text = QStringLiteral("ZEL ได้เพิ่ม 'PO''9' เข้าในระบบแล้ว กรุณาระบุ SO \"");
            if (form == "notify") {
                QCOMPARE(r.path(), QByteArray("/api/notify"));
                // The form body begins with "message=", which is 8 characters long. '+' is turned
                // into a blank before the percent codes are decoded; the other way round a real
                // plus sign, sent as %2B, would become a blank as well.
                QByteArray v = r.body.mid(8);
                v.replace('+', ' ');
                QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(v)), text);
            } else {
                QCOMPARE(r.path(), QByteArray("/v2/bot/message/push"));
                QVERIFY(r.hasHeader("X-Line-Retry-Key"));
                const QJsonObject o = QJsonDocument::fromJson(r.body).object();
                QCOMPARE(o.value("to").toString(), QStringLiteral("Ckerrowgroup"));
                QCOMPARE(o.value("messages").toArray().first().toObject().value("text").toString(), text);
            }
        }
        if (slackStatus)
            QCOMPARE(QJsonDocument::fromJson(slack_->requests().first().body).object().value("text").toString(),
                     QStringLiteral("ZEL ได้เพิ่ม PO'9 เข้าในระบบแล้ว กรุณาระบุ SO"));
    }

    // A text cut to its exchange column is said in the upload's message, line and lengths.
    void finderSaysWhatWasCut()
    {
        startModule("notify");
        setTokens(true, true);
        line_->setAnswer(200, "{}");
        slack_->setAnswer(200, "ok", "text/plain");
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        po::header("PO-CUT", {{"DocDate", now}});
        po::line("PO-CUT", "K1", 1, 1, {{"DocDate", now}, {"roworder", 1}});
        po::line("PO-CUT", "CODE-OF-21-CHARACTERS", 1, 1, {{"DocDate", now}, {"roworder", 2}});
        auto w = openList();
        finderPicks("PO-CUT", true);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->errors, QStringList());
        // Two boxes: the finder's count of rows and then the upload's message. A shortened text
        // makes the successful upload speak in a box, where otherwise the label line would be
        // enough.
        QCOMPARE(seam_->infos.size(), 2);
        QCOMPARE(seam_->infos.last(),
                 QStringLiteral("ข้อความยาวเกินช่องในตารางของ Kerrow จึงถูกตัด:\n"
                                "บรรทัด 2 (CODE-OF-21-CHARACTERS) รหัสสินค้า itemcode: 21 ตัวอักษร ตัดเหลือ 15\n"
                                "แจ้ง Kerrow เรื่อง PO PO-CUT\nLINE: ส่งแล้ว\nSlack: ส่งแล้ว"));
        // Shortening does not drop the line: both are stored.
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-CUT'"), 2);
    }

    // The link to Kerrow's database drops after COMMIT went: the finder reads the order
    // back. Stored: the notices go and the success shows. Out of reach: the user is told the
    // order must be checked before it is sent again, and no notice goes.
    void finderSettlesALostCommitAnswer_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("stored") << true;
        QTest::newRow("server out of reach") << false;
    }
    void finderSettlesALostCommitAnswer()
    {
        QFETCH(bool, reachable);
        line_->setAnswer(200, "{}");
        slack_->setAnswer(200, "ok", "text/plain");
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(testServer().port));
        // Only the exchange connection is led through the proxy. The ERP is still reached
        // directly, so the finder's search is not disturbed.
        test::throughProxy(db_->KRConnection, proxy);
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        po::header("PO-LC", {{"DocDate", now}});
        po::line("PO-LC", "K1", 2, 100, {{"DocDate", now}});
        auto w = openList();
        finderPicks("PO-LC", true);
        // The handler is copied before it is replaced, and the new one calls the copy. This arms
        // the fault right before the finder works, so the commit that is hit belongs to the
        // upload.
        const auto drive = seam_->onModal;
        seam_->onModal = [&](QDialog *d) {
            // The answer is lost, not the statement: the server has carried out the COMMIT, but
            // the program does not hear of it. In the second case the server also refuses new
            // connections, so reading the order back fails too.
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), reachable ? test::FaultProxy::Lost::Answer
                                                                     : test::FaultProxy::Lost::AnswerThenUnreachable);
            const int result = drive(d);
            proxy.setRefusing(false);  // for the list's reload
            return result;
        };
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        // Proves that the fault took place. Without this the case with the reachable server would
        // pass just as well on an undisturbed upload.
        QVERIFY(proxy.lostDone());
        // The order is stored in both cases. What differs is whether the program can find that
        // out, and so whether it may send the notices.
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-LC'"), 1);
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-LC"});
        if (reachable) {
            QCOMPARE(seam_->errors, QStringList());
            QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-LC, LINE ส่งแล้ว, Slack ส่งแล้ว"));
            QCOMPARE(line_->requests().size(), 1);
            QCOMPARE(slack_->requests().size(), 1);
        } else {
            QCOMPARE(seam_->errors.size(), 1);
            QVERIFY2(seam_->errors.first().startsWith(QStringLiteral("ไม่ทราบว่าใบสั่งซื้อ PO-LC บันทึกแล้วหรือไม่")),
                     qPrintable(seam_->errors.first()));
            QVERIFY(seam_->errors.first().contains(QStringLiteral("กรุณาตรวจสอบใบสั่งซื้อ PO-LC ก่อนส่งใหม่")));
            QCOMPARE(line_->requests().size() + slack_->requests().size(), 0);
        }
    }

    void finderCancelAndNo()
    {
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        po::header("PO-N1", {{"DocDate", now}});
        exchangeOrder("PO-SHOWN", today, 1, 1);
        auto w = openList();
        // No to the confirmation: nothing stored, the finder stays open (then cancelled).
        finderPicks("PO-N1", false);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        test::settled();
        // The question was asked once and answered No. The list, read again or not, still holds
        // just the order it had before.
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการเลือก"});
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-N1'"), 0);
        QCOMPARE(line_->requests().size() + slack_->requests().size(), 0);
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-SHOWN"});
        // An empty result: "ไม่พบข้อมูล", and selecting asks nothing.
        seam_->clear();
        seam_->onModal = [this](QDialog *d) {
            auto *f = qobject_cast<TFinTPOOrderForm *>(d);
            f->show();
            test::settled();
            // The search starts a day after the stored order, so it finds nothing and there is no
            // row for the button to take.
            f->Dtp1->setDate(today.addDays(1));
            f->BtnFind->click();
            test::settled();
            f->BtnSelected->click();
            test::settled();
            return f->isVisible() ? int(QDialog::Rejected) : f->result();
        };
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->infos, QStringList{"ไม่พบข้อมูล"});
        QCOMPARE(seam_->confirms, QStringList());
    }

    // A failed upload: the error shown, nothing stored, no notice, the finder closes with Yes.
    void failedUpload()
    {
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        // Too long for the header's ordertoarcode: the header statement has no IGNORE.
        po::header("PO-BAD", {{"DocDate", now}, {"OrderToArCode", "AR-TOO-LONG-FOR-15"}});
        po::line("PO-BAD", "K1", 1, 1);
        auto w = openList();
        // Starts at a value no dialog result in this file has, so the comparison below also fails
        // if the handler never ran.
        int result = -1;
        finderPicks("PO-BAD", true);
        const auto drive = seam_->onModal;
        seam_->onModal = [&](QDialog *d) { return result = drive(d); };
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        // The finder closes with Yes although the upload failed, so its result alone does not say
        // that an order was stored.
        QCOMPARE(result, int(TFinTPOOrderForm::Yes));
        QCOMPARE(seam_->errors.size(), 1);
        QVERIFY2(seam_->errors.first().contains("ordertoarcode"), qPrintable(seam_->errors.first()));
        // Counts the whole table, not one docno: init() emptied it and this case stores nothing
        // there itself.
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub"), 0);
        QCOMPARE(line_->requests().size() + slack_->requests().size(), 0);
    }

    // The list's context menu sends its own texts.
    void resendNotices()
    {
        exchangeOrder("PO'R", today, 1, 1);
        auto w = openList();
        w->SendLine1->trigger();
        QVERIFY(test::settled());
        w->SendSlack1->trigger();
        QVERIFY(test::settled());
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(line_->requests().size(), 1);
        // Skips the 8 characters of "message=", as in addThroughFinder. The menu quotes the other
        // way round from the upload: here the LINE text has the number plain and the Slack text
        // has it in quotes with the apostrophe doubled.
        QByteArray v = line_->requests().first().body.mid(8);
        v.replace('+', ' ');
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(v)),
                 QStringLiteral("ZEL ได้เพิ่ม PO'R เข้าในระบบแล้ว  กรุณาระบุ SO"));
        QCOMPARE(QJsonDocument::fromJson(slack_->requests().first().body).object().value("text").toString(),
                 QStringLiteral("ZEL ได้เพิ่ม 'PO''R' เข้าในระบบแล้ว กรุณาระบุ SO  "));
        // A refused webhook is an error the default box shows.
        slack_->setAnswer(410, "gone", "text/plain");
        w->SendSlack1->trigger();
        QVERIFY(test::settled());
        QCOMPARE(seam_->errors, QStringList{"แก้ที่อยู่/โทเค็น: Slack: the server answered HTTP 410"});
    }

    // A resend's outcome: sent in the window's label line, not sent in the error box.
    void resendOutcome_data()
    {
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("row");    // the token or webhook row is there
        QTest::addColumn<int>("answer");  // the sink's HTTP status
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("LINE sent") << true << true << 200 << "แจ้ง Kerrow แล้ว: PO-R, LINE ส่งแล้ว" << QStringList();
        QTest::newRow("Slack sent") << false << true << 200 << "แจ้ง Kerrow แล้ว: PO-R, Slack ส่งแล้ว" << QStringList();
        // A failure: what to do, then what happened, in the label line and the box alike.
        const auto failed = [](const QString &channel, const QString &text) {
            // Gives a pair: element 0, with the channel in front, is for the label line, and
            // mid(1) is the one-element list for the error box. For LINE and HTTP 500 the box text
            // begins with "ส่งใหม่ได้: " and the label line with "LINE: ส่งใหม่ได้: ".
            return QStringList{channel + ": " + text, text};
        };
        const QStringList noToken = failed("LINE", "แก้ที่อยู่/โทเค็น: ไม่พบ Line Token");
        const QStringList noHook = failed("Slack", "แก้ที่อยู่/โทเค็น: ไม่พบ Slack webhook ของ VelbrookBot");
        const QStringList line500 = failed("LINE", "ส่งใหม่ได้: LINE Notify: the server answered HTTP 500");
        const QStringList slack403 = failed("Slack", "แก้ที่อยู่/โทเค็น: Slack: the server answered HTTP 403");
        QTest::newRow("no LINE token") << true << false << 200 << noToken[0] << noToken.mid(1);
        QTest::newRow("no Slack webhook") << false << false << 200 << noHook[0] << noHook.mid(1);
        QTest::newRow("LINE refused") << true << true << 500 << line500[0] << line500.mid(1);
        QTest::newRow("Slack refused") << false << true << 403 << slack403[0] << slack403.mid(1);
    }
    void resendOutcome()
    {
        QFETCH(bool, line);
        QFETCH(bool, row);
        QFETCH(int, answer);
        QFETCH(QString, status);
        QFETCH(QStringList, errors);
        // Takes away just the row of the channel under test: line = true with row = false gives
        // (false, true). The other channel stays ready, so a notice sent through it by mistake
        // would be counted.
        setTokens(!line || row, line || row);
        line_->setAnswer(line ? answer : 200, "{}");
        slack_->setAnswer(line ? 200 : answer, "ok", "text/plain");
        exchangeOrder("PO-R", today, 1, 1);
        auto w = openList();
        (line ? w->SendLine1 : w->SendSlack1)->trigger();
        QVERIFY(test::settled());
        QCOMPARE(w->busy().status(), status);
        QCOMPARE(seam_->errors, errors);
        QCOMPARE(seam_->infos, QStringList());
        // A missing row means no request at all, so the count is 1 only where the tried channel
        // has its row, whatever the sink then answers.
        QCOMPARE(line_->requests().size(), line && row ? 1 : 0);
        QCOMPARE(slack_->requests().size(), !line && row ? 1 : 0);
    }

    // "ยกเลิก" while the upload waits on the server: nothing of the order is stored, Kerrow
    // hears nothing, the finder stays open and says so; a second try uploads and notifies.
    void cancelledUploadStoresAndSendsNothing()
    {
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        po::header("PO-C", {{"DocDate", now}});
        po::line("PO-C", "K1", 2, 100, {{"DocDate", now}});
        auto w = openList();
        // Declared outside the handler so that it is not released when the handler returns early.
        // It is then freed at the end of the case.
        std::unique_ptr<test::TableLock> lock;
        QString status;
        bool stayedOpen = false;
        seam_->onModal = [&](QDialog *d) {
            auto *f = qobject_cast<TFinTPOOrderForm *>(d);
            if (!f)
                return int(QDialog::Rejected);
            f->show();
            f->BtnFind->click();
            test::settled();
            f->cxGrid1->view()->setCurrentIndex(f->cxGrid1->model()->indexOfPosition(0));
            test::settled();
            // The header goes in first; the lines wait for the lock.
            lock = std::make_unique<test::TableLock>(QStringLiteral("kr_report.zel_purchaseordersub"));
            seam_->confirmAnswers = {true};
            // No test::settled() follows, because that would wait for an upload which itself waits
            // for the lock. waitUntilBlocking() gives the sure sign instead that the upload has
            // reached the lines.
            f->BtnSelected->click();
            if (!lock->waitUntilBlocking() || !f->work().isBusy())
                return int(QDialog::Rejected);
            QTest::mouseClick(test::cancelButton(*f), Qt::LeftButton);
            // Read straight after the click, with the lock still held: the window must be free
            // again without the server having answered.
            status = f->busy().status();
            stayedOpen = f->isVisible() && !f->work().isBusy();
            // The lock goes first, then the exchange connection is given time to finish what was
            // still waiting. Draining before the release would wait for a statement that cannot
            // end, and without draining the tables might be read too early.
            lock.reset();
            test::drain(ConnectionId::KR);
            return int(QDialog::Rejected);
        };
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QVERIFY(stayedOpen);
        QCOMPARE(status, QStringLiteral("ยกเลิกแล้ว: ไม่ได้บันทึกใบสั่งซื้อและไม่ได้แจ้ง Kerrow"));
        // The header had already been inserted when the lines were held up, so an empty table
        // means that the insert was undone.
        QCOMPARE(po::headerRows(), QStringList());
        QCOMPARE(po::lineRows(), QStringList());
        QCOMPARE(line_->requests().size(), 0);
        QCOMPARE(slack_->requests().size(), 0);
        QCOMPARE(seam_->errors, QStringList());

        finderPicks("PO-C", true);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-C"});
        QVERIFY2(seam_->errors.isEmpty(), qPrintable(seam_->errors.join(" / ")));
        // The seam was not cleared in between, so the counts of both searches are here.
        QCOMPARE(seam_->infos, (QStringList{"พบ 1 แถว", "พบ 1 แถว"}));  // found twice; the notices went
        QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-C, LINE ส่งแล้ว, Slack ส่งแล้ว"));
        QCOMPARE(line_->requests().size(), 1);
        QCOMPARE(slack_->requests().size(), 1);
    }

    // States at a glance: "รอ SO ทั้งหมด" lists the open orders of any date, oldest first, and
    // a late one stands out as the answer column does.
    void openOrdersAndLateRows()
    {
        uploadToday("PO-W1");
        uploadToday("PO-W2");
        uploadToday("PO-W3");
        // 50 hours are 2 days and 2 hours, the waiting time expected below. The old docdate keeps
        // this order out of the opening list, so it can appear only through the open orders.
        exec("UPDATE kr_report.zel_purchaseorder SET zel_update = NOW() - INTERVAL 50 HOUR, docdate = '2025-06-01'"
             " WHERE docno = 'PO-W1'");
        // SO-W2 names a sale order that does not exist. The order counts as answered but not as
        // ordered, has no waiting time and is missing among the open ones.
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = 'SO-W2' WHERE docno = 'PO-W2'");
        exec("UPDATE kr_report.zel_purchaseorder SET zel_update = NOW() - INTERVAL 2 HOUR WHERE docno = 'PO-W3'");
        auto w = openList();
        DataGrid *g = w->listGrid();
        QCOMPARE(rowsOf(g, {"docno", "state", "waited"}), (QStringList{"PO-W3|รอ SO|2 ชม.", "PO-W2|ตอบไม่ตรง|"}));
        // Columns 1 and 3 of the view's model. Its column 0 stands before the fields, which is why
        // other cases add 1 to columnOfField().
        QCOMPARE(g->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("สถานะ"));
        QCOMPARE(g->view()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Kerrow (SO)"));
        w->BtnOpen->click();
        QVERIFY(test::settled());
        QCOMPARE(rowsOf(g, {"docno", "state", "waited"}), (QStringList{"PO-W1|เกินกำหนด|2 วัน 2 ชม.", "PO-W3|รอ SO|2 ชม."}));
        // Two orders with the default net amount: 2 * 1059.27 = 2118.54.
        QCOMPARE(g->footerText("totalamount"), QStringLiteral("2,118.54"));
        // Takes the colour from the model's ForegroundRole, so nothing has to be painted. Without
        // a colour of its own a cell gives an invalid QColor, which differs from red as well.
        const auto colour = [&](int position, int column) {
            return g->model()->index(position, column).data(Qt::ForegroundRole).value<QColor>();
        };
        QCOMPARE(colour(0, 1), QColor(Qt::red));  // late: state and waiting time in red
        QCOMPARE(colour(0, 2), QColor(Qt::red));
        QVERIFY(colour(1, 1) != QColor(Qt::red));  // waiting, in time
        // Grouped by the state like any column.
        QStringList expected{QStringLiteral("สถานะ: รอ SO (1)"), QStringLiteral("สถานะ: เกินกำหนด (1)")};
        expected.sort();
        QCOMPARE(groupsBy(g, "state"), expected);
        QCOMPARE(seam_->errors, QStringList());
    }

    // Changed in the ERP after its upload: flagged, its differences in the view, "ส่งใหม่"
    // brings the exchange in line (Kerrow's answer kept) and both attempts are in its history.
    void changedInErpAndSentAgain()
    {
        // 07:00 puts this order behind PO-G2, which is uploaded with 08:00. The fixed roworder
        // lets the line be changed later and appears in the text of its difference.
        po::header("PO-G", {{"NetAmount", 200}, {"DocDate", today.toString("yyyy-MM-dd") + " 07:00:00"}});
        po::line("PO-G", "G1", 2, 100, {{"roworder", 801}});
        uploadErp("PO-G");
        uploadToday("PO-G2");  // unchanged beside it
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = 'SO-G' WHERE docno = 'PO-G'");
        // The three changes fit together: the line grows from 200 to 300 and a new one adds 42, so
        // the net amount becomes 342.
        exec("UPDATE zel63.BCPurchaseOrderSub SET Qty = 3, Amount = 300 WHERE roworder = 801");
        exec("UPDATE zel63.BCPurchaseOrder SET NetAmount = 342 WHERE DocNo = 'PO-G'");
        po::line("PO-G", "G2", 1, 42, {{"roworder", 802}});

        auto w = openList();
        DataGrid *g = w->listGrid();
        // The answer SO-G also names no sale order, yet the change in the ERP is the state shown.
        // Once the order has been sent again, the same answer reads as not as ordered.
        QCOMPARE(rowsOf(g, {"docno", "state"}), (QStringList{"PO-G2|รอ SO", "PO-G|แก้ไขใน ERP"}));
        selectDocNo(g, "PO-G");
        QStringList differences, history;
        QString note;
        seam_->onModal = [&](QDialog *d) {
            if (auto *p = qobject_cast<TPODetailForm *>(d)) {
                differences = rowsOf(p->cxGrid2, {"line", "erp", "exchange", "what"});
                history = rowsOf(p->cxGrid3, {"channel", "outcome", "http_status"});
                note = p->note();
            }
            return int(QDialog::Accepted);
        };
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        // One row for the net amount, one for the changed line and one for the new line, whose
        // exchange text is empty because it was never uploaded.
        QCOMPARE(differences, (QStringList{"ยอดสุทธิ|342.00|200.00|แก้ไขยอดสุทธิ",
                                           "G1 (แถว 801)|G1 × 3 = 300.00|G1 × 2 = 200.00|แก้ไขจำนวน, มูลค่า",
                                           "G2 (แถว 802)|G2 × 1 = 42.00||เพิ่มใน ERP"}));
        // uploadErp() sends no notices, so there is no history yet.
        QCOMPARE(history, QStringList());

        // Sent again: asked first, then the same upload and both notices.
        seam_->confirmAnswers = {true};
        w->toolItem(TDocumentFrame::ToolItem::Resend)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการส่ง PO PO-G ให้ Kerrow ใหม่"});
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-G, LINE ส่งแล้ว, Slack ส่งแล้ว"));
        QCOMPARE(rowsOf(g, {"docno", "state", "kr_saleorder"}), (QStringList{"PO-G2|รอ SO|", "PO-G|ตอบไม่ตรง|SO-G"}));
        // The order sent again is still the one selected, not the first row.
        QCOMPARE(g->currentValue(QStringLiteral("docno")).toString(), QStringLiteral("PO-G"));
        // Joins the lines into one text in roworder, which checks the changed line, the added line
        // and their order together and would also show a line left twice.
        QCOMPARE(query("SELECT GROUP_CONCAT(CONCAT(itemcode, ' ', qty, ' ', amount) ORDER BY roworder)"
                       " FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-G'")
                     .rows.value(0)
                     .value(0)
                     .toString(),
                 QStringLiteral("G1 3 300,G2 1 42"));
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-G' AND netamount = 342"), 1);
        QCOMPARE(line_->requests().size(), 1);
        QCOMPARE(slack_->requests().size(), 1);
        QCOMPARE(noticeLog("PO-G"), (QStringList{"demo|LINE|ส่งแล้ว|200||1", "demo|Slack|ส่งแล้ว|200||1"}));
        // Sent again from the menu: a third attempt, the newest on top of the history.
        selectDocNo(g, "PO-G");
        slack_->setAnswer(500, "no", "text/plain");
        w->SendSlack1->trigger();
        QVERIFY(test::settled());
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        QCOMPARE(differences, QStringList());
        // The handler set above is still in place and has filled the lists again. The history runs
        // from newest to oldest, while noticeLog() runs the other way.
        QCOMPARE(history, (QStringList{"Slack|ส่งใหม่ได้|500", "Slack|ส่งแล้ว|200", "LINE|ส่งแล้ว|200"}));
        // The number Kerrow gave names no sale order: said beside.
        QCOMPARE(note, QStringLiteral("ตรงกับ ERP · ไม่พบใบสั่งขาย SO-G ของ Kerrow"));

        // Cancelled in the ERP: shown so, and never uploaded again.
        exec("UPDATE zel63.BCPurchaseOrder SET IsCancel = 1 WHERE DocNo = 'PO-G'");
        seam_->clear();
        w->Load_data();
        QVERIFY(test::settled());
        QCOMPARE(rowsOf(g, {"docno", "state"}), (QStringList{"PO-G2|รอ SO", "PO-G|ยกเลิกใน ERP"}));
        selectDocNo(g, "PO-G");
        w->toolItem(TDocumentFrame::ToolItem::Resend)->click();
        QVERIFY(test::settled());
        // The refusal comes before any question, and the LINE count below stays at 1.
        QCOMPARE(seam_->confirms, QStringList());
        QCOMPARE(seam_->errors, QStringList{"PO PO-G ถูกยกเลิกใน ERP: ไม่ส่งใหม่"});
        QCOMPARE(line_->requests().size(), 1);

        // Deleted in the ERP: no longer there, said so, and refused for that.
        exec("DELETE FROM zel63.BCPurchaseOrderSub WHERE DocNo = 'PO-G'");
        exec("DELETE FROM zel63.BCPurchaseOrder WHERE DocNo = 'PO-G'");
        seam_->clear();
        w->Load_data();
        QVERIFY(test::settled());
        QCOMPARE(rowsOf(g, {"docno", "state"}), (QStringList{"PO-G2|รอ SO", "PO-G|ไม่มีใน ERP"}));
        selectDocNo(g, "PO-G");
        w->toolItem(TDocumentFrame::ToolItem::Resend)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms, QStringList());
        QCOMPARE(seam_->errors, QStringList{"PO PO-G ไม่มีใน ERP: ไม่ส่งใหม่"});
        QCOMPARE(line_->requests().size(), 1);
    }

    // The ERP cannot be compared: the states that need no ERP stay, the label line says why.
    void comparisonFailsInTheList()
    {
        uploadToday("PO-H");
        // Renamed after the upload, which still needed the table, and before the list opens, which
        // compares with it.
        exec("RENAME TABLE zel63.BCPurchaseOrder TO zel63.BCPurchaseOrder_away");
        const auto back = qScopeGuard([] { exec("RENAME TABLE zel63.BCPurchaseOrder_away TO zel63.BCPurchaseOrder"); });
        auto w = openList();
        QCOMPARE(rowsOf(w->listGrid(), {"docno", "state"}), QStringList{"PO-H|รอ SO"});
        QVERIFY2(w->busy().status().startsWith(QStringLiteral("เทียบกับ ERP ไม่ได้: ")), qPrintable(w->busy().status()));
        QCOMPARE(seam_->errors, QStringList());
        // Nothing goes without the user's word; asked, the upload itself says what is wrong.
        w->toolItem(TDocumentFrame::ToolItem::Resend)->click();
        QVERIFY(test::settled());
        // No answer was queued, and the question counts as declined.
        QCOMPARE(seam_->confirms.size(), 1);  // answered No
        QCOMPARE(line_->requests().size() + slack_->requests().size(), 0);
    }

    // Another desk uploaded and announced the same order a moment ago: before announcing it
    // again the upload asks, naming who and when. No keeps the upload and sends nothing; Yes
    // sends both notices; past PO_NOTICE_REPEAT_MIN nothing is asked.
    void announcedAMomentAgo()
    {
        po::header("PO-W", {{"DocDate", today.toString("yyyy-MM-dd") + " 08:25:00"}});
        // desk3's attempt is the newest but was not delivered, with a NULL status after a timeout.
        // The question below names desk2, so it goes by the last notice that was sent and not by
        // the last that was tried.
        exec("INSERT INTO zel.zel_notice_log (logged_at, username, docno, channel, outcome, http_status, detail) VALUES"
             " (NOW() - INTERVAL 1 MINUTE, 'desk2', 'PO-W', 'LINE', 'ส่งแล้ว', 200, ''),"
             " (NOW() - INTERVAL 1 MINUTE, 'desk2', 'PO-W', 'Slack', 'ส่งแล้ว', 200, ''),"
             " (NOW() - INTERVAL 30 SECOND, 'desk3', 'PO-W', 'LINE', 'ส่งใหม่ได้', NULL, 'timed out')");
        // The time is asked from the server in the form the question uses, so the comparison does
        // not depend on the clock or the time zone of the test machine.
        const QString at = query("SELECT DATE_FORMAT(MAX(logged_at), '%H:%i') AS t FROM zel.zel_notice_log"
                                 " WHERE username = 'desk2'")
                               .text(0, "t");
        auto w = openList();
        finderPicks("PO-W", true, {false});
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms.size(), 2);
        const QString question = seam_->confirms.at(1);
        // Start and end are compared, not the number of minutes between them, which may change
        // while the case runs.
        QVERIFY2(question.startsWith(QStringLiteral("PO PO-W แจ้ง Kerrow ไปแล้วเมื่อ %1 น. (").arg(at)), qPrintable(question));
        QVERIFY2(question.endsWith(QStringLiteral("นาทีที่แล้ว) โดย desk2\nแจ้ง Kerrow ซ้ำอีกครั้งหรือไม่")), qPrintable(question));
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(line_->requests().size() + slack_->requests().size(), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-W'"), 1);  // stored
        QVERIFY2(w->busy().status().startsWith(QStringLiteral("ไม่ได้แจ้ง Kerrow ซ้ำ: PO PO-W แจ้งไปแล้วเมื่อ %1 น.").arg(at)),
                 qPrintable(w->busy().status()));
        // The three records stored above and no more.
        QCOMPARE(noticeLog("PO-W").size(), 3);  // nothing tried, nothing logged

        // Yes: both go again, and are logged.
        seam_->clear();
        // The order is already in the exchange, and the finder still offers it and uploads it
        // again.
        finderPicks("PO-W", true, {true});
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms.size(), 2);
        QCOMPARE(line_->requests().size(), 1);
        QCOMPARE(slack_->requests().size(), 1);
        QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-W, LINE ส่งแล้ว, Slack ส่งแล้ว"));
        // mid(3) leaves out the three records stored at the start.
        QCOMPARE(noticeLog("PO-W").mid(3), (QStringList{"demo|LINE|ส่งแล้ว|200||1", "demo|Slack|ส่งแล้ว|200||1"}));

        // Longer ago than PO_NOTICE_REPEAT_MIN (10): announced without a question.
        exec("UPDATE zel.zel_notice_log SET logged_at = NOW() - INTERVAL 11 MINUTE WHERE docno = 'PO-W'");
        seam_->clear();
        finderPicks("PO-W", true);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการเลือก"});
        QCOMPARE(line_->requests().size(), 2);
        QCOMPARE(noticeLog("PO-W").size(), 7);
    }

    // The program ends right after a notice: its record, written after the window let go, is
    // still written before the end.
    void recordWrittenBeforeTheEnd()
    {
        uploadToday("PO-Y");
        auto w = openList();
        selectDocNo(w->listGrid(), "PO-Y");
        w->SendSlack1->trigger();
        // Waits for the window but not for the log's insert, which may still be under way.
        // test::settled() would wait for that too and leave nothing to check.
        QVERIFY(test::settle(*w));  // the window alone
        // The window goes before the module whose connections it uses. Closing the module then has
        // to finish the pending record, and noticeLog() right after it finds the row.
        w.reset();
        db_.reset();
        QCOMPARE(noticeLog("PO-Y"), QStringList{"demo|Slack|ส่งแล้ว|200||1"});
    }

    // Another session holds the notice log locked: the outcome shows and the window is free as
    // soon as the notices went; the log's insert waits a few seconds on a thread of its own and
    // gives up on the server too, and the label line then says that the notices are not recorded.
    void noticeLogLockedByAnotherSession()
    {
        po::header("PO-V", {{"DocDate", today.toString("yyyy-MM-dd") + " 08:20:00"}});
        auto w = openList();
        // A connection of its own, because a table lock belongs to the session that took it. As
        // long as it is held, noticeLog() would wait as well, so the log is read after the
        // release.
        DbConnection locker(QStringLiteral("po-log-locker"), Provider::MySQL);
        pointAtTestServer(locker, QStringLiteral("zel"));
        locker.execute(QStringLiteral("LOCK TABLES zel_notice_log WRITE"));
        // Frees the table if a check fails on the way. The normal path calls dismiss() and unlocks
        // by hand, since the case goes on with the log free.
        auto unlock = qScopeGuard([&] { locker.execute(QStringLiteral("UNLOCK TABLES")); });
        finderPicks("PO-V", true);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        // The window alone, the log left to itself (QUERY_TIMEOUT_S is 600 here).
        QVERIFY(test::settle(*w));
        QCOMPARE(seam_->modalDialogs, QStringList{"zel::TFinTPOOrderForm"});
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-V"});
        const QString sent = QStringLiteral("แจ้ง Kerrow แล้ว: PO-V, LINE ส่งแล้ว, Slack ส่งแล้ว");
        // Compared by its beginning: the remark about the log may follow at any moment, but the
        // outcome has to be there already.
        QVERIFY2(w->busy().status().startsWith(sent), qPrintable(w->busy().status()));
        QCOMPARE(line_->requests().size(), 1);
        QCOMPARE(slack_->requests().size(), 1);
        QVERIFY(test::settled());
        QVERIFY2(w->busy().status().startsWith(sent + QStringLiteral(" · บันทึกประวัติการแจ้งไม่ได้: มีผู้อื่นกำลังแก้ไขข้อมูล")),
                 qPrintable(w->busy().status()));
        unlock.dismiss();
        locker.execute(QStringLiteral("UNLOCK TABLES"));
        QVERIFY(test::settled());
        // An insert that was merely abandoned by the program could still be carried out once the
        // lock is gone. The empty log shows that the server dropped it too.
        QCOMPARE(noticeLog("PO-V"), QStringList());  // nothing lands late
        // The log free again, the next notice is recorded.
        w->SendSlack1->trigger();
        QVERIFY(test::settled());
        QCOMPARE(noticeLog("PO-V"), QStringList{"demo|Slack|ส่งแล้ว|200||1"});
        QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-V, Slack ส่งแล้ว"));
    }

    // Without its log table the notices go as before; the label line says so once.
    void noticesWithoutTheirLog()
    {
        exec("RENAME TABLE zel.zel_notice_log TO zel.zel_notice_log_away");
        // Puts the log table back even after a failed check, as init() and other cases need it.
        const auto back = qScopeGuard([] { exec("RENAME TABLE zel.zel_notice_log_away TO zel.zel_notice_log"); });
        po::header("PO-U", {{"DocDate", today.toString("yyyy-MM-dd") + " 08:15:00"}});
        auto w = openList();
        finderPicks("PO-U", true);
        w->toolItem(TDocumentFrame::ToolItem::Add)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-U, LINE ส่งแล้ว, Slack ส่งแล้ว · ไม่ได้บันทึกประวัติการแจ้ง:"
                                                    " ไม่พบตาราง zel_notice_log ในฐานข้อมูล zel"));
        w->SendLine1->trigger();
        QVERIFY(test::settled());
        // The second notice has no remark any more, although the table is still missing.
        QCOMPARE(w->busy().status(), QStringLiteral("แจ้ง Kerrow แล้ว: PO-U, LINE ส่งแล้ว"));
        QCOMPARE(line_->requests().size(), 2);
        QCOMPARE(slack_->requests().size(), 1);
        QString note;
        seam_->onModal = [&](QDialog *d) {
            if (auto *p = qobject_cast<TPODetailForm *>(d))
                note = p->note();
            return int(QDialog::Accepted);
        };
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        QVERIFY2(note.contains(QStringLiteral("ไม่มีประวัติการแจ้ง")), qPrintable(note));
    }

    // The list reads itself again: a new answer shows without a click, marked until its row is
    // selected; the current row stays where it was.
    void refreshShowsNewAnswers()
    {
        uploadToday("PO-R1");
        uploadToday("PO-R2");
        uploadToday("PO-R3");
        auto w = openList();
        DataGrid *g = w->listGrid();
        selectDocNo(g, "PO-R1");
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = 'SO-R2' WHERE docno = 'PO-R2'");
        // The number of the answer alone is not enough to read as ordered: the net amount has to
        // match the order's 1059.27. The order was stored without lines, so the sale order needs
        // none either.
        saleOrder("SO-R2", today, 1059.27, 1, 0);  // as ordered: no lines, the same net amount
        // Called directly instead of waiting for the timer, so the moment of the refresh is known.
        w->Timer1Timer();
        QVERIFY(test::settled());
        QCOMPARE(rowsOf(g, {"docno", "state", "flagged"}),
                 (QStringList{"PO-R3|รอ SO|0", "PO-R2|ตอบตรง (ใหม่)|1", "PO-R1|รอ SO|0"}));
        QCOMPARE(w->listGrid()->currentValue("docno").toString(), QStringLiteral("PO-R1"));
        // A second look keeps the mark; selecting the row takes it away.
        w->Timer1Timer();
        QVERIFY(test::settled());
        QCOMPARE(rowsOf(g, {"state"}).at(1), QStringLiteral("ตอบตรง (ใหม่)"));
        selectDocNo(g, "PO-R2");
        QCOMPARE(rowsOf(g, {"docno", "state"}), (QStringList{"PO-R3|รอ SO", "PO-R2|ตอบตรง", "PO-R1|รอ SO"}));
        QCOMPARE(w->listGrid()->currentValue("docno").toString(), QStringLiteral("PO-R2"));
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(seam_->infos, QStringList());
    }

    // A refresh that waits on the server leaves the window as the user has it: inputs on, no
    // busy cursor, the label line untouched, and the window's own work free to start.
    void refreshUnderWayLeavesTheWindowAlone()
    {
        uploadToday("PO-Q1");
        auto w = openList();
        const QString line = w->busy().status();
        // Holds the table the refresh reads. The lock is in a unique_ptr so that it can be
        // released in the middle of the case.
        auto lock = std::make_unique<test::TableLock>(QStringLiteral("kr_report.zel_purchaseorder"));
        w->Timer1Timer();
        // From here on the refresh is surely under way and waiting, so the checks below describe a
        // window during a refresh and not before or after one.
        QVERIFY(lock->waitUntilBlocking());
        QVERIFY(!w->work().isBusy());
        QVERIFY(w->findChild<QPushButton *>("BtnSearch")->isEnabled());
        QVERIFY(w->listGrid()->isEnabled());
        QVERIFY(w->cursor().shape() != Qt::BusyCursor);
        QTest::qWait(700);  // past the moment a busy window would name its work
        QCOMPARE(w->busy().status(), line);
        QVERIFY(!test::cancelButton(*w)->isVisible());
        // Released before settled(), which otherwise would wait for the refresh in vain.
        lock.reset();
        QVERIFY(test::settled());
        QCOMPARE(rowsOf(w->listGrid(), {"docno"}), QStringList{"PO-Q1"});
        QCOMPARE(seam_->errors, QStringList());
    }

    // Kerrow's answers in the list: as ordered or not, the promised date in the user's style,
    // sorted and grouped like any column; the view's tab "เทียบกับ SO" side by side.
    void answersInListAndView()
    {
        const QString at = today.toString("yyyy-MM-dd");
        po::header("PO-A1", {{"NetAmount", 250}, {"DocDate", at + " 07:00:00"}});
        po::line("PO-A1", "A1", 2, 100, {{"roworder", 701}});
        po::line("PO-A1", "A2", 1, 50, {{"roworder", 702}});
        uploadErp("PO-A1");
        po::header("PO-A2", {{"NetAmount", 100}, {"DocDate", at + " 08:00:00"}});
        po::line("PO-A2", "B1", 1, 100, {{"roworder", 703}});
        uploadErp("PO-A2");
        // SUBSTRING counts from 1, so position 4 of 'PO-A1' gives 'A1' and the answer becomes
        // 'SO-A1'. There is no WHERE because the two orders of this case are the only ones.
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = CONCAT('SO-', SUBSTRING(docno, 4))");
        // Unlike saleOrder() this takes a due date and lines of its own. Each line is {code,
        // quantity, price} and its amount is the product, so {"A1", 2, 100.5} is stored with 201.
        const auto saleOrderOf = [&](const QString &so, const QDate &due, double net, const QList<QVariantList> &lines) {
            exec("INSERT INTO kr_report.kr_saleorder (docno, docdate, arcode, duedate, mydescription, sostatus,"
                 " sumofitemamount, afterdiscount, beforetaxamount, taxamount, totalamount, netamount)"
                 " VALUES (:d, :day, 'AR-VB001', :due, 'ขาย', 1, 0, 0, 0, 0, :n, :n)",
                 {{"d", so}, {"day", today}, {"due", due}, {"n", net}});
            int row = 0;
            for (const QVariantList &l : lines)
                exec("INSERT INTO kr_report.kr_saleordersub (roworder, docno, docdate, arcode, itemcode, itemname, qty, price,"
                     " discountamount, amount, netamount, unitcode, sostatus) VALUES (:r, :d, :day, 'AR-VB001', :c, 'คอนกรีต',"
                     " :q, :p, 0, :a, :a, 1, 1)",
                     {{"r", ++row}, {"d", so}, {"day", today}, {"c", l[0]}, {"q", l[1]}, {"p", l[2]}, {"a", l[1].toDouble() * l[2].toDouble()}});
        };
        saleOrderOf("SO-A1", today.addDays(7), 251, {{"A1", 2, 100.5}, {"A3", 1, 10}});  // a price, a line gone, one added
        saleOrderOf("SO-A2", today.addDays(3), 100, {{"B1", 1, 100}});                   // as ordered
        auto w = openList();
        DataGrid *g = w->listGrid();
        // Both answers were there when the list opened, and the flag marks the one that is not as
        // ordered.
        QCOMPARE(rowsOf(g, {"docno", "state", "flagged"}), (QStringList{"PO-A2|ตอบตรง|0", "PO-A1|ตอบไม่ตรง|1"}));
        // Goes through the arrangement, so it gives the rows in the order on screen and the text
        // as formatted, where rowsOf() gives the plain values in result order. The sort check
        // below depends on that.
        const auto shownRows = [&](const QString &field) {
            QStringList out;
            const int c = g->arrangement().columnOfField(field);
            for (int r : g->arrangement().rows())
                out << g->arrangement().text(r, c);
            return out;
        };
        QCOMPARE(shownRows("duedate"), (QStringList{formatCell(today.addDays(3), GridFormat::Date),
                                                    formatCell(today.addDays(7), GridFormat::Date)}));
        QCOMPARE(g->view()->model()->headerData(g->arrangement().columnOfField("duedate") + 1, Qt::Horizontal).toString(),
                 QStringLiteral("กำหนดส่ง"));
        // Not as ordered stands out as "แก้ไขใน ERP" does.
        const int stateColumn = g->arrangement().columnOfField("state") + 1;
        QCOMPARE(g->model()->index(1, stateColumn).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(g->model()->index(0, stateColumn).data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));
        // Seven days ahead comes before three, so PO-A1 moves to the top.
        g->sortBy("duedate", Qt::DescendingOrder);
        QCOMPARE(shownRows("docno"), (QStringList{"PO-A1", "PO-A2"}));
        QStringList expected{QStringLiteral("สถานะ: ตอบตรง (1)"), QStringLiteral("สถานะ: ตอบไม่ตรง (1)")};
        expected.sort();
        QCOMPARE(groupsBy(g, "state"), expected);
        // The rows are ungrouped again before single orders are selected below.
        g->clearGrouping();

        QStringList lines;
        QString due, hint, note, tab;
        seam_->onModal = [&](QDialog *d) {
            if (auto *p = qobject_cast<TPODetailForm *>(d)) {
                lines = rowsOf(p->cxGrid4, {"itemcode", "ordered_qty", "answered_qty", "ordered_price", "answered_price",
                                            "ordered_amount", "answered_amount", "what"});
                due = p->TxtDueDate->text();
                // One is added because the view's model has a column before the fields.
                const int what = p->cxGrid4->arrangement().columnOfField("what") + 1;
                hint = p->cxGrid4->model()->index(0, what).data(Qt::ToolTipRole).toString();
                note = p->note();
                // The page is found through the grid's parent, so the check does not depend on the
                // position of the tab.
                tab = p->cxPageControl1->tabText(p->cxPageControl1->indexOf(p->cxGrid4->parentWidget()));
            }
            return int(QDialog::Accepted);
        };
        selectDocNo(g, "PO-A1");
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        QCOMPARE(tab, QStringLiteral("เทียบกับ SO"));
        // A line present on one side leaves the other side's fields empty. The last row compares
        // the net amounts, 250 against 251, and has values in the two amount columns alone.
        QCOMPARE(lines, (QStringList{"A1|2|2|100|100.5|200|201|ราคาต่าง", "A2|1||50||50||ไม่มีใน SO",
                                     "A3||1||10||10|Kerrow เพิ่ม", "ยอดสุทธิ|||||250|251|ยอดสุทธิต่าง"}));
        QCOMPARE(due, formatCell(today.addDays(7), GridFormat::Date));
        QCOMPARE(hint, QStringLiteral("A1 คอนกรีต 240 ksc A1\nสั่ง: จำนวน 2, ราคา 100, มูลค่า 200\nKerrow: จำนวน 2, ราคา 100.5, มูลค่า 201"));
        selectDocNo(g, "PO-A2");
        w->toolItem(TDocumentFrame::ToolItem::Browse)->click();
        QVERIFY(test::settled());
        QCOMPARE(lines, (QStringList{"B1|1|1|100|100|100|100|ตรง", "ยอดสุทธิ|||||100|100|ตรง"}));
        QVERIFY2(note.contains(QStringLiteral("Kerrow ตอบตรงตามที่สั่ง")), qPrintable(note));
        QCOMPARE(seam_->errors, QStringList());
    }

    // With the Messaging API the quota and this month's use stand beside "ส่ง Line", read once
    // on opening; used up, the user is told before a send and may stop it.
    void lineQuotaBesideSendLine_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("beside");
        QTest::addColumn<bool>("usedUp");
        QTest::newRow("within") << qint64(120) << 200 << "ใช้แล้ว 120 จาก 1,000 ข้อความเดือนนี้" << false;
        QTest::newRow("used up") << qint64(1000) << 200 << "โควตาเดือนนี้หมดแล้ว (1,000 จาก 1,000)" << true;
        // The status applies to the reading of the quota. 503 stands for a quota that cannot be
        // read, and 0 used messages then has no meaning.
        QTest::newRow("unreadable") << qint64(0) << 503 << "อ่านโควตาไม่ได้" << false;
    }
    void lineQuotaBesideSendLine()
    {
        QFETCH(qint64, used);
        QFETCH(int, status);
        QFETCH(QString, beside);
        QFETCH(bool, usedUp);
        // init() started the module with "notify", so it is started again with the API that has a
        // quota.
        startModule("messaging");
        line_->setQuota(1000, used, status);
        exchangeOrder("PO-Q", today, 1, 1);
        auto w = openList();
        // In a QAction's text Qt shows what follows the tab in the column for shortcuts, so the
        // quota stands to the right of the command.
        QCOMPARE(w->SendLine1->text(), QStringLiteral("ส่ง Line\t") + beside);
        QCOMPARE(w->lineQuota().has_value(), status == 200);
        QCOMPARE(w->busy().status().contains(QStringLiteral("โควตาข้อความ LINE ของเดือนนี้หมดแล้ว")), usedUp);
        // A successful opening reads the quota and then the use. If the first read fails the
        // second is not made, so there is one request.
        const int reads = status == 200 ? 2 : 1;  // quota and use, once for this opening
        QCOMPARE(line_->requests().size(), reads);
        w->Load_data();
        QVERIFY(test::settled());
        QCOMPARE(line_->requests().size(), reads);
        // Told first when used up; answered No, nothing goes.
        seam_->confirmAnswers = {false};
        w->SendLine1->trigger();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms.size(), usedUp ? 1 : 0);
        QCOMPARE(line_->requests().size(), usedUp ? reads : reads + 1);
        if (usedUp)
            QVERIFY2(seam_->confirms.first().startsWith(QStringLiteral("โควตาข้อความ LINE ของเดือนนี้หมดแล้ว")),
                     qPrintable(seam_->confirms.first()));
        QCOMPARE(seam_->errors, QStringList());
    }
};

// Creates the QApplication and runs the class. The moc file is included below because a class with
// Q_OBJECT in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestPoWindows)
#include "test_po_windows.moc"
