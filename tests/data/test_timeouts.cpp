/*
 * Drives database sessions into a server that falls silent and measures how long the caller is
 * kept waiting. In three of the cases a FaultProxy stands between the connection and the test
 * server: the session is brought to a chosen point, the proxy is stalled, and the next call has to
 * end in an error that names the proxy's address. The remaining case needs no proxy, since the
 * server itself is made to sleep right after a login. Writes go to the table t, emptied before
 * each case, so its row count tells whether a statement arrived twice.
 */
#include "data/DbConnection.h"
#include "base/Errors.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"
#include "ConnTestTable.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

using namespace zel;

namespace {
// Seconds. The hang guards allow five times this, so 10 s, which leaves room for a slow machine
// but still catches a wait without an end.
constexpr int kTimeoutS = 2;
const QString kNoAnswer = QStringLiteral("ไม่ตอบภายใน");
}

// A server that stops answering: the wait ends after the time-out, with a message that
// names the server, and nothing is asked again.
class TestTimeouts : public QObject {
    Q_OBJECT

    // A connection to conn_test through the proxy, with short time-outs.
    static void connTestThroughProxy(DbConnection &c, const test::FaultProxy &proxy)
    {
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        test::throughProxy(c, proxy, {.connectTimeoutS = kTimeoutS, .tls = true});
        // The connect time-out set above does not bound a statement on an open link; this one
        // does.
        c.setQueryTimeout(kTimeoutS);
    }

    // Takes no connection of the case, so rows can be counted whatever state the case's own
    // session is in.
    static int rows() { return test::connTestRows(); }

private slots:
    void initTestCase() { test::createConnTestTable(); }
    // Qt Test runs this before each data row too, so the counts below start from zero for each
    // value of "when".
    void init() { test::emptyConnTestTable(); }

