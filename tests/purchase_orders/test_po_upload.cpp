// The finder's ERP reads and the upload into the exchange tables, on the private server:
// both ways of writing lines (multi-row and one statement per line) case by case.
#include "base/Errors.h"
#include "data/DbConnection.h"
#include "purchase_orders/FindTPOOrder.h"
#include "purchase_orders/PoKit.h"
#include "data/TransactionGuard.h"
#include "support/ErpKit.h"
#include "support/FaultProxy.h"
#include "support/RecordingSeam.h"
#include "support/ReferenceWriters.h"
#include "support/TestDb.h"

#include <QLocale>
#include <QTest>
#include <memory>
#include <optional>

using namespace zel;
using namespace zel::test;

namespace {
// Reads the first cell of the first row as a number. QList's value() falls back to an empty value,
// so a result without rows counts as 0.
int count(const char *sql) { return query(QString::fromUtf8(sql)).rows.value(0).value(0).toInt(); }
}

// Needed so that addColumn and QFETCH can carry a LineWay inside a QVariant. The macro specialises
// a template and has to stand outside the unnamed namespace, with the type's full name.
Q_DECLARE_METATYPE(zel::test::LineWay)

namespace {

// The day most searches here ask for. Orders written without a DocDate must fall on it too, since
// headerOf() finds them only there.
const QDate kDay(2026, 3, 10);
// Longer than the 15 characters the exchange's item code column keeps: stored, it becomes
// ITEM-CODE-25-CH, while the item name built from it stays whole.
const QString kLongCode = QStringLiteral("ITEM-CODE-25-CHARACTERS1");

// Kerrow's orders of 2026-03-10 with fixed row numbers, and orders that must never show.
void fillErp()
{
    // Starts from empty tables, so the fixed row numbers can be inserted again and a case that
    // expects no exchange rows finds none from the case before it.
    po::clearAll();
    // PO-A is the order most cases upload: two live lines, 101 and 102, and a cancelled one, 103,
    // which the line read must leave out.
    po::header("PO-A", {{"roworder", 11}});
    po::line("PO-A", "A1", 2, 100, {{"roworder", 101}});
    // The amounts are given by hand because of the discount: 3 times 50.5 is 151.5, less 1.5 makes
    // 150. A1, without one, comes out as 2 times 100, 200.
    po::line("PO-A", "A2", 3, 50.5, {{"roworder", 102}, {"DiscountAmount", 1.5}, {"Amount", 150}});
    po::line("PO-A", "A3", 9, 9, {{"roworder", 103}, {"IsCancel", 1}});
    // The first instant of the day, and only a cancelled line: the search must still list the
    // order, and its upload stores a header with no lines.
    po::header("PO-E", {{"roworder", 12}, {"DocDate", "2026-03-10 00:00:00"}});
    po::line("PO-E", "E1", 1, 1, {{"roworder", 121}, {"IsCancel", 1}});
    // The last whole second of the day, with NULL in each column the upload has to turn into empty
    // text or 0. Its line N1 does the same for the line columns.
    po::header("PO-N", {{"roworder", 13}, {"DocDate", "2026-03-10 23:59:59"}, {"OrderToArCode", QVariant()}, {"MyDescription", QVariant()}, {"PoStatus", QVariant()}, {"TotalAmount", QVariant()}, {"DiscountAmount", QVariant()}, {"NetAmount", QVariant()}, {"SOREFNO", QVariant()}});
    po::line("PO-N", "N1", 1, 1, {{"roworder", 131}, {"MyDescription", QVariant()}, {"ItemName", QVariant()}, {"Qty", QVariant()}, {"Price", QVariant()}, {"DiscountAmount", QVariant()}, {"Amount", QVariant()}, {"SOREFNO", QVariant()}});
    po::header("PO-L", {{"roworder", 14}});
    po::line("PO-L", kLongCode, 1, 7, {{"roworder", 141}});
    // Another supplier's order on the same day, live in every other respect, so that only the
    // supplier code can keep it out of the results.
    po::header("PO-X", {{"roworder", 15}, {"APCode", "10-SC-0002"}});
    po::line("PO-X", "X1", 1, 1, {{"roworder", 151}, {"APCode", "10-SC-0002"}});
    // Here the header is cancelled while its line is live, so the header's own flag has to hide
    // the order.
    po::header("PO-C", {{"roworder", 16}, {"IsCancel", 1}});
    po::line("PO-C", "C1", 1, 1, {{"roworder", 161}});
    // Outside the day by a fraction of a second on either side.
    po::header("PO-P", {{"roworder", 17}, {"DocDate", "2026-03-09 23:59:59.999"}});
    // Midnight already belongs to the next day. A range end of 10 March must therefore take in
    // PO-N at 23:59:59 and stop before this value.
    po::header("PO-Q", {{"roworder", 18}, {"DocDate", "2026-03-11 00:00:00.000"}});
}

// The second upload of PO-A: Kerrow has answered, the ERP order changed, a line was
// cancelled (it stays), a line was added, the header's row number moved.
void changeErpAfterFirstUpload()
{
    // Written straight into the exchange table, as the supplier's side would do. The second upload
    // must leave both columns alone: the expected header still shows 2 and SO6603-0007.
    exec("UPDATE kr_report.zel_purchaseorder SET status = 2, kr_saleorder = 'SO6603-0007' WHERE docno = 'PO-A'");
    // The new time is still on kDay, so headerOf() finds the order again. The stored header takes
    // the new text and total but keeps row number 11, not 911.
    exec("UPDATE zel63.BCPurchaseOrder SET roworder = 911, MyDescription = 'แก้ไขแล้ว', TotalAmount = 2000,"
         " DocDate = '2026-03-10 16:00:00' WHERE DocNo = 'PO-A'");
    // Price is left at 100, so the expected row mixes new values (5, 500, the new name) with an
    // old one.
    exec("UPDATE zel63.BCPurchaseOrderSub SET Qty = 5, Amount = 500, ItemName = 'คอนกรีต 280 ksc' WHERE roworder = 101");
    // The line read no longer returns A2, so the second upload does not carry it. Its stored row
    // has to stay exactly as the first upload left it.
    exec("UPDATE zel63.BCPurchaseOrderSub SET IsCancel = 1 WHERE roworder = 102");
    po::line("PO-A", "A4", 1, 42, {{"roworder", 104}});
}

// The description a header gets when the test gives none; the expected header rows put it in at
// %1.
const QString kDesc = QStringLiteral("สั่งคอนกรีตผสมเสร็จ ส่งหน้างาน");
// A stored line as po::lineRows() gives it, fields joined by a bar: order, date, description, item
// code, item name, quantity, price, discount, amount, reference, supplier, ERP row number.
QString lineA1 = QStringLiteral("PO-A|2026-03-10|รายการคอนกรีต|A1|คอนกรีต 240 ksc A1|2|100|0|200|LREF|10-KR-0001|101");
QString lineA2 = QStringLiteral("PO-A|2026-03-10|รายการคอนกรีต|A2|คอนกรีต 240 ksc A2|3|50.5|1.5|150|LREF|10-KR-0001|102");

}  // namespace

