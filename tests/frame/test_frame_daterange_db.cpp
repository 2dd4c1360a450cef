/*
 * Checks against a real database that two calendar days select every time within them, down to the
 * last fraction of the end day. The table of times is built once around the edges of the days, and
 * each data row then runs the same query with its own pair of days. The rows only read the table,
 * so they do not depend on their order.
 */
#include "data/DbQuery.h"
#include "data/DateRange.h"
#include "frame/FrameFixture.h"
#include "support/TestDb.h"

#include <QTest>

using namespace zel;

class TestFrameDateRangeDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::loadFrameFixture();
        test::exec(QStringLiteral("DROP TABLE IF EXISTS frame_test.stamps"));
        // Six fractional digits keep 23:59:59.999999 as written; a coarser column would round it
        // into the next day and change the expected ids.
        test::exec(QStringLiteral("CREATE TABLE frame_test.stamps (id INT PRIMARY KEY, at DATETIME(6) NOT NULL)"));
        test::exec(QStringLiteral(
            "INSERT INTO frame_test.stamps VALUES"
            " (1, '2026-03-09 23:59:59.999999'),"  // the day before the start, its last fraction
            " (2, '2026-03-10 00:00:00.000'),"     // midnight of the start day
            " (3, '2026-03-11 12:00:00.000'),"
            " (4, '2026-03-12 23:59:59.000'),"     // the last whole second of the end day
            " (5, '2026-03-12 23:59:59.500'),"     // a fraction after it
            " (7, '2026-03-12 23:59:59.997'),"     // the last that SQL Server's datetime keeps
            " (8, '2026-03-12 23:59:59.999999'),"  // the last a datetime2 keeps here
            " (6, '2026-03-13 00:00:00.000')"));   // the day after
    }

    void selectsWholeDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("range") << QDate(2026, 3, 10) << QDate(2026, 3, 12) << QList<int>{2, 3, 4, 5, 7, 8};
        QTest::newRow("same start day") << QDate(2026, 3, 10) << QDate(2026, 3, 10) << QList<int>{2};
        QTest::newRow("same end day") << QDate(2026, 3, 12) << QDate(2026, 3, 12) << QList<int>{4, 5, 7, 8};
        QTest::newRow("the day before, to its last fraction") << QDate(2026, 3, 9) << QDate(2026, 3, 9)
                                                              << QList<int>{1};
        QTest::newRow("the day after") << QDate(2026, 3, 13) << QDate(2026, 3, 13) << QList<int>{6};
        // No time is both on or after 12 March and before the end of 10 March, so a reversed range
        // selects nothing and is not swapped.
        QTest::newRow("start after end") << QDate(2026, 3, 12) << QDate(2026, 3, 10) << QList<int>{};
    }
    void selectsWholeDays()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, ids);
        // Upper- and lower-case spellings, each name twice.
        DbQuery q(&test::frameConnection(),
                  QStringLiteral("SELECT id FROM stamps WHERE at >= :D1 AND at < :d2 AND at >= :d1 AND at < :D2"
                                 " ORDER BY id"));
        // For 10 to 12 March, id 2 at the first midnight is in and id 6 at midnight of 13 March is
        // out.
        applyDateRange(q, from, to);
        q.open();
        QList<int> got;
        for (int r = 0; r < q.result().rowCount(); ++r)
            got << q.result().value(r, QStringLiteral("id")).toInt();
        QCOMPARE(got, ids);
    }
};

QTEST_GUILESS_MAIN(TestFrameDateRangeDb)
#include "test_frame_daterange_db.moc"
