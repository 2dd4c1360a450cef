/*
 * Writes workbooks with XlsWriter and reads them back in two ways: through FreeXL for the cells,
 * and as raw BIFF records for string tables, widths, fonts and offsets. Most tests go through
 * writeBook(), which takes a writer from construction to finish(); those that need several sheets,
 * or a writer left unfinished, drive it themselves in a block, so it is destroyed before the file
 * is read. A failed write arrives as zel::Error, whose text is compared with the expected reason.
 * Each test works in a folder of its own from freshDir(), which lets entries() show whether a
 * temporary file was left behind.
 */
#include "XlsReadBack.h"
#include "base/Errors.h"
#include "xls/XlsWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace xlstest;
using zel::XlsColumn;
using zel::XlsKind;
using zel::XlsWriter;

using Rows = QList<QList<QVariant>>;

namespace {

// The limit counts the header, so a sheet takes 65,535 data rows.
constexpr int SheetRows = 65536;

XlsColumn column(const QString &caption, XlsKind kind, int width = 64, const QString &format = QStringLiteral("#,##0.00"))
{
    XlsColumn c;
    c.caption = caption;
    c.kind = kind;
    c.widthPixels = width;
    c.numberFormat = format;
    return c;
}

// The plain course of a writer: one sheet, its rows, a footer unless the list is empty, then
// finish(). Nothing is caught here, so a zel::Error from any step reaches the calling test.
void writeBook(const QString &path, const QString &sheet, const QList<XlsColumn> &columns, const Rows &rows,
               const QList<QVariant> &footer = {})
{
    XlsWriter w(path);
    w.beginSheet(sheet, columns);
    for (const auto &r : rows)
        w.addRow(r);
    if (!footer.isEmpty())
        w.addFooter(footer);
    w.finish();
}

// The length is in UTF-16 units, two bytes each in the file for Thai, and the cut may fall inside
// a unit. An empty unit would loop for ever.
QString repeated(const QString &unit, int length)
{
    QString s;
    while (s.size() < length)
        s += unit;
    return s.left(length);
}

// Lists a folder and all below it as relative paths, a folder before its contents: "other", then
// "other/real.xls". Hidden brings in dot files and System brings in links whose target is missing;
// without them a leftover or a dangling link would go unseen.
QStringList entries(const QString &dir)
{
    QStringList all;
    QDir d(dir);
    for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        all << fi.fileName();
        if (fi.isDir())
            for (const QString &sub : entries(fi.filePath()))
                all << fi.fileName() + QLatin1Char('/') + sub;
    }
    return all;
}

const QString Thai1 = QStringLiteral("เครื่องมือช่าง แก้ไขใบกำกับภาษี");
const QString Thai2 = QStringLiteral("โต๊ะไม้สัก ไม้แขวนเสื้อ ใบเสร็จรับเงิน");
const QString Thai3 = QStringLiteral("น้ำมันเครื่อง ๑๒๓ เลขที่ 0012/2567");

}  // namespace

// One object runs all the tests, so they share the temporary folder, which QTemporaryDir removes
// at the end, and the counter that keeps their own folders apart.
class TestXlsWriter : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

    // The running number makes the name new on each call, so the data rows of one test never meet
    // each other's files: "cell1", then "cell2".
    QString freshDir(const char *name)
    {
        const QString dir = tmp.filePath(QString::fromLatin1(name) + QString::number(++serial));
        QDir().mkpath(dir);
        return dir;
    }
    int serial = 0;