// Tests the way from an ERP search to the exchange tables against real servers. Orders are seeded
// by fillErp(), found through orderHeaders(), turned into structs and uploaded, and the stored
// rows are then compared as text. The connection kr_ serves the whole run, erp_ changes with the
// global path row, and the tables are filled anew before each case. Cases that break the link use
// their own connection through a fault proxy, so kr_ keeps a sound session for the others.
class TestPoUpload : public QObject {
    Q_OBJECT
    std::unique_ptr<DbConnection> erp_, kr_;
    std::unique_ptr<RecordingSeam> seam_;

    // The header of docno in a search of the day; none when the search does not find it.
    std::optional<PurchaseOrder> headerOf(const QString &docno)
    {
        // Goes through the finder's own search instead of reading one order, so the header handed
        // to an upload is what a user would have picked from the list.
        const ResultTable t = FindTPOOrder().orderHeaders(*erp_, kDay, kDay);
        for (int i = 0; i < t.rowCount(); ++i)
            if (t.text(i, "DocNO") == docno)
                return FindTPOOrder::header(t, i);
        return std::nullopt;
    }
    // Finds docno in a search of the day and uploads it through kr; none when the search
    // does not find it.
    std::optional<POUploadOutcome> uploadVia(DbConnection &kr, const QString &docno, const QString &user, LineWay way)
    {
        // Searched anew on each call: a second upload after changeErpAfterFirstUpload() therefore
        // carries the changed header, not the one from the first.
        const std::optional<PurchaseOrder> h = headerOf(docno);
        if (!h)
            return std::nullopt;
        // The lines are not passed in. This call reads them itself from the ERP connection, unlike
        // uploadPurchaseOrder(), which other cases give a list they have altered.
        return FindTPOOrder().upload(*erp_, kr, *h, user, lineWriter(way));
    }
    std::optional<POUploadOutcome> upload(const QString &docno, const QString &user, LineWay way = LineWay::MultiRow)
    {
        return uploadVia(*kr_, docno, user, way);
    }

    // kr_report on the test server, reached through the proxy.
    static void krThroughProxy(DbConnection &kr, const test::FaultProxy &proxy)
    {
        // The usual test server settings come first, and the route through the proxy is laid over
        // them.
        pointAtTestServer(kr, "kr_report");
        test::throughProxy(kr, proxy);
    }

private slots:
    // Every case through the MySQL path and through QODBC.
    void initTestCase_data()
    {
        // QTest runs each test function once for each of these global rows, on top of the
        // function's own rows.
        test::addErpPathColumn();
        test::addErpPathRows();
    }
    void initTestCase()
    {
        // Made once and shared by the cases that need no fault. An open transaction left on it
        // would carry over into the next case, which is why they check inTransaction() at the end.
        kr_ = std::make_unique<DbConnection>("po-kr", Provider::MySQL);
        pointAtTestServer(*kr_, "kr_report");
    }
    void init()
    {
        // A session on the global row's path, the same for each of its cases.
        QFETCH_GLOBAL(test::ErpPath, path);
        // QTest goes through the global rows within each test function, so the provider changes
        // back and forth during a run. A session is kept while it fits and replaced when it does
        // not.
        if (!erp_ || erp_->provider() != test::providerOf(path)) {
            erp_ = std::make_unique<DbConnection>("po-erp", test::providerOf(path));
            test::setErpPath(*erp_, path);
            pointAtTestServer(*erp_, po::kErp);
        }
        seam_ = std::make_unique<RecordingSeam>();
        // After the ERP session is ready, each case gets the same orders, whatever the one before
        // changed or uploaded.
        fillErp();
    }
    void cleanup() { seam_.reset(); }

