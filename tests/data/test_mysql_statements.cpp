/*
 * Runs the MySQL connection against a real test server, where statements carry their values as
 * escaped text instead of being prepared. Values are written and read back, results are compared
 * with those of Qt's own driver, and round trips are counted through a proxy. The tests share the
 * database wire_test, created once at the start and dropped at the end, and its table v, emptied
 * before each run. Most of them open a connection of their own, so that session settings and
 * counters do not carry over.
 */
#include "data/DbConnection.h"
#include "data/MultiRowInsert.h"
#include "data/MySqlSession.h"
#include "base/Errors.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <climits>

using namespace zel;

namespace {

// One column for each kind of value the round trip writes. All but the key may be NULL, so a row
// can fill just the column under test. DECIMAL(19,4) leaves 15 digits before the point.
const QString kColumns = QStringLiteral(
    "k INT PRIMARY KEY, txt TEXT, bin BLOB, dec4 DECIMAL(19,4), dt DATETIME(3), d DATE, n INT, dbl DOUBLE");

// Includes the zero byte, both quotes and the backslash, the bytes that escaping and C strings are
// most likely to get wrong.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// The same values as a prepared statement of Qt's own driver reads them: the reference for
// what the program read before its statements went as text.
ResultTable readPrepared(const QString &sql, QSql::NumericalPrecisionPolicy policy)
{
    const test::ServerInfo s = test::testServer();
    ResultTable t;
    {
        // The inner block ends the life of the database handle and the query before
        // removeDatabase() is called. Qt requires this: a connection removed while still in use
        // leaves its queries broken.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("reference"));
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(QStringLiteral("wire_test"));
        // Without the reference there is nothing to compare with, so the whole run is aborted
        // instead of returning an empty table.
        if (!db.open())
            qFatal("reference connection: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // Both settings have to come before prepare(): forward-only mode may not change on a
        // running query, and a precision policy applies only from the next prepare or exec.
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(policy);
        if (!q.prepare(sql) || !q.exec())
            qFatal("reference statement: %s", qPrintable(q.lastError().text()));
        // The types come from the record and not from the values, so a column has its type even
        // where the rows hold NULL.
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            t.columns.append({rec.fieldName(i), rec.field(i).metaType()});
        while (q.next()) {
            QList<QVariant> row;
            for (int i = 0; i < rec.count(); ++i)
                row.append(q.value(i));
            t.rows.append(row);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
    return t;
}

// The counters belong to the session that asks, so this has to run on the connection under test. A
// second connection would report its own numbers. The query itself goes through that connection
// too and adds to its round trips.
qint64 sessionStatus(DbConnection &c, const char *name)
{
    return c.select(QStringLiteral("SELECT VARIABLE_VALUE AS v FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = :n"),
                    {{QStringLiteral("n"), QString::fromLatin1(name)}})
        .value(0, QStringLiteral("v"))
        .toLongLong();
}

}  // namespace

class TestMySqlStatements : public QObject {
    Q_OBJECT

    void point(DbConnection &c) { test::pointAtTestServer(c, QStringLiteral("wire_test")); }

private slots:
    void initTestCase()
    {
        // A run that was aborted may have left the database behind, and CREATE would then fail.
        test::exec(QStringLiteral("DROP DATABASE IF EXISTS wire_test"));
        test::exec(QStringLiteral("CREATE DATABASE wire_test CHARACTER SET utf8mb4"));
        test::exec(QStringLiteral("CREATE TABLE wire_test.v (%1) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4").arg(kColumns));
    }
    // Qt Test calls this before every data row as well, which is why each round trip can insert
    // key 1 again and expect to find exactly one row.
    void init() { test::exec(QStringLiteral("DELETE FROM wire_test.v")); }
    void cleanupTestCase() { test::exec(QStringLiteral("DROP DATABASE IF EXISTS wire_test")); }

    // Every value goes in and comes back byte for byte, in a column and in a WHERE, whatever
    // the server's NO_BACKSLASH_ESCAPES, and no text ever becomes SQL.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // An invalid variant stands for "the same as the value", so only a case that reads back
        // differently has to fill it in.
        QTest::addColumn<QVariant>("expected");  // as read back (decimals exactly)
        struct Case {
            const char *name;
            const char *column;
            QVariant value, expected;
        };
        // The length is given because the text would otherwise end at the zero byte, leaving only
        // "a".
        const QString nul = QString::fromUtf8("a\0b", 3);
        // NULL is the one case with its own expectation: it goes in as an untyped variant and
        // comes back as a null of the column's type, here QString. The decimals are given as text
        // because a double could not hold all 19 digits of 999999999999999.9999.
        const QList<Case> cases = {
            {"injection", "txt", QStringLiteral("x'); DROP TABLE v; --"), {}},
            {"or true", "txt", QStringLiteral("' OR '1'='1"), {}},
            {"quotes", "txt", QStringLiteral("it's \"quoted\" `tick` ''"), {}},
            {"backslashes", "txt", QStringLiteral("C:\\new\\table\\ \\\\ end\\"), {}},
            {"backslash before quote", "txt", QStringLiteral("\\'; DELETE FROM v; -- \\"), {}},
            {"percent and underscore", "txt", QStringLiteral("100% _x_"), {}},
            {"nul byte", "txt", nul, {}},
            {"control characters", "txt", QStringLiteral("a\nb\rc\td\x1a"
                                                         "e"),
             {}},
            {"thai", "txt", QStringLiteral("ภาษาไทย เเก้ไข ๆ ฯ ฿"), {}},
            {"four-byte emoji", "txt", QStringLiteral("😀🧾 𝄞"), {}},
            {"empty text", "txt", QStringLiteral(""), {}},
            {"null", "txt", QVariant(), QVariant(QMetaType(QMetaType::QString))},
            {"all bytes", "bin", allBytes(), {}},
            {"empty bytes", "bin", QByteArray(""), {}},
            {"decimal at full precision", "dec4", QStringLiteral("999999999999999.9999"), {}},
            {"decimal beyond a double", "dec4", QStringLiteral("12345678901234.5678"), {}},
            {"negative decimal", "dec4", QStringLiteral("-0.0001"), {}},
            {"datetime with milliseconds", "dt", QDateTime(QDate(2026, 12, 20), QTime(23, 59, 59, 500)), {}},
            {"date", "d", QDate(2024, 2, 29), {}},
            {"smallest int", "n", INT_MIN, {}},
            {"double", "dbl", 0.1, {}},
            {"huge double", "dbl", 1e300, {}},
            {"negative tiny double", "dbl", -2.5e-300, {}},
        };
        // Every case runs under both modes, since a backslash is an escape character in one and an
        // ordinary character in the other. Text escaped for the wrong mode would be stored changed
        // or would end the literal early.
        for (bool nbe : {false, true})
            for (const Case &c : cases)
                QTest::addRow("%s%s", c.name, nbe ? " (NO_BACKSLASH_ESCAPES)" : "")
                    << nbe << QString::fromLatin1(c.column) << c.value << (c.expected.isValid() ? c.expected : c.value);
    }
    void valuesRoundTrip()
    {
        QFETCH(bool, noBackslashEscapes);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        // A fresh connection for each row keeps the changed sql_mode from reaching the next one.
        DbConnection c(QStringLiteral("roundtrip"), Provider::MySQL);
        point(c);
        // The mode is appended to the present ones, so that the strictness and other settings of
        // the server stay as they are.
        if (noBackslashEscapes)
            c.execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
        // Asks the server which mode is in force. Were the SET to have no effect, the second half
        // of the rows would just repeat the first.
        QCOMPARE(c.select(QStringLiteral("SELECT @@sql_mode LIKE '%NO_BACKSLASH_ESCAPES%' AS on_")).value(0, QStringLiteral("on_")).toInt(),
                 noBackslashEscapes ? 1 : 0);

        // Only the column name, taken from the fixed list of cases, is pasted into the statement.
        // The value goes through a parameter.
        QCOMPARE(c.execute(QStringLiteral("INSERT INTO v (k, %1) VALUES (:k, :v)").arg(column),
                           {{QStringLiteral("k"), 1}, {QStringLiteral("v"), value}}),
                 1);
        // Exact decimals come back as text, matching the QString that went in. As a double,
        // 12345678901234.5678 would lose its last digits.
        const auto decimals = column == u"dec4" ? DbConnection::Decimals::Exact : DbConnection::Decimals::AsDouble;
        // The <=> operator also answers 1 for NULL against NULL, where = would give NULL, so the
        // null case needs no query of its own.
        const ResultTable r = c.select(QStringLiteral("SELECT %1 AS v, (%1 <=> :v) AS same FROM v").arg(column),
                                       {{QStringLiteral("v"), value}}, decimals);
        QCOMPARE(r.rowCount(), 1);  // no text became a statement of its own
        const QVariant got = r.rows[0][0];
        // The type is checked separately because comparing two variants can convert between
        // numeric types, and an int would then pass for a double.
        QCOMPARE(got.typeId(), expected.typeId());
        QCOMPARE(got.isNull(), expected.isNull());
        QCOMPARE(got, expected);
        QCOMPARE(r.value(0, QStringLiteral("same")).toInt(), 1);  // the value also finds itself
        // Stored byte for byte: the server's own hexadecimal of what it holds.
        if (value.typeId() == QMetaType::QString && column == u"txt") {
            // Reading back alone could hide a wrong character set, since a mistake made on the way
            // in may be undone on the way out. The hexadecimal shows the stored bytes: ก has to be
            // E0B881.
            const QString hex = c.select(QStringLiteral("SELECT HEX(txt) AS h FROM v")).text(0, QStringLiteral("h"));
            QCOMPARE(hex.toLatin1(), value.toString().toUtf8().toHex().toUpper());
        }
        // The one table is v, neither dropped nor joined by another. The count relies on Qt Test
        // running slots in the order they are declared, because readsAsPreparedStatementsDid later
        // leaves its table kinds in this database.
        QCOMPARE(test::query(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'wire_test'"))
                     .value(0, QStringLiteral("n"))
                     .toInt(),
                 1);
    }

    // The rows come with the names, types and values Qt's driver gave them from a prepared
    // statement, for every kind of column, numbers both ways.
    void readsAsPreparedStatementsDid_data()
    {
        QTest::addColumn<bool>("exact");
        QTest::newRow("numbers as doubles") << false;
        QTest::newRow("exact numbers") << true;
    }
    void readsAsPreparedStatementsDid()
    {
        QFETCH(bool, exact);
        test::exec(QStringLiteral("DROP TABLE IF EXISTS wire_test.kinds"));
        test::exec(QStringLiteral(
            "CREATE TABLE wire_test.kinds (id INT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, "
            "su SMALLINT UNSIGNED, mi MEDIUMINT, i INT, iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, yr YEAR, "
            "de DECIMAL(19,4), fl FLOAT, db DOUBLE, dd DATE, dt DATETIME(6), ts TIMESTAMP(3) NULL, tm TIME, "
            "vc VARCHAR(50), vb VARCHAR(50) COLLATE utf8mb4_bin, vbin VARBINARY(20), bl BLOB, tx TEXT, "
            "en ENUM('ก','b'), st SET('x','y'), bt BIT(8)) DEFAULT CHARSET=utf8mb4"));
        // The first row holds mostly values at the limits of their types, the second NULL in
        // everything but the key, the third zeros, empty texts and early dates. The timestamp is 2
        // January 1970 because the type starts on the first in UTC, and a time zone ahead of it
        // would push midnight of that day out of range.
        test::exec(QStringLiteral(
            "INSERT INTO wire_test.kinds VALUES (1, -128, 255, -32768, 65535, -8388608, -2147483648, 4294967295, "
            "-9223372036854775808, 18446744073709551615, 2026, -12345678901234.5678, 0.1, 0.1, '2026-12-20', "
            "'2026-12-20 23:59:59.999999', '2026-12-20 01:02:03.456', '-838:59:59', 'ไทย 😀', 'Bin', X'00FF10', "
            "X'DEADBEEF00', 'ข้อความ', 'ก', 'x,y', b'10100101'), "
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1901, 0, -3.4e38, 1.7976931348623157e308, '1000-01-01', "
            "'1000-01-01 00:00:00', '1970-01-02 00:00:00', '00:00:00', '', '', X'', X'', '', 'b', '', b'0')"));
        // The rows are compared by index, so both connections must return them in the same order.
        const QString sql = QStringLiteral("SELECT * FROM kinds ORDER BY id");
        // The policies have to correspond: high precision makes Qt's driver give decimals as text,
        // like Exact, and low precision gives doubles.
        const ResultTable want = readPrepared(sql, exact ? QSql::HighPrecision : QSql::LowPrecisionDouble);
        DbConnection c(QStringLiteral("kinds"), Provider::MySQL);
        point(c);
        const ResultTable got = c.select(sql, {}, exact ? DbConnection::Decimals::Exact : DbConnection::Decimals::AsDouble);
        QCOMPARE(got.columnCount(), want.columnCount());
        for (int i = 0; i < want.columnCount(); ++i) {
            // Names and types are compared once for each column, apart from the rows, so a wrong
            // column type is reported as such and not as a difference in some value.
            QCOMPARE(got.columns[i].name, want.columns[i].name);
            QVERIFY2(got.columns[i].type == want.columns[i].type,
                     qPrintable(want.columns[i].name + u' ' + QString::fromLatin1(got.columns[i].type.name())));
        }
        QCOMPARE(got.rowCount(), want.rowCount());
        for (int r = 0; r < want.rowCount(); ++r)
            for (int i = 0; i < want.columnCount(); ++i) {
                const QVariant &g = got.rows[r][i], &w = want.rows[r][i];
                const QString where = QStringLiteral("row %1 %2: %3 (%4) against %5 (%6)")
                                          .arg(r)
                                          .arg(want.columns[i].name, g.toString(), QString::fromLatin1(g.typeName()),
                                               w.toString(), QString::fromLatin1(w.typeName()));
                // Type and null state are tested beside the value, since equality alone can hold
                // between different numeric types.
                QVERIFY2(g.typeId() == w.typeId() && g.isNull() == w.isNull() && g == w, qPrintable(where));
            }
    }

    // The session is set up in the handshake and every statement is one round trip: counted
    // on the wire through the proxy and by the server's own counters.
    void oneRoundTripPerStatement()
    {
        const test::ServerInfo s = test::testServer();
        test::FaultProxy proxy(s.host, quint16(s.port));
        DbConnection c(QStringLiteral("wire"), Provider::MySQL);
        point(c);
        test::throughProxy(c, proxy, {.connectTimeoutS = 0});
        // Opened explicitly so that the login has a count of its own and is not added to that of
        // the first statement.
        c.open();
        // The login itself: the greeting is answered once (more only if the server asks for
        // another authentication method, which this one does not).
        QCOMPARE(proxy.turns(), qint64(1));
        // The proxy's count only grows, so the cost of a piece of work is the difference between
        // the count before and after it.
        const auto turnsOf = [&](const std::function<void()> &work) {
            const qint64 before = proxy.turns();
            work();
            return proxy.turns() - before;
        };
        // One set serves several statements: the SELECT names only :k and leaves t unused, and the
        // UPDATE names :k twice.
        const Params p{{QStringLiteral("k"), 7}, {QStringLiteral("t"), QStringLiteral("ไทย")}};
        QCOMPARE(turnsOf([&] { c.execute(QStringLiteral("INSERT INTO v (k, txt) VALUES (:k, :t)"), p); }), 1);
        QCOMPARE(turnsOf([&] { QCOMPARE(c.select(QStringLiteral("SELECT txt FROM v WHERE k = :k"), p).rowCount(), 1); }), 1);
        QCOMPARE(turnsOf([&] { c.startTransaction(); }), 1);
        QCOMPARE(turnsOf([&] { c.execute(QStringLiteral("UPDATE v SET n = :k WHERE k = :k"), p); }), 1);
        QCOMPARE(turnsOf([&] { c.commit(); }), 1);
        // Another database on the same session: one INIT_DB, no new login.
        QCOMPARE(turnsOf([&] {
                     // The two turns are the change of database and the SELECT that confirms it.
                     // The server must already have a database named zel, as nothing here creates
                     // it.
                     c.setDatabase(QStringLiteral("zel"));
                     QCOMPARE(c.select(QStringLiteral("SELECT DATABASE() AS d")).text(0, QStringLiteral("d")), QStringLiteral("zel"));
                 }),
                 2);
        // A new session would start its counters at zero, so the checks below mean something only
        // if the connection was never replaced.
        QCOMPARE(c.reconnectCount(), 0);
        // Nothing was prepared, reset or set again on this session.
        QCOMPARE(sessionStatus(c, "COM_STMT_PREPARE"), 0);
        QCOMPARE(sessionStatus(c, "COM_STMT_RESET"), 0);
        QCOMPARE(sessionStatus(c, "COM_SET_OPTION"), 0);
        // These three settings are what SET NAMES would change. They must already be utf8mb4 from
        // the handshake, without a statement spent on it.
        const ResultTable cs = c.select(QStringLiteral("SELECT @@character_set_client AS a, @@character_set_connection AS b, "
                                                       "@@character_set_results AS c"));
        for (const char *name : {"a", "b", "c"})
            QCOMPARE(cs.text(0, QString::fromLatin1(name)), QStringLiteral("utf8mb4"));
    }

    // A procedure's rows come, and its further results do not leave the session out of step.
    void procedureCallLeavesTheSessionUsable()
    {
        test::execText(QStringLiteral("DROP PROCEDURE IF EXISTS wire_test.two_rows"));
        test::execText(QStringLiteral("CREATE PROCEDURE wire_test.two_rows(IN t VARCHAR(20)) SELECT t AS v UNION ALL SELECT 'ข'"));
        DbConnection c(QStringLiteral("call"), Provider::MySQL);
        point(c);
        // MySQL ends a CALL with a further status result after the rows. The quote in the argument
        // also shows that values are escaped here as in other statements.
        const ResultTable r = c.select(QStringLiteral("CALL two_rows(:t)"), {{QStringLiteral("t"), QStringLiteral("it's")}});
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("it's"));
        // With a result of the CALL still unread, the client library would refuse this statement
        // as out of sync. The reconnect count shows that the session was not simply replaced.
        QCOMPARE(c.select(QStringLiteral("SELECT 1 AS one")).value(0, QStringLiteral("one")).toInt(), 1);
        QCOMPARE(c.reconnectCount(), 0);
    }

    // A multi-row statement cut by the packet budget still fits with its values written in,
    // even when every character is one the escaping doubles or a three-byte Thai one.
    void multiRowStatementsFitThePacket()
    {
        // The session is used directly because the test measures the composed statement, which the
        // connection class does not show. It has to be open first.
        MySqlSession session;
        const test::ServerInfo s = test::testServer();
        MySqlSession::Options o;
        o.host = s.host;
        o.port = s.port;
        o.user = s.user;
        o.password = s.password;
        QVERIFY2(session.open(o), qPrintable(session.errorText()));
        const MultiRowInsert insert(QStringLiteral("INSERT INTO v (k, txt, bin) VALUES (:k, :t, :b)"));
        // A small packet keeps the data small and still forces several statements. With quotes, a
        // row takes 600 bytes of escaped text and 100 of binary, so 200 rows come to at least
        // 140,000 bytes against 65,536.
        const qint64 budget = MultiRowInsert::packetBudget(64 * 1024);
        for (const QString &text : {QString(300, u'\''), QString(300, u'ก'), QString(300, u'\\')}) {
            QList<Params> rows;
            QList<qint64> sizes;
            for (int i = 0; i < 200; ++i) {
                rows.append({{QStringLiteral("k"), i}, {QStringLiteral("t"), text}, {QStringLiteral("b"), QByteArray(50, '\'')}});
                // chunks() sees only these sizes and never the values, so whatever escaping may
                // add has to be counted in them already.
                sizes.append(MultiRowInsert::valueBytes(rows.last()));
            }
            const auto chunks = insert.chunks(sizes, budget);
            QVERIFY(chunks.size() > 1);
            for (const auto &[first, end] : chunks) {
                Params params;
                // text() numbers its tuples from 0 in every statement, so rows are bound by their
                // place in the range: with first at 40, row 41 fills the names ending in _1.
                for (int r = first; r < end; ++r)
                    insert.bind(params, r - first, rows[r]);
                // The names come one for each placeholder in the order of the text, and compose()
                // is given its values in that same order.
                const NamedSql named = parseNamedSql(insert.text(end - first));
                QList<QVariant> values;
                for (const QString &n : named.names)
                    values.append(params.value(n));
                QVERIFY(session.compose(named, values).size() <= budget);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestMySqlStatements)
#include "test_mysql_statements.moc"
