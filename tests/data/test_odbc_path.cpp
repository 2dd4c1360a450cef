// The ERP path as it runs at the firm, QODBC over a real ODBC driver (MariaDB Connector/ODBC),
// against the MySQL path on the same server: the values that must arrive exactly, bound values
// that must find their rows, a cancel, a statement's time-out and a link cut during a fetch.
#include "data/ServerErrors.h"
#include "data/Workers.h"
#include "support/ErpKit.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"

#include <QTest>
#include <QThread>
#include <atomic>

using namespace zel;
using test::ErpPath;

namespace {

const QString kDb = QStringLiteral("odbc_test");
// A text of 4,000 characters: Thai with tone marks, ending in a character outside the BMP.
const QString kLong = QString(QStringLiteral("ก่อนน้ำ")).repeated(571) + QStringLiteral("😀");
const QString kAstral = QStringLiteral("𠀀ก๊😀");

void fillValues()
{
    test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS odbc_test CHARACTER SET utf8mb4"));
    test::exec(QStringLiteral("DROP TABLE IF EXISTS odbc_test.vals"));
    test::exec(QStringLiteral("CREATE TABLE odbc_test.vals (id INT PRIMARY KEY, code VARCHAR(25), txt TEXT, "
                              "amount DECIMAL(19,4), at DATETIME(3), day DATE) DEFAULT CHARSET=utf8mb4"));
    const QList<QList<QVariant>> rows{
        {1, QStringLiteral("A1"), QStringLiteral("ก่อนน้ำ"), QStringLiteral("999999999999999.9999"),
         QStringLiteral("2026-03-31 23:59:59.999"), QStringLiteral("2026-03-31")},
        {2, QStringLiteral("A2"), kAstral, QStringLiteral("12345678901234.5678"), QStringLiteral("2026-04-01 00:00:00.000"),
         QStringLiteral("2026-04-01")},
        {3, QStringLiteral("A3"), kLong, QStringLiteral("-999999999999999.9999"), QStringLiteral("1900-01-01 00:00:00.001"),
         QStringLiteral("1900-01-01")},
        {4, QStringLiteral("B1"), QStringLiteral(""), QStringLiteral("0.0001"), {}, {}},
        {5, {}, {}, {}, {}, {}},
    };
    for (const QList<QVariant> &r : rows)
        test::exec(QStringLiteral("INSERT INTO odbc_test.vals VALUES (:i, :c, :t, :a, :at, :d)"),
                   {{"i", r[0]}, {"c", r[1]}, {"t", r[2]}, {"a", r[3]}, {"at", r[4]}, {"d", r[5]}});
}

std::unique_ptr<DbConnection> connectionOn(ErpPath path, const QString &name)
{
    auto c = std::make_unique<DbConnection>(name, test::providerOf(path));
    test::setErpPath(*c, path);
    test::pointAtTestServer(*c, kDb);
    return c;
}

QString idsOf(const ResultTable &t)
{
    QStringList ids;
    for (int r = 0; r < t.rowCount(); ++r)
        ids << t.text(r, QStringLiteral("id"));
    return ids.join(u',');
}

struct Ending {
    std::atomic<bool> over{false};
    bool cancelled = false;
    QString error;
    ResultTable rows;
};

void post(Worker &w, const WorkTicketPtr &ticket, const ConnectionSet &set, Ending &end,
          std::function<ResultTable(DbConnection &)> work)
{
    w.post(ticket, set, [&end, work = std::move(work)](WorkConnections &c) {
        try {
            end.rows = work(c[ConnectionId::Dovel]);
        } catch (const CancelledError &) {
            end.cancelled = true;
        } catch (const std::exception &e) {
            end.error = errorText(e);
        }
        end.over = true;
    });
}

ResultTable sessionId(DbConnection &c) { return c.select(QStringLiteral("SELECT CONNECTION_ID() AS id")); }

}  // namespace

