// The exchange list's states, its all-open search, its comparison with the ERP and the
// notice log, on the private server: what the window shows, without the window.
#include "base/Errors.h"
#include "data/ChatNotifier.h"
#include "data/DbConnection.h"
#include "purchase_orders/FindTPOOrder.h"
#include "purchase_orders/NoticeLog.h"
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

// Columns of the listed rows, one text a row: "docno|state|waited|flagged".
QStringList states(const ResultTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << QStringList{t.text(r, "docno"), t.text(r, po_state::stateField), t.text(r, po_state::waitedField),
                           t.text(r, po_state::flaggedField)}
                   .join(u'|');
    return out;
}

QStringList differences(const ErpCheck &c)
{
    QStringList out;
    for (const ErpDifference &d : c.differences)
        out << QStringList{d.line, d.erp, d.exchange, d.what}.join(u'|');
    return out;
}

}  // namespace

class TestPoList : public QObject {
    Q_OBJECT
    std::unique_ptr<DbConnection> erp_, kr_, zel_;
    std::unique_ptr<RecordingSeam> seam_;

    // The real upload of an ERP order, as the finder and "ส่งใหม่" do it.
    void upload(const QString &docno)
    {
        const FindTPOOrder f;
        const ResultTable h = f.liveOrder(*erp_, docno);
        QCOMPARE(h.rowCount(), 1);
        f.upload(*erp_, *kr_, FindTPOOrder::header(h, 0), "demo");
    }
    // An order in both places alike, uploaded `hoursAgo` by the server's clock.
    void sameOrder(const QString &docno, double hoursAgo, const QString &so = {})
    {
        po::header(docno, {{"DocDate", "2026-03-10 09:30:00"}});
        upload(docno);
        exec("UPDATE kr_report.zel_purchaseorder SET zel_update = NOW() - INTERVAL :m MINUTE, kr_saleorder = :so"
             " WHERE docno = :d",
             {{"m", qRound(hoursAgo * 60)}, {"so", so.isEmpty() ? QVariant() : QVariant(so)}, {"d", docno}});
    }
    POList::Listing listDay(int answerHours = 24)
    {
        return POList().search(*kr_, *erp_, {false, kDay, kDay}, answerHours);
    }

private slots:
    // Every case through the MySQL path and through QODBC.
    void initTestCase_data()
    {
        test::addErpPathColumn();
        test::addErpPathRows();
    }
    void initTestCase()
    {
        kr_ = std::make_unique<DbConnection>("list-kr", Provider::MySQL);
        zel_ = std::make_unique<DbConnection>("list-zel", Provider::MySQL);
        pointAtTestServer(*kr_, "kr_report");
        pointAtTestServer(*zel_, "zel");
    }
    void init()
    {
        // A session on the global row's path, the same for each of its cases.
        QFETCH_GLOBAL(test::ErpPath, path);
        if (!erp_ || erp_->provider() != test::providerOf(path)) {
            erp_ = std::make_unique<DbConnection>("list-erp", test::providerOf(path));
            test::setErpPath(*erp_, path);
            pointAtTestServer(*erp_, po::kErp);
        }
        seam_ = std::make_unique<RecordingSeam>();
        po::clearAll();
        exec("DELETE FROM zel.zel_notice_log");
    }
    void cleanup() { seam_.reset(); }

    // Waiting, answered and late by the server's clock and the setting.
    void statesOfOrders_data()
    {
        QTest::addColumn<double>("hoursAgo");
        QTest::addColumn<QString>("so");
        QTest::addColumn<int>("answerHours");
        QTest::addColumn<QString>("shown");  // state|waited|flagged
        QTest::newRow("just sent") << 0.3 << "" << 24 << "รอ SO|18 นาที|0";
        QTest::newRow("waiting") << 5.0 << "" << 24 << "รอ SO|5 ชม.|0";
        QTest::newRow("at the limit") << 23.9 << "" << 24 << "รอ SO|23 ชม.|0";
        QTest::newRow("late") << 51.0 << "" << 24 << "เกินกำหนด|2 วัน 3 ชม.|1";
        QTest::newRow("late by the setting") << 5.0 << "" << 4 << "เกินกำหนด|5 ชม.|1";
        QTest::newRow("whole days") << 72.0 << "" << 24 << "เกินกำหนด|3 วัน|1";
        // A number without its sale order is no answer as ordered (the comparison: test_po_answer).
        QTest::newRow("answered") << 2.0 << "SO6912-0001" << 24 << "ตอบไม่ตรง||1";
        QTest::newRow("answered late") << 100.0 << "SO6912-0002" << 24 << "ตอบไม่ตรง||1";
        // An upload the desktop dated ahead of the server (a wrong clock elsewhere) is not late.
        QTest::newRow("uploaded in the future") << -30.0 << "" << 1 << "รอ SO|0 นาที|0";
    }
    void statesOfOrders()
    {
        QFETCH(double, hoursAgo);
        QFETCH(QString, so);
        QFETCH(int, answerHours);
        QFETCH(QString, shown);
        sameOrder("PO-S", hoursAgo, so);
        const POList::Listing l = listDay(answerHours);
        QCOMPARE(l.comparisonError, QString());
        QCOMPARE(states(l.rows), QStringList{"PO-S|" + shown});
        QCOMPARE(l.statements, so.isEmpty() ? 3 : 4);  // the list, its lines, the ERP, the sale orders
    }

