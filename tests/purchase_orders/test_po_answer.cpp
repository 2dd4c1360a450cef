// Kerrow's sale orders against the uploaded purchase orders, line by line, on the private
// server: the list's answer states, the promised date, and each kind of difference; and a
// LINE notice that may have arrived, sent again under its key.
#include "data/ChatNotifier.h"
#include "data/DbConnection.h"
#include "http_sink/HttpSink.h"
#include "purchase_orders/AnswerCompare.h"
#include "purchase_orders/FindTPOOrder.h"
#include "purchase_orders/PONotices.h"
#include "purchase_orders/POList.h"
#include "purchase_orders/POStates.h"
#include "purchase_orders/PoKit.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

const QDate kDay(2026, 3, 10);
const QString kSo = QStringLiteral("SO6903-0001");

// "item|qty|price" or "item|qty|price|amount"; the amount is qty × price unless given.
struct Line {
    QString item;
    double qty = 0, price = 0, amount = 0;
};
Line lineOf(const QString &text)
{
    const QStringList p = text.split(u'|');
    Line l{p.at(0), p.at(1).toDouble(), p.at(2).toDouble(), 0};
    l.amount = p.size() > 3 ? p.at(3).toDouble() : l.qty * l.price;
    return l;
}

// "item|what" per compared line, the net amounts last.
QStringList words(const AnswerCheck &c)
{
    QStringList out;
    const ResultTable t = answerTable(c);
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.text(r, "itemcode") + u'|' + t.text(r, "what");
    return out;
}

}  // namespace

class TestPoAnswer : public QObject {
    Q_OBJECT
    std::unique_ptr<DbConnection> erp_, kr_, zel_;
    std::unique_ptr<RecordingSeam> seam_;
    int row_ = 900;  // the ERP's line numbers, unique across orders

    // The order in the ERP and uploaded as the finder does it, its lines in the order given.
    void uploaded(const QString &docno, const QStringList &lines, double net)
    {
        po::header(docno, {{"DocDate", "2026-03-10 09:30:00"}, {"NetAmount", net}});
        for (const QString &text : lines) {
            const Line l = lineOf(text);
            po::line(docno, l.item, l.qty, l.price, {{"roworder", ++row_}, {"Amount", l.amount}});
        }
        const FindTPOOrder f;
        const ResultTable h = f.liveOrder(*erp_, docno);
        QCOMPARE(h.rowCount(), 1);
        f.upload(*erp_, *kr_, FindTPOOrder::header(h, 0), "demo");
    }
    // Kerrow's answer: the number in the order, and the sale order with its lines (none: no
    // sale order at all).
    void answer(const QString &docno, const QString &so, const std::optional<QStringList> &lines, double net,
                const QString &due = QStringLiteral("2026-03-20"))
    {
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = :so WHERE docno = :d", {{"so", so}, {"d", docno}});
        if (!lines)
            return;
        exec("INSERT INTO kr_report.kr_saleorder (docno, docdate, arcode, duedate, salecode, mydescription, sostatus,"
             " sumofitemamount, afterdiscount, beforetaxamount, taxamount, totalamount, netamount)"
             " VALUES (:so, '2026-03-11', 'AR-VB001', :due, 'S-07', 'ตามใบสั่งซื้อ', 1, 0, 0, 0, 0, :net, :net)",
             {{"so", so}, {"due", due}, {"net", net}});
        int row = 0;
        for (const QString &text : *lines) {
            const Line l = lineOf(text);
            exec("INSERT INTO kr_report.kr_saleordersub (roworder, docno, docdate, arcode, itemcode, itemname, qty, price,"
                 " discountamount, amount, netamount, unitcode, sostatus)"
                 " VALUES (:r, :so, '2026-03-11', 'AR-VB001', :item, 'คอนกรีต', :qty, :price, 0, :amount, :amount, 3, 1)",
                 {{"r", ++row}, {"so", so}, {"item", l.item}, {"qty", l.qty}, {"price", l.price}, {"amount", l.amount}});
        }
    }
    POList::Listing listDay(bool answers = true)
    {
        return POList().search(*kr_, *erp_, {false, kDay, kDay, answers}, 24);
    }

private slots:
    void initTestCase()
    {
        erp_ = std::make_unique<DbConnection>("answer-erp", Provider::MySQL);
        kr_ = std::make_unique<DbConnection>("answer-kr", Provider::MySQL);
        pointAtTestServer(*erp_, po::kErp);
        pointAtTestServer(*kr_, "kr_report");
        zel_ = std::make_unique<DbConnection>("answer-zel", Provider::MySQL);
        pointAtTestServer(*zel_, "zel");
    }
    void init()
    {
        seam_ = std::make_unique<RecordingSeam>();
        po::clearAll();
    }
    void cleanup() { seam_.reset(); }

