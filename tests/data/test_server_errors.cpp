/*
 * Breaks connections and statements on a live test server, through a fault proxy and at closed
 * ports, and checks the text that the resulting DbError carries. Where there is advice, a Thai
 * sentence comes first and the server's or library's own words follow on a second line; otherwise
 * those words stand alone. Each row of the large table holds a function that builds its
 * connections, provokes one failure and returns its text, so a single slot can check them all.
 * Those rows share the err_test database, its small table r and one low-privilege account. Two
 * more tables pass error codes straight to serverErrorText and isLostLinkError without a
 * connection.
 */
#include "data/AppSettings.h"
#include "data/DbConnection.h"
#include "data/ServerErrors.h"
#include "base/Errors.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"

#include "data/OdbcDrivers.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>
#include <thread>

using namespace zel;

// Test-data columns carry these types through Qt's meta-type system. The macro specialises a Qt
// template, so it must stand outside every namespace.
Q_DECLARE_METATYPE(std::function<QString()>)
Q_DECLARE_METATYPE(zel::Provider)

namespace {

// The expected sentences are written out here in full and compared whole. A change of wording in
// the application, even of one space, fails the rows that use the sentence until both sides agree
// again.
const QString kLost = QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย ตรวจสอบเครือข่ายหรือเซิร์ฟเวอร์ แล้วลองใหม่อีกครั้ง");
const QString kLockWait = QStringLiteral("มีผู้อื่นกำลังแก้ไขข้อมูลแถวเดียวกันอยู่ รอนานเกินกำหนดจึงหยุดไว้ กรุณาลองใหม่อีกครั้ง");
const QString kDeadlock = QStringLiteral("งานนี้ชนกับงานของผู้อื่นที่แก้ไขข้อมูลเดียวกันพร้อมกัน เซิร์ฟเวอร์จึงยกเลิกงานนี้ กรุณาลองใหม่อีกครั้ง");
const QString kDenied = QStringLiteral("เซิร์ฟเวอร์ไม่อนุญาตให้ผู้ใช้นี้ทำรายการนี้ ตรวจสอบชื่อผู้ใช้และรหัสผ่านในการตั้งค่า หรือขอสิทธิ์จากผู้ดูแลฐานข้อมูล");
const QString kUnknownDb = QStringLiteral("ไม่พบฐานข้อมูลที่ระบุบนเซิร์ฟเวอร์ ตรวจสอบชื่อฐานข้อมูลในการตั้งค่า");
const QString kReadOnly = QStringLiteral("เซิร์ฟเวอร์ฐานข้อมูลเปิดให้อ่านได้อย่างเดียว จึงบันทึกไม่ได้ แจ้งผู้ดูแลฐานข้อมูล แล้วลองใหม่ภายหลัง");
const QString kDiskFull = QStringLiteral("พื้นที่เก็บข้อมูลของเซิร์ฟเวอร์ฐานข้อมูลเต็ม จึงบันทึกไม่ได้ แจ้งผู้ดูแลฐานข้อมูลให้เพิ่มพื้นที่ แล้วลองใหม่อีกครั้ง");
const QString kStatementTime = QStringLiteral("คำสั่งทำงานนานเกินเวลาที่เซิร์ฟเวอร์กำหนดจึงถูกหยุด ลองเลือกช่วงข้อมูลให้แคบลง หรือลองใหม่อีกครั้ง");

// Failed connects are held apart by what the user has to correct: here the name itself does not
// resolve, while kUnreachable is for an address that is known but gives no service.
const QString kNotFound = QStringLiteral("ไม่พบเซิร์ฟเวอร์ฐานข้อมูลตามชื่อที่ตั้งไว้ ตรวจสอบชื่อเซิร์ฟเวอร์ (Server) ในการตั้งค่า และการเชื่อมต่อเครือข่าย แล้วลองใหม่อีกครั้ง");
const QString kUnreachable = QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ฐานข้อมูลไม่ได้ ไม่มีบริการฐานข้อมูลรอรับที่เซิร์ฟเวอร์และพอร์ตที่ตั้งไว้ หรือเครือข่ายไปไม่ถึงเครื่องนั้น ตรวจสอบ Server และ Port ในการตั้งค่า ว่าเซิร์ฟเวอร์ฐานข้อมูลเปิดอยู่ และการเชื่อมต่อเครือข่าย");

// The account name is also spelled out in the server texts that two rows expect, so a new name has
// to be changed there too.
const QString kProbeUser = QStringLiteral("zel_err_probe");
const QString kProbePassword = QStringLiteral("probe-pw");

void pointAt(DbConnection &c, const QString &db = QStringLiteral("err_test"))
{
    // With err_test as the default database, the statements below can name r and secret without a
    // prefix.
    test::pointAtTestServer(c, db);
}

void pointAsProbe(DbConnection &c)
{
    // The probe's login is set after pointAt so that it is the one that stands, whatever pointAt
    // put there.
    pointAt(c);
    c.setUsername(kProbeUser);
    c.setPassword(kProbePassword);
}

// The text of the failure `provoke` ends in; fails the test when it does not fail.
QString failureOf(const std::function<void()> &provoke)
{
    // Only DbError is turned into text. Any other exception passes through and fails the test as
    // unexpected.
    try {
        provoke();
    } catch (const DbError &e) {
        return e.text();
    }
    // The marker is one line and matches no expected text: a row with advice fails on its line
    // count, a row without on the missing server words. The deadlock row also reads it to learn
    // which side lost.
    return QStringLiteral("<no failure>");
}

// The first failure a new user meets: connecting where no server answers.
QString openFailure(Provider provider, const QString &server, int port, const QString &driver = {})
{
    // An empty driver leaves the ODBC settings untouched, as in the rows that use Provider::MySQL.
    DbConnection c(QStringLiteral("first"), provider);
    if (!driver.isEmpty()) {
        c.setOdbcDriver(driver);
        // Trusted, so that no driver refuses before it tries the link.
        c.setOdbcEncryption({OdbcEncryption::Mode::Yes, true});
    }
    c.setServer(server);
    c.setPort(port);
    // Database and user are only there to complete the settings: with no server answering, no
    // login is reached.
    c.setDatabase(QStringLiteral("zel"));
    c.setUsername(QStringLiteral("apps"));
    c.setConnectTimeout(5);
    return failureOf([&] { c.open(); });
}

// Asks first and sleeps afterwards, so a condition that already holds costs no delay. At 150 ms a
// round it asks at most about 130 times in the 20 s. False means that time ran out, and the caller
// has to handle it.
bool waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        // InnoDB's transaction tables refresh only after 0.1 s without a read.
        QThread::msleep(150);
    }
    return false;
}