    // Every order still waiting, whatever its date, the longest waiting first.
    void allOpenOrders()
    {
        sameOrder("PO-NEW", 1);
        sameOrder("PO-OLD", 80);
        sameOrder("PO-MID", 30);
        sameOrder("PO-DONE", 90, "SO-1");
        exec("UPDATE kr_report.zel_purchaseorder SET docdate = '2025-01-05' WHERE docno = 'PO-OLD'");
        exec("UPDATE kr_report.zel_purchaseorder SET kr_saleorder = '' WHERE docno = 'PO-NEW'");
        const POList::Listing l = POList().search(*kr_, *erp_, {true, {}, {}}, 24);
        QCOMPARE(states(l.rows), (QStringList{"PO-OLD|เกินกำหนด|3 วัน 8 ชม.|1", "PO-MID|เกินกำหนด|1 วัน 6 ชม.|1",
                                              "PO-NEW|รอ SO|1 ชม.|0"}));
    }

    // Each listed order against the ERP now, all in one statement.
    void comparison_data()
    {
        QTest::addColumn<QString>("change");  // applied to the ERP after the upload
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("unchanged") << ""
                                   << "รอ SO" << QStringList();
        QTest::newRow("amount changed")
            << "UPDATE zel63.BCPurchaseOrder SET NetAmount = 1200 WHERE DocNo = 'PO-K'"
            << "แก้ไขใน ERP"
            << QStringList{"ยอดสุทธิ|1,200.00|1,059.27|แก้ไขยอดสุทธิ"};
        QTest::newRow("line added") << "INSERT INTO zel63.BCPurchaseOrderSub (roworder, DocNo, APCode, ItemCode, Qty,"
                                       " Amount, IsCancel) VALUES (903, 'PO-K', '10-KR-0001', 'K3', 4, 40, 0)"
                                    << "แก้ไขใน ERP" << QStringList{"K3 (แถว 903)|K3 × 4 = 40.00||เพิ่มใน ERP"};
        QTest::newRow("line removed") << "UPDATE zel63.BCPurchaseOrderSub SET IsCancel = 1 WHERE roworder = 902"
                                      << "แก้ไขใน ERP" << QStringList{"K2 (แถว 902)||K2 × 1 = 50.00|ลบใน ERP"};
        QTest::newRow("line changed")
            << "UPDATE zel63.BCPurchaseOrderSub SET Qty = 3, Amount = 300 WHERE roworder = 901"
            << "แก้ไขใน ERP"
            << QStringList{"K1 (แถว 901)|K1 × 3 = 300.00|K1 × 2 = 200.00|แก้ไขจำนวน, มูลค่า"};
        QTest::newRow("item replaced")
            << "UPDATE zel63.BCPurchaseOrderSub SET ItemCode = 'K9' WHERE roworder = 902"
            << "แก้ไขใน ERP"
            << QStringList{"K9 (แถว 902)|K9 × 1 = 50.00|K2 × 1 = 50.00|แก้ไขรหัสสินค้า"};
        QTest::newRow("header cancelled") << "UPDATE zel63.BCPurchaseOrder SET IsCancel = 1 WHERE DocNo = 'PO-K'"
                                          << "ยกเลิกใน ERP" << QStringList{"ใบสั่งซื้อ|ยกเลิก|PO-K|ยกเลิกใน ERP"};
        QTest::newRow("deleted in the ERP") << "DELETE FROM zel63.BCPurchaseOrder WHERE DocNo = 'PO-K'"
                                            << "ไม่มีใน ERP" << QStringList{"ใบสั่งซื้อ||PO-K|ไม่พบใน ERP (ถูกลบ)"};
        QTest::newRow("another supplier's line") << "UPDATE zel63.BCPurchaseOrderSub SET APCode = '10-SC-0002'"
                                                    " WHERE roworder = 902"
                                                 << "แก้ไขใน ERP" << QStringList{"K2 (แถว 902)||K2 × 1 = 50.00|ลบใน ERP"};
    }
    void comparison()
    {
        QFETCH(QString, change);
        QFETCH(QString, state);
        QFETCH(QStringList, found);
        po::header("PO-K", {{"NetAmount", 1059.27}});
        po::line("PO-K", "K1", 2, 100, {{"roworder", 901}});
        po::line("PO-K", "K2", 1, 50, {{"roworder", 902}});
        po::line("PO-K", "KX", 1, 1, {{"roworder", 900}, {"IsCancel", 1}});  // never uploaded, never compared
        // An order that stays alike beside it.
        po::header("PO-Z");
        po::line("PO-Z", "Z1", 1, 5, {{"roworder", 909}});
        upload("PO-K");
        upload("PO-Z");
        if (!change.isEmpty())
            exec(change);
        const POList::Listing l = listDay();
        QCOMPARE(l.comparisonError, QString());
        QCOMPARE(l.statements, 3);
        QCOMPARE(states(l.rows).size(), 2);
        QCOMPARE(l.rows.text(0, po_state::stateField) + l.rows.text(1, po_state::stateField),
                 (l.rows.text(0, "docno") == u"PO-K" ? state + "รอ SO" : "รอ SO" + state));
        QCOMPARE(differences(l.checks.value("PO-K")), found);
        QCOMPARE(differences(l.checks.value("PO-Z")), QStringList());
        QCOMPARE(l.checks.value("PO-K").uploadable(), !state.startsWith(u"ยกเลิก") && !change.startsWith(u"DELETE"));
    }

