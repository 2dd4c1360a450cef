/*
 * Runs DbConnection against a live MySQL test server and checks parameter binding, recovery after
 * a lost link, transactions, database switching and error texts. Each test builds its own
 * connection and points it at conn_test. Where stored rows matter, they are counted through the
 * test helpers and not through the connection that wrote them, so uncommitted or lost rows show up
 * as such. The table is shared: it is created once and emptied before each test, which lets the
 * tests compare absolute counts.
 */
#include "data/DbConnection.h"
#include "base/Errors.h"
#include "support/TestDb.h"
#include "ConnTestTable.h"

#include <QTest>

using namespace zel;

class TestConnection : public QObject {
    Q_OBJECT

    static void killSession(DbConnection &c) { test::killSession(c); }
    static int rows(const QString &where = QStringLiteral("1=1")) { return test::connTestRows(where); }

private slots:
    void initTestCase() { test::createConnTestTable(); }
    void init() { test::emptyConnTestTable(); }

    void thaiTextAndQuotesRoundTrip()
    {
        DbConnection c(QStringLiteral("t1"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        // The value mixes Thai with characters that SQL gives a meaning to: both quotes, a
        // backslash, a semicolon and two comment openers. It is bound for the insert and again for
        // the search, so finding one row shows that neither statement read it as SQL.
        const QString text = QStringLiteral("เเก้ไข ผู้ใช้ ๆ ฯ it's \"q\" \\ ; -- /*");
        QCOMPARE(c.execute(QStringLiteral("INSERT INTO t (txt) VALUES (:v)"), {{QStringLiteral("v"), text}}), 1);
        const ResultTable r = c.select(QStringLiteral("SELECT txt FROM t WHERE txt = :v"), {{QStringLiteral("v"), text}});
        QCOMPARE(r.rowCount(), 1);
        // The column is selected as txt and read as TXT, so looking up a column must ignore case.
        QCOMPARE(r.text(0, QStringLiteral("TXT")), text);
    }

    void repeatedNameTakesOneValue()
    {
        DbConnection c(QStringLiteral("t2"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        // One value serves three placeholders, and :A matches the name a. The :b stands inside a
        // quoted literal and must stay text, so z is 'v' followed by ':b', which gives v:b.
        const ResultTable r = c.select(QStringLiteral("SELECT :a AS x, :A AS y, CONCAT(:a, ':b') AS z"),
                                       {{QStringLiteral("a"), QStringLiteral("v")}});
        QCOMPARE(r.text(0, QStringLiteral("x")), QStringLiteral("v"));
        QCOMPARE(r.text(0, QStringLiteral("y")), QStringLiteral("v"));
        QCOMPARE(r.text(0, QStringLiteral("z")), QStringLiteral("v:b"));
    }

    void missingParameterIsAnError()
    {
        DbConnection c(QStringLiteral("t3"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        // A placeholder without a value must raise DbError; it may not be sent as NULL or as an
        // empty string.
        QVERIFY_THROWS_EXCEPTION(DbError, c.select(QStringLiteral("SELECT :nope")));
    }

    void readRepeatsOnceAfterLostLink()
    {
        DbConnection c(QStringLiteral("t4"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        // The kill comes right before the select, so the select is the statement that meets the
        // dead link and has to reconnect and run again by itself.
        killSession(c);
        const ResultTable r = c.select(QStringLiteral("SELECT @@character_set_client AS cs, DATABASE() AS db"));
        QCOMPARE(c.reconnectCount(), 1);
        QCOMPARE(r.text(0, QStringLiteral("cs")), QStringLiteral("utf8mb4"));  // session restored
        // A new server session does not inherit the old one's current database, so it has to be
        // chosen again before the select is repeated.
        QCOMPARE(r.text(0, QStringLiteral("db")), QStringLiteral("conn_test"));
    }

    void writeOutsideTransactionRunsExactlyOnce()
    {
        DbConnection c(QStringLiteral("t5"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        killSession(c);
        c.execute(QStringLiteral("INSERT INTO t (txt) VALUES (:v)"), {{QStringLiteral("v"), QStringLiteral("once")}});
        // A count of 0 would mean the insert was lost with the link, and 2 that it was sent twice.
        QCOMPARE(rows(QStringLiteral("txt = 'once'")), 1);
    }

    void noRepeatInsideTransaction()
    {
        DbConnection c(QStringLiteral("t6"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        c.startTransaction();
        c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('first')"));
        // The server rolls back an open transaction when its session ends. Repeating just the
        // second insert on a new link would store half of the transaction, so the statement has to
        // fail and leave the decision to the caller.
        killSession(c);
        try {
            c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('second')"));
            QFAIL("a statement after a lost link inside a transaction must fail");
        } catch (const DbError &e) {
            QVERIFY(e.linkLost());
        }
        QCOMPARE(c.reconnectCount(), 0);
        // The rollback must not throw although the link is gone. It also ends the transaction on
        // the client's side, without which the later insert would still be barred from
        // reconnecting.
        c.rollback();
        QCOMPARE(rows(), 0);  // the server dropped the whole transaction
        // The next statement outside the transaction reconnects and works.
        c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('after')"));
        QCOMPARE(rows(), 1);
    }

    void commitKeepsRowsRollbackDropsThem()
    {
        DbConnection c(QStringLiteral("t7"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        c.startTransaction();
        c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('kept')"));
        c.commit();
        c.startTransaction();
        c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('dropped')"));
        // Switching the database inside a transaction is refused, and the refusal must leave the
        // transaction open, so that the rollback below still drops its row.
        QVERIFY_THROWS_EXCEPTION(DbError, c.setDatabase(QStringLiteral("zel")));
        c.rollback();
        QCOMPARE(rows(), 1);
        QCOMPARE(rows(QStringLiteral("txt = 'kept'")), 1);
    }

    void databaseCanBeSwitched()
    {
        DbConnection c(QStringLiteral("t8"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        QCOMPARE(c.select(QStringLiteral("SELECT DATABASE() AS d")).text(0, QStringLiteral("d")), QStringLiteral("conn_test"));
        // The select above has already opened the session, so this switch must reach a live
        // session and not merely change a stored setting.
        c.setDatabase(QStringLiteral("zel"));
        QCOMPARE(c.select(QStringLiteral("SELECT DATABASE() AS d")).text(0, QStringLiteral("d")), QStringLiteral("zel"));
    }

    void failuresNeverCarryThePassword_data()
    {
        // The rows fail at different stages: with the wrong password the server refuses the login,
        // with the wrong port no link comes about at all.
        QTest::addColumn<bool>("wrongPassword");
        QTest::newRow("wrong password") << true;
        QTest::newRow("no server on the port") << false;
    }
    void failuresNeverCarryThePassword()
    {
        QFETCH(bool, wrongPassword);
        DbConnection c(QStringLiteral("t9"), Provider::MySQL);
        test::pointAtTestServer(c, QStringLiteral("conn_test"));
        // The semicolon, equals sign and quote are special in connection strings, so a driver's
        // error that echoes such a string could show the password.
        const QString secret = QStringLiteral("S3cr3t-ไทย;=\"");
        c.setPassword(secret);
        if (!wrongPassword)
            c.setPort(1);  // nothing listens there
        try {
            c.select(QStringLiteral("SELECT 1"));
            QFAIL("the connection must fail");
        } catch (const DbError &e) {
            // An empty message would pass the password check below without proving anything.
            QVERIFY(!e.text().isEmpty());
            QVERIFY(!e.text().contains(secret));
        }
    }
};

// The test runs under a QCoreApplication and needs no display. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