    // Each kind of difference, several lines of one item, the rounding at its edge.
    void comparison_data()
    {
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<QStringList>("answered");
        QTest::addColumn<double>("soNet");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("found");
        const QStringList two{"K1|2|100", "K2|1|50"};
        QTest::newRow("as ordered") << two << two << 250.0 << "ตอบตรง"
                                    << QStringList{"K1|ตรง", "K2|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("quantity") << two << QStringList{"K1|3|100", "K2|1|50"} << 350.0 << "ตอบไม่ตรง"
                                  << QStringList{"K1|จำนวนต่าง", "K2|ตรง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        QTest::newRow("price") << two << QStringList{"K1|2|110", "K2|1|50"} << 250.0 << "ตอบไม่ตรง"
                               << QStringList{"K1|ราคาต่าง", "K2|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("quantity and price") << two << QStringList{"K1|3|110", "K2|1|50"} << 380.0 << "ตอบไม่ตรง"
                                            << QStringList{"K1|จำนวนต่าง, ราคาต่าง", "K2|ตรง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        QTest::newRow("amount alone (a discount)") << two << QStringList{"K1|2|100|190", "K2|1|50"} << 240.0 << "ตอบไม่ตรง"
                                                   << QStringList{"K1|มูลค่าต่าง", "K2|ตรง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        QTest::newRow("only the net amount") << two << two << 267.5 << "ตอบไม่ตรง"
                                             << QStringList{"K1|ตรง", "K2|ตรง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        QTest::newRow("line missing") << two << QStringList{"K1|2|100"} << 250.0 << "ตอบไม่ตรง"
                                      << QStringList{"K1|ตรง", "K2|ไม่มีใน SO", "ยอดสุทธิ|ตรง"};
        QTest::newRow("line added") << two << QStringList{"K1|2|100", "K2|1|50", "K3|4|10"} << 250.0 << "ตอบไม่ตรง"
                                    << QStringList{"K1|ตรง", "K2|ตรง", "K3|Kerrow เพิ่ม", "ยอดสุทธิ|ตรง"};
        QTest::newRow("answered in another order") << two << QStringList{"K2|1|50", "K1|2|100"} << 250.0 << "ตอบตรง"
                                                   << QStringList{"K1|ตรง", "K2|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("item code in other case and blanks") << two << QStringList{" k1 |2|100", "K2|1|50"} << 250.0
                                                            << "ตอบตรง" << QStringList{"K1|ตรง", "K2|ตรง", "ยอดสุทธิ|ตรง"};
        // Several lines of one item: alike ones pair first, the rest in their order.
        const QStringList twice{"K1|2|100", "K1|5|100"};
        QTest::newRow("one item twice, swapped") << twice << QStringList{"K1|5|100", "K1|2|100"} << 700.0 << "ตอบตรง"
                                                 << QStringList{"K1|ตรง", "K1|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("one item twice, one changed") << twice << QStringList{"K1|5|100", "K1|3|100"} << 800.0 << "ตอบไม่ตรง"
                                                     << QStringList{"K1|จำนวนต่าง", "K1|ตรง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        QTest::newRow("one item twice, one answered") << twice << QStringList{"K1|5|100"} << 500.0 << "ตอบไม่ตรง"
                                                      << QStringList{"K1|ไม่มีใน SO", "K1|ตรง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        QTest::newRow("one item twice, both changed in order")
            << twice << QStringList{"K1|3|100", "K1|6|100"} << 900.0 << "ตอบไม่ตรง"
            << QStringList{"K1|จำนวนต่าง", "K1|จำนวนต่าง", "ยอดสุทธิ|ยอดสุทธิต่าง"};
        // Floating point on both sides: four decimals for quantities and prices, two for amounts.
        QTest::newRow("float noise") << QStringList{"K1|0.3|100|30"} << QStringList{"K1|0.30000000000000004|99.99999999|30.000000001"}
                                     << 30.0 << "ตอบตรง" << QStringList{"K1|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("fifth decimal of a price") << QStringList{"K1|1|2.675|2.675"} << QStringList{"K1|1|2.67504|2.675"}
                                                  << 2.675 << "ตอบตรง" << QStringList{"K1|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("fourth decimal of a price") << QStringList{"K1|1|2.675|2.675"} << QStringList{"K1|1|2.6751|2.675"}
                                                   << 2.675 << "ตอบไม่ตรง" << QStringList{"K1|ราคาต่าง", "ยอดสุทธิ|ตรง"};
        // 1.005 is stored a hair below itself; written the same on both sides, it stays the same.
        QTest::newRow("half a satang, written alike") << QStringList{"K1|1|1.005|1.005"} << QStringList{"K1|1|1.005|1.005"}
                                                      << 1.005 << "ตอบตรง" << QStringList{"K1|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("half a satang apart") << QStringList{"K1|1|200|200"} << QStringList{"K1|1|200|200.005"} << 200.0
                                             << "ตอบไม่ตรง" << QStringList{"K1|มูลค่าต่าง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("under half a satang apart") << QStringList{"K1|1|200|200"} << QStringList{"K1|1|200|200.0049"}
                                                   << 200.0049 << "ตอบตรง" << QStringList{"K1|ตรง", "ยอดสุทธิ|ตรง"};
        QTest::newRow("sale order without lines") << two << QStringList{} << 250.0 << "ตอบไม่ตรง"
                                                  << QStringList{"K1|ไม่มีใน SO", "K2|ไม่มีใน SO", "ยอดสุทธิ|ตรง"};
    }
    void comparison()
    {
        QFETCH(QStringList, ordered);
        QFETCH(QStringList, answered);
        QFETCH(double, soNet);
        QFETCH(QString, state);
        QFETCH(QStringList, found);
        double net = 0;
        for (const QString &l : ordered)
            net += lineOf(l).amount;
        uploaded("PO-A", ordered, net);
        answer("PO-A", kSo, answered, soNet);
        // An order still waiting beside it is not compared and costs nothing.
        uploaded("PO-W", {"W1|1|5"}, 5);
        const POList::Listing l = listDay();
        QCOMPARE(l.answerError, QString());
        QCOMPARE(l.statements, 4);  // the list, its lines, the ERP, the sale orders
        QCOMPARE(l.answers.size(), 1);
        QCOMPARE(words(l.answers.value("PO-A")), found);
        const int a = l.rows.text(0, "docno") == u"PO-A" ? 0 : 1;
        QCOMPARE(l.rows.text(a, po_state::stateField), state);
        QCOMPARE(l.rows.text(a, po_state::flaggedField), state == u"ตอบตรง" ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(l.rows.value(a, po_state::dueField).toDate(), QDate(2026, 3, 20));
        QCOMPARE(l.rows.text(1 - a, po_state::stateField), QStringLiteral("รอ SO"));
        QVERIFY(l.rows.value(1 - a, po_state::dueField).isNull());
    }

    // Pointing at a difference shows both sides' values in full, not as the grid rounds them.
    void bothValuesInFull()
    {
        uploaded("PO-H", {"K1|2|100.12345"}, 200.25);
        answer("PO-H", kSo, QStringList{"K1|2.5|100.12349|250.31"}, 250.31);
        const ResultTable t = answerTable(listDay().answers.value("PO-H"));
        QCOMPARE(t.text(0, "what"), QStringLiteral("จำนวนต่าง"));
        QCOMPARE(t.text(0, "hint"), QStringLiteral("K1 คอนกรีต 240 ksc K1\nสั่ง: จำนวน 2, ราคา 100.1235, มูลค่า 200.2469\n"
                                                   "Kerrow: จำนวน 2.5, ราคา 100.12349, มูลค่า 250.31"));
        QCOMPARE(t.text(1, "hint"), QStringLiteral("สั่ง: ยอดสุทธิ 200.25\nKerrow: ยอดสุทธิ 250.31"));
    }

    // A number Kerrow gave that names no sale order: not as ordered, nothing to pair, no date.
    void saleOrderNumberWithoutSaleOrder()
    {
        uploaded("PO-N", {"K1|1|10"}, 10);
        answer("PO-N", kSo, std::nullopt, 0);
        const POList::Listing l = listDay();
        QCOMPARE(l.statements, 4);
        QCOMPARE(l.answers.value("PO-N").verdict, AnswerCheck::Verdict::NoSaleOrder);
        QCOMPARE(words(l.answers.value("PO-N")), QStringList());
        QCOMPARE(l.rows.text(0, po_state::stateField), QStringLiteral("ตอบไม่ตรง"));
        QVERIFY(l.rows.value(0, po_state::dueField).isNull());
    }

    // One sale order answering two orders is read once and compared with each.
    void oneSaleOrderForTwoOrders()
    {
        uploaded("PO-1", {"K1|1|10"}, 10);
        uploaded("PO-2", {"K1|2|10"}, 20);
        answer("PO-1", kSo, QStringList{"K1|1|10"}, 10);
        answer("PO-2", kSo, std::nullopt, 0);
        const POList::Listing l = listDay();
        QCOMPARE(l.statements, 4);
        QCOMPARE(words(l.answers.value("PO-1")), (QStringList{"K1|ตรง", "ยอดสุทธิ|ตรง"}));
        QCOMPARE(words(l.answers.value("PO-2")), (QStringList{"K1|จำนวนต่าง", "ยอดสุทธิ|ยอดสุทธิต่าง"}));
    }

    // What the ERP comparison finds stands above the answer; without answers no statement.
    void erpStatesStandAbove()
    {
        uploaded("PO-E", {"K1|1|10"}, 10);
        answer("PO-E", kSo, QStringList{"K1|1|10"}, 10);
        exec("UPDATE zel63.BCPurchaseOrder SET NetAmount = 12 WHERE DocNo = 'PO-E'");
        QCOMPARE(listDay().rows.text(0, po_state::stateField), QStringLiteral("แก้ไขใน ERP"));
        exec("UPDATE zel63.BCPurchaseOrder SET IsCancel = 1 WHERE DocNo = 'PO-E'");
        QCOMPARE(listDay().rows.text(0, po_state::stateField), QStringLiteral("ยกเลิกใน ERP"));
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = NULL");
        QCOMPARE(listDay().statements, 3);
    }

    // The same search without the answer's comparison: "ตอบแล้ว", one statement fewer.
    void withoutTheAnswers()
    {
        uploaded("PO-X", {"K1|1|10"}, 10);
        answer("PO-X", kSo, QStringList{"K1|2|10"}, 20);
        const POList::Listing l = listDay(false);
        QCOMPARE(l.statements, 3);
        QVERIFY(l.answers.isEmpty());
        QCOMPARE(l.rows.text(0, po_state::stateField), QStringLiteral("ตอบแล้ว"));
    }

    // The sale orders cannot be read: the other states stay, the answers show "ตอบแล้ว".
    void saleOrdersUnreadable()
    {
        uploaded("PO-U", {"K1|1|10"}, 10);
        answer("PO-U", kSo, QStringList{"K1|1|10"}, 10);
        exec("RENAME TABLE kr_report.kr_saleordersub TO kr_report.kr_saleordersub_away");
        const auto back = qScopeGuard([] { exec("RENAME TABLE kr_report.kr_saleordersub_away TO kr_report.kr_saleordersub"); });
        const POList::Listing l = listDay();
        QVERIFY2(l.answerError.contains("kr_saleordersub", Qt::CaseInsensitive), qPrintable(l.answerError));
        QCOMPARE(l.comparisonError, QString());
        QCOMPARE(l.checks.size(), 1);
        QCOMPARE(l.rows.text(0, po_state::stateField), QStringLiteral("ตอบแล้ว"));
    }

    // A push whose answer was lost keeps its retry key for the order; the next LINE notice of
    // that order carries it and LINE's 409 counts as sent. Each outcome is in the log as an
    // action (or "ส่งแล้ว") with its detail.
    void lostAnswerSentAgain()
    {
        zel::test::HttpSink sink;
        exec("DELETE FROM zel.zel_notice_log");
        exec("DELETE FROM zel.line_token");
        exec("INSERT INTO zel.line_token (token_text) VALUES ('lt-token')");
        ChatSettings s;
        s.lineForm = ChatSettings::LineForm::Messaging;
        s.linePushEndpoint = sink.url("/v2/bot/message/push");
        s.lineTo = "Cgroup";
        s.lineTimeoutMs = 1000;
        QVERIFY(sink.setFailure("timeout"));
        ChatNotifier chat(s);
        const po_notice::Channel first = po_notice::sendAgain(chat, *zel_, *kr_, "PO-K", true);
        QVERIFY(!first.sent);
        QCOMPARE(first.outcome, QStringLiteral("ส่งใหม่ได้"));
        QVERIFY2(first.error.startsWith("ส่งใหม่ได้: ส่งข้อความถึง LINE Messaging API ไม่ได้"), qPrintable(first.error));
        QVERIFY2(first.error.contains("(LINE Messaging API: timed out"), qPrintable(first.error));
        QVERIFY(sink.setFailure("none"));
        ChatNotifier later(s);  // a later send, as a new window's would be
        const po_notice::Channel again = po_notice::sendAgain(later, *zel_, *kr_, "PO-K", true);
        QVERIFY(again.sent);
        QCOMPARE(sink.requests().size(), 2);
        QCOMPARE(sink.requests().at(1).header("X-Line-Retry-Key"), sink.requests().at(0).header("X-Line-Retry-Key"));
        // Another order's notice is no resend: a key of its own.
        QVERIFY(po_notice::sendAgain(later, *zel_, *kr_, "PO-OTHER", true).sent);
        QCOMPARE(notice_log::record(*zel_, "demo", {first.attempt, again.attempt}), QString());
        QVERIFY(sink.requests().at(2).header("X-Line-Retry-Key") != sink.requests().at(0).header("X-Line-Retry-Key"));
        const ResultTable log = query("SELECT outcome, http_status, detail FROM zel.zel_notice_log WHERE docno = 'PO-K' ORDER BY id");
        QCOMPARE(log.rowCount(), 2);
        QCOMPARE(log.text(0, "outcome"), QStringLiteral("ส่งใหม่ได้"));
        QVERIFY(log.value(0, "http_status").isNull());
        QVERIFY2(log.text(0, "detail").startsWith("ส่งข้อความถึง LINE Messaging API ไม่ได้"), qPrintable(log.text(0, "detail")));
        QCOMPARE(log.text(1, "outcome"), QStringLiteral("ส่งแล้ว"));
        QCOMPARE(log.text(1, "http_status"), QStringLiteral("409"));
        QVERIFY2(log.text(1, "detail").contains("409"), qPrintable(log.text(1, "detail")));
    }
};

QTEST_GUILESS_MAIN(TestPoAnswer)
#include "test_po_answer.moc"