class TestOdbcPath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fillValues(); }

    // Every value as stored, through both paths: decimals at DECIMAL(19,4)'s limits exactly
    // (as text, or as doubles where the query asks so), milliseconds at a day's end, Thai with
    // its tone marks, characters outside the BMP, 4,000 characters, empty apart from NULL.
    void valuesArriveAsStored_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::newRow("exact decimals") << int(DbConnection::Decimals::Exact);
        QTest::newRow("decimals as doubles") << int(DbConnection::Decimals::AsDouble);
    }
    void valuesArriveAsStored()
    {
        QFETCH(int, decimals);
        const auto mode = DbConnection::Decimals(decimals);
        const QString sql = QStringLiteral("SELECT id, code, txt, amount, at, day FROM vals ORDER BY id");
        const ResultTable mysql = connectionOn(ErpPath::MySql, QStringLiteral("vals-mysql"))->select(sql, {}, mode);
        const ResultTable odbc = connectionOn(ErpPath::Odbc, QStringLiteral("vals-odbc"))->select(sql, {}, mode);
        ZEL_COMPARE_TABLES(mysql, odbc);
        QCOMPARE(odbc.rowCount(), 5);
        if (mode == DbConnection::Decimals::Exact) {
            QCOMPARE(odbc.text(0, QStringLiteral("amount")), QStringLiteral("999999999999999.9999"));
            QCOMPARE(odbc.text(1, QStringLiteral("amount")), QStringLiteral("12345678901234.5678"));
            QCOMPARE(odbc.text(2, QStringLiteral("amount")), QStringLiteral("-999999999999999.9999"));
        }
        QCOMPARE(odbc.value(0, QStringLiteral("at")).toDateTime().time(), QTime(23, 59, 59, 999));
        QCOMPARE(odbc.text(0, QStringLiteral("txt")), QStringLiteral("ก่อนน้ำ"));
        QCOMPARE(odbc.text(1, QStringLiteral("txt")), kAstral);
        QCOMPARE(odbc.text(2, QStringLiteral("txt")).size(), kLong.size());
        QCOMPARE(odbc.text(2, QStringLiteral("txt")), kLong);
        QVERIFY(!odbc.value(3, QStringLiteral("txt")).isNull());
        QVERIFY(odbc.text(3, QStringLiteral("txt")).isEmpty());
        for (const char *column : {"code", "txt", "amount", "at", "day"})
            QVERIFY2(odbc.value(4, QLatin1String(column)).isNull(), column);
    }

    // Bound values find the rows they name, on both paths alike: a range whose bounds are
    // codes of the table (the upper one included), texts, a decimal, a millisecond, a date.
    void boundValuesFindTheirRows_data()
    {
        QTest::addColumn<ErpPath>("path");
        QTest::addColumn<QString>("where");
        QTest::addColumn<Params>("params");
        QTest::addColumn<QString>("ids");
        const QList<std::tuple<const char *, QString, Params, QString>> cases{
            {"code range, bounds included", "code >= :c1 AND code <= :c2", {{"c1", "A1"}, {"c2", "A3"}}, "1,2,3"},
            {"code equal", "code = :c", {{"c", "A2"}}, "2"},
            {"Thai with tone marks", "txt = :t", {{"t", QStringLiteral("ก่อนน้ำ")}}, "1"},
            {"outside the BMP", "txt = :t", {{"t", kAstral}}, "2"},
            {"4,000 characters", "txt = :t", {{"t", kLong}}, "3"},
            {"empty text, not NULL", "txt = :t", {{"t", QString()}}, "4"},
            {"NULL matches nothing", "txt = :t", {{"t", QVariant()}}, ""},
            {"decimal at the limit", "amount = :a", {{"a", QStringLiteral("999999999999999.9999")}}, "1"},
            {"decimal as double", "amount = :a", {{"a", 0.0001}}, "4"},
            {"a day's last millisecond", "at = :t", {{"t", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59, 999))}}, "1"},
            {"up to that millisecond", "at >= :f AND at < :t", {{"f", QDateTime(QDate(2026, 3, 31), QTime(0, 0))}, {"t", QDateTime(QDate(2026, 4, 1), QTime(0, 0))}}, "1"},
            {"a date", "day = :d", {{"d", QDate(2026, 4, 1)}}, "2"},
            {"a whole number", "id = :i", {{"i", qint64(3)}}, "3"},
            // Qt's driver takes ":c" in a comment for a placeholder of its own.
            {"a comment naming a parameter", "/* :c */ code = :c -- :c\n", {{"c", "A2"}}, "2"},
        };
        for (ErpPath path : {ErpPath::MySql, ErpPath::Odbc})
            for (const auto &[name, where, params, ids] : cases)
                QTest::addRow("%s %s", path == ErpPath::Odbc ? "ODBC" : "MySQL", name)
                    << path << where << params << ids;
    }
    void boundValuesFindTheirRows()
    {
        QFETCH(ErpPath, path);
        QFETCH(QString, where);
        QFETCH(Params, params);
        QFETCH(QString, ids);
        auto c = connectionOn(path, QStringLiteral("bound"));
        QCOMPARE(idsOf(c->select(QStringLiteral("SELECT id FROM vals WHERE ") + where + QStringLiteral(" ORDER BY id"), params)), ids);
    }

    // What a text parameter carries to the server: its characters, no terminator.
    void boundTextArrivesWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("code") << QStringLiteral("A1");
        QTest::newRow("Thai") << QStringLiteral("ก่อนน้ำ");
        QTest::newRow("outside the BMP") << kAstral;
        QTest::newRow("4,000 characters") << kLong;
    }
    void boundTextArrivesWhole()
    {
        QFETCH(QString, text);
        auto c = connectionOn(ErpPath::Odbc, QStringLiteral("whole"));
        const ResultTable t = c->select(QStringLiteral("SELECT CHAR_LENGTH(:t) AS n, HEX(:t) AS h"), {{"t", text}});
        QCOMPARE(t.value(0, QStringLiteral("n")).toLongLong(), qint64(text.toUcs4().size()));
        QCOMPARE(t.text(0, QStringLiteral("h")), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
    }

    // A million rows, forward only, through both paths: every row arrives, the last one exact.
    // (What a row costs in memory on each path is the benchmark's: bench_deposit_grnoir.sh.)
    void millionRowsArriveWhole()
    {
        const QString sql = QStringLiteral("SELECT seq AS id, CONCAT('IT-', seq) AS code, seq / 10000 AS amount, "
                                           "DATE '2026-01-01' + INTERVAL (seq MOD 365) DAY AS day FROM seq_1_to_1000000");
        for (ErpPath path : {ErpPath::MySql, ErpPath::Odbc}) {
            auto c = connectionOn(path, QStringLiteral("million"));
            const ResultTable rows = c->select(sql, {}, DbConnection::Decimals::Exact);
            QCOMPARE(rows.rowCount(), 1000000);
            QCOMPARE(rows.text(999999, QStringLiteral("code")), QStringLiteral("IT-1000000"));
            QCOMPARE(rows.text(999999, QStringLiteral("amount")), QStringLiteral("100.0000"));
        }
    }

    // A cancel that comes while the rows are being taken ends the fetch, repeatedly, without
    // the driver's cursor closing under it (Connector/ODBC's SQLCancel closes the cursor of a
    // statement that is not executing); the same session then takes the next request.
    void cancelDuringTheFetch()
    {
        Worker worker(QStringLiteral("odbc-cancel-fetch"));
        auto settingsOnly = connectionOn(ErpPath::Odbc, QStringLiteral("settings-only"));
        const ConnectionSet set = test::onlyConnection(ConnectionId::Dovel, settingsOnly->settings());
        int cancelledInFetch = 0;
        for (int round = 0; round < 20; ++round) {
            const auto ticket = std::make_shared<WorkTicket>();
            Ending end;
            post(worker, ticket, set, end, [](DbConnection &c) {
                return c.select(QStringLiteral("SELECT seq AS id, CONCAT('IT-', seq) AS code, seq / 100 AS amount "
                                               "FROM seq_1_to_400000"));
            });
            QTRY_VERIFY_WITH_TIMEOUT(ticket->rowsFetched() > 100 || end.over, 20000);
            ticket->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(end.over, 20000);
            QVERIFY2(end.error.isEmpty(), qPrintable(end.error));
            cancelledInFetch += end.cancelled;
        }
        QVERIFY2(cancelledInFetch > 0, "no cancel reached a fetch under way");
        Ending next;
        post(worker, std::make_shared<WorkTicket>(), set, next, sessionId);
        QTRY_VERIFY(next.over);
        QVERIFY2(next.error.isEmpty(), qPrintable(next.error));
    }

    // A cancel ends a statement held by a table lock through SQLCancel; the same session then
    // takes the next request.
    void cancelEndsAStatementHeldByALock()
    {
        Worker worker(QStringLiteral("odbc-cancel"));
        auto settingsOnly = connectionOn(ErpPath::Odbc, QStringLiteral("settings-only"));
        const ConnectionSet set = test::onlyConnection(ConnectionId::Dovel, settingsOnly->settings());
        Ending first;
        post(worker, std::make_shared<WorkTicket>(), set, first, sessionId);
        QTRY_VERIFY(first.over);
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));

        test::TableLock lock(QStringLiteral("odbc_test.vals"));
        const auto ticket = std::make_shared<WorkTicket>();
        Ending held;
        post(worker, ticket, set, held, [](DbConnection &c) { return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM vals")); });
        QVERIFY(lock.waitUntilBlocking());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ticket->cancel());
        QTRY_VERIFY_WITH_TIMEOUT(held.over, 20000);
        qInfo("cancel through SQLCancel answered in %lld ms", clock.elapsed());
        QVERIFY2(held.cancelled, qPrintable(held.error));
        lock.release();

        Ending next;
        post(worker, std::make_shared<WorkTicket>(), set, next, sessionId);
        QTRY_VERIFY(next.over);
        QVERIFY2(next.error.isEmpty(), qPrintable(next.error));
        QCOMPARE(next.rows.value(0, QStringLiteral("id")), first.rows.value(0, QStringLiteral("id")));
    }

    // QUERY_TIMEOUT_S bounds a statement through SQL_ATTR_QUERY_TIMEOUT: it ends as a time-out,
    // in Thai, and the connection takes the next statement.
    void statementTimeOutReadsAsATimeOut()
    {
        auto c = connectionOn(ErpPath::Odbc, QStringLiteral("odbc-timeout"));
        c->setQueryTimeout(1);
        try {
            c->select(QStringLiteral("SELECT SLEEP(30) AS s"));
            QFAIL("no time-out");
        } catch (const DbError &e) {
            const bool timedOut = e.text().contains(QStringLiteral("ไม่ตอบภายใน 1 วินาที"))
                                  || e.text().startsWith(serverErrorAdvice(Provider::MySqlOdbc, QStringLiteral("1969"), false));
            QVERIFY2(timedOut, qPrintable(e.text()));
            QVERIFY(!e.linkLost());
        }
        QCOMPARE(c->select(QStringLiteral("SELECT 1 AS one")).value(0, QStringLiteral("one")).toInt(), 1);
    }

    // A link cut while the rows come reads as a lost connection, in Thai; the next request
    // opens a new link.
    void linkCutDuringAFetchReadsAsLost()
    {
        const auto s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        auto c = connectionOn(ErpPath::Odbc, QStringLiteral("odbc-cut"));
        c->setPort(proxy.port());
        QCOMPARE(c->select(QStringLiteral("SELECT 1 AS one")).value(0, QStringLiteral("one")).toInt(), 1);
        proxy.cutAfter(200000);
        try {
            // Several hundred kilobytes of rows: the cut falls in their middle.
            c->select(QStringLiteral("SELECT seq, REPEAT('ก', 100) AS pad FROM seq_1_to_100000"));
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.linkLost(), qPrintable(e.text()));
            QVERIFY2(e.text().startsWith(serverErrorAdvice(Provider::MySqlOdbc, QStringLiteral("2013"), true)), qPrintable(e.text()));
        }
        proxy.cutAfter(-1);
        QCOMPARE(c->select(QStringLiteral("SELECT 1 AS one")).value(0, QStringLiteral("one")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOdbcPath)
#include "test_odbc_path.moc"
