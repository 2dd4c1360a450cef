// The exchange list, the finder and the detail views as real windows on the offscreen
// platform, over the private server, with LINE and Slack on loopback sinks.
#include "data/DBM.h"
#include "frame/GridTestKit.h"
#include "frame/DataGrid.h"
#include "http_sink/HttpSink.h"
#include "purchase_orders/FindTPOOrderU.h"
#include "purchase_orders/PODetailU.h"
#include "purchase_orders/POU.h"
#include "purchase_orders/PoKit.h"
#include "purchase_orders/SODetailU.h"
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
#include "frame/GridModel.h"
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace zel;
using namespace zel::test;

namespace {

const QDate today = QDate::currentDate();

// An uploaded order in the exchange tables, as the upload or Kerrow's side left it.
void exchangeOrder(const QString &docno, const QDate &day, double total, double net, const QString &so = {},
                   int lines = 0)
{
    exec("INSERT INTO kr_report.zel_purchaseorder (roworder, docno, docdate, ordertoarcode, mydescription, postatus,"
         " totalamount, discountamount, netamount, sorefno, status, kr_saleorder, zel_user, zel_update)"
         " VALUES (1, :d, :day, 'AR-01', 'หมายเหตุ ' , 0, :t, 0, :n, 'REF', 0, :so, 'demo', NOW())",
         {{"d", docno}, {"day", day}, {"t", total}, {"n", net}, {"so", so.isEmpty() ? QVariant() : QVariant(so)}});
    for (int i = 1; i <= lines; ++i)
        exec("INSERT INTO kr_report.zel_purchaseordersub (docno, docdate, itemcode, itemname, qty, price, discountamount,"
             " amount, apcode, roworder) VALUES (:d, :day, :c, 'คอนกรีต', 1, :a, 0, :a, '10-KR-0001', :r)",
             {{"d", docno}, {"day", day}, {"c", QStringLiteral("I%1").arg(i)}, {"a", 100.0 * i}, {"r", i}});
}

void saleOrder(const QString &docno, const QDate &day, double total, int sostatus, int lines)
{
    exec("INSERT INTO kr_report.kr_saleorder (docno, docdate, arcode, duedate, mydescription, sostatus, sumofitemamount,"
         " afterdiscount, beforetaxamount, taxamount, totalamount, netamount)"
         " VALUES (:d, :day, 'AR-VB001', :day, 'ขายตามใบสั่งซื้อ', :st, 0, 0, 0, 0, :t, :t)",
         {{"d", docno}, {"day", day}, {"st", sostatus}, {"t", total}});
    for (int i = 1; i <= lines; ++i)
        exec("INSERT INTO kr_report.kr_saleordersub (roworder, docno, docdate, arcode, itemcode, itemname, qty, price,"
             " discountamount, amount, netamount, unitcode, sostatus) VALUES (:r, :d, :day, 'AR-VB001', :c, 'คอนกรีต',"
             " 1, 10, 0, :a, :n, 1, :st)",
             {{"r", i}, {"d", docno}, {"day", day}, {"c", QStringLiteral("S%1").arg(i)}, {"a", 10.0 * i},
              {"n", 10.7 * i}, {"st", sostatus}});
}

QStringList column(const DataGrid *g, const QString &field)
{
    QStringList out;
    for (int r = 0; r < g->result().rowCount(); ++r)
        out << g->result().text(r, field);
    return out;
}

int count(const QString &sql) { return query(sql).rows.value(0).value(0).toInt(); }

} // namespace

class TestPoWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TDBModule> db_;
    std::unique_ptr<RecordingSeam> seam_;
    std::unique_ptr<HttpSink> line_, slack_;

    void startModule(const QByteArray &lineForm)
    {
        db_.reset();
        dir_ = std::make_unique<QTemporaryDir>();
        const ServerInfo s = testServer();
        const QString port = QString::number(s.port);
        writePlainProfile(dir_->filePath("Zel.ini"), s.host, "zel", s.user, s.password, port);
        writePlainProfile(dir_->filePath("Dovel.ini"), s.host, po::kErp, s.user, s.password, port);
        QFile f(dir_->filePath("Settings.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[ZEL]\nERP_PROVIDER=MySQL\nKR_SERVER=" + s.host.toUtf8() + "\nKR_PORT=" + port.toUtf8()
                + "\nKR_USERNAME=" + s.user.toUtf8() + "\nKR_PASSWORD=" + s.password.toUtf8()
                + "\nLINE_API=" + lineForm + "\nLINE_ENDPOINT=" + line_->url("/api/notify").toEncoded()
                + "\nLINE_PUSH_ENDPOINT=" + line_->url("/v2/bot/message/push").toEncoded()
                + "\nLINE_TO=Ckerrowgroup\nLINE_TIMEOUT_MS=5000\nSLACK_CONNECT_TIMEOUT_MS=5000\nSLACK_RESPONSE_TIMEOUT_MS=5000\n");
        f.close();
        db_ = std::make_unique<TDBModule>(dir_->path());
        db_->Read_INIFile();
        db_->Read_DovelINIFile();
        db_->username = "demo";
        QCOMPARE(seam_->errors, QStringList());
    }
    void setTokens(bool lineToken, bool slackRow)
    {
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
        auto w = std::make_unique<TPOForm>();
        w->show();
        test::settled();
        return w;
    }
    // Drives the finder of "เพิ่ม": today's dates, search, pick docno, confirm as told.
    void finderPicks(const QString &docno, bool confirm)
    {
        seam_->onModal = [this, docno, confirm](QDialog *d) {
            auto *f = qobject_cast<TFinTPOOrderForm *>(d);
            if (!f)
                return int(QDialog::Rejected);
            f->show();
            test::settled();
            f->BtnFind->click();
            test::settled();
            const QStringList docs = column(f->cxGrid1, "DocNO");
            const int row = docs.indexOf(docno);
            if (row < 0)
                return int(QDialog::Rejected);
            f->cxGrid1->view()->setCurrentIndex(f->cxGrid1->model()->indexOfPosition(row));
            test::settled();
            seam_->confirmAnswers = {confirm};
            f->BtnSelected->click();
            test::settled();
            return f->isVisible() ? int(QDialog::Rejected) : f->result();
        };
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        seam_ = std::make_unique<RecordingSeam>();
        line_ = std::make_unique<HttpSink>();
        slack_ = std::make_unique<HttpSink>();
        po::clearAll();
        setTokens(true, true);
        startModule("notify");
    }
    void cleanup()
    {
        db_.reset();
        seam_.reset();
        line_.reset();
        slack_.reset();
    }

    void listRangeAndFooter_data()
    {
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
        exchangeOrder("PO-T1", today, 1000, 1070);
        exchangeOrder("PO-T2", today, 1800, 1930, "SO-1");
        exchangeOrder("PO-OLD", today.addDays(-3), 400, 500.25);
        auto w = openList();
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
        if (!docnos.isEmpty())
            QCOMPARE(column(w->listGrid(), "kr_saleorder").mid(0, 2), (QStringList{"SO-1", ""}));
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
        exchangeOrder("PO-D", today, 10, 10, {}, lines);
        exchangeOrder("PO-KEEP", today.addDays(-1), 10, 10, {}, 2);
        auto w = openList();
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-D"});
        seam_->confirmAnswers = {answer};
        w->toolItem(TDocumentFrame::ToolItem::Delete)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการลบ"});
        QCOMPARE(seam_->errors, QStringList());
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
        QTest::newRow("at the header") << "zel_purchaseorder";
        QTest::newRow("at the lines, after the header") << "zel_purchaseordersub";
    }
    void deleteFails()
    {
        QFETCH(QString, table);
        exchangeOrder("PO-F", today, 10, 10, {}, 2);
        auto w = openList();
        execText(QStringLiteral("CREATE TRIGGER kr_report.refuse_delete BEFORE DELETE ON kr_report.%1 FOR EACH ROW"
                                " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'delete refused'").arg(table));
        const auto drop = qScopeGuard([] { execText("DROP TRIGGER IF EXISTS kr_report.refuse_delete"); });
        seam_->confirmAnswers = {true};
        w->toolItem(TDocumentFrame::ToolItem::Delete)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->errors.size(), 1);
        QVERIFY2(seam_->errors.first().contains("delete refused"), qPrintable(seam_->errors.first()));
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseorder WHERE docno = 'PO-F'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO-F'"), 2);
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-F"});
        QCOMPARE(w->listGrid()->footerText("totalamount"), QStringLiteral("10.00"));
    }

    // On an empty list the commands do nothing and ask nothing.
    void emptyListCommands()
    {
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
        std::unique_ptr<QMenu> menu(w->listGrid()->createContextMenu(w.get()));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"คัดลอก", "ส่ง Line", "ส่ง Slack", "", "คอลัมน์ที่แสดง", "คืนค่าเริ่มต้น"}));
    }

    void linesTab()
    {
        exchangeOrder("PO-L", today, 10, 10, {}, 2);
        auto w = openList();
        w->findChild<QTabWidget *>("cxPageControl1")->setCurrentIndex(1);
        QVERIFY(test::settled());
        QCOMPARE(column(w->cxGrid2, "itemcode"), (QStringList{"I1", "I2"}));
    }

    // The purchase-order view and, from it, the sale-order view.
    void detailViews_data()
    {
        QTest::addColumn<QString>("so");        // the order's kr_saleorder
        QTest::addColumn<int>("soRows");        // header rows of that sale order
        QTest::addColumn<QString>("soShown");   // "เลขที่เอกสาร" of the sale-order view; "-" = not opened
        QTest::newRow("not answered yet") << "" << 0 << "-";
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
        if (soRows > 1)
            exec("ALTER TABLE kr_report.kr_saleorder DROP INDEX ux_kr_saleorder_docno");
        const auto restore = qScopeGuard([&] {
            if (soRows > 1) {
                exec("DELETE FROM kr_report.kr_saleorder");
                exec("ALTER TABLE kr_report.kr_saleorder ADD UNIQUE KEY ux_kr_saleorder_docno (docno)");
            }
        });
        if (soRows > 1)
            saleOrder(so, today.addDays(-5), 1.0, 9, 0);  // older: not the one shown
        if (soRows > 0)
            saleOrder(so, today, 749.0, soRows > 1 ? 3 : 0, 2);

        QString poBoxes, soBox = "-", soNumber, soTotal, soFooter, soLinesSo;
        int poLines = 0;
        QString poFooter;
        QStringList titles;
        seam_->onModal = [&](QDialog *d) -> int {
            titles << d->windowTitle();
            if (auto *p = qobject_cast<TPODetailForm *>(d)) {
                poBoxes = QStringList{p->TxtDocNo->text(), p->TxtArCode->text(), p->TxtKRSO->text(),
                                      p->TxtTotalAmount->text(), p->cxDBMemo1->toPlainText()}.join(u'|');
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
        QTest::addColumn<QString>("missing");      // table taken away
        QTest::addColumn<QStringList>("shown");    // views that were shown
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
        exec(QStringLiteral("RENAME TABLE kr_report.%1 TO kr_report.%1_away").arg(missing));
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
        QVERIFY2(seam_->errors.first().contains(missing), qPrintable(seam_->errors.first()));
    }

    // Add through the finder: upload, both notices, one message per channel, list reloaded.
    void addThroughFinder_data()
    {
        QTest::addColumn<QByteArray>("form");      // notify or messaging
        QTest::addColumn<int>("lineStatus");       // 0: no token row
        QTest::addColumn<int>("slackStatus");      // 0: no webhook row
        QTest::addColumn<QStringList>("report");   // lines after the first of the message
        QTest::addColumn<bool>("error");
        for (const QByteArray &form : {QByteArray("notify"), QByteArray("messaging")}) {
            const QString api = form == "notify" ? "LINE Notify" : "LINE Messaging API";
            QTest::addRow("%s: both sent", form.data()) << form << 200 << 200 << QStringList{"LINE: ส่งแล้ว", "Slack: ส่งแล้ว"} << false;
            QTest::addRow("%s: LINE fails", form.data()) << form << 500 << 200
                << QStringList{QStringLiteral("LINE: ไม่ได้ส่ง (%1: the server answered HTTP 500)").arg(api), "Slack: ส่งแล้ว"} << true;
            QTest::addRow("%s: Slack fails", form.data()) << form << 200 << 403
                << QStringList{"LINE: ส่งแล้ว", "Slack: ไม่ได้ส่ง (Slack: the server answered HTTP 403)"} << true;
            QTest::addRow("%s: both fail", form.data()) << form << 401 << 404
                << QStringList{QStringLiteral("LINE: ไม่ได้ส่ง (%1: the server answered HTTP 401)").arg(api),
                               "Slack: ไม่ได้ส่ง (Slack: the server answered HTTP 404)"} << true;
            QTest::addRow("%s: no rows", form.data()) << form << 0 << 0
                << QStringList{"LINE: ไม่ได้ส่ง (ไม่พบ Line Token)", "Slack: ไม่ได้ส่ง (ไม่พบ Slack webhook ของ VelbrookBot)"} << true;
        }
    }
    void addThroughFinder()
    {
        QFETCH(QByteArray, form);
        QFETCH(int, lineStatus);
        QFETCH(int, slackStatus);
        QFETCH(QStringList, report);
        QFETCH(bool, error);
        startModule(form);
        setTokens(lineStatus != 0, slackStatus != 0);
        line_->setAnswer(lineStatus ? lineStatus : 200, "{}");
        slack_->setAnswer(slackStatus ? slackStatus : 200, "ok", "text/plain");
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        po::header("PO'9", {{"DocDate", now}});
        po::line("PO'9", "K1", 2, 100, {{"DocDate", now}});
        po::header("PO-OTHER", {{"DocDate", now}, {"APCode", "10-SC-0002"}});

        auto w = openList();
        QCOMPARE(w->listGrid()->rowCount(), 0);
        finderPicks("PO'9", true);
        w->toolItem(TDocumentFrame::ToolItem::Print)->click();
        QVERIFY(test::settled());
        QCOMPARE(seam_->modalDialogs, QStringList{"zel::TFinTPOOrderForm"});
        QCOMPARE(seam_->confirms, QStringList{"ยืนยันการเลือก"});
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO'9"});  // reloaded
        QCOMPARE(w->listGrid()->footerText("totalamount"), QStringLiteral("1,059.27"));
        QCOMPARE(count("SELECT COUNT(*) FROM kr_report.zel_purchaseordersub WHERE docno = 'PO''9'"), 1);

        const QString message = (QStringList{QStringLiteral("แจ้ง Kerrow เรื่อง PO PO'9")} + report).join(u'\n');
        QCOMPARE(seam_->infos, (QStringList{"พบ 1 แถว"} + (error ? QStringList() : QStringList{message})));
        QCOMPARE(seam_->errors, error ? QStringList{message} : QStringList());
        // Each channel was tried, whatever the other did.
        QCOMPARE(line_->requests().size(), lineStatus ? 1 : 0);
        QCOMPARE(slack_->requests().size(), slackStatus ? 1 : 0);
        if (lineStatus) {
            const HttpSink::Request &r = line_->requests().first();
            const QString text = QStringLiteral("ZEL ได้เพิ่ม 'PO''9' เข้าในระบบแล้ว กรุณาระบุ SO \"");
            if (form == "notify") {
                QCOMPARE(r.path(), QByteArray("/api/notify"));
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

    void finderCancelAndNo()
    {
        const QString now = today.toString("yyyy-MM-dd") + " 08:15:00";
        po::header("PO-N1", {{"DocDate", now}});
        exchangeOrder("PO-SHOWN", today, 1, 1);
        auto w = openList();
        // No to the confirmation: nothing stored, the finder stays open (then cancelled).
        finderPicks("PO-N1", false);
        w->toolItem(TDocumentFrame::ToolItem::Print)->click();
        test::settled();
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
            f->Dtp1->setDate(today.addDays(1));
            f->BtnFind->click();
            test::settled();
            f->BtnSelected->click();
            test::settled();
            return f->isVisible() ? int(QDialog::Rejected) : f->result();
        };
        w->toolItem(TDocumentFrame::ToolItem::Print)->click();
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
        int result = -1;
        finderPicks("PO-BAD", true);
        const auto drive = seam_->onModal;
        seam_->onModal = [&](QDialog *d) { return result = drive(d); };
        w->toolItem(TDocumentFrame::ToolItem::Print)->click();
        QVERIFY(test::settled());
        QCOMPARE(result, int(TFinTPOOrderForm::Yes));
        QCOMPARE(seam_->errors.size(), 1);
        QVERIFY2(seam_->errors.first().contains("ordertoarcode"), qPrintable(seam_->errors.first()));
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
        QCOMPARE(seam_->errors, QStringList{"Slack: the server answered HTTP 410"});
    }

    // A resend's outcome: sent in the window's label line, not sent in the error box.
    void resendOutcome_data()
    {
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("row");       // the token or webhook row is there
        QTest::addColumn<int>("answer");     // the sink's HTTP status
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("LINE sent") << true << true << 200 << "แจ้ง Kerrow แล้ว: LINE ส่งแล้ว" << QStringList();
        QTest::newRow("Slack sent") << false << true << 200 << "แจ้ง Kerrow แล้ว: Slack ส่งแล้ว" << QStringList();
        QTest::newRow("no LINE token") << true << false << 200 << "" << QStringList{"ไม่พบ Line Token"};
        QTest::newRow("no Slack webhook")
            << false << false << 200 << "" << QStringList{"ไม่พบ Slack webhook ของ VelbrookBot"};
        QTest::newRow("LINE refused")
            << true << true << 500 << "" << QStringList{"LINE Notify: the server answered HTTP 500"};
        QTest::newRow("Slack refused") << false << true << 403 << "" << QStringList{"Slack: the server answered HTTP 403"};
    }
    void resendOutcome()
    {
        QFETCH(bool, line);
        QFETCH(bool, row);
        QFETCH(int, answer);
        QFETCH(QString, status);
        QFETCH(QStringList, errors);
        setTokens(!line || row, line || row);
        line_->setAnswer(line ? answer : 200, "{}");
        slack_->setAnswer(line ? 200 : answer, "ok", "text/plain");
        exchangeOrder("PO-R", today, 1, 1);
        auto w = openList();
        (line ? w->SendLine1 : w->SendSlack1)->trigger();
        QVERIFY(test::settled());
        QCOMPARE(w->work().status(), status);
        QCOMPARE(seam_->errors, errors);
        QCOMPARE(seam_->infos, QStringList());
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
            f->BtnSelected->click();
            if (!lock->waitUntilBlocking() || !f->work().isBusy())
                return int(QDialog::Rejected);
            QTest::mouseClick(test::cancelButton(*f), Qt::LeftButton);
            status = f->work().status();
            stayedOpen = f->isVisible() && !f->work().isBusy();
            lock.reset();
            test::drain(ConnectionId::KR);
            return int(QDialog::Rejected);
        };
        w->toolItem(TDocumentFrame::ToolItem::Print)->click();
        QVERIFY(test::settled());
        QVERIFY(stayedOpen);
        QCOMPARE(status, QStringLiteral("ยกเลิกแล้ว: ไม่ได้บันทึกใบสั่งซื้อและไม่ได้แจ้ง Kerrow"));
        QCOMPARE(po::headerRows(), QStringList());
        QCOMPARE(po::lineRows(), QStringList());
        QCOMPARE(line_->requests().size(), 0);
        QCOMPARE(slack_->requests().size(), 0);
        QCOMPARE(seam_->errors, QStringList());

        finderPicks("PO-C", true);
        w->toolItem(TDocumentFrame::ToolItem::Print)->click();
        QVERIFY(test::settled());
        QCOMPARE(column(w->listGrid(), "docno"), QStringList{"PO-C"});
        QVERIFY2(seam_->errors.isEmpty(), qPrintable(seam_->errors.join(" / ")));
        QCOMPARE(seam_->infos.size(), 3);  // found twice, then both channels sent
        QVERIFY(seam_->infos.last().startsWith(QStringLiteral("แจ้ง Kerrow เรื่อง PO PO-C")));
        QCOMPARE(line_->requests().size(), 1);
        QCOMPARE(slack_->requests().size(), 1);
    }
};

QTEST_MAIN(TestPoWindows)
#include "test_po_windows.moc"
