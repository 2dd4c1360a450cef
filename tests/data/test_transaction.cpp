/*
 * Runs TransactionGuard on real sessions and judges it by what the server holds afterwards. The
 * tests write to table t through a connection of their own and count the rows through test::query,
 * outside that connection, so uncommitted work stays invisible to the count. The schema is made
 * once and the table emptied before each test and data row, which lets ids be reused. Killed
 * sessions and a FaultProxy between client and server supply the failures. Most outcomes are then
 * followed by more work on the same connection, to show that it is still usable.
 */
#include "data/TransactionGuard.h"
#include "base/Errors.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"

#include <QTest>

using namespace zel;

// The guard against the real server: what it stores, what it drops, which errors reach the caller.
class TestTransaction : public QObject {
    Q_OBJECT

    int serial_ = 0;

    // The counter gives each connection a name of its own: tx1, tx2 and so on. Only settings are
    // made here; beginErrorReachesTheCaller relies on that when it changes the port before the
    // first use.
    std::unique_ptr<DbConnection> connection()
    {
        auto c = std::make_unique<DbConnection>(QStringLiteral("tx%1").arg(++serial_), Provider::MySQL);
        test::pointAtTestServer(*c, QStringLiteral("tx_test"));
        return c;
    }
    // The table name carries its schema because the count does not go through the connection under
    // test. The condition is pasted into the SQL, so pass only literal text. COUNT(*) gives one
    // row even for an empty table, so row 0 exists.
    static int rows(const QString &where = QStringLiteral("1=1"))
    {
        return test::query(QStringLiteral("SELECT COUNT(*) AS n FROM tx_test.t WHERE ") + where).value(0, QStringLiteral("n")).toInt();
    }
    // The bare table name needs the default schema that connection() sets. The id is the primary
    // key, so using one twice in a test is an error.
    static void insert(DbConnection &c, int id, const QString &txt)
    {
        c.execute(QStringLiteral("INSERT INTO t (id, txt) VALUES (:id, :txt)"), {{QStringLiteral("id"), id}, {QStringLiteral("txt"), txt}});
    }
    // The session is at level 0: no transaction open, every statement commits itself.
    static void verifyAutocommitSession(DbConnection &c)
    {
        // The server's view and the connection's own view are both checked, since a lost link can
        // leave them apart. This is itself a statement and may open a session, so test isOpen()
        // and reconnectCount() before calling it.
        const ResultTable r = c.select(QStringLiteral("SELECT @@autocommit AS ac, @@in_transaction AS tx"));
        QCOMPARE(r.value(0, QStringLiteral("ac")).toInt(), 1);
        QCOMPARE(r.value(0, QStringLiteral("tx")).toInt(), 0);
        QVERIFY(!c.inTransaction());
    }

private slots:
    void initTestCase()
    {
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS tx_test CHARACTER SET utf8mb4"));
        // InnoDB is needed: an engine without transactions would keep rows after a rollback. A
        // table left from an earlier run is used as it stands.
        test::exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tx_test.t (id INT PRIMARY KEY, txt VARCHAR(50) NOT NULL) "
                                  "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    }
    void init() { test::exec(QStringLiteral("DELETE FROM tx_test.t")); }

    void commitStoresEverything()
    {
        auto c = connection();
        {
            TransactionGuard tx(*c);
            QVERIFY(c->inTransaction());
            insert(tx.connection(), 1, QStringLiteral("หนึ่ง"));
            insert(tx.connection(), 2, QStringLiteral("two"));
            QCOMPARE(rows(), 0);  // not visible to others before the commit
            tx.commit();
        }
        QCOMPARE(rows(), 2);
        // The Thai text is compared on the server from a different session, so a wrong character
        // set on the writing connection would give 0 here.
        QCOMPARE(rows(QStringLiteral("txt = 'หนึ่ง'")), 1);
        verifyAutocommitSession(*c);
    }

    void leavingWithoutCommitRollsBack()
    {
        auto c = connection();
        // Written outside a transaction, so it is committed at once and must survive the rollback
        // below, which has both an insert and an update to undo.
        insert(*c, 1, QStringLiteral("before"));
        {
            TransactionGuard tx(*c);
            insert(*c, 2, QStringLiteral("dropped"));
            c->execute(QStringLiteral("UPDATE t SET txt = 'changed' WHERE id = 1"));
        }
        QCOMPARE(rows(), 1);
        QCOMPARE(rows(QStringLiteral("id = 1 AND txt = 'before'")), 1);
        verifyAutocommitSession(*c);
        // The same connection takes the next transaction.
        TransactionGuard again(*c);
        insert(*c, 3, QStringLiteral("next"));
        // The guard is still alive when the rows are counted, so the count of 2 (ids 1 and 3)
        // comes from commit() and not from the destructor.
        again.commit();
        QCOMPARE(rows(), 2);
    }

    void statementErrorReachesTheCallerAndDropsTheRest()
    {
        auto c = connection();
        try {
            TransactionGuard tx(*c);
            insert(*c, 1, QStringLiteral("first"));
            // The same id breaks the primary key and throws before commit() is reached. Unwinding
            // destroys the guard before the handler runs, so the valid first row is already rolled
            // back there.
            insert(*c, 1, QStringLiteral("duplicate"));
            tx.commit();
            QFAIL("a duplicate key must reach the caller");
        } catch (const DbError &e) {
            QVERIFY(!e.linkLost());
            QVERIFY2(e.nativeCode() == QStringLiteral("1062"), qPrintable(e.nativeCode() + u' ' + e.text()));
        }
        QCOMPARE(rows(), 0);
        verifyAutocommitSession(*c);
    }

    void beginErrorReachesTheCaller_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("no server on the port") << true;
        QTest::newRow("a transaction is already open") << false;
    }
    void beginErrorReachesTheCaller()
    {
        QFETCH(bool, serverDown);
        auto c = connection();
        if (serverDown) {
            c->setPort(1);  // nothing listens there
            QVERIFY_THROWS_EXCEPTION(DbError, TransactionGuard tx(*c));
            QVERIFY(!c->inTransaction());
            return;
        }
        // A constructor that throws leaves no object, so the inner guard's destructor does not run
        // and cannot roll back the outer transaction.
        TransactionGuard outer(*c);
        insert(*c, 1, QStringLiteral("outer"));
        QVERIFY_THROWS_EXCEPTION(DbError, TransactionGuard inner(*c));
        QVERIFY(c->inTransaction());  // the failed inner guard leaves the outer one alone
        outer.commit();
        QCOMPARE(rows(), 1);
    }

