// A read split into key ranges, run side by side on connections of their own, against the
// real server: the same rows in the same order as the whole statement, one range's failure
// failing the read, a cancel reaching every range's statement.
#include "data/SplitSelect.h"
#include "support/TestDb.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace zel;

namespace {

const QString kRows = QStringLiteral(
    "SELECT k, COUNT(*) AS line_count, SUM(n) AS total FROM conn_test.split_keys WHERE 1 = 1/*KEY_RANGE(k)*/ "
    "GROUP BY k ORDER BY k");
const QString kBounds = QStringLiteral(
    "SELECT MIN(T.k) AS FirstKey FROM (SELECT S.k, NTILE(:parts) OVER (ORDER BY S.k) AS Part "
    "FROM conn_test.split_keys S) T GROUP BY T.Part ORDER BY T.Part");

ConnectionSet onTestServer()
{
    DbConnection c(QStringLiteral("split-settings"), Provider::MySQL);
    test::pointAtTestServer(c, QStringLiteral("conn_test"));
    return test::onlyConnection(ConnectionId::Dovel, c.settings());
}

QStringList rowsOf(const ResultTable &t)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c)
            cells << t.value(r, c).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

int running(const QString &marker)
{
    return test::query(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                                      "WHERE INFO LIKE :m AND INFO NOT LIKE '%PROCESSLIST%'"),
                       {{QStringLiteral("m"), u'%' + marker + u'%'}})
        .value(0, QStringLiteral("n"))
        .toInt();
}

// One split read on a thread of its own (its connections made and ended there), as a worker runs it.
struct Read {
    WorkTicketPtr ticket = std::make_shared<WorkTicket>();
    std::atomic<bool> over{false};
    bool cancelled = false;
    QString error;
    ResultTable rows;
    std::thread thread;

    Read(const QString &sql, int parts)
    {
        thread = std::thread([this, sql, parts] {
            WorkConnections c(QStringLiteral("split-test"));
            c.apply(onTestServer());
            CurrentWork scope(ticket.get());
            try {
                rows = selectSplit(c, ConnectionId::Dovel, {sql, kBounds}, {}, parts);
            } catch (const CancelledError &) {
                cancelled = true;
            } catch (const std::exception &e) {
                error = errorText(e);
            }
            over = true;
        });
    }
    ~Read() { thread.join(); }
};

}  // namespace