    void stalledServerFailsInTime_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("at connect") << "connect";
        QTest::newRow("after the login, before the first statement") << "login";
        QTest::newRow("during a search") << "search";
        QTest::newRow("during a write") << "write";
    }
    void stalledServerFailsInTime()
    {
        QFETCH(QString, when);
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        DbConnection c(QStringLiteral("TimeoutConn"), Provider::MySQL);
        connTestThroughProxy(c, proxy);
        // Sets how far the session has come before the stall. "search" has already run a
        // statement, "login" and "write" have opened the link only, and "connect" has done
        // nothing, so there the stalled call must make the connection itself.
        if (when == u"search")
            QCOMPARE(c.select(QStringLiteral("SELECT COUNT(*) AS n FROM t")).rowCount(), 1);
        else if (when != u"connect")
            c.open();
        proxy.setStalled(true);

        QElapsedTimer clock;
        clock.start();
        QString text;
        try {
            if (when == u"write")
                c.execute(QStringLiteral("INSERT INTO t (txt) VALUES (:v)"), {{QStringLiteral("v"), QStringLiteral("once")}});
            else
                c.select(QStringLiteral("SELECT txt FROM t WHERE txt = :v"), {{QStringLiteral("v"), QStringLiteral("x")}});
            // QFAIL returns from the test, so the checks after the try run only once a
            // DbTimeoutError was caught.
            QFAIL("no error");
        } catch (const DbTimeoutError &e) {
            text = e.text();
            // A time-out is reported apart from a lost link.
            QVERIFY(!e.linkLost());
        }
        const double waited = clock.elapsed() / 1000.0;
        qInfo("%s: configured %d s, waited %.2f s", qPrintable(when), kTimeoutS, waited);
        // The port is the proxy's, as the connection was given it; the message also has to carry
        // the connection's own name.
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port())) && text.contains(kNoAnswer)
                     && text.contains(QStringLiteral("TimeoutConn")),
                 qPrintable(text));
        QVERIFY(!text.contains(s.password));
        QVERIFY2(waited < 5 * kTimeoutS, "hang guard");
        QCOMPARE(c.reconnectCount(), 0);  // not asked again

        // The server answers again: the next use opens afresh, and a timed-out write
        // was never sent a second time.
        proxy.setStalled(false);
        QCOMPARE(c.select(QStringLiteral("SELECT 1 AS one")).value(0, QStringLiteral("one")).toInt(), 1);
        QTRY_VERIFY(rows() <= 1);
        // A timed-out INSERT may still have reached the server, so a write may leave 0 or 1 rows;
        // 2 would mean it was sent again. The other values of "when" send no INSERT and must leave
        // 0.
        QVERIFY(rows() <= (when == u"write" ? 1 : 0));
    }

    void serverStalledRightAfterTheLogin()
    {
        // The server takes the login, then runs init_connect before any answer; it
        // applies to accounts without the admin right only, so one is made for this.
        test::execText(QStringLiteral("CREATE OR REPLACE USER 'zel_slow'@'127.0.0.1' IDENTIFIED BY 'slow'"));
        test::execText(QStringLiteral("GRANT SELECT ON conn_test.* TO 'zel_slow'@'127.0.0.1'"));
        // 30 s is well beyond both the 2 s time-out and the 10 s guard, so a client that simply
        // waited for the sleep to end would fail here.
        test::execText(QStringLiteral("SET GLOBAL init_connect = 'DO SLEEP(30)'"));
        // The setting holds for the whole server. The guard takes it back on each way out, a
        // failed check included, or later logins without the admin right would sleep as well.
        const auto restore = qScopeGuard([] {
            test::execText(QStringLiteral("SET GLOBAL init_connect = ''"));
            test::execText(QStringLiteral("DROP USER 'zel_slow'@'127.0.0.1'"));
        });
        const auto s = test::testServer();
        DbConnection c(QStringLiteral("SlowLogin"), Provider::MySQL);
        c.setServer(s.host);
        c.setPort(s.port);
        c.setUsername(QStringLiteral("zel_slow"));
        c.setPassword(QStringLiteral("slow"));
        c.setDatabase(QStringLiteral("conn_test"));
        // Differs from the query time-out on purpose of telling them apart: the message below must
        // say 2, not 1, so the wait after an accepted login counts against the query time-out.
        c.setConnectTimeout(1);
        c.setQueryTimeout(kTimeoutS);
        QElapsedTimer clock;
        clock.start();
        try {
            c.select(QStringLiteral("SELECT 1"));
            QFAIL("no error");
        } catch (const DbTimeoutError &e) {
            const double waited = clock.elapsed() / 1000.0;
            qInfo("after the login: configured %d s, waited %.2f s", kTimeoutS, waited);
            QVERIFY2(e.text().contains(QStringLiteral("%1:%2").arg(s.host).arg(s.port))
                         && e.text().contains(QStringLiteral("%1 %2").arg(kNoAnswer).arg(kTimeoutS)),
                     qPrintable(e.text()));
            QVERIFY2(waited < 5 * kTimeoutS, "hang guard");
        }
    }

    void stalledTransactionIsNotReplaced()
    {
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        DbConnection c(QStringLiteral("TimeoutTx"), Provider::MySQL);
        connTestThroughProxy(c, proxy);
        c.startTransaction();
        // Gets through before the stall, so the transaction has work on the server when the link
        // goes silent.
        c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('first')"));
        proxy.setStalled(true);
        QVERIFY_THROWS_EXCEPTION(DbTimeoutError, c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('second')")));
        proxy.setStalled(false);
        // Still the same dead transaction: a later statement does not quietly run on a new link.
        QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('third')")));
        // Must return without throwing although the link is dead. It ends the transaction on the
        // client's side, after which the select below can run again.
        c.rollback();
        QCOMPARE(c.reconnectCount(), 0);
        // Looks for 'third' alone: had that statement run on a new link outside the transaction,
        // its row would have stayed.
        QCOMPARE(c.select(QStringLiteral("SELECT COUNT(*) AS n FROM t WHERE txt = 'third'")).value(0, QStringLiteral("n")).toInt(), 0);
    }

    void odbcLoginToAStalledServerFailsInTime()
    {
        // No SQL Server here: FreeTDS meets a server that never answers its login.
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        // Stalled before anything connects, so the login itself is what waits. No password is set,
        // as no server ever judges this login.
        proxy.setStalled(true);
        DbConnection c(QStringLiteral("TimeoutOdbc"), Provider::SQLServer);
        c.setServer(QStringLiteral("127.0.0.1"));
        c.setPort(proxy.port());
        c.setDatabase(QStringLiteral("x"));
        c.setUsername(QStringLiteral("sa"));
        c.setOdbcEncryption({OdbcEncryption::Mode::Yes, true});  // what FreeTDS can do: encrypted, unchecked
        c.setConnectTimeout(kTimeoutS);
        c.setQueryTimeout(kTimeoutS);
        QElapsedTimer clock;
        clock.start();
        try {
            c.open();
            QFAIL("no error");
        } catch (const DbError &e) {
            const double waited = clock.elapsed() / 1000.0;
            qInfo("ODBC login: configured %d s, waited %.2f s", kTimeoutS, waited);
            // The handler takes any DbError, so the text is what shows that this was a time-out
            // and at which address.
            QVERIFY2(e.text().contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port())) && e.text().contains(kNoAnswer), qPrintable(e.text()));
            QVERIFY2(waited < 5 * kTimeoutS, "hang guard");
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeouts)
#include "test_timeouts.moc"
