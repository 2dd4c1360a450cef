// Where the invoice upload's exchange connection comes from: the data module's own session,
// switched to the exchange database and back, never a new login inside the upload.
#include "InvoiceFixture.h"
#include "invoice_upload/LomarSO.h"
#include "support/TestDb.h"
#include "support/ReferenceWriters.h"

#include <QTest>

using namespace zel;
using namespace zel::test::lomar;

Q_DECLARE_METATYPE(zel::test::InvoiceWay)

class TestInvoiceConnection : public QObject {
    Q_OBJECT

    static quint64 sessionOf(DbConnection &c)
    {
        return c.select(QStringLiteral("SELECT CONNECTION_ID() AS id")).value(0, QStringLiteral("id")).toULongLong();
    }

private slots:
    void initTestCase() { fillErp(); }
    void init()
    {
        clearTriggers();
        seedExchange();
    }

    void uploadKeepsTheModulesSession_data()
    {
        QTest::addColumn<test::InvoiceWay>("mode");
        QTest::newRow("batched") << test::InvoiceWay::Batched;
        QTest::newRow("row by row") << test::InvoiceWay::PerRow;
    }
    void uploadKeepsTheModulesSession()
    {
        QFETCH(test::InvoiceWay, mode);
        Module m;
        DbConnection &zel = m.db->ZelConn;
        const quint64 session = sessionOf(zel);
        const ResultTable invoices = LomarSO().QryInvoice(m.db->DovelConn, QStringLiteral("AR-L1"));
        const LomarSO::Outcome out =
            LomarSO().Upload(zel, m.db->DovelConn, QStringLiteral("AR-L1"), invoices, test::invoiceWriter(mode));
        QCOMPARE(int(out.result), int(LomarSO::Result::Done));
        QCOMPARE(invoiceRows(QStringLiteral("AR-L1")), expectedInvoicesL1());
        // The same session before, during and after: the switch of database is an INIT_DB.
        QCOMPARE(zel.select(QStringLiteral("SELECT DATABASE() AS d")).text(0, QStringLiteral("d")), QStringLiteral("zel"));
        QCOMPARE(sessionOf(zel), session);
        QCOMPARE(zel.reconnectCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInvoiceConnection)
#include "test_invoice_connection.moc"
