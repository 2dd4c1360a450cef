/*
 * Checks, without a window, how values become text and typed text becomes dates: range bounds for
 * statements, export file names, amounts, grid cells, display digits, date styles and column
 * kinds. Most tests are pairs, a _data() function that fills a table and a test of the same name
 * that QtTest runs once per row. main() puts the process under a Thai locale before the
 * application object exists, so tests that need another locale or date style ask for it. Display
 * digits and date style are shared by the whole process, and a test that changes them has to put
 * them back.
 */
#include "data/DbQuery.h"
#include "frame/CellFormat.h"
#include "data/DateRange.h"
#include "frame/DateStyle.h"
#include "frame/grid/GridExport.h"
#include "support/DateStyleScope.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTest>

using namespace zel;

// Makes the enum known to the meta-type system, so that addColumn() and QFETCH can carry it
// through a test table. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(zel::GridFormat)

class TestFrameCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The process runs under a Thai system locale (see main); the default locale follows.
        QCOMPARE(QLocale::system().language(), QLocale::Thai);
        // From here on a plain QLocale() is Thai in this process. Code that wrongly falls back on
        // the default locale therefore shows up as a difference in the tests that pass another
        // one.
        QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
    }

    void dateRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("d1");
        QTest::addColumn<QString>("d2");
        // d2 is the midnight after the end day.
        QTest::newRow("same day") << QDate(2026, 3, 10) << QDate(2026, 3, 10) << "2026-03-10 00:00:00"
                                  << "2026-03-11 00:00:00";
        // The bounds are computed separately and not swapped: from the 12th to the 10th gives d1
        // on the 12th and d2 on the 11th, a range that holds no moment at all.
        QTest::newRow("start after end, kept as given")
            << QDate(2026, 3, 12) << QDate(2026, 3, 10) << "2026-03-12 00:00:00"
            << "2026-03-11 00:00:00";
        // The end moves by a calendar day, not by raising the day number: 29 February 2024 becomes
        // 1 March, and in the next rows 31 January becomes 1 February and 31 December becomes 1
        // January 2027.
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2024, 2, 29) << "2024-02-29 00:00:00"
                                  << "2024-03-01 00:00:00";
        QTest::newRow("end of month") << QDate(2025, 12, 31) << QDate(2026, 1, 31)
                                      << "2025-12-31 00:00:00"
                                      << "2026-02-01 00:00:00";
        QTest::newRow("end of year") << QDate(2026, 12, 1) << QDate(2026, 12, 31)
                                     << "2026-12-01 00:00:00"
                                     << "2027-01-01 00:00:00";
        // The month and day need their leading zeros, because the bounds travel as text in the
        // fixed form yyyy-MM-dd hh:mm:ss.
        QTest::newRow("single-digit month and day padded") << QDate(2026, 1, 5) << QDate(2026, 2, 8)
                                                           << "2026-01-05 00:00:00"
                                                           << "2026-02-09 00:00:00";
    }
    void dateRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, d1);
        QFETCH(QString, d2);
        QCOMPARE(dateRangeStart(from), d1);
        QCOMPARE(dateRangeAfterEnd(to), d2);

        // The query gets them as text under either spelling of the names.
        DbQuery q;
        // Sets both parameters in one call. D1 is then read back in upper and in lower case, so
        // the lookup must not depend on the case of the name.
        applyDateRange(q, from, to);
        QCOMPARE(q.param(QStringLiteral("D1")), QVariant(d1));
        QCOMPARE(q.param(QStringLiteral("d2")), QVariant(d2));
        QCOMPARE(q.param(QStringLiteral("d1")).typeId(), int(QMetaType::QString));
    }

    void gregorianYearUnderThaiLocale()
    {
        const QDate day(2026, 5, 1);
        // Both the system and the default locale are Thai here (Buddhist era 2569).
        QCOMPARE(QLocale().language(), QLocale::Thai);
        QCOMPARE(dateRangeStart(day), QStringLiteral("2026-05-01 00:00:00"));
        QCOMPARE(dateRangeAfterEnd(day), QStringLiteral("2026-05-02 00:00:00"));
        QVERIFY(!dateRangeStart(day).contains(QStringLiteral("2569")));
    }

    // The suffix is given without its dot. The name the user chose loses its last extension,
    // whatever that is, and gets this one in lower case.
    void exportName_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "xls"
                                      << "/tmp/out/report"
                                      << "/tmp/out/report.xls";
        QTest::newRow(".xlsx replaced") << "xls"
                                        << "/tmp/out/report.xlsx"
                                        << "/tmp/out/report.xls";
        QTest::newRow(".xls kept") << "xls"
                                   << "/tmp/out/report.xls"
                                   << "/tmp/out/report.xls";
        // The extension is rewritten even where it differs only in case, so the result has one
        // spelling on systems that tell .XLS from .xls.
        QTest::newRow("upper case .XLS") << "xls"
                                         << "/tmp/out/report.XLS"
                                         << "/tmp/out/report.xls";
        QTest::newRow("other extension") << "xls"
                                         << "/tmp/out/report.csv"
                                         << "/tmp/out/report.xls";
        // Only what follows the last dot counts as the extension, so the year in the middle of the
        // name survives.
        QTest::newRow("only the last extension") << "xls"
                                                 << "/tmp/out/report.2026.xlsx"
                                                 << "/tmp/out/report.2026.xls";
        // The search for a dot stays within the file name. Cutting at the last dot of the whole
        // path would turn /tmp/out.d/report into /tmp/out.xls.
        QTest::newRow("dot in a folder name") << "xls"
                                              << "/tmp/out.d/report"
                                              << "/tmp/out.d/report.xls";
        // A trailing dot is an empty extension and goes too; otherwise the name would end in
        // "..xls".
        QTest::newRow("trailing dot") << "xls"
                                      << "/tmp/out/report."
                                      << "/tmp/out/report.xls";
        // A dot at the start of the name marks a hidden file and does not begin an extension.
        // Treated as one, it would leave nothing of the name but .xls.
        QTest::newRow("hidden name") << "xls"
                                     << "/tmp/out/.report"
                                     << "/tmp/out/.report.xls";
        QTest::newRow("Thai name") << "xls"
                                   << "/tmp/out/รายงานยอดคงเหลือ.xlsx"
                                   << "/tmp/out/รายงานยอดคงเหลือ.xls";
        QTest::newRow(".xlsx: no extension") << "xlsx"
                                             << "/tmp/out/report"
                                             << "/tmp/out/report.xlsx";
        QTest::newRow(".xlsx: .xls replaced") << "xlsx"
                                              << "/tmp/out/report.xls"
                                              << "/tmp/out/report.xlsx";
        QTest::newRow(".xlsx: upper case kept as ours") << "xlsx"
                                                        << "/tmp/out/report.XLSX"
                                                        << "/tmp/out/report.xlsx";
        QTest::newRow(".xlsx: Thai name") << "xlsx"
                                          << "/tmp/out/รายงาน.csv"
                                          << "/tmp/out/รายงาน.xlsx";
    }
    void exportName()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(exportFileName(chosen, suffix), written);
    }

    void amount_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << "en_US" << 1234567.891 << "1,234,567.89";
        QTest::newRow("zero") << "en_US" << 0.0 << "0.00";
        QTest::newRow("below a thousand") << "en_US" << 999.5 << "999.50";
        QTest::newRow("negative") << "en_US" << -1234.5 << "-1,234.50";
        // The double nearest to 2.675 lies just below it, so rounding the binary value would give
        // 2.67. The rule is to round the decimal number a person reads, which gives 2.68; 1.005 in
        // the next row is the same case.
        QTest::newRow("half up, binary just below") << "en_US" << 2.675 << "2.68";
        QTest::newRow("half up, 1.005") << "en_US" << 1.005 << "1.01";
        // 0.125 is exact in binary and lies right on the half, where rounding to the even digit
        // would give 0.12.
        QTest::newRow("half up, exact") << "en_US" << 0.125 << "0.13";
        QTest::newRow("round down") << "en_US" << 0.124 << "0.12";
        QTest::newRow("negative half away from zero") << "en_US" << -0.005 << "-0.01";
        // The sign is decided after rounding: -0.004 becomes zero and must not read "-0.00", while
        // -0.005 above rounds to -0.01 and keeps its minus.
        QTest::newRow("negative rounding to zero has no sign") << "en_US" << -0.004 << "0.00";
        // Rounding up adds a digit before the point, so the separators have to be placed after
        // rounding: 999.995 becomes 1000.00 and then 1,000.00.
        QTest::newRow("carry into thousands") << "en_US" << 999.995 << "1,000.00";
        QTest::newRow("large") << "en_US" << 1000000000000.5 << "1,000,000,000,000.50";
        QTest::newRow("Thai separators") << "th_TH" << 1234.5 << "1,234.50";
        // QLocale's C locale leaves group separators out by default; an amount has them all the
        // same.
        QTest::newRow("C locale still groups") << "C" << 1234.5 << "1,234.50";
        QTest::newRow("German separators") << "de_DE" << 1234567.891 << "1.234.567,89";
        // Swedish writes U+2212 for minus; the pattern asks for a hyphen.
        QTest::newRow("Swedish negative") << "sv_SE" << -1234.5 << QStringLiteral("-1\u00a0234,50");
    }
    void amount()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The locale is passed in, so the Thai default set in initTestCase() has no part in the
        // result.
        QCOMPARE(formatAmount(value, QLocale(locale)), text);
    }

    // The grid writes a currency as QLocale does, without asking it once a cell.
    void currency_data()
    {
        // Eight locales by seven values, 56 rows. They differ in the place of the symbol and the
        // sign, in separators, in digits (ar_EG) and in the number of decimals (the yen has none).
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        for (const char *locale : {"en_US", "th_TH", "de_DE", "sv_SE", "fr_CH", "ja_JP", "ar_EG", "C"})
            for (double value : {1234.5, -1234.5, 0.25, -0.25, 1e9 + 0.75, 12.0, -98765432.1})
                QTest::addRow("%s %g", locale, value) << QString::fromLatin1(locale) << value;
    }
    void currency()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        const QLocale l(locale);
        QLocale grouped = l;  // grouped even where the locale leaves it out, as amounts are
        // Clears this one option and leaves the locale's others as they are. For the C locale,
        // which omits the separators, the expected text would otherwise lack them.
        grouped.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
        // In the display digits (European here), whatever digits the locale has.
        const QString asQt = inDigits(grouped.toCurrencyString(value), u'0');
        QCOMPARE(formatCell(value, GridFormat::Currency, {}, l), asQt);
        QCOMPARE(formatCell(value, GridFormat::Currency, {}, l), asQt);  // and again, as the next cell
    }

    // The text an amount is written to in place (what the find panel looks in) is the cell's
    // text, in the display digits, also where the locale has digits of its own.
    void amountInPlaceAsShown_data()
    {
        // The zero digit stands for a whole digit series here: "0" for the European digits and "๐"
        // for the Thai ones.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zero");
        for (const char *locale : {"en_US", "th_TH", "ar_EG"})
            for (const QString &zero : {QStringLiteral("0"), QStringLiteral("๐")})
                QTest::addRow("%s %s", locale, qPrintable(zero)) << QString::fromLatin1(locale) << zero;
    }
    void amountInPlaceAsShown()
    {
        QFETCH(QString, locale);
        QFETCH(QString, zero);
        const QLocale l(locale);
        setDisplayDigits({zero.at(0)});
        // QCOMPARE leaves the function when it fails, so the reset hangs on a scope guard;
        // otherwise one failure would leave Thai digits behind for the tests that follow.
        const auto restore = qScopeGuard([] { setDisplayDigits({}); });
        int written = 0;
        for (GridFormat format : {GridFormat::Amount, GridFormat::Currency})
            for (double value : {1234.5, -0.25, 98765432.1}) {
                char16_t shown[AmountTextRoom];
                // amountText() fills the caller's buffer and returns the number of characters
                // written. A negative number means that it did not write this case itself, and
                // there is then no text to compare. The view below takes its length from n, so no
                // terminator is relied on.
                const qsizetype n = amountText(value, format, l, shown);
                if (n < 0)
                    continue;  // written through QLocale
                ++written;
                QCOMPARE(QStringView(shown, n).toString(), formatCell(value, format, {}, l));
            }
        // Without this the test would pass if amountText() turned down all six combinations of
        // format and value and nothing had been compared.
        QVERIFY(written > 0);
    }

    void cell_data()
    {
        QTest::addColumn<GridFormat>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<QString>("text");
        const QDate day(2026, 1, 5);
        QTest::newRow("amount") << GridFormat::Amount << QVariant(1500.0) << ""
                                << "1,500.00";
        // A decimal can arrive as text; the Amount format reads it as a number before grouping and
        // rounding.
        QTest::newRow("amount from decimal text") << GridFormat::Amount << QVariant("1234.5") << ""
                                                  << "1,234.50";
        // The fixed text is put out as it stands: "0", not formatted to "0.00".
        QTest::newRow("amount empty, fixed text") << GridFormat::Amount << QVariant() << "0"
                                                  << "0";
        // This variant has a type but no value. Converted to a number it would be 0 and show as
        // "0.00", so the null check has to come before the conversion.
        QTest::newRow("amount null, no fixed text") << GridFormat::Amount << QVariant(QMetaType(QMetaType::Double))
                                                    << ""
                                                    << "";
        // Only a missing value is replaced: a real zero keeps its two decimals, which lets the
        // user tell the two apart.
        QTest::newRow("a value is not replaced by the fixed text") << GridFormat::Amount << QVariant(0.0) << "0"
                                                                   << "0.00";
        QTest::newRow("currency") << GridFormat::Currency << QVariant(1234.5) << ""
                                  << "$1,234.50";
        QTest::newRow("integer without separators") << GridFormat::Integer << QVariant(123456) << ""
                                                    << "123456";
        QTest::newRow("integer from a double") << GridFormat::Integer << QVariant(2.0) << ""
                                               << "2";
        QTest::newRow("date, four-digit year") << GridFormat::Date << QVariant(day) << ""
                                               << "1/5/2026";
        QTest::newRow("date of a date-time") << GridFormat::Date << QVariant(QDateTime(day, QTime(13, 45)))
                                             << ""
                                             << "1/5/2026";
        QTest::newRow("date-time with time") << GridFormat::DateTime << QVariant(QDateTime(day, QTime(13, 45)))
                                             << ""
                                             << "1/5/2026 13:45:00";
        // At exactly midnight the time part is left out, so a DateTime column filled with plain
        // dates reads like a date column; compare 13:45 in the row above.
        QTest::newRow("date-time at midnight") << GridFormat::DateTime << QVariant(QDateTime(day, QTime(0, 0)))
                                               << ""
                                               << "1/5/2026";
        // A text that looks like a number is not turned into one, or the code 0012 would lose its
        // zeros.
        QTest::newRow("code stays as stored") << GridFormat::AsStored << QVariant("0012") << ""
                                              << "0012";
        QTest::newRow("stored double, no grouping") << GridFormat::AsStored << QVariant(12345.5) << ""
                                                    << "12345.5";
        QTest::newRow("stored integer") << GridFormat::AsStored << QVariant(1234567) << ""
                                        << "1234567";
        QTest::newRow("stored Thai text") << GridFormat::AsStored << QVariant("น้ำดื่ม") << ""
                                          << "น้ำดื่ม";
    }
    void cell()
    {
        QFETCH(GridFormat, format);
        QFETCH(QVariant, value);
        QFETCH(QString, emptyText);
        QFETCH(QString, text);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // Date cells follow the process's date style, which is Thai here: without this object 5
        // January 2026 would read 5/1/2569 instead of 1/5/2026.
        const test::DateStyleScope style({us, QStringLiteral("M/d/yyyy"), DateEra::Gregorian});
        QCOMPARE(formatCell(value, format, emptyText, us), text);
    }

    // Windows' digit substitution and native digits, as GetLocaleInfoEx gives them.
    void displayDigitsOfSetting_data()
    {
        QTest::addColumn<int>("substitution");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("zero");
        const QString thai = QStringLiteral("๐๑๒๓๔๕๖๗๘๙");
        // The native digits count only with the setting 2. With 1 or 0 the zero stays European,
        // although the same Thai series is handed in.
        QTest::newRow("national, Thai digits") << 2 << thai << "๐";
        QTest::newRow("never") << 1 << thai << "0";
        QTest::newRow("by context: a cell has none") << 0 << thai << "0";
        QTest::newRow("national, European native digits") << 2 << "0123456789"
                                                          << "0";
        // The sixth character is not a digit, so the string as a whole is refused and the European
        // zero is used. The next row does the same for a series shorter than ten.
        QTest::newRow("national, no digit series") << 2 << "๐๑๒๓๔x๖๗๘๙"
                                                   << "0";
        QTest::newRow("national, too short") << 2 << "๐๑๒"
                                             << "0";
    }
    void displayDigitsOfSetting()
    {
        QFETCH(int, substitution);
        QFETCH(QString, native);
        QFETCH(QString, zero);
        // Keeping the zero is enough: the ten decimal digits of a script follow one another in
        // Unicode, so the others are found by adding 1 to 9 to it.
        QCOMPARE(QString(DisplayDigits::ofSetting(substitution, native).zero), zero);
    }

    // One row of a grid: amounts, counts and dates in the same digits, the user's, whatever
    // digits the locale brings (Qt's Windows system locale brings th-TH's native ones); codes
    // keep theirs.
    void oneDigitRuleForEveryCell_data()
    {
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("locale");
        // The expected cells, in the order in which the test formats them: amount, integer, date,
        // date-time, stored double, stored text.
        QTest::addColumn<QStringList>("row");
        // Marathi's own digits are Devanagari: a locale that brings native digits on every system.
        QTest::newRow("European, from a locale with native digits") << "0"
                                                                    << "mr_IN"
                                                                    << QStringList{"1,234.50", "42", "05/01/2026", "05/01/2026 13:45:00", "12345.5", "PO6901-๐๐1"};
        QTest::newRow("European, from a Thai locale") << "0"
                                                      << "th_TH"
                                                      << QStringList{"1,234.50", "42", "05/01/2026", "05/01/2026 13:45:00", "12345.5", "PO6901-๐๐1"};
        // The stored number 12345.5 changes its digits, but the code does not: PO6901-๐๐1 mixes
        // both kinds and comes out unchanged in all three rows.
        QTest::newRow("Thai, from a Thai locale") << "๐"
                                                  << "th_TH"
                                                  << QStringList{"๑,๒๓๔.๕๐", "๔๒", "๐๕/๐๑/๒๐๒๖", "๐๕/๐๑/๒๐๒๖ ๑๓:๔๕:๐๐", "๑๒๓๔๕.๕", "PO6901-๐๐1"};
    }
    void oneDigitRuleForEveryCell()
    {
        QFETCH(QString, zero);
        QFETCH(QString, locale);
        QFETCH(QStringList, row);
        const QLocale l(locale);
        setDisplayDigits({zero.at(0)});
        // The pattern and the era are fixed for every row, so the rows can differ in their digits
        // alone.
        const test::DateStyleScope style({l, QStringLiteral("dd/MM/yyyy"), DateEra::Gregorian});
        const QDate day(2026, 1, 5);
        const QStringList got{formatCell(1234.5, GridFormat::Amount, {}, l), formatCell(42, GridFormat::Integer, {}, l),
                              formatCell(day, GridFormat::Date, {}, l),
                              formatCell(QDateTime(day, QTime(13, 45)), GridFormat::DateTime, {}, l),
                              formatCell(12345.5, GridFormat::AsStored, {}, l),
                              formatCell(QStringLiteral("PO6901-๐๐1"), GridFormat::AsStored, {}, l)};
        // The cells are collected first and the digits reset before the comparison, since a
        // failing QCOMPARE returns at once and would skip a reset placed after it.
        setDisplayDigits({});
        QCOMPARE(got, row);
        QCOMPARE(formatAmount(-0.5, l), QStringLiteral("-0.50"));  // back to European
    }

    void systemDateStyleOfAThaiLocale()
    {
        // The C library's th_TH counts years in the Buddhist era; Qt's Thai short date is d/M/yy.
        const DateStyle s = DateStyle::ofSystem();
        QCOMPARE(s.era, DateEra::Buddhist);
        // The two-digit year of the locale's short date is widened to four, so that 2569 is not
        // cut to 69.
        QCOMPARE(s.format, QStringLiteral("d/M/yyyy"));
        // The Buddhist era is 543 years ahead: 2026 + 543 = 2569. Day and month are unchanged.
        QCOMPARE(s.text(QDate(2026, 12, 21)), QStringLiteral("21/12/2569"));
        // A grid's date cell follows it; Settings.ini's choice overrides the era.
        QCOMPARE(formatCell(QDate(2026, 12, 20), GridFormat::Date), QStringLiteral("20/12/2569"));
        // The choice replaces the era and keeps the system's pattern, so only the year differs
        // from the text above. System leaves the era to the locale, which is Buddhist in this
        // process.
        QCOMPARE(DateStyle::chosen(DateCalendar::Gregorian).text(QDate(2026, 12, 21)), QStringLiteral("21/12/2026"));
        QCOMPARE(DateStyle::chosen(DateCalendar::Buddhist).era, DateEra::Buddhist);
        QCOMPARE(DateStyle::chosen(DateCalendar::System).era, DateEra::Buddhist);
        // What statements get stays Gregorian.
        QCOMPARE(dateRangeStart(QDate(2026, 12, 21)), QStringLiteral("2026-12-21 00:00:00"));
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("buddhist");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("Thai, Buddhist") << "th_TH"
                                        << "dd/MM/yyyy" << true << QDate(2026, 12, 21) << "21/12/2569";
        QTest::newRow("Thai, Gregorian") << "th_TH"
                                         << "dd/MM/yyyy" << false << QDate(2026, 12, 21) << "21/12/2026";
        // 2567 is no leap year in the Gregorian calendar. The day has to stay a Gregorian date
        // with 543 added to the year only when it is written; a QDate built for 29 February 2567
        // would be invalid.
        QTest::newRow("29 February of a leap year, Buddhist") << "th_TH"
                                                              << "d/M/yyyy" << true << QDate(2024, 2, 29)
                                                              << "29/2/2567";
        // A pattern with yy still shows four digits, which leaves no doubt about the century or
        // the era.
        QTest::newRow("two-digit year shown whole") << "en_US"
                                                    << "M/d/yy" << false << QDate(2026, 1, 5) << "1/5/2026";
        QTest::newRow("month name, Buddhist") << "th_TH"
                                              << "d MMM yyyy" << true << QDate(2026, 12, 21)
                                              << "21 ธ.ค. 2569";
        // Letters between quotes are literal text: the y and the m stay, while the unquoted fields
        // around them are replaced.
        QTest::newRow("quoted letters kept") << "en_US"
                                             << "yyyy'y'MM'm'dd" << true << QDate(2026, 3, 4)
                                             << "2569y03m04";
        // The year is written as plain digits; put through the locale's number format it could
        // come out as 2,026.
        QTest::newRow("no grouping in the year") << "en_US"
                                                 << "yyyy-MM-dd" << false << QDate(2026, 3, 4) << "2026-03-04";
    }
    void dateText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(bool, buddhist);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        const DateStyle s{QLocale(locale), format, buddhist ? DateEra::Buddhist : DateEra::Gregorian};
        QCOMPARE(s.text(date), text);
        // What is shown reads back as the same day.
        QCOMPARE(s.read(text), date);
    }

    void dateRead_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("buddhist");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");  // invalid: no such day
        const QDate day(2026, 12, 21);
        // A four-digit year is recognised by its size, whatever the era of the style: 2026 and
        // 2569 both mean 2026. A two-digit year belongs to the style's era, so 69 is 2569 under
        // the Buddhist one and 26 is 2026 under the Gregorian. Digits without separators are split
        // in the order of the pattern, and only six or eight of them will do. Days are checked
        // after the year is converted: 29/02/2568 is 2025, a common year, and therefore no date.
        const struct {
            const char *name, *format;
            bool buddhist;
            const char *typed;
            QDate date;
        } rows[] = {
            {"Gregorian year", "dd/MM/yyyy", true, "21/12/2026", day},
            {"Buddhist year", "dd/MM/yyyy", true, "21/12/2569", day},
            {"eight digits", "dd/MM/yyyy", true, "21122026", day},
            {"eight digits, Buddhist", "dd/MM/yyyy", false, "21122569", day},
            {"two-digit year in the Buddhist era", "dd/MM/yyyy", true, "21/12/69", day},
            {"two-digit year in the Gregorian era", "dd/MM/yyyy", false, "21/12/26", day},
            {"six digits", "dd/MM/yyyy", true, "211269", day},
            {"single digits, other separators", "d/M/yyyy", true, " 1-1.2569 ", QDate(2026, 1, 1)},
            {"Thai digits", "dd/MM/yyyy", true, "๒๑/๑๒/๒๕๖๙", day},
            {"day and month: this year", "dd/MM/yyyy", true, "21/12", day},
            {"the pattern's order, month first", "M/d/yyyy", false, "12/21/2026", day},
            {"the pattern's order, year first", "yyyy-MM-dd", false, "20261221", day},
            {"29 February of a leap year, Buddhist", "dd/MM/yyyy", true, "29/02/2567", QDate(2024, 2, 29)},
            {"29 February of a leap year, Gregorian", "dd/MM/yyyy", true, "29/02/2024", QDate(2024, 2, 29)},
            {"29 February of a common year, Buddhist", "dd/MM/yyyy", true, "29/02/2568", QDate()},
            {"31 April", "dd/MM/yyyy", false, "31/04/2026", QDate()},
            {"month 13", "dd/MM/yyyy", false, "21/13/2026", QDate()},
            {"three-digit year", "dd/MM/yyyy", false, "21/12/202", QDate()},
            {"seven digits", "dd/MM/yyyy", false, "2112202", QDate()},
            {"letters", "dd/MM/yyyy", false, "21/ab/2026", QDate()},
            {"empty", "dd/MM/yyyy", false, "", QDate()},
            {"before SQL Server's dates", "dd/MM/yyyy", false, "01/01/1200", QDate()},
        };
        // The typed text holds Thai digits in one of the rows, so the bytes have to be read as
        // UTF-8.
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.format << r.buddhist << QString::fromUtf8(r.typed) << r.date;
    }
    void dateRead()
    {
        QFETCH(QString, format);
        QFETCH(bool, buddhist);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        const DateStyle s{QLocale(QLocale::Thai, QLocale::Thailand), format,
                          buddhist ? DateEra::Buddhist : DateEra::Gregorian};
        // The second argument stands in for today. It supplies the year when only day and month
        // are typed, so "21/12" means 2026 in whatever year the test runs.
        QCOMPARE(s.read(typed, QDate(2026, 12, 20)), date);
    }

    void windowsDatePattern_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("qt");
        QTest::newRow("Thai") << "d/M/yyyy"
                              << "d/M/yyyy";
        // A year field of any length becomes yyyy; the rows run through two, one and five letters.
        QTest::newRow("two-digit year") << "dd/MM/yy"
                                        << "dd/MM/yyyy";
        QTest::newRow("one-letter year") << "d/M/y"
                                         << "d/M/yyyy";
        QTest::newRow("five-letter year") << "yyyyy-MM-dd"
                                          << "yyyy-MM-dd";
        // The era name goes together with the blank after it, or the text would begin with an
        // empty space.
        QTest::newRow("era name dropped") << "gg yyyy/M/d"
                                          << "yyyy/M/d";
        // The g inside the quotes is literal text and stays, unlike the gg of the row above, so
        // the pattern has to be read with its quotes in mind.
        QTest::newRow("quoted text kept") << "dd'.'MM'.'yyyy' g'"
                                          << "dd'.'MM'.'yyyy' g'";
        // An empty setting gives a usable default instead of an empty pattern, which would show no
        // date.
        QTest::newRow("empty") << ""
                               << "dd/MM/yyyy";
    }
    void windowsDatePattern()
    {
        QFETCH(QString, windows);
        QFETCH(QString, qt);
        QCOMPARE(qtDatePattern(windows), qt);
    }

    void kind_data()
    {
        QTest::addColumn<GridFormat>("format");
        // The kinds and the field type travel as int, with casts on both sides; only GridFormat is
        // declared as a meta-type above.
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("fieldType");
        QTest::addColumn<int>("kind");
        QTest::newRow("text field") << GridFormat::AsStored << int(GridKind::Auto) << int(QMetaType::QString)
                                    << int(GridKind::Text);
        QTest::newRow("integer field") << GridFormat::AsStored << int(GridKind::Auto) << int(QMetaType::Int)
                                       << int(GridKind::Number);
        QTest::newRow("date-time field") << GridFormat::AsStored << int(GridKind::Auto)
                                         << int(QMetaType::QDateTime) << int(GridKind::Date);
        // The format outranks the field's type: a decimal delivered as text is still a number when
        // its column is formatted as an amount.
        QTest::newRow("decimal as text, amount format") << GridFormat::Amount << int(GridKind::Auto)
                                                        << int(QMetaType::QString) << int(GridKind::Number);
        // A declared kind comes before everything derived, here over an integer field. Auto is
        // what leaves the decision to format and type.
        QTest::newRow("declared text wins") << GridFormat::AsStored << int(GridKind::Text) << int(QMetaType::Int)
                                            << int(GridKind::Text);
        // A column whose field is not in the result has no known type and falls back to Text.
        QTest::newRow("missing field") << GridFormat::AsStored << int(GridKind::Auto)
                                       << int(QMetaType::UnknownType) << int(GridKind::Text);
    }
    void kind()
    {
        QFETCH(GridFormat, format);
        QFETCH(int, declared);
        QFETCH(int, fieldType);
        QFETCH(int, kind);
        // Designated initialisers have to follow the order in which the members are declared;
        // those left out keep their defaults.
        GridColumn c{.field = QStringLiteral("f"), .caption = QStringLiteral("F"), .format = format, .kind = GridKind(declared)};
        QCOMPARE(int(resolvedKind(c, QMetaType(fieldType))), kind);
    }
};

int main(int argc, char **argv)
{
    // Has to come before the application object, because Qt takes the system locale from the
    // environment. LC_ALL outranks LANG and the single LC_ variables, so the tester's own settings
    // do not show through. This step is why the test has its own main() and not one of the QTEST
    // macros.
    qputenv("LC_ALL", "th_TH.UTF-8");
    QCoreApplication app(argc, argv);
    TestFrameCore t;
    // The result is 0 only when no test failed, so as the exit code it tells the test runner the
    // outcome.
    return QTest::qExec(&t, argc, argv);
}

#include "test_frame_core.moc"