class TestSplitSelect : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS conn_test CHARACTER SET utf8mb4"));
        test::exec(QStringLiteral("CREATE OR REPLACE TABLE conn_test.split_keys (k VARCHAR(20) NOT NULL, n INT NOT NULL) "
                                  "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci"));
        // Keys that the collation holds equal ("a", "A", "a "), Thai ones, and runs of lines.
        int n = 0;
        for (const QString &k : {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a "), QStringLiteral("b"),
                                 QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("k4"),
                                 QStringLiteral("k5"), QStringLiteral("k6"), QStringLiteral("ก"), QStringLiteral("ข"),
                                 QStringLiteral("ค")})
            for (int i = 0; i < 1 + (n % 4); ++i)
                test::exec(QStringLiteral("INSERT INTO conn_test.split_keys VALUES (:k, :n)"),
                           {{QStringLiteral("k"), k}, {QStringLiteral("n"), ++n}});
    }

    void rangeStatement_data()
    {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("below");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("params");
        QTest::newRow("first") << QVariant() << QVariant("m") << "A WHERE x = 1 AND H.k < :range_below AND (G.k < :range_below)"
                               << QStringList{"range_below"};
        QTest::newRow("middle") << QVariant("c") << QVariant("m")
                                << "A WHERE x = 1 AND H.k >= :range_from AND H.k < :range_below AND (G.k >= :range_from AND G.k < :range_below)"
                                << QStringList{"range_below", "range_from"};
        QTest::newRow("last") << QVariant("m") << QVariant() << "A WHERE x = 1 AND H.k >= :range_from AND (G.k >= :range_from)"
                              << QStringList{"range_from"};
    }
    void rangeStatement()
    {
        QFETCH(QVariant, from);
        QFETCH(QVariant, below);
        QFETCH(QString, sql);
        QFETCH(QStringList, params);
        const KeyRange range{from, below};
        QCOMPARE(rangeSql(QStringLiteral("A WHERE x = 1/*KEY_RANGE(H.k)*/ AND (1 = 1/*KEY_RANGE( G.k )*/)"), range)
                     .replace(QStringLiteral(" AND (1 = 1 AND "), QStringLiteral(" AND (")),
                 sql);
        QStringList names = rangeParams({{QStringLiteral("x"), 1}}, range).keys();
        names.removeOne(QStringLiteral("x"));
        names.sort();
        QCOMPARE(names, params);
        QVERIFY_THROWS_EXCEPTION(Error, rangeSql(QStringLiteral("SELECT 1"), range));
        QVERIFY_THROWS_EXCEPTION(Error, rangeSql(QStringLiteral("SELECT 1 /*KEY_RANGE(k"), range));
    }

    // Each part's first key starts a range, a key given twice starts one; the first range is
    // open below and the last above, so no key can fall outside.
    void rangesFromBounds()
    {
        ResultTable bounds;
        bounds.columns = {{QStringLiteral("FirstKey"), QMetaType(QMetaType::QString)}};
        bounds.rows = {{QStringLiteral("a")}, {QStringLiteral("a")}, {QVariant()}, {QStringLiteral("k")}, {QStringLiteral("x")}};
        const QList<KeyRange> r = keyRanges(bounds);
        QCOMPARE(r.size(), 3);
        QVERIFY(r[0].from.isNull());
        QCOMPARE(r[0].below, QVariant("k"));
        QCOMPARE(r[1].from, QVariant("k"));
        QCOMPARE(r[1].below, QVariant("x"));
        QCOMPARE(r[2].from, QVariant("x"));
        QVERIFY(r[2].below.isNull());
        bounds.rows = {{QStringLiteral("a")}};
        QCOMPARE(keyRanges(bounds).size(), 1);
    }

    void sameRowsInTheSameOrder_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("least");  // ranges at least
        QTest::newRow("whole") << 1 << 0;
        QTest::newRow("two") << 2 << 2;
        // "a", "A" and "a " sort together in any order and may fill a part: then two parts
        // start at the same key, which starts one range.
        QTest::newRow("five") << 5 << 4;
        // "a", "A" and "a " are one key to the server: ranges between them hold nothing.
        QTest::newRow("more parts than keys") << 64 << 11;
    }
    void sameRowsInTheSameOrder()
    {
        QFETCH(int, parts);
        QFETCH(int, least);
        WorkConnections c(QStringLiteral("split-test"));
        c.apply(onTestServer());
        const ResultTable whole = c[ConnectionId::Dovel].select(kRows);
        SplitPlan plan;
        const ResultTable split = selectSplit(c, ConnectionId::Dovel, {kRows, kBounds}, {}, parts, &plan);
        QVERIFY2(least == 0 ? plan.ranges.isEmpty() : plan.ranges.size() >= least, qPrintable(QString::number(plan.ranges.size())));
        QVERIFY(plan.ranges.size() <= parts);
        QCOMPARE(rowsOf(split), rowsOf(whole));
        QCOMPARE(split.columnCount(), whole.columnCount());
        QCOMPARE(split.reach.size(), whole.reach.size());
        QCOMPARE(split.reach[2].largest, whole.reach[2].largest);
        // Again on the same side connections, kept open.
        QCOMPARE(rowsOf(selectSplit(c, ConnectionId::Dovel, {kRows, kBounds}, {}, parts)), rowsOf(whole));
    }

    // What the label line counts is the result's rows: not the rows that find the ranges,
    // also when the ranges hold no row at all.
    void countsResultRowsOnly_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("condition");
        QTest::newRow("whole") << 1 << QString();
        QTest::newRow("five ranges") << 5 << QString();
        QTest::newRow("five ranges, no row") << 5 << QStringLiteral(" AND n < 0");
    }
    void countsResultRowsOnly()
    {
        QFETCH(int, parts);
        QFETCH(QString, condition);
        QString sql = kRows;
        sql.replace(QStringLiteral("WHERE 1 = 1"), QStringLiteral("WHERE 1 = 1") + condition);
        Read read(sql, parts);
        QTRY_VERIFY_WITH_TIMEOUT(read.over, 60000);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.ticket->rowsFetched(), qint64(read.rows.rowCount()));
        QCOMPARE(read.rows.isEmpty(), !condition.isEmpty());
    }

    // A statement without a place for ranges (an earlier form of a report's) runs whole.
    void noPlaceForRangesRunsWhole()
    {
        WorkConnections c(QStringLiteral("split-test"));
        c.apply(onTestServer());
        QString whole = kRows;
        whole.remove(QStringLiteral("/*KEY_RANGE(k)*/"));
        SplitPlan plan;
        const ResultTable rows = selectSplit(c, ConnectionId::Dovel, {whole, kBounds}, {}, 4, &plan);
        QVERIFY(plan.ranges.isEmpty());
        QCOMPARE(rowsOf(rows), rowsOf(c[ConnectionId::Dovel].select(kRows)));
    }

    // One range fails (the first, on its first row): the read fails with its error, without
    // rows, and the other ranges' statements (here waiting two minutes) are cancelled rather
    // than waited for.
    void oneRangeFailsTheRead()
    {
        const QString sql = QStringLiteral(
            "SELECT k, CASE WHEN k < 'b' THEN (SELECT n FROM conn_test.split_keys) ELSE SLEEP(120) END AS failing_split "
            "FROM conn_test.split_keys WHERE 1 = 1/*KEY_RANGE(k)*/");
        Read read(sql, 4);
        QTRY_VERIFY_WITH_TIMEOUT(read.over, 20000);
        QVERIFY(!read.cancelled);
        QVERIFY2(read.error.contains(QStringLiteral("more than 1 row")), qPrintable(read.error));
        QCOMPARE(read.rows.rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(running(QStringLiteral("failing_split")), 0, 10000);
    }

    // A cancel of the work reaches each range's statement on its own session.
    void cancelReachesEveryRange()
    {
        const QString sql = QStringLiteral("SELECT k, SLEEP(120) AS sleeping_split FROM conn_test.split_keys "
                                           "WHERE 1 = 1/*KEY_RANGE(k)*/ ORDER BY k");
        Read read(sql, 3);
        QTRY_COMPARE_WITH_TIMEOUT(running(QStringLiteral("sleeping_split")), 3, 20000);
        QVERIFY(read.ticket->cancel());
        QTRY_VERIFY_WITH_TIMEOUT(read.over, 20000);
        QVERIFY(read.cancelled);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(running(QStringLiteral("sleeping_split")), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(TestSplitSelect)
#include "test_split_select.moc"
