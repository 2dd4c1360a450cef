// Every report and list window names where its rows came from and how their link was
// protected, as the worker's session that read them knew it; an exposed plain link stands out.
#include "data/DBM.h"
#include "frame/DocumentFrame.h"
#include "frame/GridTestKit.h"
#include "invoice_upload/LomarSOu.h"
#include "purchase_orders/POU.h"
#include "reports/DepositU.h"
#include "reports/GrNoIrU.h"
#include "reports/ReportBalanceU.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

using Opener = std::function<std::unique_ptr<TDocumentFrame>()>;
// What the user does for the window's rows once it shows.
using Search = std::function<void(TDocumentFrame *)>;

template <class W>
Opener opener()
{
    return [] { return std::unique_ptr<TDocumentFrame>(new W); };
}

void clickSearch(TDocumentFrame *w) { w->findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click(); }

TReportBalanceForm *stockCodes(TDocumentFrame *w)
{
    auto *f = static_cast<TReportBalanceForm *>(w);
    f->cxTextEdit1->setText(QStringLiteral("0"));
    f->cxTextEdit2->setText(QStringLiteral("z"));
    return f;
}
void stockVelbrook(TDocumentFrame *w) { clickSearch(stockCodes(w)); }
void stockTarnbeck(TDocumentFrame *w) { stockCodes(w)->cxButton2->click(); }

// The customer lookup picks an account; the window then lists its invoices.
void lomarAccount(TDocumentFrame *w)
{
    static_cast<RecordingSeam &>(seam()).onModal = [](QDialog *) {
        DBModule->ARCode = QStringLiteral("AR-L001");
        return int(QDialog::Accepted);
    };
    static_cast<TLomarSOForm *>(w)->cxButton3->click();
}

QLabel *sourceLabel(TDocumentFrame *w) { return w->findChild<QLabel *>(QStringLiteral("SourceLine")); }

bool standsOut(QLabel *label)
{
    label->ensurePolished();
    return label->font().bold() && label->palette().color(label->foregroundRole()) == QColor(0xa0, 0, 0);
}

}  // namespace

Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Search)

class TestWindowSources : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RecordingSeam> seam_;
    std::unique_ptr<TDBModule> db_;

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("link");
        // The test server speaks TLS: the default encrypts.
        QTest::newRow("default") << QString() << QStringLiteral("เข้ารหัส TLS 1.3");
        QTest::newRow("EXCHANGE_TLS=off") << QStringLiteral("EXCHANGE_TLS=off\n") << QStringLiteral("ไม่เข้ารหัส");
    }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        QFETCH_GLOBAL(QString, setting);
        dir_ = std::make_unique<QTemporaryDir>();
        seam_ = std::make_unique<RecordingSeam>();
        db_ = windowsModule(dir_->path(), setting);
        db_->Read_TarnbeckINIFile();  // the stock report's second search
    }
    void cleanup()
    {
        db_.reset();
        seam_.reset();
        dir_.reset();
    }

    void everyWindowSaysWhereItsRowsCameFrom_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<Search>("search");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("database");
        const Search search(clickSearch);
        QTest::newRow("deposit report") << opener<TDepositForm>() << search << "Velbrook"
                                        << "zel63";
        QTest::newRow("goods received not invoiced") << opener<TGrNoIrForm>() << search << "Velbrook"
                                                     << "zel63";
        QTest::newRow("stock report, Velbrook") << opener<TReportBalanceForm>() << Search(stockVelbrook) << "Velbrook"
                                                << "zel63";
        QTest::newRow("stock report, Tarnbeck") << opener<TReportBalanceForm>() << Search(stockTarnbeck) << "Tarnbeck"
                                                << "tarnbeck63";
        // It reads as it opens, and again on the search.
        QTest::newRow("purchase-order list") << opener<TPOForm>() << search << "Kerrow"
                                             << "kr_report";
        QTest::newRow("invoice pull") << opener<TLomarSOForm>() << Search(lomarAccount) << "Velbrook"
                                      << "zel63";
    }
    void everyWindowSaysWhereItsRowsCameFrom()
    {
        QFETCH_GLOBAL(QString, link);
        QFETCH(Opener, open);
        QFETCH(Search, search);
        QFETCH(QString, name);
        QFETCH(QString, database);
        std::unique_ptr<TDocumentFrame> w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(settled());
        w->clearResults();
        QCOMPARE(w->sourceLine(), QString());

        search(w.get());
        QVERIFY(settled());
        QVERIFY2(seam_->errors.isEmpty(), qPrintable(seam_->errors.join(u'\n')));
        const QString expected = QStringLiteral("ข้อมูลจาก %1: Server %2 DB %3 · %4").arg(name, testServer().host, database, link);
        QCOMPARE(w->sourceLine(), expected);
        QLabel *line = sourceLabel(w.get());
        QVERIFY(line->isVisible());
        QCOMPARE(line->accessibleName(), expected);
        QVERIFY(!standsOut(line));  // loopback: nothing exposed
        // The state came with the rows from the worker's own session: the window thread's
        // connection of that database was never opened for them.
        const ConnectionId on = name == QLatin1String("Kerrow")     ? ConnectionId::KR
                                : name == QLatin1String("Tarnbeck") ? ConnectionId::Tarnbeck
                                                                    : ConnectionId::Dovel;
        QVERIFY(!db_->connection(on).isOpen());
    }

    // The rendering of a state that loopback cannot give: a plain link to a public address.
    void anExposedPlainLinkStandsOut()
    {
        QFETCH_GLOBAL(QString, setting);
        if (!setting.isEmpty())
            QSKIP("the rendering does not depend on the setting");
        TDepositForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLabel *line = sourceLabel(&w);
        const QColor own = line->palette().color(line->foregroundRole());

        RowSource exposed;
        exposed.server = QStringLiteral("exchange.example.com");
        exposed.database = QStringLiteral("kr_report");
        exposed.open = true;
        exposed.link.host = exposed.server;
        exposed.link.peer = QStringLiteral("203.0.113.7");
        w.setSourceLine(QStringLiteral("Kerrow"), exposed);
        QCOMPARE(w.sourceLine(),
                 QStringLiteral("ข้อมูลจาก Kerrow: Server exchange.example.com DB kr_report · ไม่เข้ารหัส ผ่านเครือข่ายภายนอก"));
        QVERIFY(standsOut(line));
        QCOMPARE(line->accessibleName(), w.sourceLine());

        // The same host over TLS, and a plain link on the firm's network: the line's own look.
        RowSource encrypted = exposed;
        encrypted.link.cipher = QStringLiteral("TLS_AES_256_GCM_SHA384");
        encrypted.link.version = QStringLiteral("TLSv1.3");
        RowSource inside = exposed;
        inside.link.peer = QStringLiteral("192.168.1.20");
        for (const RowSource &s : {encrypted, inside}) {
            w.setSourceLine(QStringLiteral("Kerrow"), s);
            QVERIFY(!w.sourceLine().contains(QStringLiteral("ภายนอก")));
            QVERIFY(!standsOut(line));
            QCOMPARE(line->palette().color(line->foregroundRole()), own);
        }
        // A failed search empties it, mark and all.
        w.setSourceLine(QStringLiteral("Kerrow"), exposed);
        w.clearResults();
        QVERIFY(!line->isVisible());
        QVERIFY(!standsOut(line));
    }
};

QTEST_MAIN(TestWindowSources)
#include "test_window_sources.moc"
