#include "support/FaultProxy.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace zel;

// The relay against the real test server: what goes through arrives whole and in order,
// delays are never shorter than asked, a stall holds everything back, a cut is a dropped link.
class TestFaultProxy : public QObject {
    Q_OBJECT

    int serial_ = 0;

    // A raw driver connection through the proxy; the options are the driver's own.
    QSqlDatabase open(test::FaultProxy &proxy, const QString &options = QString())
    {
        const test::ServerInfo s = test::testServer();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("proxy%1").arg(++serial_));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(proxy.port());
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(options);
        db.open();
        return db;
    }

    static QVariant scalar(QSqlDatabase &db, const QString &sql, QString *error = nullptr)
    {
        QSqlQuery q(db);
        const bool ran = q.exec(sql);
        if (ran && q.next())
            return q.value(0);
        if (error)
            *error = ran ? QStringLiteral("no row") : q.lastError().text();
        return {};
    }

    static quint16 serverPort() { return quint16(test::testServer().port); }

private slots:
    void cleanup()
    {
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.startsWith(QStringLiteral("proxy")))
                QSqlDatabase::removeDatabase(name);
    }

    void queryGoesThroughWholeAndInOrder()
    {
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QVERIFY(proxy.port() != 0);
        QVERIFY(proxy.port() != serverPort());
        QSqlDatabase db = open(proxy);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QCOMPARE(scalar(db, QStringLiteral("SELECT 6 * 7")).toInt(), 42);
        // Several megabytes each way: more than one chunk, more than a socket buffer.
        const QString big = scalar(db, QStringLiteral("SELECT MD5(REPEAT('zel', 2000000))")).toString();
        const QString echoed = scalar(db, QStringLiteral("SELECT MD5('%1')").arg(QString(QStringLiteral("zel")).repeated(2000000))).toString();
        QCOMPARE(echoed, big);
        QCOMPARE(scalar(db, QStringLiteral("SELECT LENGTH(REPEAT('x', 5000000))")).toInt(), 5000000);
        db.close();
    }

    void delayAddsToEachWay()
    {
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        proxy.setDelay(10);
        QElapsedTimer t;
        t.start();
        QCOMPARE(scalar(db, QStringLiteral("SELECT 1")).toInt(), 1);
        const qint64 ms = t.elapsed();
        qInfo("one round trip with 10 ms each way: %lld ms", ms);
        QVERIFY2(ms >= 20, qPrintable(QString::number(ms)));
        // A large answer comes in many chunks, each delayed; it still arrives whole.
        QCOMPARE(scalar(db, QStringLiteral("SELECT LENGTH(REPEAT('x', 3000000))")).toInt(), 3000000);
        QCOMPARE(scalar(db, QStringLiteral("SELECT MD5(REPEAT('ab', 1000000))")).toString(),
                 scalar(db, QStringLiteral("SELECT MD5('%1')").arg(QString(QStringLiteral("ab")).repeated(1000000))).toString());
        proxy.setDelay(0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT 2")).toInt(), 2);
        db.close();
    }

    void stallHoldsTheAnswerBack()
    {
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy, QStringLiteral("MYSQL_OPT_READ_TIMEOUT=2;MYSQL_OPT_WRITE_TIMEOUT=2"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        proxy.setStalled(true);
        QElapsedTimer t;
        t.start();
        QString error;
        QVERIFY(!scalar(db, QStringLiteral("SELECT 1"), &error).isValid());
        qInfo("stalled query failed after %lld ms: %s", t.elapsed(), qPrintable(error));
        QVERIFY(t.elapsed() >= 2000);  // the time-out ran out; the answer never came
        db.close();

        // A new connection while stalled does not even get the server's greeting.
        QSqlDatabase waiting = open(proxy, QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=2;MYSQL_OPT_READ_TIMEOUT=2"));
        QVERIFY(!waiting.isOpen());

        proxy.setStalled(false);
        QSqlDatabase again = open(proxy);
        QVERIFY2(again.isOpen(), qPrintable(again.lastError().text()));
        QCOMPARE(scalar(again, QStringLiteral("SELECT 3")).toInt(), 3);
        again.close();
    }

    void stalledDataIsDeliveredWhenReleased()
    {
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        proxy.setStalled(true);
        // Opening blocks on the held greeting; release it from another thread after a while.
        std::thread release([&] {
            QThread::msleep(300);
            proxy.setStalled(false);
        });
        QSqlDatabase db = open(proxy, QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=20;MYSQL_OPT_READ_TIMEOUT=20"));
        release.join();
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QCOMPARE(scalar(db, QStringLiteral("SELECT 4")).toInt(), 4);
        db.close();
    }

    void cutDropsTheLinkAndTheNextConnectionWorks_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("cutAll") << true;
        QTest::newRow("cutAfter 100 bytes") << false;
    }
    void cutDropsTheLinkAndTheNextConnectionWorks()
    {
        QFETCH(bool, all);
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QCOMPARE(scalar(db, QStringLiteral("SELECT 1")).toInt(), 1);
        if (all)
            proxy.cutAll();
        else
            proxy.cutAfter(100);
        // Qt's text-protocol driver may report a link cut inside an answer as a statement
        // without rows; either way no value comes and the link is gone.
        QString error;
        QVERIFY(!scalar(db, QStringLiteral("SELECT REPEAT('x', 10000)"), &error).isValid());
        qInfo("after the cut: %s", qPrintable(error));
        QVERIFY(!scalar(db, QStringLiteral("SELECT 1"), &error).isValid());
        QVERIFY2(error != QStringLiteral("no row"), qPrintable(error));
        db.close();

        proxy.cutAfter(-1);
        QSqlDatabase again = open(proxy);
        QVERIFY2(again.isOpen(), qPrintable(again.lastError().text()));
        QCOMPARE(scalar(again, QStringLiteral("SELECT LENGTH(REPEAT('x', 10000))")).toInt(), 10000);
        again.close();
    }

    // The armed statement, sent as text or prepared: its answer dropped (the server ran it)
    // or the statement itself (the server never saw it), then the link reset; once only.
    void loseAtAStatement_data()
    {
        QTest::addColumn<QString>("how");  // commit, prepared insert, text insert
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("stored");
        const int answer = int(test::FaultProxy::Lost::Answer), statement = int(test::FaultProxy::Lost::Statement);
        for (const char *how : {"commit", "prepared insert", "text insert"}) {
            QTest::addRow("%s, answer lost", how) << QString::fromLatin1(how) << answer << true;
            QTest::addRow("%s, statement lost", how) << QString::fromLatin1(how) << statement << false;
        }
    }
    void loseAtAStatement()
    {
        QFETCH(QString, how);
        QFETCH(int, what);
        QFETCH(bool, stored);
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS proxy_lose"));
        test::exec(QStringLiteral("CREATE OR REPLACE TABLE proxy_lose.t (id INT PRIMARY KEY) ENGINE=InnoDB"));
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        const bool commit = how == u"commit";
        proxy.loseAt(commit ? QStringLiteral("^\\s*commit") : QStringLiteral("^\\s*insert into proxy_lose\\.t"),
                     test::FaultProxy::Lost(what));
        // What comes before the armed statement goes through, the same statement text included.
        QCOMPARE(scalar(db, QStringLiteral("SELECT 'commit insert into proxy_lose.t'")).toString(),
                 QStringLiteral("commit insert into proxy_lose.t"));
        QVERIFY(!proxy.lostDone());
        QString error;
        if (commit) {
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO proxy_lose.t VALUES (1)")));
            QVERIFY(!db.commit());
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            bool ran = false;
            if (how == u"prepared insert") {
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO proxy_lose.t VALUES (?)")));
                q.addBindValue(1);
                ran = q.exec();
            } else {
                ran = q.exec(QStringLiteral("INSERT INTO proxy_lose.t VALUES (1)"));
            }
            QVERIFY(!ran);
            error = q.lastError().text();
        }
        QVERIFY2(error.contains(QStringLiteral("Lost connection")) || error.contains(QStringLiteral("gone away")),
                 qPrintable(error));
        QVERIFY(proxy.lostDone());
        QTRY_COMPARE(test::query(QStringLiteral("SELECT COUNT(*) FROM proxy_lose.t")).rows.value(0).value(0).toInt(),
                     stored ? 1 : 0);
        db.close();
        // Disarmed: the same statement goes through on a new link.
        QSqlDatabase again = open(proxy);
        QVERIFY2(again.isOpen(), qPrintable(again.lastError().text()));
        QSqlQuery q(again);
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO proxy_lose.t VALUES (2)")), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
        again.close();
        test::exec(QStringLiteral("DROP DATABASE proxy_lose"));
    }

    // A held statement reaches the server after the client has given up on it, and whatever
    // the client sent after it waits behind it; a program's change between a lost answer and
    // the reset of the link is done before the client hears of the failure.
    void delayAtHoldsAStatementPastTheClientsWait()
    {
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS proxy_late"));
        test::exec(QStringLiteral("CREATE OR REPLACE TABLE proxy_late.t (id INT PRIMARY KEY) ENGINE=InnoDB"));
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy, QStringLiteral("MYSQL_OPT_READ_TIMEOUT=1"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        proxy.delayAt(QStringLiteral("^\\s*commit"), 4000);
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO proxy_late.t VALUES (1)")));
        QVERIFY(!db.commit());  // the client waits one second for an answer
        QVERIFY(proxy.lostDone());
        db.close();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.delayDone(), 20000);
        QTRY_COMPARE(test::query(QStringLiteral("SELECT COUNT(*) FROM proxy_late.t")).rows.value(0).value(0).toInt(), 1);
        test::exec(QStringLiteral("DROP DATABASE proxy_late"));
    }

    void loseAtRunsAChangeBeforeTheClientHears()
    {
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS proxy_meanwhile"));
        test::exec(QStringLiteral("CREATE OR REPLACE TABLE proxy_meanwhile.t (id INT PRIMARY KEY) ENGINE=InnoDB"));
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        std::atomic<bool> heard{false};
        std::atomic<int> seenThen{-1};
        proxy.loseAt(QStringLiteral("^\\s*commit"), test::FaultProxy::Lost::Answer, [&] {
            DbConnection other(QStringLiteral("proxy-other-program"), Provider::MySQL);
            test::pointAtTestServer(other, QStringLiteral("proxy_meanwhile"));
            other.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
            seenThen = heard ? 1 : 0;
        });
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO proxy_meanwhile.t VALUES (1)")));
        QVERIFY(!db.commit());
        heard = true;
        QCOMPARE(seenThen.load(), 0);
        QCOMPARE(test::query(QStringLiteral("SELECT COUNT(*) FROM proxy_meanwhile.t")).rows.value(0).value(0).toInt(), 2);
        db.close();
        test::exec(QStringLiteral("DROP DATABASE proxy_meanwhile"));
    }

    void refusingResetsNewLinksOnly()
    {
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        QSqlDatabase db = open(proxy);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        proxy.setRefusing(true);
        QSqlDatabase refused = open(proxy, QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=5"));
        QVERIFY(!refused.isOpen());
        QCOMPARE(scalar(db, QStringLiteral("SELECT 5")).toInt(), 5);
        proxy.setRefusing(false);
        QSqlDatabase again = open(proxy);
        QVERIFY2(again.isOpen(), qPrintable(again.lastError().text()));
        db.close();
        again.close();
    }

    void cutAfterAppliesToNewConnections()
    {
        test::FaultProxy proxy(QStringLiteral("127.0.0.1"), serverPort());
        proxy.cutAfter(20);  // less than the server's greeting
        QSqlDatabase db = open(proxy, QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=5"));
        QVERIFY(!db.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestFaultProxy)
#include "test_fault_proxy.moc"
