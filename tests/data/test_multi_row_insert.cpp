/*
 * Checks the helper that turns a one-row INSERT into a many-row one. Its chunks() splits the rows
 * into ranges that respect a byte budget and the placeholder limit, text() writes the statement
 * for a number of rows, and bind() fills in the numbered parameters of one row. The number given
 * to bind() must match the suffix text() wrote, so it counts from 0 within a statement. No server
 * is needed.
 */
#include "base/Errors.h"
#include "data/MultiRowInsert.h"

#include <QTest>

using namespace zel;

class TestMultiRowInsert : public QObject {
    Q_OBJECT
private slots:
    void textRepeatsOnlyTheTuple_data()
    {
        QTest::addColumn<QString>("single");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected");
        // Names come out in lower case whatever the statement wrote: :A becomes :a_0 and :a_1.
        QTest::newRow("plain insert") << "INSERT INTO t (a, b) VALUES (:A, :b)" << 2
                                      << "INSERT INTO t (a, b) VALUES (:a_0, :b_0), (:a_1, :b_1)";
        // The update clause's values(x) is not a tuple to repeat.
        QTest::newRow("upsert") << "insert ignore into t (a, b)\nvalues\n  (:a, :b)\non duplicate key update b = values(b)" << 2
                                << "insert ignore into t (a, b)\nvalues\n  (:a_0, :b_0), (:a_1, :b_1)\non duplicate key update b = values(b)";
        QTest::newRow("constants in the tuple") << "INSERT INTO t VALUES (:a, 0, 'x')" << 1
                                                << "INSERT INTO t VALUES (:a_0, 0, 'x')";
    }
    void textRepeatsOnlyTheTuple()
    {
        QFETCH(QString, single);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        QCOMPARE(MultiRowInsert(single).text(rows), expected);
    }

    void bindsByPositionAndByName()
    {
        const MultiRowInsert m("INSERT INTO t (a, b) VALUES (:a, :b)");
        Params p;
        // A list is matched to the tuple's parameters in their order, while Params go by name, so
        // giving b before a makes no difference.
        m.bind(p, 0, QList<QVariant>{1, QStringLiteral("x")});
        m.bind(p, 1, Params{{"b", QStringLiteral("y")}, {"a", 2}});
        QCOMPARE(p.value("a_0"), QVariant(1));
        QCOMPARE(p.value("b_0"), QVariant(QStringLiteral("x")));
        QCOMPARE(p.value("a_1"), QVariant(2));
        QCOMPARE(p.value("b_1"), QVariant(QStringLiteral("y")));
    }

    void refusesWhatItCannotRepeat()
    {
        QVERIFY_THROWS_EXCEPTION(Error, MultiRowInsert{QStringLiteral("UPDATE t SET a = :a")});
        QVERIFY_THROWS_EXCEPTION(Error, MultiRowInsert{QStringLiteral("INSERT INTO t VALUES (1, 2)")});
        // A function call inside the tuple has parentheses of its own: refused, not mangled.
        QVERIFY_THROWS_EXCEPTION(Error, MultiRowInsert{QStringLiteral("INSERT INTO t VALUES (:a, NOW())")});
    }

    void chunksFitTheBudget_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<int>>("ends");
        QTest::newRow("all in one") << QList<qint64>{10, 10, 10} << qint64(10000) << QList<int>{3};
        // Two rows take 800 of the 1,000 bytes and a third would make 1,200, so the ranges end
        // before indexes 2 and 4.
        QTest::newRow("values cut") << QList<qint64>{400, 400, 400, 400} << qint64(1000) << QList<int>{2, 4};
        // A row larger than the budget is still sent, in a range of its own, and the small rows on
        // either side are not joined across it.
        QTest::newRow("too big goes alone") << QList<qint64>{10, 5000, 10} << qint64(1000) << QList<int>{1, 2, 3};
        QTest::newRow("nothing") << QList<qint64>{} << qint64(1000) << QList<int>{};
    }
    void chunksFitTheBudget()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, budget);
        QFETCH(QList<int>, ends);
        const MultiRowInsert m("INSERT INTO t (a) VALUES (:a)");
        QList<int> got;
        // Each range must start where the one before ended, or a row would be skipped or inserted
        // twice.
        int expectedFirst = 0;
        for (const auto &[first, end] : m.chunks(sizes, budget)) {
            QCOMPARE(first, expectedFirst);
            got << end;
            expectedFirst = end;
        }
        QCOMPARE(got, ends);
    }

    void chunksFitTheTextAndThePlaceholderLimit()
    {
        // Twelve parameters a row: at most 5,461 rows under 65,535 placeholders.
        const MultiRowInsert wide("INSERT INTO t VALUES (:a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k, :l)");
        // The huge budget leaves only the placeholder limit to cut: 5,461 rows use 65,532
        // placeholders, and the other 539 rows go into a second range.
        const auto big = wide.chunks(QList<qint64>(6000, 1), qint64(1) << 40);
        QCOMPARE(big.size(), 2);
        QCOMPARE(big[0].second, 65535 / 12);
        // A small budget cuts on the statement's text too.
        const qint64 budget = 2000;
        // The values count one byte a row, but the text for all 100 tuples runs to over 8,000
        // characters, so the text must be counted for this to hold.
        for (const auto &[first, end] : wide.chunks(QList<qint64>(100, 1), budget))
            QVERIFY2(wide.text(end - first).size() <= budget, qPrintable(QString::number(end - first)));
    }

    void packetBudget()
    {
        // Zero gives the same as 1 MiB, and 64 MiB is capped at 16 MiB, each less 1,024 bytes. A
        // packet of just 1,024 must still give a smaller budget.
        QCOMPARE(MultiRowInsert::packetBudget(0), qint64(1 << 20) - 1024);
        QVERIFY(MultiRowInsert::packetBudget(1024) < 1024);
        QCOMPARE(MultiRowInsert::packetBudget(qint64(64) << 20), qint64(16 << 20) - 1024);
    }
};

QTEST_GUILESS_MAIN(TestMultiRowInsert)
#include "test_multi_row_insert.moc"