    // The ERP cannot be reached: every order keeps its other states, and the list says why.
    void comparisonFails()
    {
        sameOrder("PO-F", 30);
        exec("RENAME TABLE zel63.BCPurchaseOrderSub TO zel63.BCPurchaseOrderSub_away");
        const auto back = qScopeGuard([] { exec("RENAME TABLE zel63.BCPurchaseOrderSub_away TO zel63.BCPurchaseOrderSub"); });
        const POList::Listing l = listDay();
        QVERIFY2(l.comparisonError.contains("BCPurchaseOrderSub", Qt::CaseInsensitive), qPrintable(l.comparisonError));
        QVERIFY(l.checks.isEmpty());
        QCOMPARE(states(l.rows), QStringList{"PO-F|เกินกำหนด|1 วัน 6 ชม.|1"});
    }

    // More orders than one statement takes: several statements, the same verdicts.
    void manyOrdersInRuns()
    {
        QStringList docnos;
        for (int i = 0; i < 1005; ++i)
            docnos << QStringLiteral("PO-%1").arg(i, 4, 10, QChar(u'0'));
        for (const QString &d : docnos)
            exec("INSERT INTO kr_report.zel_purchaseorder (roworder, docno, docdate, ordertoarcode, mydescription,"
                 " postatus, totalamount, discountamount, netamount, status, zel_update)"
                 " VALUES (1, :d, '2026-03-10', 'AR', '', 0, 1, 0, 1, 0, NOW())",
                 {{"d", d}});
        const POList::Listing l = listDay();
        QCOMPARE(l.comparisonError, QString());
        QCOMPARE(l.statements, 5);  // the list, then lines and the ERP in two runs each
        QCOMPARE(l.checks.size(), 1005);
        QCOMPARE(l.checks.value("PO-1004").verdict, ErpCheck::Verdict::Missing);
    }

    // Without its table the log says so and records nothing; the notice stands.
    void noticeLogMissing()
    {
        notice_log::Attempt a{"PO-1", "LINE", "ส่งแล้ว", 200, {}};
        QCOMPARE(notice_log::record(*zel_, "demo", {a}), QString());
        exec("RENAME TABLE zel.zel_notice_log TO zel.zel_notice_log_away");
        const auto back = qScopeGuard([] { exec("RENAME TABLE zel.zel_notice_log_away TO zel.zel_notice_log"); });
        QCOMPARE(notice_log::record(*zel_, "demo", {a}), notice_log::notRecordedText());
        bool missing = false;
        QCOMPARE(notice_log::history(*zel_, "PO-1", &missing).rowCount(), 0);
        QVERIFY(missing);
    }
};

QTEST_GUILESS_MAIN(TestPoList)
#include "test_po_list.moc"