// Read-only for everyone without the right to write anyway, for as long as it lives.
struct ReadOnlyServer {
    // The setting is global and so meets other sessions of the server as well while the object
    // lives. The former value is not kept: the end of the scope always sets 0, also when the scope
    // is left by an exception.
    ReadOnlyServer() { test::execText(QStringLiteral("SET GLOBAL read_only = 1")); }
    ~ReadOnlyServer() { test::execText(QStringLiteral("SET GLOBAL read_only = 0")); }
};

}  // namespace

// Qt Test finds the slots by name: initTestCase runs once at the start, init before every data
// row, cleanupTestCase once at the end, and each _data slot fills the table for its namesake. So
// init also runs for the rows that only look up a code, and these need the test server too.
class TestServerErrors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Dropped first, so that what an interrupted run left behind does not make the CREATE
        // statements fail. The account below is treated the same way.
        test::exec(QStringLiteral("DROP DATABASE IF EXISTS err_test"));
        test::exec(QStringLiteral("CREATE DATABASE err_test CHARACTER SET utf8mb4"));
        // InnoDB gives the row locks and transactions that the lock rows depend on. The primary
        // key matters as well: without an index on k, an UPDATE for one k would lock every row it
        // scans, and the deadlock row could not have two connections hold one row each.
        test::exec(QStringLiteral("CREATE TABLE err_test.r (k INT PRIMARY KEY, n INT) ENGINE=InnoDB"));
        test::exec(QStringLiteral("CREATE TABLE err_test.secret (k INT) ENGINE=InnoDB"));
        test::execText(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(kProbeUser));
        test::execText(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(kProbeUser, kProbePassword));
        // The rights on r are enough for the UPDATE in the read-only row, so that it fails for the
        // server's state and not for a missing right. The table secret is left out on purpose:
        // reading it has to be denied.
        test::execText(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON err_test.r TO '%1'@'%'").arg(kProbeUser));
    }
    void init()
    {
        // Earlier rows may have changed n, so each one starts again from k = 1 and k = 2 with n =
        // 0.
        test::exec(QStringLiteral("DELETE FROM err_test.r"));
        test::exec(QStringLiteral("INSERT INTO err_test.r VALUES (1, 0), (2, 0)"));
    }
    void cleanupTestCase()
    {
        // Set once more here, before anything is dropped, so that the server is left writable
        // whatever a row did.
        test::execText(QStringLiteral("SET GLOBAL read_only = 0"));
        test::execText(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(kProbeUser));
        test::exec(QStringLiteral("DROP DATABASE IF EXISTS err_test"));
    }

    // The real conditions on the real server: the Thai sentence first, the server's own
    // text on the next line; any other error as the server words it.
    void userSeesWhatToDo_data()
    {
        // Filling the table runs none of these functions. Each is called later by
        // userSeesWhatToDo, after init has refilled r, and opens its own connections then.
        QTest::addColumn<std::function<QString()>>("provoke");
        QTest::addColumn<QString>("firstLine");  // empty: no advice
        QTest::addColumn<QString>("serverSays");

        QTest::newRow("lock wait") << std::function<QString()>([] {
            DbConnection holder(QStringLiteral("holder"), Provider::MySQL), waiter(QStringLiteral("waiter"), Provider::MySQL);
            pointAt(holder);
            pointAt(waiter);
            // The open transaction keeps the lock on k = 1 after the UPDATE is done. Without it
            // the lock would be released at once and the waiter would succeed.
            holder.startTransaction();
            holder.execute(QStringLiteral("UPDATE r SET n = 1 WHERE k = 1"));
            // A session setting holds for its own connection only, so it has to be made on the
            // waiter. It cuts the wait to one second.
            waiter.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
            const QString text = failureOf([&] { waiter.execute(QStringLiteral("UPDATE r SET n = 2 WHERE k = 1")); });
            // Rolled back only after the waiter has failed; an earlier release would let its
            // UPDATE through.
            holder.rollback();
            return text;
        }) << kLockWait << QStringLiteral("Lock wait timeout exceeded");

        // Two transactions lock one row each and then ask for the other's: a holds k = 1 and wants
        // 2, b holds k = 2 and wants 1. The server ends one of them, and which one is its own
        // choice, so the text is taken from whichever side failed.
        QTest::newRow("deadlock") << std::function<QString()>([] {
            DbConnection a(QStringLiteral("a"), Provider::MySQL), b(QStringLiteral("b"), Provider::MySQL);
            pointAt(a);
            pointAt(b);
            // Should the server miss the circle, the waits end soon rather than after 50 s.
            for (DbConnection *c : {&a, &b})
                c->execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 5"));
            // Read while a is still idle. Once the thread below uses a, its connection must not be
            // touched from here, and the id is what finds its transaction in INNODB_TRX.
            const qint64 aId = a.select(QStringLiteral("SELECT CONNECTION_ID() AS id")).value(0, QStringLiteral("id")).toLongLong();
            a.startTransaction();
            b.startTransaction();
            a.execute(QStringLiteral("UPDATE r SET n = 1 WHERE k = 1"));
            b.execute(QStringLiteral("UPDATE r SET n = 1 WHERE k = 2"));
            // Written by the thread and read here only after join(), so it needs no lock. It stays
            // empty when a's UPDATE goes through.
            std::optional<QString> aFailure;
            // The UPDATE blocks until the server decides, so it needs a thread of its own; on this
            // one, b could never make its move.
            std::thread waiting([&] {
                const QString t = failureOf([&] { a.execute(QStringLiteral("UPDATE r SET n = 2 WHERE k = 2")); });
                if (t != u"<no failure>")
                    aFailure = t;
            });
            // b closes the circle only once a waits for its row.
            const bool blocked = waitUntil([aId] {
                // Asked through neither a nor b: a is busy with its blocked statement. The filter
                // on the id keeps a lock wait of some other session from counting.
                return test::query(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.INNODB_TRX "
                                                  "WHERE trx_state = 'LOCK WAIT' AND trx_mysql_thread_id = :id"),
                                   {{QStringLiteral("id"), aId}})
                           .value(0, QStringLiteral("n"))
                           .toInt()
                       > 0;
            });
            // If a is never seen waiting, the circle is not closed and the marker text makes the
            // row fail, instead of reporting a deadlock that was not set up.
            QString text = blocked ? failureOf([&] { b.execute(QStringLiteral("UPDATE r SET n = 2 WHERE k = 1")); })
                                   : QStringLiteral("<never blocked>");
            // b's UPDATE succeeded, so b still holds its locks. They are released before the join,
            // so that a cannot be left waiting for them.
            if (text == u"<no failure>")
                b.rollback();  // the server chose a as the victim
            // Has to come before aFailure is read, and on every path: destroying a thread that is
            // still joinable ends the program.
            waiting.join();
            if (aFailure)
                text = *aFailure;
            // The side that was not chosen may still have its transaction open, and its locks
            // would hold up the DELETE in init for the next row.
            a.rollback();
            b.rollback();
            return text;
        }) << kDeadlock << QStringLiteral("Deadlock found");

        QTest::newRow("unknown database") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("nodb"), Provider::MySQL);
            pointAt(c, QStringLiteral("no_such_database_here"));
            // No open() is called here: the failure to connect comes out of the first statement,
            // as it would for a user.
            return failureOf([&] { c.select(QStringLiteral("SELECT 1")); });
        }) << kUnknownDb << QStringLiteral("Unknown database 'no_such_database_here'");

        QTest::newRow("wrong password") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("badpw"), Provider::MySQL);
            pointAsProbe(c);
            // Replaces the right password after pointAsProbe has set it, so an existing account is
            // refused for its password alone.
            c.setPassword(QStringLiteral("not-the-password"));
            return failureOf([&] { c.select(QStringLiteral("SELECT 1")); });
        }) << kDenied << QStringLiteral("Access denied for user 'zel_err_probe'");

        // The login succeeds and the table is refused. The server words this differently from a
        // wrong password, yet both lead to the same advice.
        QTest::newRow("no right to a table") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("noright"), Provider::MySQL);
            pointAsProbe(c);
            return failureOf([&] { c.select(QStringLiteral("SELECT k FROM secret")); });
        }) << kDenied << QStringLiteral("command denied to user 'zel_err_probe'");

        QTest::newRow("read-only server") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("ro"), Provider::MySQL);
            // The probe is used because an account with administrative rights may write in spite
            // of read_only, and then nothing would fail.
            pointAsProbe(c);
            c.open();
            // Switched on after the connection is open, so that the UPDATE is what meets it. The
            // text is built before the guard's destructor makes the server writable again.
            ReadOnlyServer readOnly;
            return failureOf([&] { c.execute(QStringLiteral("UPDATE r SET n = 3 WHERE k = 1")); });
        }) << kReadOnly << QStringLiteral("--read-only");

        QTest::newRow("read-only transaction") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("rotx"), Provider::MySQL);
            pointAt(c);
            // Applies to the transactions that follow in this session, including the implicit one
            // around a single UPDATE. The server itself stays writable, but the advice is the same
            // as for a read-only server.
            c.execute(QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
            return failureOf([&] { c.execute(QStringLiteral("UPDATE r SET n = 3 WHERE k = 1")); });
        }) << kReadOnly << QStringLiteral("READ ONLY transaction");

        QTest::newRow("statement time limit") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("slow"), Provider::MySQL);
            pointAt(c);
            // The limit is in seconds, so 50 ms. The fourfold cross join below runs far past it:
            // even 100 collations would make 100 million combinations.
            c.execute(QStringLiteral("SET SESSION max_statement_time = 0.05"));
            return failureOf([&] {
                c.select(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.COLLATIONS a, information_schema.COLLATIONS b, "
                                        "information_schema.COLLATIONS c, information_schema.COLLATIONS d"));
            });
        }) << kStatementTime << QStringLiteral("max_statement_time exceeded");

        QTest::newRow("lost connection") << std::function<QString()>([] {
            const test::ServerInfo s = test::testServer();
            // Declared before the connection and so destroyed after it: the proxy outlives the
            // link that runs through it.
            test::FaultProxy proxy(s.host, quint16(s.port));
            DbConnection c(QStringLiteral("lost"), Provider::MySQL);
            pointAt(c);
            test::throughProxy(c, proxy, {.connectTimeoutS = 0, .tls = true});
            c.startTransaction();  // inside a transaction nothing is repeated: the user hears of it
            // Cut only after the transaction has begun, so that the UPDATE meets a link that
            // worked a moment ago and not a failed connect.
            proxy.cutAll();
            const QString text = failureOf([&] { c.execute(QStringLiteral("UPDATE r SET n = 4 WHERE k = 1")); });
            c.rollback();
            return text;
        }) << kLost << QStringLiteral("server");

        QTest::newRow("no answer in time") << std::function<QString()>([] {
            const test::ServerInfo s = test::testServer();
            test::FaultProxy proxy(s.host, quint16(s.port));
            // The third argument shows up in the expected sentence, in brackets after the address.
            DbConnection c(QStringLiteral("silent"), Provider::MySQL, QStringLiteral("Zel"));
            pointAt(c);
            // Without TLS: the library words it as over plain TCP.
            test::throughProxy(c, proxy, {.connectTimeoutS = 0});
            c.setQueryTimeout(1);
            // Opened while the proxy still passes data, then stalled: the time-out that strikes is
            // the one-second query limit, whose figure the sentence names, and not the one for
            // connecting.
            c.open();
            proxy.setStalled(true);
            return failureOf([&] { c.select(QStringLiteral("SELECT 1")); });
        }) << QStringLiteral("เซิร์ฟเวอร์ 127.0.0.1:%1 (Zel) ไม่ตอบภายใน 1 วินาที ตรวจสอบเครือข่ายหรือเซิร์ฟเวอร์ แล้วลองใหม่อีกครั้ง: "
                             "the server did not answer in time")
                                           << QStringLiteral("Lost connection");
        // The advice is the same as over plain TCP; only the library's words on the second line
        // differ, and they depend on the platform.
        QTest::newRow("no answer in time over TLS") << std::function<QString()>([] {
            const test::ServerInfo s = test::testServer();
            test::FaultProxy proxy(s.host, quint16(s.port));
            DbConnection c(QStringLiteral("silent"), Provider::MySQL, QStringLiteral("Zel"));
            pointAt(c);
            test::throughProxy(c, proxy, {.connectTimeoutS = 0, .tls = true});
            c.setQueryTimeout(1);
            c.open();
            proxy.setStalled(true);
            return failureOf([&] { c.select(QStringLiteral("SELECT 1")); });
        }) << QStringLiteral("เซิร์ฟเวอร์ 127.0.0.1:%1 (Zel) ไม่ตอบภายใน 1 วินาที ตรวจสอบเครือข่ายหรือเซิร์ฟเวอร์ แล้วลองใหม่อีกครั้ง: "
                             "the server did not answer in time")
