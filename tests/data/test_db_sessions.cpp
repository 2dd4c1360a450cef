// The two sessions a connection runs on, the MySQL one and the ODBC one (QODBC over MariaDB
// Connector/ODBC), under the same cases: what a connection promises holds whichever carries it.
#include "data/Workers.h"
#include "support/TestDb.h"

#include <QTest>
#include <atomic>

using namespace zel;
using test::ErpPath;

namespace {

// The SQL in initTestCase, rollbackLeavesNothing and the table lock spell these database names
// out, so a change here must be made there too.
const QString kDb = QStringLiteral("session_test");
const QString kOther = QStringLiteral("session_test_b");
const QString kThai = QStringLiteral("น้ำปลาแท้ ตราปลาหมึก ๆ ฯ");

// Counts on the connection it is given, so rows of that connection's open transaction are
// included.
int rows(DbConnection &c) { return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM t")).value(0, QStringLiteral("n")).toInt(); }

// The server's number for the session: an equal number later means the same session, a different
// one means a reconnect.
int sessionId(DbConnection &c) { return c.select(QStringLiteral("SELECT CONNECTION_ID() AS id")).value(0, QStringLiteral("id")).toInt(); }

void insertOne(DbConnection &c, int id)
{
    // The amount is passed as text because its 18 significant digits are more than a double can
    // hold; DECIMAL(19,4) stores them all.
    c.execute(QStringLiteral("INSERT INTO t (id, name, amount) VALUES (:i, :n, :a)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("n"), kThai}, {QStringLiteral("a"), QStringLiteral("12345678901234.5678")}});
}

void thaiTextAndDecimal(DbConnection &c)
{
    insertOne(c, 1);
    const QString sql = QStringLiteral("SELECT name, amount FROM t WHERE name = :n");
    const Params byName{{QStringLiteral("n"), kThai}};
    // Exact must hand the decimal over digit for digit, so it is compared as text.
    const ResultTable exact = c.select(sql, byName, DbConnection::Decimals::Exact);
    QCOMPARE(exact.rowCount(), 1);
    QCOMPARE(exact.text(0, QStringLiteral("name")), kThai);
    QCOMPARE(exact.text(0, QStringLiteral("amount")), QStringLiteral("12345678901234.5678"));
    const ResultTable approx = c.select(sql, byName);
    // Without Exact the amount is compared as a double. QCOMPARE allows doubles a small relative
    // difference, so the rounded last digits do not matter.
    QCOMPARE(approx.value(0, QStringLiteral("amount")).toDouble(), 12345678901234.5678);
}

void rowsTouchedAreCounted(DbConnection &c)
{
    QCOMPARE(c.execute(QStringLiteral("INSERT INTO t (id, name, amount) VALUES (1, :n, 1), (2, :n, 2), (3, :n, 3)"),
                       {{QStringLiteral("n"), kThai}}),
             3);
    // Ids 2 and 3 match, and adding 1 really changes both, so the result is 2 whether the server
    // counts matched or changed rows.
    QCOMPARE(c.execute(QStringLiteral("UPDATE t SET amount = amount + 1 WHERE id >= :from"), {{QStringLiteral("from"), 2}}), 2);
    // The highest id is 3, so nothing matches; that is a result of 0 and not an error.
    QCOMPARE(c.execute(QStringLiteral("DELETE FROM t WHERE id > :to"), {{QStringLiteral("to"), 9}}), 0);
    QCOMPARE(c.execute(QStringLiteral("DELETE FROM t WHERE id = :i"), {{QStringLiteral("i"), 1}}), 1);
}

void rollbackLeavesNothing(DbConnection &c)
{
    c.startTransaction();
    insertOne(c, 1);
    QCOMPARE(rows(c), 1);  // seen inside the transaction
    c.rollback();
    QVERIFY(!c.inTransaction());
    QCOMPARE(rows(c), 0);
    // Counted again outside c, to show that the server itself holds no row and not just that c
    // sees none.
    QCOMPARE(test::query(QStringLiteral("SELECT COUNT(*) AS n FROM session_test.t")).value(0, QStringLiteral("n")).toInt(), 0);
}

void readRepeatsAfterLostLink(DbConnection &c)
{
    insertOne(c, 1);
    const int before = sessionId(c);
    test::killSession(c);
    const ResultTable r = c.select(QStringLiteral("SELECT DATABASE() AS db, name FROM t"));
    QCOMPARE(c.reconnectCount(), 1);
    QCOMPARE(r.text(0, QStringLiteral("db")), kDb);  // the session restored on the new link
    QCOMPARE(r.text(0, QStringLiteral("name")), kThai);
    // A different session number proves that the answer came over a new link and not over a
    // survivor of the kill.
    QVERIFY(sessionId(c) != before);
}

QString currentDatabase(DbConnection &c) { return c.select(QStringLiteral("SELECT DATABASE() AS db")).text(0, QStringLiteral("db")); }

// The current database follows the connection's: switched on the open session, on one opened
// afresh, and on one whose link the server ended.
void databaseSwitchesStick(DbConnection &c)
{
    QCOMPARE(currentDatabase(c), kDb);
    c.setDatabase(kOther);
    QCOMPARE(currentDatabase(c), kOther);
    // With the session closed, the next setDatabase has nothing to switch on the server; the name
    // must be kept and used when the following select opens a session.
    c.close();
    c.setDatabase(kDb);
    QCOMPARE(currentDatabase(c), kDb);
    test::killSession(c);
    c.setDatabase(kOther);
    QCOMPARE(currentDatabase(c), kOther);
    // The marker table is created in session_test_b alone and holds one row, so this unqualified
    // name resolves only if the switch really took effect on the server.
    QCOMPARE(c.select(QStringLiteral("SELECT COUNT(*) AS n FROM marker")).value(0, QStringLiteral("n")).toInt(), 1);
}

// What became of one posted count. The worker thread fills it and the test thread reads it once
// over is true; rows stays -1 if no count arrived.
struct Ending {
    std::atomic<bool> over{false};
    bool cancelled = false;
    QString error;
    int rows = -1;
    int sessionId = 0;
};

// Counts the table's rows on the worker's connection.
void postCount(Worker &w, const WorkTicketPtr &ticket, const ConnectionSet &set, Ending &end)
{
    // The task keeps a reference to end, so the caller's Ending must live until over is set.
    w.post(ticket, set, [&end](WorkConnections &c) {
        try {
            end.rows = rows(c[ConnectionId::Dovel]);
            end.sessionId = sessionId(c[ConnectionId::Dovel]);
        } catch (const CancelledError &) {
            // A cancel is kept apart from other failures, so the test can tell the wanted ending
            // from an SQL error.
            end.cancelled = true;
        } catch (const std::exception &e) {
            end.error = errorText(e);
        }
        // Set last and after either catch: the atomic store makes the plain fields written before
        // it visible to the thread that sees true.
        end.over = true;
    });
}

// A statement held by a table lock ends with its cancel; the same server session takes the
// next request.
void cancelEndsAHeldStatement(DbConnection &c)
{
    Worker worker(QStringLiteral("session-cancel"));
    // The worker receives c's settings and not c itself, so the counts run on a connection of the
    // worker's.
    const ConnectionSet set = test::onlyConnection(ConnectionId::Dovel, c.settings());
    // An undisturbed count first, to note the session number that the last count is compared with.
    Ending first;
    postCount(worker, std::make_shared<WorkTicket>(), set, first);
    QTRY_VERIFY(first.over);
    QVERIFY2(first.error.isEmpty(), qPrintable(first.error));

    test::TableLock lock(QStringLiteral("session_test.t"));
    const auto ticket = std::make_shared<WorkTicket>();
    Ending held;
    postCount(worker, ticket, set, held);
    // Cancelling before the count is really waiting on the lock would test the cancel of a request
    // that has not reached the server.
    QVERIFY(lock.waitUntilBlocking());
    QVERIFY(ticket->cancel());
    QTRY_VERIFY_WITH_TIMEOUT(held.over, 20000);
    QVERIFY2(held.cancelled, qPrintable(held.error));
    // Released only after the held count has ended, so its end is due to the cancel and not to the
    // lock going away.
    lock.release();

    Ending next;
    // A fresh ticket, since the previous one is already cancelled.
    postCount(worker, std::make_shared<WorkTicket>(), set, next);
    QTRY_VERIFY(next.over);
    QVERIFY2(next.error.isEmpty(), qPrintable(next.error));
    QCOMPARE(next.rows, 0);
    // The same number shows that the cancel ended the statement and left the session alive.
    QCOMPARE(next.sessionId, first.sessionId);
}

struct Case {
    const char *name;
    void (*run)(DbConnection &);
};
// A new case needs just a function and a line here; the data function below builds its rows from
// this array.
const Case kCases[] = {
    {"Thai text and a decimal", thaiTextAndDecimal},
    {"rows touched", rowsTouchedAreCounted},
    {"transaction rolled back", rollbackLeavesNothing},
    {"lost link, read repeated", readRepeatsAfterLostLink},
    {"current database switched", databaseSwitchesStick},
    {"cancel under a table lock", cancelEndsAHeldStatement},
};

}  // namespace

class TestDbSessions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS session_test CHARACTER SET utf8mb4"));
        test::exec(QStringLiteral("CREATE TABLE IF NOT EXISTS session_test.t (id INT PRIMARY KEY, name VARCHAR(100) NOT NULL, "
                                  "amount DECIMAL(19,4)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS session_test_b CHARACTER SET utf8mb4"));
        test::exec(QStringLiteral("CREATE TABLE IF NOT EXISTS session_test_b.marker (id INT PRIMARY KEY)"));
        // IGNORE skips the duplicate key when the table is left from an earlier run, so marker
        // keeps exactly one row.
        test::exec(QStringLiteral("INSERT IGNORE INTO session_test_b.marker VALUES (1)"));
    }
    void init() { test::exec(QStringLiteral("DELETE FROM session_test.t")); }

    void sameCasesOnBothSessions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<ErpPath>("path");
        // Six cases on two paths give twelve rows, named like "rows touched, ODBC". The row
        // carries the index into kCases.
        for (int i = 0; i < int(std::size(kCases)); ++i)
            for (ErpPath path : {ErpPath::MySql, ErpPath::Odbc})
                QTest::addRow("%s, %s", kCases[i].name, path == ErpPath::Odbc ? "ODBC" : "MySQL") << i << path;
    }
    void sameCasesOnBothSessions()
    {
        QFETCH(int, index);
        QFETCH(ErpPath, path);
        DbConnection c(QStringLiteral("session-case"), test::providerOf(path));
        test::setErpPath(c, path);
        test::pointAtTestServer(c, kDb);
        // Pointing the connection at the test server and setting the path must not change the
        // provider it was built with.
        QCOMPARE(c.provider(), test::providerOf(path));
        // A failed QCOMPARE returns from the case function, not from here, so nothing that relies
        // on its success may follow this call.
        kCases[index].run(c);
    }
};

QTEST_GUILESS_MAIN(TestDbSessions)
#include "test_db_sessions.moc"