private slots:
    // Qt Test runs this first and skips the tests if it fails; without a folder none of them could
    // tell anything.
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // Each row gives the column's kind and number format, the value handed over and the cell
    // FreeXL must read. The kind travels as an int and cellValues() casts it back.
    void cellValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const int text = int(XlsKind::Text), num = int(XlsKind::Number), date = int(XlsKind::Date),
                  dt = int(XlsKind::DateTime);
        const QString money = QStringLiteral("#,##0.00"), whole = QStringLiteral("0");

        QTest::newRow("text") << text << money << QVariant("Invoice 42") << "T:Invoice 42";
        QTest::newRow("leading zeros stay text") << text << money << QVariant("0012") << "T:0012";
        QTest::newRow("slashed code stays text") << text << money << QVariant("05/05259") << "T:05/05259";
        QTest::newRow("Thai, leading vowels and tone marks") << text << money << QVariant(Thai1) << textCell(Thai1);
        QTest::newRow("Thai with Thai and Arabic digits") << text << money << QVariant(Thai3) << textCell(Thai3);
        QTest::newRow("Latin-1 in 8 bits") << text << money << QVariant(QStringLiteral("Café crème ±5°"))
                                           << QStringLiteral("T:Café crème ±5°");
        QTest::newRow("beyond Latin-1") << text << money << QVariant(QStringLiteral("ABC-ก๊ก-€")) << QStringLiteral("T:ABC-ก๊ก-€");
        QTest::newRow("line break kept") << text << money << QVariant("line 1\nline 2") << "T:line 1\nline 2";
        // The column's kind decides how a cell is stored, not the type of the value: numbers and
        // dates in a text column become text, dates in ISO form.
        QTest::newRow("number in a text column") << text << money << QVariant(12.5) << "T:12.5";
        QTest::newRow("date in a text column") << text << money << QVariant(QDate(2024, 5, 5)) << "T:2024-05-05";

        QTest::newRow("whole number") << num << whole << QVariant(42) << numberCell(42);
        QTest::newRow("zero") << num << whole << QVariant(0) << numberCell(0);
        QTest::newRow("negative whole") << num << whole << QVariant(qlonglong(-7)) << numberCell(-7);
        QTest::newRow("negative with cents") << num << money << QVariant(-1234.56) << numberCell(-1234.56);
        QTest::newRow("negative half") << num << money << QVariant(-0.5) << numberCell(-0.5);
        // A third has no exact binary form, so it matches only if all the bits of the double come
        // back.
        QTest::newRow("a third") << num << money << QVariant(1.0 / 3.0) << numberCell(1.0 / 3.0);
        // An RK integer has 30 bits, so this value cannot be stored as one. It is below 2^53, so a
        // double still holds it exactly.
        QTest::newRow("past 30 bits") << num << whole << QVariant(qlonglong(1000000000000001)) << numberCell(1e15 + 1);
        QTest::newRow("large negative") << num << money << QVariant(-987654321.25) << numberCell(-987654321.25);
        QTest::newRow("decimal handed over as text") << num << money << QVariant("-98765.4321") << numberCell(-98765.4321);
        QTest::newRow("Delphi style format") << num << ",0.00;-,0.00" << QVariant(1234567.891) << numberCell(1234567.891);
        // Text that is no number stays readable as text, even in a Number column, instead of
        // turning into 0 or vanishing.
        QTest::newRow("non-numeric kept as text") << num << money << QVariant("n/a") << "T:n/a";
        QTest::newRow("code with a slash kept as text") << num << whole << QVariant("05/05259") << "T:05/05259";

        QTest::newRow("date") << date << money << QVariant(QDate(2024, 2, 29)) << "D:2024-02-29";
        // The 1900 date system counts a 29 February 1900 that never was, as day 60. So 1 March is
        // day 61, while 28 February is day 59 and 1 January day 1; the three rows stand on both
        // sides of the gap.
        QTest::newRow("first day after the 1900 leap bug") << date << money << QVariant(QDate(1900, 3, 1)) << "D:1900-03-01";
        QTest::newRow("first day of 1900") << date << money << QVariant(QDate(1900, 1, 1)) << "D:1900-01-01";
        QTest::newRow("last day before the leap bug") << date << money << QVariant(QDate(1900, 2, 28)) << "D:1900-02-28";
        QTest::newRow("date as text") << date << money << QVariant("2023-12-31") << "D:2023-12-31";
        // The time of day must be dropped: 18:00 would otherwise add 0.75 to the day number.
        QTest::newRow("date of a date-time") << date << money << QVariant(QDateTime(QDate(2024, 5, 5), QTime(18, 0))) << "D:2024-05-05";
        // The day count starts with 1900, so an earlier date has no number to be stored as and is
        // written as ISO text.
        QTest::newRow("before 1900 kept as text") << date << money << QVariant(QDate(1899, 12, 31)) << "T:1899-12-31";
        QTest::newRow("not a date kept as text") << date << money << QVariant("soon") << "T:soon";
        QTest::newRow("date-time") << dt << money << QVariant(QDateTime(QDate(2024, 5, 5), QTime(13, 45, 30)))
                                   << "DT:2024-05-05 13:45:30";
        // 23:59:59 is the fraction 86399/86400 of a day; a loose rounding would show as another
        // second or as the next day.
        QTest::newRow("last second of the day") << dt << money << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)))
                                                << "DT:2024-12-31 23:59:59";
        // Midnight has no fraction, so the number alone looks like a plain date. That it reads as
        // "DT:" comes from the cell's format.
        QTest::newRow("midnight") << dt << money << QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))) << "DT:2024-01-01 00:00:00";
        QTest::newRow("date-time as text") << dt << money << QVariant("2024-05-05 08:00:01") << "DT:2024-05-05 08:00:01";
        QTest::newRow("date in a date-time column") << dt << money << QVariant(QDate(2024, 5, 5)) << "DT:2024-05-05 00:00:00";

        QTest::newRow("invalid is empty") << text << money << QVariant() << "-";
        QTest::newRow("database null is empty") << num << money << QVariant(QMetaType::fromType<double>()) << "-";
        QTest::newRow("empty string is empty") << text << money << QVariant(QString()) << "-";
        QTest::newRow("null date is empty") << date << money << QVariant(QDate()) << "-";
    }
    void cellValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const QString path = freshDir("cell") + QStringLiteral("/cell.xls");
        // A filled cell on either side, so an empty one is really read as empty.
        writeBook(path, QStringLiteral("S"),
                  {column(QStringLiteral("a"), XlsKind::Text), column(QStringLiteral("v"), XlsKind(kind), 64, format),
                   column(QStringLiteral("b"), XlsKind::Text)},
                  {{QStringLiteral("left"), value, QStringLiteral("right")}});
        // FreeXL reads row 0 as the captions, so the row under test is row 1.
        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QVERIFY(book.select(0));
        QCOMPARE(book.row(1), (QStringList{"T:left", expected, "T:right"}));
    }

    void table()
    {
        const QString path = freshDir("table") + QStringLiteral("/report.xls");
        const QList<XlsColumn> columns = {
            column(QStringLiteral("รหัสสินค้า"), XlsKind::Text, 90),
            column(QStringLiteral("ชื่อสินค้า"), XlsKind::Text, 200),
            column(QStringLiteral("จำนวน"), XlsKind::Number, 60, QStringLiteral("0")),
            column(QStringLiteral("ยอดเงิน"), XlsKind::Number, 100),
            column(QStringLiteral("วันที่เอกสาร"), XlsKind::Date, 80),
            column(QStringLiteral("เวลาบันทึก"), XlsKind::DateTime, 130),
        };
        // Thai1 comes twice and one amount is handed over as text. The last date is written from
        // its Buddhist year: 2567 - 543 = 2024.
        const Rows rows = {
            {"0012", Thai1, 10, 1500.25, QDate(2024, 1, 31), QDateTime(QDate(2024, 1, 31), QTime(9, 5, 0))},
            {"05/05259", Thai2, QVariant(), -250.0, QVariant(), QDateTime(QDate(2024, 2, 1), QTime(17, 30, 15))},
            {"10-KR-0001", Thai1, 5, "2452.25", QDate(2567 - 543, 3, 1), QVariant()},
        };
        writeBook(path, QStringLiteral("รายการเอกสาร"), columns, rows,
                  {QStringLiteral("รวม"), QVariant(), 15, 3702.5, QVariant(), QVariant()});

        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QCOMPARE(book.info(FREEXL_BIFF_VERSION), unsigned(FREEXL_BIFF_VER_8));
        QCOMPARE(book.info(FREEXL_BIFF_CODEPAGE), unsigned(FREEXL_BIFF_UTF16LE));
        QCOMPARE(book.info(FREEXL_BIFF_DATEMODE), unsigned(FREEXL_BIFF_DATEMODE_1900));
        // Captions, codes, two Thai names and the footer's caption, each stored once.
        QCOMPARE(book.info(FREEXL_BIFF_STRING_COUNT), 6u + 3u + 2u + 1u);
        QCOMPARE(book.sheetNames(), QStringList{QStringLiteral("รายการเอกสาร")});
        QVERIFY(book.select(0));
        // The header, three data rows and the footer.
        QCOMPARE(book.rows(), 5u);
        QCOMPARE(book.columns(), 6u);
        const QList<QStringList> expected = {
            {textCell(QStringLiteral("รหัสสินค้า")), textCell(QStringLiteral("ชื่อสินค้า")), textCell(QStringLiteral("จำนวน")),
             textCell(QStringLiteral("ยอดเงิน")), textCell(QStringLiteral("วันที่เอกสาร")), textCell(QStringLiteral("เวลาบันทึก"))},
            {"T:0012", textCell(Thai1), numberCell(10), numberCell(1500.25), "D:2024-01-31", "DT:2024-01-31 09:05:00"},
            {"T:05/05259", textCell(Thai2), "-", numberCell(-250), "-", "DT:2024-02-01 17:30:15"},
            {"T:10-KR-0001", textCell(Thai1), numberCell(5), numberCell(2452.25), "D:2024-03-01", "-"},
            {textCell(QStringLiteral("รวม")), "-", numberCell(15), numberCell(3702.5), "-", "-"},
        };
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(book.row(unsigned(r)), expected[r]);
    }

    // Each row gives the texts to write, one to a cell, and whether their table must outgrow a
    // single record and go on in CONTINUE.
    void sharedStrings_data()
    {
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<bool>("continued");

        // The 1,500 short strings take about 10,900 bytes, more than the 8,224 of one record. The
        // 8,000 bytes of Thai that follow then cross the next boundary, and the 500 after them
        // show whether a reader is still in step.
        QStringList shortThenLong;
        for (int i = 0; i < 1500; ++i)
            shortThenLong << QStringLiteral("s%1").arg(i);
        shortThenLong << repeated(Thai1, 4000);
        for (int i = 0; i < 500; ++i)
            shortThenLong << QStringLiteral("ส%1").arg(i);
        QTest::newRow("short ones, then long Thai across a boundary") << shortThenLong << true;

        QStringList longAscii;
        for (int i = 0; i < 1000; ++i)
            longAscii << QStringLiteral("code-%1").arg(i);
        // 12,000 characters at one byte each are longer than a record, so the string has to be
        // split wherever it starts. "last" must still be found behind it.
        longAscii << repeated(QStringLiteral("0123456789"), 12000) << QStringLiteral("last");
        QTest::newRow("long ASCII across a boundary") << longAscii << true;

        // Every length from 1 to 300, so string starts fall on every offset near the end of a record.
        QStringList thaiLengths, asciiLengths, mixed;
        // The round's digit at the end keeps the three passes apart, so none of the 900 strings is
        // shared. They come to about 136,000 characters, some 17 records of ASCII or 34 of Thai.
        for (int round = 0; round < 3; ++round)
            for (int n = 1; n <= 300; ++n) {
                thaiLengths << repeated(Thai2, n) + QString::number(round);
                asciiLengths << repeated(QStringLiteral("abcdefghij"), n) + QString::number(round);
                // Odd lengths are Thai in 16 bits and even ones ASCII in 8, so the flags byte
                // changes from string to string.
                mixed << (n % 2 ? repeated(Thai3, n) : repeated(QStringLiteral("Zel "), n)) + QString::number(round);
            }
        QTest::newRow("Thai strings of every length") << thaiLengths << true;
        QTest::newRow("ASCII strings of every length") << asciiLengths << true;
        QTest::newRow("8-bit and 16-bit alternating") << mixed << true;

        // Two texts by i % 2 and five digits by i % 5 give ten different strings in 5,000 cells.
        // With the caption the table holds eleven and fits in one record.
        QStringList repeats;
        for (int i = 0; i < 5000; ++i)
            repeats << (i % 2 ? Thai1 : Thai2) + QString::number(i % 5);
        QTest::newRow("repeated strings stored once") << repeats << false;
    }
    void sharedStrings()
    {
        QFETCH(QStringList, strings);
        QFETCH(bool, continued);
        const QString path = freshDir("sst") + QStringLiteral("/strings.xls");
        Rows rows;
        // The caption is written before any row, so it is the first string in the table. The list
        // keeps the order of first use, which the last comparison relies on.
        QStringList unique = {QStringLiteral("ข้อความ")};
        for (const QString &s : strings) {
            rows << QList<QVariant>{s};
            if (!unique.contains(s))
                unique << s;
        }
        writeBook(path, QStringLiteral("Strings"), {column(QStringLiteral("ข้อความ"), XlsKind::Text)}, rows);

        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QCOMPARE(book.info(FREEXL_BIFF_STRING_COUNT), unsigned(unique.size()));
        QVERIFY(book.select(0));
        QCOMPARE(book.rows(), unsigned(strings.size() + 1));
        for (int i = 0; i < strings.size(); ++i) {
            // Row 0 holds the caption, so string i is in row i + 1.
            const QString got = book.cell(unsigned(i + 1), 0);
            if (got != textCell(strings[i]))
                QFAIL(qPrintable(QStringLiteral("row %1: read %2 characters, wrote %3").arg(i + 1).arg(got.size() - 2).arg(strings[i].size())));
        }

        // The table really went past one record, and no record is over the limit.
        const QList<Record> recs = records(workbookStream(path));
        // CONTINUE may follow other kinds of record too. Only those in an unbroken run after SST
        // (0x00FC) count, and any other record ends the run.
        int continues = 0;
        bool inSst = false;
        for (const Record &r : recs) {
            QVERIFY(r.data.size() <= 8224);
            if (r.id == 0x00FC)
                inSst = true;
            else if (r.id == 0x003C && inSst)
                ++continues;
            else
                inSst = false;
        }
        QCOMPARE(continues > 0, continued);
        // This compares the order as well as the texts, decoded without FreeXL, and fails if a
        // string header or a character was cut by a record boundary.
        QCOMPARE(xlstest::sharedStrings(recs), unique);
    }

    // More distinct strings than the table keeps in memory: its records and marks go on to
    // temporary files, a string that comes back after the table let it go is stored again,
    // every cell reads back, and EXTSST points at the strings it names.
    void moreStringsThanKept()
    {
        const QString path = freshDir("distinct") + QStringLiteral("/distinct.xls");
        constexpr int kRows = 100000, Back = 70000;
        const auto code = [](int r) { return QStringLiteral("รหัส-%1").arg(r); };
        // Rows 0, 1 and 2 carry a text in the second column, and rows 70,000 to 70,002 carry the
        // same three again; in the other rows that cell is empty.
        const auto again = [](int r) { return r % Back < 3 ? QStringLiteral("กลับมา %1").arg(r % Back) : QString(); };
        {
            XlsWriter w(path);
            w.beginSheet(QStringLiteral("Codes"), {column(QStringLiteral("code"), XlsKind::Text), column(QStringLiteral("again"), XlsKind::Text)});
            for (int r = 0; r < kRows; ++r)
                w.addRow({code(r), again(r)});
            w.finish();
        }
        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        const unsigned distinct = kRows + 3 + 2;  // the codes, the three that come back, the captions
        const unsigned stored = book.info(FREEXL_BIFF_STRING_COUNT);
        // There are 100,000 + 3 + 2 = 100,005 different strings. More than that shows that at
        // least one of the returning three was let go and stored again, and up to 100,008 allows
        // for all three but for no other repeats.
        QVERIFY2(stored > distinct && stored <= distinct + 3, qPrintable(QString::number(stored)));
        // r runs on across both sheets: 65,535 codes on the first and 34,465 on the second, with
        // the captions repeated on top.
        for (int sheet = 0, r = 0; sheet < 2; ++sheet) {
            QVERIFY(book.select(sheet));
            QCOMPARE(book.row(0), (QStringList{textCell(QStringLiteral("code")), textCell(QStringLiteral("again"))}));
            for (unsigned row = 1; row < book.rows(); ++row, ++r) {
                const QStringList expected = {textCell(code(r)), again(r).isEmpty() ? QStringLiteral("-") : textCell(again(r))};
                if (book.row(row) != expected)
                    QFAIL(qPrintable(QStringLiteral("sheet %1 row %2: %3").arg(sheet).arg(row).arg(book.row(row).join(u'|'))));
            }
            if (sheet == 1)
                QCOMPARE(r, kRows);
        }

        const QList<Record> recs = records(workbookStream(path));
        const QStringList strings = xlstest::sharedStrings(recs);
        QCOMPARE(unsigned(strings.size()), stored);
        // 0x00FF is EXTSST, the index into the shared strings. It holds the number of strings in a
        // bucket, then eight bytes for each bucket.
        const auto ext = std::find_if(recs.begin(), recs.end(), [](const Record &r) { return r.id == 0x00FF; });
        QVERIFY(ext != recs.end());
        const int perBucket = ext->u16(0);
        QVERIFY(perBucket >= 8 && perBucket % 8 == 0);
        const int buckets = int(ext->data.size() - 2) / 8;
        // Rounded up, since the last bucket may be partly filled: 17 strings in buckets of 8 need
        // (17 + 7) / 8 = 3.
        QCOMPARE(buckets, int((stored + perBucket - 1) / perBucket));
        for (int k = 0; k < buckets; ++k) {
            // A bucket starts with a four-byte position in the whole stream. The search finds the
            // SST or CONTINUE record whose data holds that position, four bytes of header after
            // the record's start.
            const qsizetype at = ext->u32(2 + 8 * k);
            const auto in = std::find_if(recs.begin(), recs.end(), [&](const Record &r) {
                return (r.id == 0x00FC || r.id == 0x003C) && at >= r.pos + 4 && at < r.pos + 4 + r.data.size();
            });
            QVERIFY2(in != recs.end(), qPrintable(QStringLiteral("bucket %1 points at no string").arg(k)));
            // The bucket's second field is the same place counted from the start of its record,
            // header included.
            QCOMPARE(qsizetype(ext->u16(6 + 8 * k)), at - in->pos);
            // Record::u16() counts from the data, so the four header bytes come off again. A
            // string begins with its character count, which must be that of the first string in
            // bucket k.
            QCOMPARE(int(in->u16(at - in->pos - 4)), int(strings.at(k * perBucket).size()));
        }
    }

    // Past what FreeXL reads (see sharedStrings() in XlsReadBack.h): the table is decoded
    // from the records themselves.
    void longText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Excel takes at most 32,767 characters in a cell, so of the 40,000 the rest is expected
        // to be dropped.
        const QString thai = repeated(Thai1, 40000);
        QTest::newRow("Thai cut at Excel's limit") << thai << thai.left(32767);
        // 20,000 Thai characters are 40,000 bytes, at least five records, and none may be lost.
        const QString thaiWhole = repeated(Thai2, 20000);
        QTest::newRow("Thai over three records") << thaiWhole << thaiWhole;
        const QString exact = repeated(QStringLiteral("x"), 32767);
        QTest::newRow("exactly the limit") << exact << exact;
        // The emoji is two UTF-16 units, 32,768 in all and one too many. Cutting at 32,767 would
        // leave half of the pair, so both halves go and 32,766 remain.
        const QString pair = repeated(QStringLiteral("y"), 32766) + QStringLiteral("😀");
        QTest::newRow("no half of a surrogate pair") << pair << pair.left(32766);
    }
    void longText()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString path = freshDir("long") + QStringLiteral("/long.xls");
        writeBook(path, QStringLiteral("S"), {column(QStringLiteral("t"), XlsKind::Text)}, {{QStringLiteral("before")}, {value}, {QStringLiteral("after")}});
        const QList<Record> recs = records(workbookStream(path));
        for (const Record &r : recs)
            QVERIFY(r.data.size() <= 8224);
        QCOMPARE(xlstest::sharedStrings(recs), (QStringList{QStringLiteral("t"), QStringLiteral("before"), expected, QStringLiteral("after")}));
        // A LABELSST cell (0x00FD) holds row, column and format in two bytes each, then the
        // string's index at offset 6. The indexes 0 to 3 tie the caption and the three rows to
        // their strings in order.
        QList<quint32> cells;
        for (const Record &r : recs)
            if (r.id == 0x00FD)
                cells << r.u32(6);
        QCOMPARE(cells, (QList<quint32>{0, 1, 2, 3}));
    }

    // lastSheetRows counts the header and, where there is one, the footer of the last sheet.
    void rowLimits_data()
    {
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("lastSheetRows");
        QTest::newRow("65,535: one full sheet") << 65535 << false << 1 << 65536;
        // The header and 65,535 rows fill the first sheet, so the footer goes to a second one
        // under a repeated header: two rows.
        QTest::newRow("65,535 and a footer: the footer goes on") << 65535 << true << 2 << 2;
        QTest::newRow("65,536") << 65536 << false << 2 << 2;
        QTest::newRow("65,536 and a footer") << 65536 << true << 2 << 3;
        // Rows 65,536 and 65,537 between a header and the footer make four.
        QTest::newRow("65,537 and a footer") << 65537 << true << 2 << 4;
        // Two full sheets take 2 × 65,535 = 131,070 rows; the one left over goes with a header to
        // a third.
        QTest::newRow("131,071: three sheets") << 131071 << false << 3 << 2;
    }
    void rowLimits()
    {
        QFETCH(int, dataRows);
        QFETCH(bool, footer);
        QFETCH(int, sheets);
        QFETCH(int, lastSheetRows);
        const QString path = freshDir("rows") + QStringLiteral("/rows.xls");
        {
            XlsWriter w(path);
            w.beginSheet(QStringLiteral("Data"), {column(QStringLiteral("ลำดับ"), XlsKind::Number, 60, QStringLiteral("0")),
                                                  column(QStringLiteral("รายการ"), XlsKind::Text)});
            for (int i = 1; i <= dataRows; ++i)
                w.addRow({i, QStringLiteral("แถว %1").arg(i)});
            if (footer)
                w.addFooter({QVariant(), QStringLiteral("รวม")});
            w.finish();
        }

        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QStringList names = {QStringLiteral("Data")};
        for (int s = 2; s <= sheets; ++s)
            names << QStringLiteral("Data (%1)").arg(s);
        QCOMPARE(book.sheetNames(), names);

        const QStringList header = {textCell(QStringLiteral("ลำดับ")), textCell(QStringLiteral("รายการ"))};
        // The number the next data row must carry. It runs on over the sheets, so a row lost or
        // repeated at a break shows at once.
        int next = 1;
        for (int s = 0; s < sheets; ++s) {
            QVERIFY(book.select(s));
            const bool last = s == sheets - 1;
            QCOMPARE(book.rows(), unsigned(last ? lastSheetRows : SheetRows));
            QCOMPARE(book.row(0), header);
            for (unsigned r = 1; r < book.rows(); ++r) {
                // The footer is looked for in one place, the last row of the last sheet.
                const QStringList expected = (footer && last && r == book.rows() - 1)
                                                 ? QStringList{"-", textCell(QStringLiteral("รวม"))}
                                                 : QStringList{numberCell(next), textCell(QStringLiteral("แถว %1").arg(next))};
                const QStringList got = book.row(r);
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("sheet %1 row %2: %3 instead of %4")
                                         .arg(s + 1)
                                         .arg(r)
                                         .arg(got.join(QLatin1Char('|')), expected.join(QLatin1Char('|')))));
                // The footer has an empty first cell and no number, so it does not advance the
                // count.
                if (expected.first() != QLatin1String("-"))
                    ++next;
            }
        }
        QCOMPARE(next - 1, dataRows);  // every row, none twice
    }

    void sheetNames_data()
    {
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<bool>("overflow");
        QTest::addColumn<QStringList>("expected");
        // 38 characters, seven more than a sheet name may have.
        const QString longThai = QStringLiteral("รายงานยอดคงเหลือสินค้าประจำเดือนมกราคม");
        // Each refused character becomes one underscore, while the space stays: "]:" gives two and
        // "*?\" three.
        QTest::newRow("characters Excel refuses") << QStringList{"Stock [A/B]: *?\\"} << false << QStringList{"Stock _A_B__ ___"};
        QTest::newRow("cut at 31 characters") << QStringList{longThai} << false << QStringList{longThai.left(31)};
        // Excel compares sheet names without regard to case, so "report" would clash with
        // "Report"; the second one gets the number and keeps its own spelling.
        QTest::newRow("same name twice, any case") << QStringList{"Report", "report"} << false << QStringList{"Report", "report (2)"};
        QTest::newRow("no name") << QStringList{QString()} << false << QStringList{"Sheet1"};
        QTest::newRow("apostrophes at the ends") << QStringList{"'Q1'"} << false << QStringList{"Q1"};
        // The suffix " (2)" takes four of the 31 characters, so the name itself is cut to 27.
        QTest::newRow("continuation of a long name fits")
            << QStringList{longThai} << true << QStringList{longThai.left(31), longThai.left(27) + " (2)"};
        // The first "Stock" runs over into "Stock (2)", so the second request must skip to the
        // next free number, and its own continuation to the one after that.
        QTest::newRow("second sheet after a continued one")
            << QStringList{"Stock", "Stock"} << true << QStringList{"Stock", "Stock (2)", "Stock (3)", "Stock (4)"};
    }
    void sheetNames()
    {
        QFETCH(QStringList, requested);
        QFETCH(bool, overflow);
        QFETCH(QStringList, expected);
        const QString path = freshDir("names") + QStringLiteral("/names.xls");
        {
            XlsWriter w(path);
            for (const QString &name : requested) {
                w.beginSheet(name, {column(QStringLiteral("n"), XlsKind::Number, 64, QStringLiteral("0"))});
                // One row more than fits under a header, so each sheet asked for gets exactly one
                // continuation.
                const int rows = overflow ? SheetRows : 1;
                for (int i = 0; i < rows; ++i)
                    w.addRow({i});
            }
            w.finish();
        }
        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QCOMPARE(book.sheetNames(), expected);
    }

    // The targets are relative to the test's folder, and the reasons are the system's own error
    // texts, which the message must pass on.
    void unwritable_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder under a regular file") << "plain.txt/out.xls"
                                                     << "Not a directory";
        QTest::newRow("folder that does not exist") << "missing/out.xls"
                                                    << "No such file or directory";
        QTest::newRow("a folder in the way") << "folder.xls"
                                             << "Is a directory";
    }
    void unwritable()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const QString dir = freshDir("fail");
        {
            QFile plain(dir + QStringLiteral("/plain.txt"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("not a folder");
        }
        QVERIFY(QDir(dir).mkdir(QStringLiteral("folder.xls")));
        // Taken after the obstacles are in place, so the comparison at the end shows whatever the
        // failed write added or removed.
        const QStringList before = entries(dir);
        const QString path = dir + QLatin1Char('/') + target;

        QString message;
        try {
            writeBook(path, QStringLiteral("S"), {column(QStringLiteral("a"), XlsKind::Text)}, {{"x"}});
        } catch (const zel::Error &e) {
            message = e.text();
        }
        // If nothing was thrown the message is empty and fails here too, so this also proves that
        // the write was refused.
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(entries(dir), before);
    }

    void replacesExistingFile()
    {
        const QString dir = freshDir("replace");
        const QString path = dir + QStringLiteral("/report.xls");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older export");
        }
        // Mode 0640, which a newly made file would not normally get, so finding it afterwards
        // shows that it was carried over to the new workbook.
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, perms));
        writeBook(path, QStringLiteral("S"), {column(QStringLiteral("a"), XlsKind::Text)}, {{Thai2}});

        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QVERIFY(book.select(0));
        QCOMPARE(book.row(1), QStringList{textCell(Thai2)});
        QCOMPARE(entries(dir), QStringList{"report.xls"});
        // Qt also reports the rights of the current user, which were not set above; they are
        // masked out so that just owner, group and others are compared.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
    }

    // The temporary beside the target must fit the file system's limit in bytes, not
    // characters: each Thai letter takes three bytes in UTF-8.
    void longFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");  // empty: written
        const QString thai = QStringLiteral("ก");
        // 82 letters of three bytes and ".xls" make 246 + 4 = 250 bytes. The next name reaches the
        // limit of 255 exactly: 249 + 6. A temporary name longer than the target's own would fail
        // on these.
        QTest::newRow("Thai name of 250 bytes") << repeated(thai, 82) + QStringLiteral(".xls") << QString();
        QTest::newRow("Thai name of 255 bytes") << repeated(thai, 83) + QStringLiteral("ab.xls") << QString();
        QTest::newRow("Thai with tone marks, 254 bytes")
            << repeated(QStringLiteral("น้ำ"), 83) + QStringLiteral("x.xls") << QString();
        // 255 + 4 = 259 bytes but just 89 characters, so a limit counted in characters would let
        // it through.
        QTest::newRow("past the limit") << repeated(thai, 85) + QStringLiteral(".xls") << "File name too long";
    }
    void longFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString dir = freshDir("long");
        const QString path = dir + QLatin1Char('/') + name;
        QString message;
        try {
            writeBook(path, QStringLiteral("S"), {column(QStringLiteral("a"), XlsKind::Text)}, {{Thai1}});
        } catch (const zel::Error &e) {
            message = e.text();
        }
        if (reason.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            FreeXlBook book(path);
            QCOMPARE(book.status(), FREEXL_OK);
            QVERIFY(book.select(0));
            QCOMPARE(book.row(1), QStringList{textCell(Thai1)});
            // The listing shows the full name, so it was not shortened to fit, and no temporary
            // stands beside it.
            QCOMPARE(entries(dir), QStringList{name});
        } else {
            QVERIFY2(message.contains(reason), qPrintable(message));
            QCOMPARE(entries(dir), QStringList{});
        }
    }

