#include "data/TransactionGuard.h"
#include "data/Workers.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"
#include "ConnTestTable.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <optional>

using namespace zel;

namespace {

// How one request ended, as the window would learn it.
struct Ending {
    std::atomic<bool> over{false};
    bool cancelled = false;
    QString error;
    ResultTable rows;
};

ConnectionSet onTestServer(int port = 0, int timeoutS = 0)
{
    DbConnection c(QStringLiteral("settings-only"), Provider::MySQL);
    test::pointAtTestServer(c, QStringLiteral("conn_test"));
    if (port)
        c.setPort(port);
    if (timeoutS) {
        c.setConnectTimeout(timeoutS);
        c.setQueryTimeout(timeoutS);
    }
    return test::onlyConnection(ConnectionId::KR, c.settings());
}

// A worker whose KR session goes through a proxy that delays each way by delayMs (straight to
// the server at 0).
struct WorkerOverLink {
    explicit WorkerOverLink(int delayMs)
        : proxy(test::testServer().host, quint16(test::testServer().port)), set(onTestServer(delayMs ? proxy.port() : 0))
    {
        proxy.setDelay(delayMs);
    }
    test::FaultProxy proxy;
    Worker worker{QStringLiteral("test-worker")};
    const ConnectionSet set;
};

// Posts a job that runs `work` on the KR connection and records its ending.
void post(Worker &w, const WorkTicketPtr &ticket, const ConnectionSet &set, Ending &end,
          std::function<ResultTable(DbConnection &)> work)
{
    w.post(ticket, set, [&end, work = std::move(work)](WorkConnections &c) {
        try {
            end.rows = work(c[ConnectionId::KR]);
        } catch (const CancelledError &) {
            end.cancelled = true;
        } catch (const std::exception &e) {
            end.error = errorText(e);
        }
        end.over = true;
    });
}

ResultTable sessionId(DbConnection &c) { return c.select(QStringLiteral("SELECT CONNECTION_ID() AS id")); }

// Waits until the server runs the statement (so that a cancel finds it under way).
void waitUntilRunning(const QString &marker)
{
    QTRY_VERIFY_WITH_TIMEOUT(test::query(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                                                        "WHERE INFO LIKE :m AND INFO NOT LIKE '%PROCESSLIST%'"),
                                         {{QStringLiteral("m"), u'%' + marker + u'%'}})
                                     .value(0, QStringLiteral("n"))
                                     .toInt()
                                 == 1,
                             10000);
}

}  // namespace