    void commitErrorReachesTheCaller()
    {
        auto c = connection();
        {
            TransactionGuard tx(*c);
            insert(*c, 1, QStringLiteral("lost"));
            test::killSession(*c);
            // The error is caught inside the guard's scope, so the guard is then destroyed after a
            // failed commit on a dead link, and that must not throw.
            try {
                tx.commit();
                QFAIL("a commit on a dead link must fail");
            } catch (const DbError &e) {
                QVERIFY(e.linkLost());
            }
        }
        QCOMPARE(rows(), 0);
        // Outside a transaction the next statement reconnects once and runs.
        insert(*c, 2, QStringLiteral("after"));
        QCOMPARE(c->reconnectCount(), 1);
        QCOMPARE(rows(), 1);
        verifyAutocommitSession(*c);
    }

    void killedSessionStoresNothingAndTheConnectionGoesOn()
    {
        auto c = connection();
        try {
            TransactionGuard tx(*c);
            insert(*c, 1, QStringLiteral("first"));
            test::killSession(*c);
            // This must fail and not reconnect quietly: on a new session it would commit by
            // itself, storing row 2 without row 1.
            insert(*c, 2, QStringLiteral("second"));
            tx.commit();
            QFAIL("the statement after the kill must fail");
        } catch (const DbError &e) {
            QVERIFY(e.linkLost());
        }
        QCOMPARE(c->reconnectCount(), 0);  // never inside the transaction
        QCOMPARE(rows(), 0);
        // The failed rollback closed the dead link; the next statement opens a new session at level 0.
        QVERIFY(!c->isOpen());
        insert(*c, 3, QStringLiteral("after"));
        QCOMPARE(rows(), 1);
        verifyAutocommitSession(*c);
        {
            TransactionGuard tx(*c);
            insert(*c, 4, QStringLiteral("new transaction"));
            tx.commit();
        }
        QCOMPARE(rows(), 2);
    }