#ifndef Q_OS_WIN
    // Through a symbolic link the file it points to is replaced; the link stays a link.
    void symbolicLinks_data()
    {
        // The last link in the list is the one written through. An "@" in a target stands for the
        // test's folder, whose path is not known until the test runs.
        QTest::addColumn<QStringList>("links");  // "link=target" in order of creation
        QTest::addColumn<QString>("written");    // the file that takes the workbook
        QTest::addColumn<QString>("reason");     // empty: written
        QTest::newRow("beside its target") << QStringList{"link.xls=real.xls"} << "real.xls" << QString();
        QTest::newRow("into another folder") << QStringList{"link.xls=other/real.xls"} << "other/real.xls" << QString();
        QTest::newRow("up and into another folder")
            << QStringList{"other/link.xls=../real.xls"} << "real.xls" << QString();
        QTest::newRow("absolute target") << QStringList{"link.xls=@/other/real.xls"} << "other/real.xls" << QString();
        QTest::newRow("a chain of two") << QStringList{"mid.xls=real.xls", "link.xls=mid.xls"} << "real.xls" << QString();
        QTest::newRow("a link without its file makes the file")
            << QStringList{"link.xls=new.xls"} << "new.xls" << QString();
        // The two links point at each other, so no file can be reached and the write must fail
        // without touching either.
        QTest::newRow("a loop") << QStringList{"link.xls=loop.xls", "loop.xls=link.xls"} << QString()
                                << "Too many levels of symbolic links";
    }
    void symbolicLinks()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, written);
        QFETCH(QString, reason);
        const QString dir = freshDir("links");
        QVERIFY(QDir(dir).mkdir(QStringLiteral("other")));
        // Both possible targets get old contents, so that a write to the wrong one shows at the
        // end.
        for (const QString &f : {QStringLiteral("real.xls"), QStringLiteral("other/real.xls")}) {
            QFile old(dir + QLatin1Char('/') + f);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older export");
        }
        QMap<QString, QString> made;
        QString link;
        for (const QString &l : links) {
            link = l.section(QLatin1Char('='), 0, 0);
            // Takes all that follows the first "=", so a target may contain that character itself.
            QString target = l.section(QLatin1Char('='), 1);
            target.replace(QLatin1Char('@'), dir);
            const QByteArray at = QFile::encodeName(dir + QLatin1Char('/') + link);
            // symlink() stores the text as given and does not look for the target, which is what
            // lets the dangling link and the loop be made. A relative target counts from the
            // link's own folder.
            QVERIFY(::symlink(QFile::encodeName(target).constData(), at.constData()) == 0);
            made.insert(link, target);
        }
        const QStringList before = entries(dir);
        QString message;
        try {
            writeBook(dir + QLatin1Char('/') + link, QStringLiteral("S"), {column(QStringLiteral("a"), XlsKind::Text)}, {{Thai2}});
        } catch (const zel::Error &e) {
            message = e.text();
        }
        // Every link is still the same link.
        for (auto it = made.cbegin(); it != made.cend(); ++it) {
            const QFileInfo fi(dir + QLatin1Char('/') + it.key());
            QVERIFY2(fi.isSymLink(), qPrintable(it.key()));
            char buf[4096];
            // readlink() gives the stored text, so a relative link must still be relative; Qt's
            // link target would come back as an absolute path. It adds no closing zero, so n sets
            // the length, and a failure gives an empty array.
            const ssize_t n = ::readlink(QFile::encodeName(fi.filePath()).constData(), buf, sizeof buf);
            QCOMPARE(QFile::decodeName(QByteArray(buf, n > 0 ? n : 0)), it.value());
        }
        if (!reason.isEmpty()) {
            QVERIFY2(message.contains(reason), qPrintable(message));
            QCOMPARE(entries(dir), before);
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        FreeXlBook book(dir + QLatin1Char('/') + written);
        QCOMPARE(book.status(), FREEXL_OK);
        QVERIFY(book.select(0));
        QCOMPARE(book.row(1), QStringList{textCell(Thai2)});
        // No temporary left, and the other old file untouched.
        QStringList expected = before;
        // Only the dangling link has a target that was not there before; in the other cases the
        // list of entries must not change.
        if (!expected.contains(written))
            expected.append(written);
        // The added name went to the end, and plain sort() need not agree with QDir's order, so
        // both lists are sorted alike.
        expected.sort();
        QStringList now = entries(dir);
        now.sort();
        QCOMPARE(now, expected);
        for (const QString &f : {QStringLiteral("real.xls"), QStringLiteral("other/real.xls")}) {
            if (f == written)
                continue;
            QFile old(dir + QLatin1Char('/') + f);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("an older export"));
        }
    }
