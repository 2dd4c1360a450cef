/*
 * Checks the decimal type through its text form: strings are parsed, added or multiplied, and the
 * printed result compared, so that a lost digit or a changed number of decimals shows. Tests with
 * a _data slot run once for each row that slot adds. Equality, refused input and overflow are
 * covered as well, and no test leaves state for another.
 */
#include "data/ExactDecimal.h"

#include <QTest>

using zel::ExactDecimal;

class TestExactDecimal : public QObject {
    Q_OBJECT
private slots:
    // Sums and products as the database's DECIMAL arithmetic gives them: every digit kept,
    // the decimals of a sum those of the longer side, of a product both sides' together.
    void arithmetic_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("product");
        QTest::newRow("tenths a double cannot hold") << "0.1000"
                                                     << "0.2000"
                                                     << "0.3000"
                                                     << "0.02000000";
        QTest::newRow("signs") << "-12.5000"
                               << "2.2500"
                               << "-10.2500"
                               << "-28.12500000";
        // The sum takes its four decimals from the longer side and prints without a sign. The
        // product has 4 + 0 decimals, hence -9.0000.
        QTest::newRow("to zero: no negative zero") << "-3.0000"
                                                   << "3"
                                                   << "0.0000"
                                                   << "-9.0000";
        QTest::newRow("whole and decimal") << "7"
                                           << "0.0001"
                                           << "7.0001"
                                           << "0.0007";
        // A missing whole part is accepted on input but written out again as a zero. One and two
        // decimals make the product's three.
        QTest::newRow("below one") << "-.5"
                                   << "0.25"
                                   << "-0.25"
                                   << "-0.125";
        QTest::newRow("zero times a negative") << "0.0000"
                                               << "-1.5000"
                                               << "-1.5000"
                                               << "0.00000000";
        QTest::newRow("beyond a double's digits") << "123456789012345678.1234"
                                                  << "0.0001"
                                                  << "123456789012345678.1235"
                                                  << "12345678901234.56781234";
    }
    void arithmetic()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, sum);
        QFETCH(QString, product);
        const ExactDecimal x = ExactDecimal::parse(a), y = ExactDecimal::parse(b);
        QCOMPARE((x + y).toString(), sum);
        QCOMPARE((y + x).toString(), sum);
        QCOMPARE((x * y).toString(), product);
        // The double is the one a driver makes of the same text.
        QCOMPARE((x + y).toDouble(), sum.toDouble());
    }

    void equalWhateverTheDecimals()
    {
        QVERIFY(ExactDecimal::parse(u"1.50") == ExactDecimal::parse(u"1.5000"));
        QVERIFY(!(ExactDecimal::parse(u"1.5") == ExactDecimal::parse(u"-1.5")));
        QCOMPARE(ExactDecimal().toString(), QStringLiteral("0"));
    }

    void refusesWhatIsNoDecimal_data()
    {
        QTest::addColumn<QString>("text");
        // The input also names the row, in quotes so that the empty text is still visible in a
        // report. An exponent is refused although a double would read 1e5.
        for (const char *t : {"", "-", "1.2.3", "1e5", "12a", "."})
            QTest::addRow("\"%s\"", t) << QString::fromLatin1(t);
    }
    void refusesWhatIsNoDecimal()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(zel::Error, ExactDecimal::parse(text));
    }

    // Past 38 digits the figure would be wrong: an error says so instead.
    void refusesWhatWouldOverflow()
    {
        // These 24 digits parse, but the exact square would need 48, eight of them decimals.
        const ExactDecimal big = ExactDecimal::parse(u"99999999999999999999.9999");
        QVERIFY_THROWS_EXCEPTION(zel::Error, big * big);
        QVERIFY_THROWS_EXCEPTION(zel::Error, ExactDecimal::parse(u"1234567890123456789012345678901234567890"));
        // 38 nines must still parse, since this line stands outside the exception check. Doubling
        // them needs a 39th digit, so the limit lies exactly between the two.
        const ExactDecimal most = ExactDecimal::parse(u"99999999999999999999999999999999999999");
        QVERIFY_THROWS_EXCEPTION(zel::Error, most + most);
    }
};

QTEST_APPLESS_MAIN(TestExactDecimal)
#include "test_exact_decimal.moc"