#ifdef Q_OS_WIN
                                                    << QStringLiteral("Lost connection");  // Schannel's read gives up without naming the time-out
#else
                                                    << QStringLiteral("Connection timed out");
#endif

        QTest::newRow("nothing listens on the port") << std::function<QString()>([] {
            // The closed port is asked for when the row runs, not when the table is filled, which
            // leaves little time for another program to take it.
            return openFailure(Provider::MySQL, QStringLiteral("127.0.0.1"), test::closedPort());
        }) << kUnreachable << QStringLiteral("Can't connect");
        // (.invalid never resolves: RFC 6761.)
        QTest::newRow("no such server") << std::function<QString()>([] {
            // The port plays no part, since the lookup of the name fails before any connect.
            return openFailure(Provider::MySQL, QStringLiteral("no-such-host.invalid"), 3306);
        }) << kNotFound << QStringLiteral("no-such-host.invalid");
        // Without the driver the row is not added at all, so a machine that lacks it reports one
        // row fewer and no skipped test. The FreeTDS row below works the same way.
        if (odbcDriverInstalled(mariaDbOdbcDriver()))
            QTest::newRow("nothing listens, Connector/ODBC") << std::function<QString()>([] {
                return openFailure(Provider::MySqlOdbc, QStringLiteral("127.0.0.1"), test::closedPort(), mariaDbOdbcDriver());
            }) << kUnreachable << QStringLiteral("Can't connect");
        if (odbcDriverInstalled(QStringLiteral("FreeTDS")))
            QTest::newRow("nothing listens, FreeTDS") << std::function<QString()>([] {
                // The first line must be the same advice as for the other drivers. Of the second,
                // only the driver's name is checked.
                return openFailure(Provider::SQLServer, QStringLiteral("127.0.0.1"), test::closedPort(), QStringLiteral("FreeTDS"));
            }) << kUnreachable << QStringLiteral("FreeTDS");

        QTest::newRow("other errors as the server words them") << std::function<QString()>([] {
            DbConnection c(QStringLiteral("syntax"), Provider::MySQL);
            pointAt(c);
            // The misspelt keyword is deliberate. A syntax error has no advice, so the server's
            // text must arrive alone.
            return failureOf([&] { c.select(QStringLiteral("SELEC 1")); });
        }) << QString() << QStringLiteral("You have an error in your SQL syntax");
    }
    void userSeesWhatToDo()
    {
        QFETCH(std::function<QString()>, provoke);
        QFETCH(QString, firstLine);
        QFETCH(QString, serverSays);
        const QString text = provoke();
        const QStringList lines = text.split(u'\n');
        // Exactly one line shows that no advice, and no empty first line, was put before the
        // server's words.
        if (firstLine.isEmpty()) {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(text.contains(serverSays), qPrintable(text));
            return;
        }
        QCOMPARE(lines.size(), 2);
        if (const qsizetype port = firstLine.indexOf(u"%1"); port >= 0) {  // the proxy's, known once it listens
            const QString before = firstLine.left(port), after = firstLine.mid(port + 2);
            // The middle is the port only if both ends match, which is why the check below tests
            // all three together.
            const QString middle = lines[0].mid(before.size(), lines[0].size() - before.size() - after.size());
            bool digits = false;
            middle.toUShort(&digits);
            QVERIFY2(lines[0].startsWith(before) && lines[0].endsWith(after) && digits, qPrintable(lines[0]));
        } else
            QCOMPARE(lines[0], firstLine);
        // A part of the second line is enough, as the rest may hold details such as host names and
        // error numbers. Case is ignored here, unlike in the branch without advice.
        QVERIFY2(lines[1].contains(serverSays, Qt::CaseInsensitive), qPrintable(text));
    }

    // What cannot be brought about here (a full disk) and SQL Server's numbers for the same
    // cases: the table the texts come from, number by number.
    void mappedByErrorNumber_data()
    {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("MySQL disk full") << Provider::MySQL << "1021" << kDiskFull;
        QTest::newRow("MySQL table full") << Provider::MySQL << "1114" << kDiskFull;
        // The same number means different things: 1205 is a lock wait for MySQL and a deadlock for
        // SQL Server. A lookup by number without the provider would give one of them the wrong
        // advice.
        QTest::newRow("MySQL 1205 is a lock wait") << Provider::MySQL << "1205" << kLockWait;
        QTest::newRow("SQL Server 1205 is a deadlock") << Provider::SQLServer << "1205" << kDeadlock;
        QTest::newRow("SQL Server lock time-out") << Provider::SQLServer << "1222" << kLockWait;
        QTest::newRow("SQL Server login failed") << Provider::SQLServer << "18456" << kDenied;
        QTest::newRow("SQL Server no permission") << Provider::SQLServer << "229" << kDenied;
        QTest::newRow("SQL Server cannot open database") << Provider::SQLServer << "4060" << kUnknownDb;
        QTest::newRow("SQL Server read-only database") << Provider::SQLServer << "3906" << kReadOnly;
        QTest::newRow("SQL Server log full") << Provider::SQLServer << "9002" << kDiskFull;
        QTest::newRow("SQL Server filegroup full") << Provider::SQLServer << "1105" << kDiskFull;
        // 10054 and the numbers from 10051 to 11001 below are Windows socket errors, passed on as
        // native codes, and not messages of SQL Server itself.
        QTest::newRow("SQL Server link reset") << Provider::SQLServer << "10054" << kLost;
        // 2002, 2003 and 2005 come from the MySQL client library, as no server was reached that
        // could have sent a number.
        QTest::newRow("MySQL no local server") << Provider::MySQL << "2002" << kUnreachable;
        QTest::newRow("MySQL cannot reach the host") << Provider::MySQL << "2003" << kUnreachable;
        QTest::newRow("MySQL unknown host") << Provider::MySQL << "2005" << kNotFound;
        QTest::newRow("SQL Server connection refused") << Provider::SQLServer << "10061" << kUnreachable;
        QTest::newRow("SQL Server host unreachable") << Provider::SQLServer << "10065" << kUnreachable;
        QTest::newRow("SQL Server network unreachable") << Provider::SQLServer << "10051" << kUnreachable;
        QTest::newRow("SQL Server no such host") << Provider::SQLServer << "11001" << kNotFound;
        // Codes without advice belong in the table too: they show that an ordinary error gets no
        // sentence by mistake.
        QTest::newRow("MySQL syntax error") << Provider::MySQL << "1064" << QString();
        QTest::newRow("SQL Server syntax error") << Provider::SQLServer << "102" << QString();
    }
    void mappedByErrorNumber()
    {
        QFETCH(Provider, provider);
        QFETCH(QString, code);
        QFETCH(QString, firstLine);
        // An invented text, so that the comparison shows it is passed on unchanged and not looked
        // up or reworded.
        const QString server = QStringLiteral("the server's own words");
        const QString text = serverErrorText(provider, code, false, server);
        // MySQL 1021 must give kDiskFull, a line break and the server's text; MySQL 1064 must give
        // the server's text alone, with no line break.
        QCOMPARE(text, firstLine.isEmpty() ? server : firstLine + u'\n' + server);
    }

    // What decides that a link is gone, so that a read is repeated on a fresh one: Qt's ODBC
    // driver hands on the native number, not the SQLSTATE.
    void lostLinkByCode_data()
    {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("lost");
        QTest::newRow("MySQL server gone") << Provider::MySQL << "2006" << true;
        QTest::newRow("MySQL lost during a query") << Provider::MySQL << "2013" << true;
        // The false rows count as much as the true ones: a syntax error taken for a lost link
        // would have a refused statement sent again on a new connection.
        QTest::newRow("MySQL syntax error") << Provider::MySQL << "1064" << false;
        // Connector/ODBC hands on the MySQL client's numbers, so 2006 has to mean the same under
        // both providers.
        QTest::newRow("Connector/ODBC server gone") << Provider::MySqlOdbc << "2006" << true;
        QTest::newRow("SQL Server link reset, native") << Provider::SQLServer << "10054" << true;
        QTest::newRow("FreeTDS write to server failed") << Provider::SQLServer << "20006" << true;
        // An SQLSTATE must be recognised as well as a native number. It contains a letter, so
        // codes have to be compared as text and not converted to integers.
        QTest::newRow("SQL Server link failure, SQLSTATE") << Provider::SQLServer << "08S01" << true;
        QTest::newRow("SQL Server syntax error") << Provider::SQLServer << "102" << false;
        // 2006 is a lost link only for the MySQL providers, so the provider must decide here too.
        QTest::newRow("SQL Server 2006 is no lost link") << Provider::SQLServer << "2006" << false;
    }
    void lostLinkByCode()
    {
        QFETCH(Provider, provider);
        QFETCH(QString, code);
        QFETCH(bool, lost);
        QCOMPARE(isLostLinkError(provider, code), lost);
    }
};

// Runs with a QCoreApplication and needs no display. The .moc include belongs to it: a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestServerErrors)
#include "test_server_errors.moc"