#endif

    // A first sheet large enough to go to the spill file, then a small one kept in memory.
    void spilledSheetThenSmallOne()
    {
        const QString path = freshDir("spill") + QStringLiteral("/spill.xls");
        // Below the limit of one sheet, so the book has two sheets and no continuation.
        constexpr int Big = 60000;
        {
            XlsWriter w(path);
            w.beginSheet(QStringLiteral("Big"), {column(QStringLiteral("n"), XlsKind::Number, 60, QStringLiteral("0")),
                                                 column(QStringLiteral("t"), XlsKind::Text), column(QStringLiteral("x"), XlsKind::Number)});
            // An eighth is exact in binary, so i + 0.125 must come back without any difference.
            for (int i = 0; i < Big; ++i)
                w.addRow({i, QStringLiteral("แถว %1").arg(i), i + 0.125});
            // Starting the second sheet closes the first. The small one's records must end up
            // behind the spilled ones, and both sheets must still be found by name and position.
            w.beginSheet(QStringLiteral("Small"), {column(QStringLiteral("t"), XlsKind::Text)});
            w.addRow({Thai3});
            w.finish();
        }
        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QCOMPARE(book.sheetNames(), (QStringList{"Big", "Small"}));
        QVERIFY(book.select(0));
        QCOMPARE(book.rows(), unsigned(Big + 1));
        for (int i = 0; i < Big; ++i) {
            const QStringList expected = {numberCell(i), textCell(QStringLiteral("แถว %1").arg(i)), numberCell(i + 0.125)};
            if (book.row(unsigned(i + 1)) != expected)
                QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(i + 1).arg(book.row(unsigned(i + 1)).join(QLatin1Char('|')))));
        }
        QVERIFY(book.select(1));
        QCOMPARE(book.row(1), QStringList{textCell(Thai3)});
    }

    // Past a megabyte the records go to the temporary folder; where TMPDIR names no folder
    // they go beside the target, and nothing of them is left there.
    void spillFolderMissing()
    {
        const QString dir = freshDir("nospill");
        const QString path = dir + QStringLiteral("/report.xls");
        const QByteArray saved = qgetenv("TMPDIR");
        // Must be set before the writer is made, so that it is in force whenever the writer looks
        // for a temporary folder.
        qputenv("TMPDIR", QFile::encodeName(dir + QStringLiteral("/missing")));
        constexpr int kRows = 100000;
        QString message;
        try {
            XlsWriter w(path);
            w.beginSheet(QStringLiteral("S"), {column(QStringLiteral("t"), XlsKind::Text)});
            for (int i = 0; i < kRows; ++i)
                w.addRow({QStringLiteral("แถว %1").arg(i)});
            QCOMPARE(entries(dir), QStringList{});  // already spilled, under no name
            w.finish();
        } catch (const zel::Error &e) {
            message = e.text();
        }
        qputenv("TMPDIR", saved);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(entries(dir), QStringList{"report.xls"});
        FreeXlBook book(path);
        QCOMPARE(book.status(), FREEXL_OK);
        QVERIFY(book.select(1));
        // Of 100,000 rows 65,535 are on the first sheet; the 34,465 left and a header make 34,466,
        // which is 100,000 + 2 - 65,536.
        QCOMPARE(book.rows(), unsigned(kRows + 2 - SheetRows));
        // The last row carries 99,999, since the numbering starts at 0: the end of the spilled
        // data arrived as well.
        QCOMPARE(book.row(book.rows() - 1), QStringList{textCell(QStringLiteral("แถว %1").arg(kRows - 1))});
    }

    void unfinishedWriterLeavesNoFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("old file stays as it was") << true;
    }
    void unfinishedWriterLeavesNoFile()
    {
        QFETCH(bool, existing);
        const QString dir = freshDir("unfinished");
        const QString path = dir + QStringLiteral("/report.xls");
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older export");
        }
        {
            // The block ends without finish(), as when an export is broken off. The destructor
            // must then drop what was written and leave the target as it was.
            XlsWriter w(path);
            w.beginSheet(QStringLiteral("S"), {column(QStringLiteral("a"), XlsKind::Text)});
            for (int i = 0; i < 1000; ++i)
                w.addRow({Thai3});
        }
        // This catches a temporary file as well as a half-written workbook.
        QCOMPARE(entries(dir), existing ? QStringList{"report.xls"} : QStringList{});
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("an older export"));
        }
    }

    // What FreeXL does not report: widths, fonts, formats and the stream layout.
    void recordLayout()
    {
        const QString path = freshDir("layout") + QStringLiteral("/layout.xls");
        {
            XlsWriter w(path);
            // The four widths cover the common case, a wide column, the narrowest step and one
            // beyond Excel's maximum; the number format is one the writer has to translate.
            w.beginSheet(QStringLiteral("First"), {column(QStringLiteral("a"), XlsKind::Text, 64),
                                                   column(QStringLiteral("b"), XlsKind::Number, 150, QStringLiteral(",0.00;-,0.00")),
                                                   column(QStringLiteral("c"), XlsKind::Date, 7),
                                                   column(QStringLiteral("d"), XlsKind::DateTime, 5000)});
            w.addRow({Thai1, 1.5, QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3))});
            w.addFooter({QStringLiteral("รวม"), 1.5, QVariant(), QVariant()});
            w.beginSheet(QStringLiteral("Second"), {column(QStringLiteral("x"), XlsKind::Number, 64, QStringLiteral("0"))});
            w.addRow({7});
            w.finish();
        }
        const QByteArray stream = workbookStream(path);
        QVERIFY(stream.size() >= 4096);  // kept out of the OLE2 mini stream
        const QList<Record> recs = records(stream);
        QVERIFY(!recs.isEmpty());
        // A BIFF8 stream opens with a BOF record (0x0809), whose type 0x0005 marks the part that
        // belongs to the whole workbook. A sheet's own BOF has type 0x0010.
        QCOMPARE(recs.first().id, quint16(0x0809));
        QCOMPARE(recs.first().u16(2), quint16(0x0005));

        QList<Record> fonts, xfs;
        QStringList formats, sheetNames;
        QList<quint32> sheetOffsets;
        int codePage = -1;
        bool extSstAfterSst = false;
        quint16 previous = 0;
        // One pass over the whole stream gathers fonts, cell formats (XF), number formats and
        // sheet entries in stream order, because the file refers to fonts and XFs by their
        // position.
        for (const Record &r : recs) {
            QVERIFY(r.data.size() <= 8224);
            switch (r.id) {
            case 0x0042: codePage = r.u16(0); break;
            case 0x0031: fonts << r; break;
            case 0x00E0: xfs << r; break;
            case 0x041E: {
                // A FORMAT record has its index, a character count and a flags byte before the
                // text. The flag tells whether a character takes two bytes or one.
                const int n = r.u16(2);
                formats << (r.data[4] ? QString::fromUtf16(reinterpret_cast<const char16_t *>(r.data.constData() + 5), n)
                                      : QString::fromLatin1(r.data.constData() + 5, n));
                break;
            }
            case 0x0085:
                // A BOUNDSHEET record gives the stream position of the sheet's BOF, then the name:
                // its length at offset 6, flags at 7, text from 8. Both names here are ASCII, so
                // reading them as Latin-1 is enough.
                sheetOffsets << r.u32(0);
                sheetNames << QString::fromLatin1(r.data.constData() + 8, quint8(r.data[6]));
                break;
            // EXTSST must follow the string table directly, so the record before it has to be SST
            // or the last of its CONTINUE records.
            case 0x00FF: extSstAfterSst = previous == 0x00FC || previous == 0x003C; break;
            default: break;
            }
            previous = r.id;
        }
        // Code page 1200 is UTF-16.
        QCOMPARE(codePage, 1200);
        QVERIFY(extSstAfterSst);
        // The Delphi form ",0.00;-,0.00" has to be spelled out for Excel, where the comma needs
        // digit places around it.
        QVERIFY(formats.contains(QStringLiteral("#,##0.00;-#,##0.00")));
        QVERIFY(formats.contains(QStringLiteral("yyyy-mm-dd")));
        QVERIFY(formats.contains(QStringLiteral("yyyy-mm-dd hh:mm:ss")));
        QCOMPARE(sheetNames, (QStringList{"First", "Second"}));

        // Each sheet's offset points at its BOF; its records run to its EOF.
        QList<QList<Record>> sheets;
        for (quint32 off : sheetOffsets) {
            QList<Record> sheet;
            qsizetype i = 0;
            // The offset has to match the start of a record exactly; one inside a record runs to
            // the end of the list and fails below.
            while (i < recs.size() && recs[i].pos != qsizetype(off))
                ++i;
            QVERIFY2(i < recs.size(), "sheet offset is no record");
            QCOMPARE(recs[i].id, quint16(0x0809));
            QCOMPARE(recs[i].u16(2), quint16(0x0010));
            for (; i < recs.size() && recs[i].id != 0x000A; ++i)
                sheet << recs[i];
            sheets << sheet;
        }

        QList<int> widths;
        // Maps row and column to the cell's XF index, whichever kind of record the cell was stored
        // in.
        std::map<std::pair<int, int>, int> cellXf;
        // LABELSST, RK and NUMBER records all begin with row, column and XF. MULRK (0x00BD) packs
        // neighbouring numbers: row and first column, then six bytes a cell with the XF first, and
        // two bytes at the end for the last column, which the loop must leave out.
        for (const Record &r : sheets[0]) {
            if (r.id == 0x007D)
                widths << r.u16(4);
            else if (r.id == 0x00FD || r.id == 0x027E || r.id == 0x0203)
                cellXf[{r.u16(0), r.u16(2)}] = r.u16(4);
            else if (r.id == 0x00BD)
                for (int k = 0; 4 + 6 * k + 6 <= r.data.size() - 2; ++k)
                    cellXf[{r.u16(0), r.u16(2) + k}] = r.u16(4 + 6 * k);
        }
        // Widths are in 1/256 of a character, taken as 7 pixels: 64 pixels give 64 × 256 / 7 =
        // 2340, and 7 pixels give 256. For 5,000 pixels it would be over 182,000, so the limit of
        // 255 characters, 65,280, applies.
        QCOMPARE(widths, (QList<int>{64 * 256 / 7, 150 * 256 / 7, 256, 255 * 256}));

        // Font 4 does not exist: the fifth FONT record is font 5.
        auto weightOf = [&](int xfIndex) {
            const int font = xfs.at(xfIndex).u16(0);
            const Record &f = fonts.at(font < 4 ? font : font - 1);
            const int weight = f.u16(6);
            // The style bit for bold and the weight must tell the same story. When they differ the
            // result is -1, which matches neither 700 nor 400 and fails the comparison.
            return (f.u16(2) & 1) == (weight >= 700 ? 1 : 0) ? weight : -1;  // flag and weight agree
        };
        auto formatOf = [&](int xfIndex) { return int(xfs.at(xfIndex).u16(2)); };
        // Row 0 is the bold header, row 1 the data in normal weight.
        for (int c = 0; c < 4; ++c)
            QCOMPARE(weightOf(cellXf.at({0, c})), 700);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(weightOf(cellXf.at({1, c})), 400);
        // The footer is bold too; only its first two cells were given a value.
        QCOMPARE(weightOf(cellXf.at({2, 0})), 700);
        QCOMPARE(weightOf(cellXf.at({2, 1})), 700);
        QCOMPARE(formatOf(cellXf.at({1, 1})), formatOf(cellXf.at({2, 1})));  // the footer keeps the column's format
        // Format 49 is Excel's built-in "@". Without it, a code such as 0012 would lose its zeros
        // once someone edits the cell.
        QCOMPARE(formatOf(cellXf.at({1, 0})), 49);                           // text columns stay text in Excel
    }
};

// The tests need no application object, so this main makes none. The .moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestXlsWriter)
#include "test_xls_writer.moc"