    // Only Kerrow's live orders of the range, both end days whole; only live lines.
    void search_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("docnos");  // newest first
        // Newest first: PO-N at 23:59:59, then PO-L and PO-A at the default time, then PO-E at
        // midnight. PO-X and PO-C are absent because of supplier and cancellation.
        const QStringList day{"PO-N", "PO-L", "PO-A", "PO-E"};
        QTest::newRow("one day") << kDay << kDay << day;
        // One day more on either side brings in exactly the two orders just outside kDay: PO-Q at
        // the front as the newest, PO-P at the end as the oldest.
        QTest::newRow("three days") << kDay.addDays(-1) << kDay.addDays(1) << (QStringList{"PO-Q"} + day + QStringList{"PO-P"});
        // A range turned round gives an empty result, not an error and not the range put right.
        QTest::newRow("start after end") << kDay.addDays(1) << kDay << QStringList();
        QTest::newRow("the last fraction of a day") << kDay.addDays(-1) << kDay.addDays(-1) << QStringList{"PO-P"};
        QTest::newRow("the first instant") << kDay.addDays(1) << kDay.addDays(1) << QStringList{"PO-Q"};
    }
    void search()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, docnos);
        const ResultTable t = FindTPOOrder().orderHeaders(*erp_, from, to);
        // The counts are compared first, so a surplus or lacking order shows up as a number before
        // the lists are compared by name and order.
        QCOMPARE(t.rowCount(), docnos.size());
        QStringList got;
        for (int i = 0; i < t.rowCount(); ++i)
            got << t.text(i, "DocNO");
        QCOMPARE(got, docnos);
    }

    // The finder's and the upload's ERP reads give through QODBC what they give through the
    // MySQL path, cell by cell.
    void erpReadsAlikeOnBothPaths_data()
    {
        QTest::addColumn<QString>("read");
        for (const char *r : {"headers", "lines", "live order"})
            QTest::newRow(r) << QString::fromLatin1(r);
    }
    void erpReadsAlikeOnBothPaths()
    {
        QFETCH(QString, read);
        const FindTPOOrder f;
        // The read is a function of the connection because it has to run on more than one. It must
        // use c and not erp_, or both sides would come from the same path.
        ZEL_COMPARE_PATHS(*erp_, [&](DbConnection &c) {
            // Three days rather than one, so that the comparison includes PO-P's fraction of a
            // second as well as PO-N's NULL cells.
            if (read == u"headers")
                return f.orderHeaders(c, kDay.addDays(-1), kDay.addDays(1));
            return read == u"lines" ? f.orderLines(c, QStringLiteral("PO-A")) : f.liveOrder(c, QStringLiteral("PO-A"));
        });
    }

    void lines_data()
    {
        QTest::addColumn<QString>("docno");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("cancelled line left out") << "PO-A" << QStringList{"A1", "A2"};
        // No live line is a normal result, an empty list, and the upload goes on with it: see the
        // case of the order without lines.
        QTest::newRow("only a cancelled line") << "PO-E" << QStringList();
        // X1 is live, so only its supplier code keeps it out. Asking by number does not get round
        // the supplier filter.
        QTest::newRow("other supplier") << "PO-X" << QStringList();
        // An empty order number must match nothing rather than drop the condition and return lines
        // of other orders.
        QTest::newRow("none asked") << "" << QStringList();
    }
    void lines()
    {
        QFETCH(QString, docno);
        QFETCH(QStringList, items);
        QStringList got;
        for (const PurchaseOrderLine &l : FindTPOOrder::lines(FindTPOOrder().orderLines(*erp_, docno)))
            got << l.itemcode;
        QCOMPARE(got, items);
    }

    void uploadCases_data()
    {
        QTest::addColumn<LineWay>("mode");
        QTest::addColumn<QString>("docno");
        QTest::addColumn<bool>("repeat");  // upload, change the ERP (see above), upload again as "second"
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("lines");
        // A stored header as po::headerRows() gives it. Near the end stand the supplier's status
        // and sale order, 0 and NULL after a first upload, and then the uploading user.
        const QString headA = QStringLiteral("11|PO-A|2026-03-10|AR-LOMAR-01|%1|1|1000.5|10.25|1059.27|REF-1|0|NULL|tester|1").arg(kDesc);
        // After the repeat: description, total and user are new, the row number is still 11, and
        // the supplier's 2 and SO6603-0007 survive. Discount and net amount did not change in the
        // ERP.
        const QString headRepeat = QStringLiteral("11|PO-A|2026-03-10|AR-LOMAR-01|แก้ไขแล้ว|1|2000|10.25|1059.27|REF-1|2|SO6603-0007|second|1");
        const QString lineA1b = QStringLiteral("PO-A|2026-03-10|รายการคอนกรีต|A1|คอนกรีต 280 ksc|5|100|0|500|LREF|10-KR-0001|101");
        const QString lineA4 = QStringLiteral("PO-A|2026-03-10|รายการคอนกรีต|A4|คอนกรีต 240 ksc A4|1|42|0|42|LREF|10-KR-0001|104");
        // Both ways of writing get the same expected rows, so a difference between them fails one
        // of the pair.
        for (const auto &[mode, name] : {std::pair{LineWay::MultiRow, "multi-row"}, std::pair{LineWay::PerLine, "per line"}}) {
            QTest::addRow("first upload, %s", name) << mode << "PO-A" << false << QStringList{headA} << QStringList{lineA1, lineA2};
            // Three lines are expected although the ERP now has two live ones, A1 and A4: the
            // cancelled A2 is not deleted from the exchange.
            QTest::addRow("repeat after the ERP changed, %s", name)
                << mode << "PO-A" << true << QStringList{headRepeat} << QStringList{lineA1b, lineA2, lineA4};
            QTest::addRow("order without lines, %s", name)
                << mode << "PO-E" << false
                << QStringList{QStringLiteral("12|PO-E|2026-03-10|AR-LOMAR-01|%1|1|1000.5|10.25|1059.27|REF-1|0|NULL|tester|1").arg(kDesc)}
                << QStringList();
            // NULL texts arrive as empty text and NULL numbers as 0. The sale order stays a real
            // NULL, since an upload does not fill it.
            QTest::addRow("nulls as empty text or 0, %s", name)
                << mode << "PO-N" << false << QStringList{"13|PO-N|2026-03-10|||0|0|0|0||0|NULL|tester|1"}
                << QStringList{"PO-N|2026-03-10||N1||0|0|0|0||10-KR-0001|131"};
            // The code is cut to its first 15 characters, while the name, which contains the same
            // code, is well inside its own column and keeps it whole.
            QTest::addRow("too long for the line column, cut under IGNORE, %s", name)
                << mode << "PO-L" << false
                << QStringList{QStringLiteral("14|PO-L|2026-03-10|AR-LOMAR-01|%1|1|1000.5|10.25|1059.27|REF-1|0|NULL|tester|1").arg(kDesc)}
                << QStringList{QStringLiteral("PO-L|2026-03-10|รายการคอนกรีต|%1|คอนกรีต 240 ksc %2|1|7|0|7|LREF|10-KR-0001|141")
                                   .arg(kLongCode.left(15), kLongCode)};
        }
    }
    void uploadCases()
    {
        QFETCH(LineWay, mode);
        QFETCH(QString, docno);
        QFETCH(bool, repeat);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, lines);
        // An empty optional means the search did not find the order. Without this check the row
        // comparison below would fail with no hint of the cause.
        QVERIFY(upload(docno, "tester", mode));
        if (repeat) {
            // The changes go in between the two uploads, and the second uses the same way of
            // writing lines and another user name, so the stored header shows which upload wrote
            // it last.
            changeErpAfterFirstUpload();
            QVERIFY(upload(docno, "second", mode));
        }
        QCOMPARE(po::headerRows(), headers);
        QCOMPARE(po::lineRows(), lines);
        QVERIFY(!kr_->inTransaction());
    }

    // Texts longer than their exchange column are stored cut (the line insert's IGNORE) and
    // the outcome names each cut line and column with its length before and after, in
    // characters as the server counts them; the header and the rest of the lines go in.
    void cutTextsReported_data()
    {
        QTest::addColumn<LineWay>("mode");
        QTest::addColumn<bool>("repeat");        // the second upload of stored lines
        QTest::addColumn<QStringList>("names");  // item names of lines 1 and 2
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("cuts");  // line|column|sent|stored
        // Lengths on both sides of the 255 character limit: 255 just fits, 256 loses one
        // character, 300 loses 45.
        const QString thai300(300, u'ก'), exact255(255, u'ข'), just256(256, u'ค');
        // Shows that characters are counted, not UTF-16 units: the string's size() is 512, yet the
        // report must say 256 sent and 255 stored.
        QString emoji256;
        for (int i = 0; i < 256; ++i)
            emoji256 += QString::fromUcs4(U"\U0001F9F1");  // a brick: two UTF-16 units, one character
        for (const auto &[mode, name] : {std::pair{LineWay::MultiRow, "multi-row"}, std::pair{LineWay::PerLine, "per line"}}) {
            QTest::addRow("an item name of 300 Thai characters on line 2, %s", name)
                << mode << false << QStringList{"A1", thai300} << QStringList{"d", "d"}
                << QStringList{"2|itemname|300|255"};
            QTest::addRow("a description of 256 beside a name of exactly 255, %s", name)
                << mode << false << QStringList{exact255, "A2"} << QStringList{just256, "d"}
                << QStringList{"1|mydescription|256|255"};
            QTest::addRow("256 emoji, %s", name)
                << mode << false << QStringList{emoji256, "A2"} << QStringList{"d", "d"}
                << QStringList{"1|itemname|256|255"};
            // Four cuts at once fix the order of the report: by line, and within a line the
            // description before the item name. The lines already exist here, so it also covers
            // the update of stored rows.
            QTest::addRow("both lines, both texts, on a second upload, %s", name)
                << mode << true << QStringList{thai300, just256} << QStringList{just256, thai300}
                << QStringList{"1|mydescription|256|255", "1|itemname|300|255", "2|mydescription|300|255",
                               "2|itemname|256|255"};
            // An exact fit and an empty text are not cuts, so no warning may come up.
            QTest::addRow("everything fits, %s", name)
                << mode << false << QStringList{exact255, "A2"} << QStringList{exact255, ""} << QStringList();
        }
    }
    void cutTextsReported()
    {
        QFETCH(LineWay, mode);
        QFETCH(bool, repeat);
        QFETCH(QStringList, names);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, cuts);
        const std::optional<PurchaseOrder> h = headerOf("PO-A");
        QVERIFY(h);
        // The lines are read from the ERP and then altered in memory, so the long texts do not
        // depend on what the ERP's own columns can hold.
        QList<PurchaseOrderLine> ls = FindTPOOrder::lines(FindTPOOrder().orderLines(*erp_, "PO-A"));
        // The loop below and the lists of names and descriptions rely on exactly two lines.
        QCOMPARE(ls.size(), 2);
        const LineWriter o = lineWriter(mode);
        // The texts as read all fit, so this first upload must report nothing. Cuts seen later
        // then belong to the second upload alone.
        if (repeat)
            QVERIFY(uploadPurchaseOrder(*kr_, *h, ls, "tester", o).cuts.isEmpty());
        for (int i = 0; i < 2; ++i) {
            ls[i].itemname = names[i];
            ls[i].mydescription = descriptions[i];
        }
        const POUploadOutcome out = uploadPurchaseOrder(*kr_, *h, ls, "tester", o);
        QStringList got;
        for (const CutText &c : out.cuts) {
            got << QStringLiteral("%1|%2|%3|%4").arg(c.line).arg(c.column).arg(c.sent).arg(c.stored);
            QCOMPARE(c.itemcode, ls[c.line - 1].itemcode);
        }
        QCOMPARE(got, cuts);
        // Each warning the server gave must have been recognised as a cut; one that was not would
        // be left over here.
        QVERIFY(out.otherWarnings.isEmpty());
        const QString text = out.warningText();
        // The user gets a text exactly when something was cut.
        QCOMPARE(text.isEmpty(), cuts.isEmpty());
        for (const CutText &c : out.cuts)
            QVERIFY2(text.contains(QStringLiteral("บรรทัด %1 (%2)").arg(c.line).arg(c.itemcode))
                         && text.contains(QStringLiteral("%1 ตัวอักษร ตัดเหลือ %2").arg(c.sent).arg(c.stored)),
                     qPrintable(text));
        // Stored cut, the rest whole: the header and both lines are there.
        QCOMPARE(po::headerRows().size(), 1);
        // IGNORE can skip a whole row as well as shorten a text. Two rows show that none was
        // dropped.
        QCOMPARE(query("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-A'").rows.value(0).value(0).toInt(), 2);
        // The first row by row number is ls[0]. toUcs4() counts characters as CHAR_LENGTH does:
        // for the emoji 256, so 255 are expected, and for the plain name A1 just 2.
        QCOMPARE(query("SELECT CHAR_LENGTH(itemname) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-A' ORDER BY roworder")
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 std::min<int>(255, int(names[0].toUcs4().size())));
    }

    // The link drops after COMMIT went and before its answer came: the order is read back
    // on a new link and compared with what was written. Stored as written is a success;
    // not stored (an older upload's rows do not count) the commit's failure; a server out
    // of reach names the order to check.
    void lostCommitAnswer_data()
    {
        using L = test::FaultProxy::Lost;
        QTest::addColumn<LineWay>("mode");
        // Carried as an int and turned back when the proxy is armed, which spares a metatype
        // declaration for the proxy's enum.
        QTest::addColumn<int>("lost");
        QTest::addColumn<bool>("earlier");     // the same order uploaded an hour before
        QTest::addColumn<bool>("longName");    // a line name cut to its column
        QTest::addColumn<QString>("outcome");  // committed, failed, unknown
        for (const auto &[mode, name] : {std::pair{LineWay::MultiRow, "multi-row"}, std::pair{LineWay::PerLine, "per line"}}) {
            QTest::addRow("answer lost, %s", name) << mode << int(L::Answer) << false << false << "committed";
            // What is read back differs from what was sent, since the name was cut to its column.
            // The check must allow for that and still see a success.
            QTest::addRow("answer lost, a text cut, over an earlier upload, %s", name)
                << mode << int(L::Answer) << true << true << "committed";
            QTest::addRow("COMMIT lost, %s", name) << mode << int(L::Statement) << false << false << "failed";
            // The old rows hold the same values as the new upload would write. Taking equal
            // contents for success would be wrong here; only the time of the upload tells them
            // apart.
            QTest::addRow("COMMIT lost over the same rows an hour old, %s", name)
                << mode << int(L::Statement) << true << false << "failed";
            QTest::addRow("answer lost, server out of reach, %s", name)
                << mode << int(L::AnswerThenUnreachable) << false << false << "unknown";
        }
    }
    void lostCommitAnswer()
    {
        QFETCH(LineWay, mode);
        QFETCH(int, lost);
        QFETCH(bool, earlier);
        QFETCH(bool, longName);
        QFETCH(QString, outcome);
        // Declared before the connection, so that it is destroyed after it and the link is closed
        // while the proxy still stands.
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(test::testServer().port));
        DbConnection kr(QStringLiteral("po-kr-proxy"), Provider::MySQL);
        krThroughProxy(kr, proxy);
        const std::optional<PurchaseOrder> h = headerOf("PO-A");
        QVERIFY(h);
        QList<PurchaseOrderLine> ls = FindTPOOrder::lines(FindTPOOrder().orderLines(*erp_, "PO-A"));
        if (longName)
            ls[1].itemname = QString(300, u'ง');
        const LineWriter o = lineWriter(mode);
        // The earlier upload goes through the same link, but before the proxy is armed, so its own
        // COMMIT passes untouched.
        if (earlier) {
            uploadPurchaseOrder(kr, *h, ls, "tester", o);
            // Puts the earlier upload outside the one minute in which the checks below call a
            // header fresh. After fillErp() PO-A is the only stored order, so no condition is
            // needed.
            exec("UPDATE kr_report.zel_purchaseorder SET zel_update = NOW() - INTERVAL 1 HOUR");
        }
        // Taken after the earlier upload, so a failed case must leave that upload's rows in place,
        // or empty tables if there was none.
        const QStringList before = po::headerRows(), linesBefore = po::lineRows();
        // Armed as late as possible. The pattern asks for commit at the start of the statement, so
        // the inserts before it go through.
        proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost(lost));
        // Stays at -1 if the upload throws. A 0 or 1 later therefore also shows that the call
        // returned normally.
        int cuts = -1;
        const CommitOutcome got = commitOutcome([&] { cuts = int(uploadPurchaseOrder(kr, *h, ls, "tester", o).cuts.size()); });
        const QString &text = got.text;
        // Without this check an upload whose COMMIT was not disturbed at all would pass as
        // committed and prove nothing.
        QVERIFY(proxy.lostDone());
        QVERIFY2(got.outcome == outcome, qPrintable(got.outcome + u'\n' + text));
        if (outcome == u"committed")
            QCOMPARE(cuts, longName ? 1 : 0);
        if (outcome == u"failed") {
            // The MySQL client words a dropped link in one of two ways, depending on when it
            // notices, so either is accepted.
            QVERIFY2(text.contains(QStringLiteral("Lost connection")) || text.contains(QStringLiteral("gone away")), qPrintable(text));
            // The server may need a moment to roll back the session whose link dropped, so the
            // comparison is repeated until it holds or times out.
            QTRY_COMPARE(po::headerRows(), before);
            QCOMPARE(po::lineRows(), linesBefore);
            QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE zel_update > NOW() - INTERVAL 1 MINUTE"), 0);
        } else {
            // Covers both committed and unknown: in each the COMMIT reached the server and only
            // the answer was lost, so the rows are there. What differs is whether the program
            // could find out.
            QCOMPARE(po::headerRows().size(), 1);
            QCOMPARE(po::lineRows().size(), 2);
            QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE zel_update > NOW() - INTERVAL 1 MINUTE"), 1);
        }
        if (outcome == u"unknown") {
            // With the server out of reach the user must be told that the result is open, with the
            // order's number, and asked to check before sending again.
            QVERIFY2(text.startsWith(QStringLiteral("ไม่ทราบว่าใบสั่งซื้อ PO-A บันทึกแล้วหรือไม่")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("กรุณาตรวจสอบใบสั่งซื้อ PO-A ก่อนส่งใหม่")), qPrintable(text));
        }
        QVERIFY(!kr.inTransaction());
    }

    // A commit whose answer was lost is settled by what identifies this upload, once the old
    // session can no longer commit: a COMMIT held up past the time-out is not stored (the old
    // session is ended before the read-back, so it never lands later); rows another program
    // changed meanwhile, or texts the server stored otherwise than sent, are stored.
    void lostCommitSettledByThisUpload_data()
    {
        QTest::addColumn<LineWay>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");  // committed, failed
        for (const auto &[mode, name] : {std::pair{LineWay::MultiRow, "multi-row"}, std::pair{LineWay::PerLine, "per line"}}) {
            QTest::addRow("COMMIT held past the time-out, %s", name) << mode << "late commit"
                                                                     << "failed";
            QTest::addRow("the supplier changes the description meanwhile, %s", name) << mode << "header changed"
                                                                                      << "committed";
            QTest::addRow("another desk changes a line meanwhile, %s", name) << mode << "line changed"
                                                                             << "committed";
            QTest::addRow("a line name with a lone surrogate, %s", name) << mode << "lone surrogate"
                                                                         << "committed";
            QTest::addRow("a description cut by a server without strict mode, %s", name)
                << mode << "cut without strict mode"
                << "committed";
        }
    }
    void lostCommitSettledByThisUpload()
    {
        QFETCH(LineWay, mode);
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(test::testServer().port));
        DbConnection kr(QStringLiteral("po-kr-proxy"), Provider::MySQL);
        krThroughProxy(kr, proxy);
        std::optional<PurchaseOrder> h = headerOf("PO-A");
        QVERIFY(h);
        QList<PurchaseOrderLine> ls = FindTPOOrder::lines(FindTPOOrder().orderLines(*erp_, "PO-A"));
        QCOMPARE(ls.size(), 2);
        const QStringList before = po::headerRows(), linesBefore = po::lineRows();
        // Builds a change for the proxy to run at the moment of the loss. The statement is copied
        // into the returned function, which is called later. It opens its own direct connection,
        // so the fault does not touch it.
        const auto meanwhile = [](const char *statement) {
            return [sql = QString::fromUtf8(statement)] {
                DbConnection other(QStringLiteral("po-other-program"), Provider::MySQL);
                pointAtTestServer(other, "kr_report");
                other.execute(sql);
            };
        };
        if (fault == u"late commit") {
            // The client gives up after 2 seconds while the proxy holds the COMMIT for 4, so the
            // statement is still on its way when the upload decides on the result.
            kr.setQueryTimeout(2);
            proxy.delayAt(QStringLiteral("^\\s*commit\\b"), 4000);
        } else if (fault == u"header changed") {
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost::Answer,
                         meanwhile("UPDATE zel_purchaseorder SET mydescription = 'แก้โดย Kerrow' WHERE docno = 'PO-A'"));
        } else if (fault == u"line changed") {
            // Has no condition on the row, so both lines change name and quantity. A read-back
            // that compared line contents would no longer recognise its own upload.
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost::Answer,
                         meanwhile("UPDATE zel_purchaseordersub SET itemname = 'แก้โดยโต๊ะอื่น', qty = 9 WHERE docno = 'PO-A'"));
        } else {
            if (fault == u"lone surrogate") {
                // Half of a surrogate pair has no valid UTF-8 form. The server stores a question
                // mark in its place, so the stored name differs from the one sent.
                ls[1].itemname = QString(QChar(0xD800)) + QStringLiteral("คอนกรีต");
            } else {
                // Without strict mode the server shortens an over-long header text with a warning
                // instead of refusing it. The setting holds for this session only.
                kr.execute(QStringLiteral("SET SESSION sql_mode = ''"));
                h->mydescription = QString(300, u'ค');
                ls[0].mydescription = QString(300, u'ง');
            }
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost::Answer);
        }
        // Declared outside the call so that the reported cuts can be looked at afterwards. It
        // stays empty when the upload throws.
        POUploadOutcome out;
        const CommitOutcome got = commitOutcome([&] { out = uploadPurchaseOrder(kr, *h, ls, "tester", lineWriter(mode)); });
        QVERIFY(proxy.lostDone());
        QVERIFY2(got.outcome == outcome, qPrintable(got.outcome + u'\n' + got.text));
        if (fault == u"late commit") {
            // Whatever the held COMMIT met on its way, nothing of the upload is there after it.
            QTRY_VERIFY_WITH_TIMEOUT(proxy.delayDone(), 20000);
            // Compared only after the held COMMIT has been let go. Looked at earlier, the tables
            // would be unchanged even if it could still take effect.
            QCOMPARE(po::headerRows(), before);
            QCOMPARE(po::lineRows(), linesBefore);
            // The message must name the time-out as the cause and, in the next check, say plainly
            // that the order was not saved.
            QVERIFY2(got.text.contains(QStringLiteral("ไม่ตอบภายใน 2 วินาที")), qPrintable(got.text));
            QVERIFY2(got.text.contains(QStringLiteral("ใบสั่งซื้อ PO-A ไม่ได้บันทึก")), qPrintable(got.text));
        } else {
            // The upload counts as stored although its rows may read differently by now: one
            // header, two lines, and an upload time within the last minute.
            QCOMPARE(po::headerRows().size(), 1);
            QCOMPARE(po::lineRows().size(), 2);
            QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE zel_update > NOW() - INTERVAL 1 MINUTE"), 1);
        }
        if (fault == u"cut without strict mode") {
            // The header's cut is reported as the line insert's cuts are, before them.
            QStringList cuts;
            for (const CutText &c : out.cuts)
                cuts << QStringLiteral("%1|%2|%3|%4").arg(c.line).arg(c.column).arg(c.sent).arg(c.stored);
            QCOMPARE(cuts, (QStringList{"0|mydescription|300|255", "1|mydescription|300|255"}));
            QVERIFY2(out.warningText().contains(QStringLiteral("หัวใบสั่งซื้อ คำอธิบาย mydescription: 300 ตัวอักษร ตัดเหลือ 255")),
                     qPrintable(out.warningText()));
            QVERIFY2(out.warningText().contains(QStringLiteral("บรรทัด 1 (A1) คำอธิบาย mydescription: 300 ตัวอักษร ตัดเหลือ 255")),
                     qPrintable(out.warningText()));
            QVERIFY2(out.otherWarnings.isEmpty(), qPrintable(out.otherWarnings.join(u'\n')));
            // The report is checked against the server itself: of the 300 characters sent, 255 are
            // in the column.
            QCOMPARE(count("SELECT CHAR_LENGTH(mydescription) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-A'"), 255);
        }
        if (fault == u"lone surrogate")
            QCOMPARE(query("SELECT itemname FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-A' AND roworder = 102")
                         .rows.value(0)
                         .value(0)
                         .toString(),
                     QStringLiteral("?คอนกรีต"));
        QVERIFY(!kr.inTransaction());
    }

    // ERP amounts are carried as their exact decimal text up to the bound values; the
    // exchange columns are doubles, so what they hold is the server's reading of that text.
    void amountsCarriedExactly_data()
    {
        QTest::addColumn<LineWay>("mode");
        QTest::addColumn<QString>("amount");
        // These have 18 and 19 digits, more than a double can hold. If a value passed through one
        // on its way, its text would come out changed.
        for (const char *amount : {"12345678901234.5678", "999999999999999.9999"}) {
            QTest::addRow("%s, multi-row", amount) << LineWay::MultiRow << QString::fromLatin1(amount);
            QTest::addRow("%s, per line", amount) << LineWay::PerLine << QString::fromLatin1(amount);
        }
    }
    void amountsCarriedExactly()
    {
        QFETCH(LineWay, mode);
        QFETCH(QString, amount);
        // The same amount goes into each money column of the header, and below into each number of
        // the line, so no column can take a less exact route unnoticed.
        const erp::Row sums{{"TotalAmount", amount}, {"DiscountAmount", amount}, {"NetAmount", amount}};
        po::header("PO-D", sums);
        po::line("PO-D", "D1", 1, 1, {{"Qty", amount}, {"Price", amount}, {"DiscountAmount", amount}, {"Amount", amount}});
        const ResultTable t = FindTPOOrder().orderHeaders(*erp_, kDay, kDay);
        int row = 0;
        while (row < t.rowCount() && t.text(row, "DocNO") != "PO-D")
            ++row;
        QVERIFY(row < t.rowCount());
        const PurchaseOrder h = FindTPOOrder::header(t, row);
        // Compared as text, digit for digit; a comparison as numbers would hide a rounding.
        QCOMPARE((QStringList{h.totalamount, h.discountamount, h.netamount}), (QStringList{amount, amount, amount}));
        const QList<PurchaseOrderLine> ls = FindTPOOrder::lines(FindTPOOrder().orderLines(*erp_, "PO-D"));
        QCOMPARE(ls.size(), 1);
        QCOMPARE((QStringList{ls[0].qty, ls[0].price, ls[0].discountamount, ls[0].amount}),
                 (QStringList{amount, amount, amount, amount}));
        QVERIFY(upload("PO-D", "tester", mode));
        const Params a{{"a", amount}};
        // Adding 0e0 makes the server read the text as a double, just as it did when filling the
        // column. 999999999999999.9999 becomes 1000000000000000 on both sides, while a comparison
        // with the exact decimal could fail.
        QCOMPARE(query("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-D' AND totalamount = :a + 0e0"
                       " AND discountamount = :a + 0e0 AND netamount = :a + 0e0",
                       a)
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 1);
        QCOMPARE(query("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-D' AND qty = :a + 0e0"
                       " AND price = :a + 0e0 AND discountamount = :a + 0e0 AND amount = :a + 0e0",
                       a)
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 1);
    }

    // A failure between the header and the lines stores nothing of that upload: neither
    // on a first upload nor over what an earlier one stored. The server refuses the lines
    // (a trigger) or the link drops as they go (the fault proxy).
    void failureStoresNothing_data()
    {
        QTest::addColumn<LineWay>("mode");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QString>("failure");
        // Two ways of writing, with and without an earlier upload, and two kinds of failure: eight
        // rows.
        for (const auto &[mode, name] : {std::pair{LineWay::MultiRow, "multi-row"}, std::pair{LineWay::PerLine, "per line"}})
            for (bool earlier : {false, true})
                for (const char *failure : {"lines refused", "link lost"})
                    QTest::addRow("%s, %s, %s", earlier ? "over an earlier upload" : "first upload", failure, name)
                        << mode << earlier << QString::fromLatin1(failure);
    }
    void failureStoresNothing()
    {
        QFETCH(LineWay, mode);
        QFETCH(bool, earlier);
        QFETCH(QString, failure);
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(test::testServer().port));
        DbConnection kr(QStringLiteral("po-kr-proxy"), Provider::MySQL);
        krThroughProxy(kr, proxy);
        if (earlier) {
            QVERIFY(uploadVia(kr, "PO-A", "tester", mode));
            // Changes the ERP first, so that the failing upload would write different values. A
            // part of it that stayed behind would then show in the comparison.
            changeErpAfterFirstUpload();
        }
        const QStringList headersBefore = po::headerRows(), linesBefore = po::lineRows();
        // The trigger goes again whatever the test meets.
        struct Refusal {
            // The trigger sits on the line table only: the header is already written when the
            // first line is refused, which is the point between the two that the test is after.
            Refusal()
            {
                exec("CREATE TRIGGER kr_report.refuse_lines BEFORE INSERT ON kr_report.zel_purchaseordersub"
                     " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'");
            }
            ~Refusal() { exec("DROP TRIGGER IF EXISTS kr_report.refuse_lines"); }
            // A copy would drop the trigger in its own destructor while the original still counts
            // on it.
            Refusal(const Refusal &) = delete;
            Refusal &operator=(const Refusal &) = delete;
        };
        // Made only for the case that needs it. As an optional it can also be ended before the end
        // of the function, yet still goes if a check returns early.
        std::optional<Refusal> refusal;
        if (failure == u"lines refused")
            refusal.emplace();
        // The pattern needs the sub at the end of the table name, so the header's insert into
        // zel_purchaseorder passes and the link drops at the first line statement.
        if (failure == u"link lost")
            proxy.loseAt(QStringLiteral("\\binto\\s+zel_purchaseordersub\\b"), test::FaultProxy::Lost::Statement);
        // Stays empty if nothing is thrown, and the check after the catch turns that into a
        // failure of the test.
        QString raised;
        try {
            uploadVia(kr, "PO-A", "second", mode);
        } catch (const Error &e) {
            raised = errorText(e);
        }
        QVERIFY(!raised.isEmpty());
        if (failure == u"lines refused")
            QVERIFY2(raised.contains(QStringLiteral("injected")), qPrintable(raised));
        else
            QVERIFY(proxy.lostDone());
        // Has to go before the third upload below, which would otherwise be refused as well.
        refusal.reset();
        QCOMPARE(po::headerRows(), headersBefore);
        QCOMPARE(po::lineRows(), linesBefore);
        QVERIFY(!kr.inTransaction());
        // The connection works on for the next upload.
        QVERIFY(uploadVia(kr, "PO-A", "third", mode));
        QCOMPARE(po::headerRows().size(), 1);
        // The bars on both sides match the whole user field, so the header now stored is the one
        // from the third upload.
        QVERIFY(po::headerRows().first().contains("|third|"));
    }

    // A value past the server's packet limit is refused before it is sent, with the order's
    // number: no lost link, nothing stored, no notice, and the same session uploads on.
    void tooLargeForTheServer()
    {
        std::optional<PurchaseOrder> h = headerOf("PO-A");
        QVERIFY(h);
        const qint64 limit = query("SELECT @@max_allowed_packet").rows.value(0).value(0).toLongLong();
        QVERIFY(limit > 0);
        // One mebibyte above the limit the server reports. Each x is one byte in UTF-8, so
        // characters and bytes are the same number and the text alone is too large.
        h->mydescription = QString(limit + 1024 * 1024, u'x');
        // It is given no server to connect to; the call needs the argument, but a failed upload
        // must not get as far as a notice.
        DbConnection zel(QStringLiteral("po-zel-unused"), Provider::MySQL);  // no notice goes
        // Compared twice below: a refusal before sending leaves the link as it is, while a packet
        // the server rejects would cost the connection.
        const int reconnects = kr_->reconnectCount();
        // Unlike upload(), this call hands the failure back as a text for the user, so there is
        // nothing to catch here.
        const FindTPOOrder::Outcome out = FindTPOOrder().uploadAndNotify(*erp_, *kr_, zel, *h, "tester", ChatSettings{});
        QVERIFY2(out.failure.startsWith(QStringLiteral("ใบสั่งซื้อ PO-A มีข้อมูลใหญ่เกินกว่าที่เซิร์ฟเวอร์")),
                 qPrintable(out.failure));
        // The limit is shown with English digit grouping, for example 16777216 as 16,777,216,
        // whatever locale the test runs in.
        QVERIFY2(out.failure.contains(QStringLiteral("max_allowed_packet %1 ไบต์").arg(QLocale(QLocale::English).toString(limit))),
                 qPrintable(out.failure));
        // The wording of a lost link must not appear: the user should learn that the data is too
        // large, not look for a network fault.
        QVERIFY(!out.failure.contains(QStringLiteral("ขาดหาย")));
        QCOMPARE(out.notices.line.outcome, QString());
        QCOMPARE(po::headerRows(), QStringList());
        QCOMPARE(po::lineRows(), QStringList());
        QCOMPARE(kr_->reconnectCount(), reconnects);
        QVERIFY(!kr_->inTransaction());
        QVERIFY(upload("PO-A", "tester"));
        QCOMPARE(po::headerRows().size(), 1);
        QCOMPARE(kr_->reconnectCount(), reconnects);
    }

    // Multi-row statements, whole or cut to a small packet, leave exactly the rows that
    // one statement per line leaves: on the first upload and on a repeat after changes.
    void bothWaysLeaveSameRows_data()
    {
        QTest::addColumn<qint64>("packet");
        QTest::addColumn<int>("minStatements");
        QTest::addColumn<int>("maxStatements");
        // A packet size of 0 stands for the server's own limit, which the 60 lines are expected to
        // fit in one statement.
        QTest::newRow("the server's packet limit: one statement") << qint64(0) << 1 << 1;
        // At least 3 shows that the lines were really split, and at most 59 that statements still
        // carry more than one line on average, since one each would make 60.
        QTest::newRow("a 4 KB packet: cut into chunks") << qint64(4096) << 3 << 59;
    }
    void bothWaysLeaveSameRows()
    {
        QFETCH(qint64, packet);
        QFETCH(int, minStatements);
        QFETCH(int, maxStatements);
        const auto change = [] {
            // Row numbers divisible by 3 start at 2001, so B001 becomes B001-LONGER-THAN-15, 19
            // characters, stored as B001-LONGER-THA. The code changes while the row number stays,
            // so the stored row must be updated and not doubled.
            exec("UPDATE zel63.BCPurchaseOrderSub SET Qty = Qty + 0.5, ItemCode = CONCAT(ItemCode, '-LONGER-THAN-15')"
                 " WHERE DocNo = 'PO-BIG' AND roworder % 3 = 0");
            // Divisible by 7 are 2002, 2009 and so on up to 2058: nine lines that the second read
            // leaves out and the exchange keeps.
            exec("UPDATE zel63.BCPurchaseOrderSub SET IsCancel = 1 WHERE DocNo = 'PO-BIG' AND roworder % 7 = 0");
            for (int i = 60; i < 70; ++i)
                po::line("PO-BIG", QStringLiteral("N%1").arg(i), 1, 1, {{"roworder", 2000 + i}});
        };
        // One full run for a way of writing: fill, upload, change, upload again. fillErp() clears
        // the tables at the start, so the second run meets the same state as the first.
        const auto run = [&](LineWay mode) {
            fillErp();
            po::header("PO-BIG", {{"roworder", 20}});
            // Quantities and prices differ from line to line, so rows mixed up between chunks
            // would show. The Thai names make each line long enough in bytes to fill a small
            // packet soon.
            for (int i = 0; i < 60; ++i)
                po::line("PO-BIG", QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0')), i + 1, 10.125 * i,
                         {{"roworder", 2000 + i}, {"ItemName", QStringLiteral("คอนกรีตผสมเสร็จ ‘สูตร %1’ ยาวพอสมควร").arg(i)}});
            const LineWriter o = lineWriter(mode, packet);
            const FindTPOOrder f;
            const ResultTable headers = f.orderHeaders(*erp_, kDay, kDay);
            int row = 0;
            while (headers.text(row, "DocNO") != u"PO-BIG")
                ++row;
            const int first = uploadPurchaseOrder(*kr_, FindTPOOrder::header(headers, row),
                                                  FindTPOOrder::lines(f.orderLines(*erp_, "PO-BIG")), "tester", o)
                                  .statements;
            // Kept before the change, so a difference on the first upload is not covered up by the
            // second.
            const QStringList afterFirst = po::lineRows();
            change();
            // The header from the first search is used again, as the change touches lines only;
            // the lines are read anew to pick it up.
            uploadPurchaseOrder(*kr_, FindTPOOrder::header(headers, row),
                                FindTPOOrder::lines(f.orderLines(*erp_, "PO-BIG")), "tester", o);
            return std::tuple{first, afterFirst, po::lineRows(), po::headerRows()};
        };
        // One statement per line is the reference, since it does no grouping; the multi-row result
        // is measured against it.
        const auto [perStatements, perFirst, perRepeat, perHeaders] = run(LineWay::PerLine);
        const auto [multiStatements, multiFirst, multiRepeat, multiHeaders] = run(LineWay::MultiRow);
        QCOMPARE(perStatements, 60);
        QVERIFY2(multiStatements >= minStatements && multiStatements <= maxStatements, qPrintable(QString::number(multiStatements)));
        QCOMPARE(perFirst.size(), 60);
        // The first 60 rows, the cancelled and renamed ones included, plus the 10 added. More
        // would mean that an update had inserted a second row.
        QCOMPARE(perRepeat.size(), 70);
        QCOMPARE(multiFirst, perFirst);
        QCOMPARE(multiRepeat, perRepeat);
        QCOMPARE(multiHeaders, perHeaders);
    }
};

// Runs without a GUI application object, so no display is needed. The moc include below belongs to
// a Q_OBJECT class defined in a source file and has to follow the class.
QTEST_GUILESS_MAIN(TestPoUpload)
#include "test_po_upload.moc"