// Requests on a worker thread against the real server: cancels that end the statement and
// keep the session, a transaction that a cancel rolls back, a commit that a cancel cannot undo.
class TestWorkers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::createConnTestTable(); }
    void init() { test::emptyConnTestTable(); }

    void cancelEndsTheStatementAndKeepsTheSession_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<int>("linkDelayMs");
        QTest::newRow("a long search") << false << 0;
        QTest::newRow("an upload's transaction") << true << 0;
        QTest::newRow("a long search over a slow link") << false << 100;
        QTest::newRow("an upload's transaction over a slow link") << true << 100;
    }
    void cancelEndsTheStatementAndKeepsTheSession()
    {
        QFETCH(bool, inTransaction);
        QFETCH(int, linkDelayMs);
        WorkerOverLink link(linkDelayMs);
        Worker &worker = link.worker;
        const ConnectionSet &set = link.set;

        Ending first;
        post(worker, std::make_shared<WorkTicket>(), set, first, sessionId);
        QTRY_VERIFY(first.over);
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));

        const auto ticket = std::make_shared<WorkTicket>();
        Ending slow;
        post(worker, ticket, set, slow, [inTransaction](DbConnection &c) {
            std::optional<TransactionGuard> tx;
            if (inTransaction) {
                tx.emplace(c);
                c.execute(QStringLiteral("INSERT INTO t (txt) VALUES (:v)"), {{QStringLiteral("v"), QStringLiteral("half")}});
            }
            ResultTable r = c.select(QStringLiteral("SELECT SLEEP(30) AS marker_long"));
            if (tx)
                tx->commit();
            return r;
        });
        waitUntilRunning(QStringLiteral("marker_long"));
        QVERIFY(ticket->cancel());
        QTRY_VERIFY_WITH_TIMEOUT(slow.over, 10000);
        QVERIFY2(slow.cancelled, qPrintable(slow.error));
        QCOMPARE(test::connTestRows(), 0);  // nothing of the cancelled work stays

        // The same session goes on: KILL QUERY ended the statement, not the connection.
        Ending next;
        post(worker, std::make_shared<WorkTicket>(), set, next, sessionId);
        QTRY_VERIFY(next.over);
        QVERIFY2(next.error.isEmpty(), qPrintable(next.error));
        QCOMPARE(next.rows.value(0, QStringLiteral("id")), first.rows.value(0, QStringLiteral("id")));
    }

    // A cancel that comes as its statement ends, over a slow link: its KILL QUERY reaches the
    // server while the worker may already run the next request on the same session, which
    // is no one's to end. A kill slower than the session waits for it finds that session gone.
    void lateCancelNeverEndsTheNextRequest_data()
    {
        QTest::addColumn<int>("linkDelayMs");
        QTest::addColumn<int>("cancelAfterMs");  // from the post; the first statement is SLEEP(0.25)
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("rounds");
        QTest::newRow("its kill answered meanwhile") << 100 << 190 << QStringLiteral("SELECT SLEEP(1) AS s") << 20;
        // The answer comes back at 2.65 s, the kill reaches the server 4.8 s after the cancel.
        QTest::newRow("its kill slower than the wait for it") << 1200 << 2350 << QStringLiteral("SELECT SLEEP(3) AS s") << 1;
    }
    void lateCancelNeverEndsTheNextRequest()
    {
        QFETCH(int, linkDelayMs);
        QFETCH(int, cancelAfterMs);
        QFETCH(QString, next);
        QFETCH(int, rounds);
        WorkerOverLink link(linkDelayMs);
        Worker &worker = link.worker;
        const ConnectionSet &set = link.set;
        Ending opened;
        post(worker, std::make_shared<WorkTicket>(), set, opened, sessionId);
        QTRY_VERIFY_WITH_TIMEOUT(opened.over, 30000);
        QVERIFY2(opened.error.isEmpty(), qPrintable(opened.error));
        for (int round = 1; round <= rounds; ++round) {
            const auto cancelled = std::make_shared<WorkTicket>();
            Ending first, second;
            post(worker, cancelled, set, first, [](DbConnection &c) { return c.select(QStringLiteral("SELECT SLEEP(0.25) AS s")); });
            post(worker, std::make_shared<WorkTicket>(), set, second, [next](DbConnection &c) { return c.select(next); });
            QTest::qWait(cancelAfterMs);
            QVERIFY(cancelled->cancel());
            QTRY_VERIFY_WITH_TIMEOUT(second.over, 60000);
            const QString where = QStringLiteral("round %1: ").arg(round);
            QVERIFY2(second.error.isEmpty(), qPrintable(where + second.error));
            QVERIFY2(!second.cancelled, qPrintable(where + QStringLiteral("cancelled")));
            // SLEEP() gives 1 when it was cut short.
            QVERIFY2(second.rows.value(0, QStringLiteral("s")).toInt() == 0, qPrintable(where + QStringLiteral("interrupted")));
        }
    }

    void requestCancelledBeforeItsTurnNeverRuns()
    {
        Worker worker(QStringLiteral("test-worker"));
        const ConnectionSet set = onTestServer();
        const auto running = std::make_shared<WorkTicket>();
        Ending slow;
        post(worker, running, set, slow, [](DbConnection &c) { return c.select(QStringLiteral("SELECT SLEEP(30) AS marker_turn")); });
        const auto waiting = std::make_shared<WorkTicket>();
        Ending queued;
        post(worker, waiting, set, queued, [](DbConnection &c) {
            c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('never')"));
            return ResultTable{};
        });
        waitUntilRunning(QStringLiteral("marker_turn"));
        QVERIFY(waiting->cancel());
        QVERIFY(running->cancel());
        QTRY_VERIFY_WITH_TIMEOUT(slow.over, 10000);
        // The worker has moved past the cancelled request without running it.
        Ending after;
        post(worker, std::make_shared<WorkTicket>(), set, after, sessionId);
        QTRY_VERIFY(after.over);
        QVERIFY(!queued.over);
        QCOMPARE(test::connTestRows(), 0);
    }

    void cancelAfterTheCommitIsRefused()
    {
        Worker worker(QStringLiteral("test-worker"));
        const auto ticket = std::make_shared<WorkTicket>();
        std::atomic<bool> committed{false}, release{false};
        Ending end;
        post(worker, ticket, onTestServer(), end, [&](DbConnection &c) {
            TransactionGuard tx(c);
            c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('kept')"));
            tx.commit();
            committed = true;
            while (!release)
                QThread::msleep(5);
            return ResultTable{};
        });
        QTRY_VERIFY(committed);
        QVERIFY(!ticket->cancel());  // what committed is done
        QVERIFY(!ticket->isCancelled());
        release = true;
        QTRY_VERIFY(end.over);
        QVERIFY(!end.cancelled);
        QCOMPARE(test::connTestRows(QStringLiteral("txt = 'kept'")), 1);
    }

    // A cancel between the last statement and the commit: nothing commits, the transaction is
    // rolled back, and the connection takes the next transaction.
    void cancelJustBeforeTheCommitRollsBack()
    {
        Worker worker(QStringLiteral("test-worker"));
        const ConnectionSet set = onTestServer();
        const auto ticket = std::make_shared<WorkTicket>();
        std::atomic<bool> written{false}, cancelled{false};
        Ending end;
        post(worker, ticket, set, end, [&](DbConnection &c) {
            TransactionGuard tx(c);
            c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('late')"));
            written = true;
            while (!cancelled)
                QThread::msleep(5);
            tx.commit();
            return ResultTable{};
        });
        QTRY_VERIFY(written);
        QVERIFY(ticket->cancel());
        cancelled = true;
        QTRY_VERIFY(end.over);
        QVERIFY(end.cancelled);
        QCOMPARE(test::connTestRows(), 0);

        Ending next;
        post(worker, std::make_shared<WorkTicket>(), set, next, [](DbConnection &c) {
            TransactionGuard tx(c);
            c.execute(QStringLiteral("INSERT INTO t (txt) VALUES ('next')"));
            tx.commit();
            return ResultTable{};
        });
        QTRY_VERIFY(next.over);
        QVERIFY2(next.error.isEmpty(), qPrintable(next.error));
        QCOMPARE(test::connTestRows(QStringLiteral("txt = 'next'")), 1);
    }

    void rowsFetchedSoFarAreCounted()
    {
        Worker worker(QStringLiteral("test-worker"));
        const auto ticket = std::make_shared<WorkTicket>();
        Ending end;
        post(worker, ticket, onTestServer(), end, [](DbConnection &c) {
            return c.select(QStringLiteral("SELECT seq FROM seq_1_to_5000"));
        });
        QTRY_VERIFY(end.over);
        QCOMPARE(end.rows.rowCount(), 5000);
        QCOMPARE(ticket->rowsFetched(), 5000);
    }

    // A server that stops answering: the time-out still ends the work; a cancel that cannot
    // reach the server returns at once and the work ends as cancelled.
    void stalledServer_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("left to its time-out") << false;
        QTest::newRow("cancelled meanwhile") << true;
    }
    void stalledServer()
    {
        QFETCH(bool, cancel);
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        Worker worker(QStringLiteral("test-worker"));
        const ConnectionSet set = onTestServer(proxy.port(), 2);
        Ending opened;
        post(worker, std::make_shared<WorkTicket>(), set, opened, sessionId);
        QTRY_VERIFY(opened.over);
        proxy.setStalled(true);
        const auto ticket = std::make_shared<WorkTicket>();
        Ending end;
        post(worker, ticket, set, end, [](DbConnection &c) { return c.select(QStringLiteral("SELECT 1 AS one")); });
        if (cancel) {
            QTest::qWait(300);  // its statement is on the way
            QVERIFY(ticket->cancel());
        }
        QTRY_VERIFY_WITH_TIMEOUT(end.over, 20000);
        if (cancel) {
            QVERIFY(end.cancelled);
        } else {
            QVERIFY2(end.error.contains(QStringLiteral("ไม่ตอบภายใน 2 วินาที")), qPrintable(end.error));
        }
        proxy.setStalled(false);
    }

    // The program ends while a statement waits on a server that never answers (no time-out
    // set): the worker cuts the link under it and ends, instead of waiting for ever.
    void stopEndsAWorkerStuckOnASilentServer()
    {
#ifdef Q_OS_WIN
        // Under Wine a shutdown() of the socket does not wake the client library's wait on it;
        // whether Windows itself does is not known here. The program then waits for the
        // statement's time-out on the way out.
        QSKIP("cutting the link under a waiting statement is not known to work on Windows");
#endif
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        ConnectionSet set = onTestServer(proxy.port());
        set[size_t(ConnectionId::KR)].queryTimeout = 0;
        Ending opened, end;
        {
            Worker worker(QStringLiteral("test-worker"));
            post(worker, std::make_shared<WorkTicket>(), set, opened, sessionId);
            QTRY_VERIFY(opened.over);
            proxy.setStalled(true);
            post(worker, std::make_shared<WorkTicket>(), set, end, [](DbConnection &c) { return c.select(QStringLiteral("SELECT 1 AS one")); });
            QTest::qWait(300);  // its statement is on the way
        }
        QVERIFY(end.over);
        QVERIFY2(end.cancelled, qPrintable(end.error));
        proxy.setStalled(false);
    }
};

QTEST_GUILESS_MAIN(TestWorkers)
#include "test_workers.moc"