    void linkCutInsideAnAnswerFailsAndStoresNothing_data()
    {
        QTest::addColumn<qint64>("cutAfter");
        QTest::newRow("at once") << qint64(0);
        // The answer is far longer than 300 bytes: 200 rows of 'changed' hold 1400 bytes of text
        // alone, so the cut falls after some of it has arrived.
        QTest::newRow("inside the answer") << qint64(300);
    }
    void linkCutInsideAnAnswerFailsAndStoresNothing()
    {
        QFETCH(qint64, cutAfter);
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(test::testServer().port));
        auto c = connection();
        test::throughProxy(*c, proxy, {.connectTimeoutS = 0, .tls = true});
        for (int i = 1; i <= 200; ++i)
            insert(*c, i, QStringLiteral("row %1").arg(i));
        try {
            TransactionGuard tx(*c);
            c->execute(QStringLiteral("UPDATE t SET txt = 'changed'"));
            // Armed only after the UPDATE has been answered, so the cut hits the SELECT while the
            // transaction has a change to lose.
            proxy.cutAfter(cutAfter);
            // Rows that arrived before the cut must not be returned as a complete, shorter table;
            // the caller could not tell the difference.
            const ResultTable r = c->select(QStringLiteral("SELECT id, txt FROM t ORDER BY id"));
            QFAIL(qPrintable(QStringLiteral("a cut answer must fail, got %1 rows").arg(r.rowCount())));
        } catch (const DbError &e) {
            QVERIFY2(e.linkLost(), qPrintable(e.nativeCode() + u' ' + e.text()));
        }
        // Lifts the cut so that the connection, which still goes through the proxy, can open a new
        // session for row 201.
        proxy.cutAfter(-1);
        QTRY_COMPARE(rows(QStringLiteral("txt = 'changed'")), 0);  // the server drops the session it lost
        QCOMPARE(rows(), 200);
        insert(*c, 201, QStringLiteral("after"));
        QCOMPARE(rows(), 201);
        verifyAutocommitSession(*c);
    }

    // A commit whose answer was lost is settled by reading back on a new link once the old
    // session is gone: stored is a success, not stored the commit's own error (a COMMIT held
    // up past the time-out among them: the old session is ended before the read-back, so the
    // COMMIT never lands later), a server out of reach names what to check.
    void lostCommitAnswerIsSettled_data()
    {
        QTest::addColumn<int>("lost");
        // What the server holds, kept apart from what the caller is told: in the last row the data
        // is stored and yet the outcome is unknown.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("outcome");  // committed, failed, unknown
        using L = test::FaultProxy::Lost;
        QTest::newRow("answer lost: committed") << int(L::Answer) << true << "committed";
        QTest::newRow("COMMIT lost: rolled back") << int(L::Statement) << false << "failed";
        QTest::newRow("COMMIT held past the time-out: rolled back") << int(L::Late) << false << "failed";
        QTest::newRow("answer lost, server out of reach") << int(L::AnswerThenUnreachable) << true << "unknown";
    }
    void lostCommitAnswerIsSettled()
    {
        QFETCH(int, lost);
        QFETCH(bool, stored);
        QFETCH(QString, outcome);
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(test::testServer().port));
        auto c = connection();
        test::throughProxy(*c, proxy);
        if (test::FaultProxy::Lost(lost) == test::FaultProxy::Lost::Late)
            c->setQueryTimeout(2);
        int checks = 0;
        // Queries the connection it is handed, not the one whose commit went wrong. Only this
        // transaction writes id 7, so finding it proves the commit. The counter shows whether a
        // read-back took place.
        const auto check = [&](DbConnection &again) {
            ++checks;
            return again.select(QStringLiteral("SELECT COUNT(*) AS n FROM t WHERE id = 7")).value(0, QStringLiteral("n")).toInt() == 1;
        };
        const test::CommitOutcome got = test::commitOutcome([&] {
            TransactionGuard tx(*c);
            insert(*c, 7, QStringLiteral("seven"));
            if (test::FaultProxy::Lost(lost) == test::FaultProxy::Lost::Late) {
                // The COMMIT is held for 4 s against a time-out of 2 s, so the client gives up
                // about 2 s before the statement is let through.
                proxy.delayAt(QStringLiteral("^\\s*commit\\b"), 4000);
            } else {
                proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost(lost));
            }
            tx.commit(check, QStringLiteral("ชุดทดสอบ T-7"));
        });
        const QString &text = got.text;
        // Shows that the fault did strike; without it, the "committed" row would also pass on an
        // undisturbed commit.
        QVERIFY(proxy.lostDone());
        QVERIFY2(got.outcome == outcome, qPrintable(got.outcome + u'\n' + text));
        // Waits for the held COMMIT to be over before the rows are counted, so a late landing
        // would show up as a stored row.
        if (test::FaultProxy::Lost(lost) == test::FaultProxy::Lost::Late)
            QTRY_VERIFY_WITH_TIMEOUT(proxy.delayDone(), 20000);  // whatever the held COMMIT met on its way
        QTRY_COMPARE(rows(QStringLiteral("id = 7")), stored ? 1 : 0);
        if (test::FaultProxy::Lost(lost) == test::FaultProxy::Lost::Late)
            QVERIFY2(text.contains(QStringLiteral("ไม่ตอบภายใน 2 วินาที")), qPrintable(text));
        else
            QCOMPARE(got.linkLost, outcome != u"committed");
        // A plain failure may be reported only after the read-back found nothing, and the text
        // must say so under the name given to commit().
        if (outcome == u"failed")
            QVERIFY2(text.contains(QStringLiteral("ตรวจสอบบนการเชื่อมต่อใหม่แล้ว: ชุดทดสอบ T-7 ไม่ได้บันทึก")), qPrintable(text));
        // A server out of reach is not read back: the old session could not be ended first.
        QCOMPARE(checks, outcome == u"unknown" ? 0 : 1);
        // The caller must learn both that the result is open and what to look up before sending
        // again, since a blind retry could store the work twice.
        if (outcome == u"unknown") {
            QVERIFY2(text.startsWith(QStringLiteral("ไม่ทราบว่าชุดทดสอบ T-7 บันทึกแล้วหรือไม่")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("กรุณาตรวจสอบชุดทดสอบ T-7 ก่อนส่งใหม่")), qPrintable(text));
        }
        QVERIFY(!c->inTransaction());
        // A guard without a check reports a lost answer as it always did.
        proxy.setRefusing(false);
        // Stays false if commit() returns normally as well as if the error is not a lost link, so
        // one check covers both.
        bool failed = false;
        try {
            TransactionGuard tx(*c);
            insert(*c, 8, QStringLiteral("eight"));
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"));
            tx.commit();
        } catch (const DbError &e) {
            failed = e.linkLost();
        }
        QVERIFY(failed);
        // The row is stored although the caller got an error: without a check, a lost link at
        // commit does not mean that nothing was saved.
        QTRY_COMPARE(rows(QStringLiteral("id = 8")), 1);
    }

    // A session whose server id is not known (the ODBC path) cannot be ended before the
    // read-back: what it finds stored is a success, what it does not find tells nothing.
    void lostCommitWithoutTheSessionsIdIsUnknownUnlessFound_data()
    {
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("outcome");
        using L = test::FaultProxy::Lost;
        QTest::newRow("answer lost: committed") << int(L::Answer) << "committed";
        // With a known session id the same fault ends as "failed". Here the old session may still
        // be alive, so a missing row does not prove that the COMMIT will not land.
        QTest::newRow("COMMIT lost: unknown") << int(L::Statement) << "unknown";
    }
    void lostCommitWithoutTheSessionsIdIsUnknownUnlessFound()
    {
        QFETCH(int, lost);
        QFETCH(QString, outcome);
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), quint16(test::testServer().port));
        auto c = connection();
        test::setErpPath(*c, test::ErpPath::Odbc);
        test::throughProxy(*c, proxy, {.tls = true});
        const auto stored = [](DbConnection &again) {
            return again.select(QStringLiteral("SELECT COUNT(*) AS n FROM t WHERE id = 9")).value(0, QStringLiteral("n")).toInt() == 1;
        };
        // Starts at 1 so that the 0 expected below must come from serverSessionId(). It is read
        // inside the transaction, while the session is open.
        quint64 sessionId = 1;
        const test::CommitOutcome got = test::commitOutcome([&] {
            TransactionGuard tx(*c);
            insert(*c, 9, QStringLiteral("nine"));
            sessionId = c->serverSessionId();
            proxy.loseAt(QStringLiteral("^\\s*commit\\b"), test::FaultProxy::Lost(lost));
            tx.commit(stored, QStringLiteral("ชุดทดสอบ T-9"));
        });
        QCOMPARE(sessionId, quint64(0));
        QVERIFY(proxy.lostDone());
        QVERIFY2(got.outcome == outcome, qPrintable(got.outcome + u'\n' + got.text));
        if (outcome == u"unknown")
            QVERIFY2(got.text.contains(QStringLiteral("ยืนยันไม่ได้ว่าเซิร์ฟเวอร์ปิดการเชื่อมต่อเดิมแล้ว"))
                         && got.text.contains(QStringLiteral("กรุณาตรวจสอบชุดทดสอบ T-9 ก่อนส่งใหม่")),
                     qPrintable(got.text));
        QTRY_COMPARE(rows(QStringLiteral("id = 9")), outcome == u"committed" ? 1 : 0);
    }

    void killedSessionBeforeBeginIsRepaired()
    {
        // Nothing has run yet, so a fresh link is safe and the transaction starts on it.
        auto c = connection();
        // Opens the session, so that there is one to kill and the guard's begin meets a dead link.
        // This row is already committed and counts towards the 2 below.
        insert(*c, 1, QStringLiteral("before"));
        test::killSession(*c);
        {
            TransactionGuard tx(*c);
            insert(*c, 2, QStringLiteral("inside"));
            tx.commit();
        }
        QCOMPARE(rows(), 2);
        QCOMPARE(c->reconnectCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "test_transaction.moc"
