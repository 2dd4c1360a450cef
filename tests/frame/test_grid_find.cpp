// The find text narrows the rows to those with a cell whose display text holds it. The
// arrangement matches text fields on their values and skips columns of numbers and dates
// that cannot show the needle; both must give what the display texts give.
#include "frame/CellFormat.h"
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridModel.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace zel;

namespace {

ResultTable sample()
{
    ResultTable t;
    const auto col = [](const char *n, QMetaType::Type type) { return ResultColumn{QString::fromLatin1(n), QMetaType(type)}; };
    t.columns = {col("Code", QMetaType::QString), col("Name", QMetaType::QString), col("Qty", QMetaType::Double),
                 col("Cost", QMetaType::Double), col("Total", QMetaType::Double), col("Count", QMetaType::LongLong),
                 col("Status", QMetaType::Int), col("Day", QMetaType::QDate), col("At", QMetaType::QDateTime),
                 col("Note", QMetaType::QString)};
    const QStringList names = {"น้ำดื่ม", "ข้าวหอมมะลิ", "Sugar Cane", "sugar", "เกลือ 1,234", "-", "฿ ส่วนลด", "2024-05"};
    for (int i = 0; i < 64; ++i) {
        const double qty = (i * 37 % 2000) - 700 + (i % 4) * 0.25;
        const double cost = i % 9 == 0 ? std::numeric_limits<double>::infinity() : 1234.5 * i;
        const QDate day = QDate(2024, 1, 1).addDays(i * 11);
        t.rows.append({QStringLiteral("IT%1").arg(i, 3, 10, QChar(u'0')), names[i % names.size()],
                       i % 7 == 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(qty), cost, qty * 3.5,
                       qlonglong(i) * 1000003, i % 3, i % 5 == 0 ? QVariant(QMetaType::fromType<QDate>()) : QVariant(day),
                       QDateTime(day, QTime(i % 24, i % 60, 0)),
                       i % 6 == 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(QStringLiteral("หมายเหตุ %1").arg(i))});
    }
    // A value of another type than its field says, as a driver may hand over.
    t.rows.setCell(5, 2, QStringLiteral("n/a"));
    t.rows.setCell(6, 7, QStringLiteral("ยังไม่ส่ง"));
    return t;
}

GridColumns sampleColumns()
{
    return {{"Code", "รหัส"},
            {"Name", "รายการ"},
            {"Qty", "จำนวน", 0, GridFormat::Amount, "0"},
            {"Cost", "ต้นทุน", 0, GridFormat::Currency},
            {"Total", "ยอดรวม", 0, GridFormat::AsStored},
            {"Count", "นับ", 0, GridFormat::Integer},
            {"Status", "สถานะ"},
            {"Day", "วันที่", 0, GridFormat::Date, "ไม่มีวันที่"},
            {"At", "เวลา", 0, GridFormat::DateTime},
            {"Note", "หมายเหตุ"},
            {"Missing", "ไม่มีฟิลด์", 0, GridFormat::AsStored, "ว่าง"}};
}

// The rows whose display texts hold the needle, the slow way.
QList<int> byDisplayTexts(const GridArrangement &a, const QString &needle)
{
    QList<int> rows;
    for (int r = 0; r < a.table().rowCount(); ++r)
        for (int c = 0; c < a.columnCount(); ++c)
            if (formatCell(a.value(r, c), a.columns().at(c).format, a.columns().at(c).emptyText).contains(needle, Qt::CaseInsensitive)) {
                rows << r;
                break;
            }
    return rows;
}

// Columns kept in every way the rows store them: texts shown as amounts, whole numbers as
// amounts and currency, a column of nulls alone, empty and null texts beside real ones.
ResultTable storedKinds()
{
    ResultTable t;
    const auto col = [](const char *n, QMetaType::Type type) { return ResultColumn{QString::fromLatin1(n), QMetaType(type)}; };
    t.columns = {col("Price", QMetaType::QString), col("Qty", QMetaType::LongLong), col("Big", QMetaType::ULongLong),
                 col("Day", QMetaType::QDate), col("Code", QMetaType::QString), col("Nothing", QMetaType::QString)};
    for (int i = 0; i < 40; ++i) {
        const QVariant price = i % 5 == 0   ? QVariant(QMetaType::fromType<QString>())
                               : i % 5 == 1 ? QVariant(QString())
                                            : QVariant(QString::number(1234.5 * i - 20000, 'f', 2));
        const QVariant code = i % 4 == 0 ? QVariant(QString()) : i % 4 == 1 ? QVariant(QStringLiteral(""))
                                                                            : QVariant(QStringLiteral("K-%1").arg(i % 7));
        t.rows.append({price, i % 6 == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(i - 20) * 123457),
                       qulonglong(i) * 9876543210ULL, QDate(2023, 12, 25).addDays(i * 3), code,
                       QVariant(QMetaType::fromType<QString>())});
    }
    return t;
}

GridColumns storedKindColumns()
{
    return {{"Price", "ราคา", 0, GridFormat::Amount, "-"},
            {"Qty", "จำนวน", 0, GridFormat::Amount},
            {"Big", "มูลค่า", 0, GridFormat::Currency},
            {"Day", "วันที่", 0, GridFormat::Date},
            {"Code", "รหัส", 0, GridFormat::AsStored, "ไม่มีรหัส"},
            {"Nothing", "ว่าง", 0, GridFormat::AsStored, "ไม่มี"}};
}

}  // namespace

class TestGridFind : public QObject {
    Q_OBJECT
private slots:
    void sameRowsAsTheDisplayTexts_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("prepared");  // the idle-time texts built before the keystroke
        const QStringList needles = {"น้ำ", "ข้าว", "SUGAR", "sugar c", "1", "12", "1,2", "34.5", ",", ".", "-", "-1",
                                     "0.00", "฿", "ส่วน", "2024", "/", ":", "12:", "inf", "∞", "n/a", "ยังไม่", "ว่าง",
                                     "ไม่มีวันที่", "หมายเหตุ 1", "IT00", "x", " "};
        // The locale's own month names and currency text, whatever the system's locale is.
        const QLocale l = QLocale::system();
        QStringList all = needles;
        all << l.monthName(3, QLocale::ShortFormat) << l.currencySymbol() << l.toCurrencyString(1234.5).left(3);
        for (const QString &n : std::as_const(all)) {
            QTest::addRow("%s, fresh", qPrintable(n)) << n << false;
            QTest::addRow("%s, prepared", qPrintable(n)) << n << true;
        }
    }
    void sameRowsAsTheDisplayTexts()
    {
        QFETCH(QString, needle);
        QFETCH(bool, prepared);
        GridArrangement a;
        a.setColumns(sampleColumns());
        a.setTable(sample());
        if (prepared) {
            int slices = 0;
            while (!a.prepareFind(1000))  // a microsecond: many slices
                QVERIFY(++slices < 100000);
        }
        a.setFindText(needle);
        QCOMPARE(a.rows(), byDisplayTexts(a, needle.trimmed()));
    }

    // Whatever way a column keeps its values, the rows found are those whose texts as
    // shown hold the needle: numbers with their thousands separators, dates as shown.
    void storedKindsAsShown_data()
    {
        QTest::addColumn<QString>("needle");
        const ResultTable t = storedKinds();
        GridArrangement shown;
        shown.setColumns(storedKindColumns());
        shown.setTable(t);
        // Needles cut from texts the grid really shows, so each one finds rows.
        for (int r : {2, 3, 7, 13})
            for (int c = 0; c < shown.columnCount(); ++c) {
                const QString text = shown.text(r, c);
                if (text.size() >= 4)
                    QTest::addRow("row %d column %d: %s", r, c, qPrintable(text.mid(1, 4))) << text.mid(1, 4);
            }
        for (const char *n : {"1,234", ",567", "-", ".50", "0.00", "ไม่มี", "ไม่มีรหัส", "K-3", "/", "2024", "x"})
            QTest::addRow("%s", n) << QString::fromUtf8(n);
    }
    void storedKindsAsShown()
    {
        QFETCH(QString, needle);
        GridArrangement a;
        a.setColumns(storedKindColumns());
        a.setTable(storedKinds());
        a.setFindText(needle);
        QCOMPARE(a.rows(), byDisplayTexts(a, needle));
    }

    // Where the user's setting asks for Thai digits, the rows found are those whose cells show
    // the needle in those digits, amounts written in place as well as the rest.
    void thaiDigitsAsShown_data()
    {
        QTest::addColumn<QString>("needle");
        for (const char *n : {"๑,๒๓๔", "๐.๐๐", "๕๐", "๒๐๒๔", "1,234", "K-3", "-"})
            QTest::addRow("%s", n) << QString::fromUtf8(n);
    }
    void thaiDigitsAsShown()
    {
        QFETCH(QString, needle);
        setDisplayDigits({u'\u0E50'});
        GridArrangement a;
        a.setColumns(storedKindColumns());
        a.setTable(storedKinds());
        a.setFindText(needle);
        const QList<int> found = a.rows(), shown = byDisplayTexts(a, needle);
        setDisplayDigits({});
        QCOMPARE(found, shown);
    }

    // Typing on, the narrowed rows stay those of the display texts.
    void typingNarrowsAndWidens()
    {
        GridArrangement a;
        a.setColumns(sampleColumns());
        a.setTable(sample());
        a.prepareFind(100000);  // part of the texts only
        for (const char *t : {"1", "12", "123", "12", "1", "", "ห", "หม", "หมา", "ห"}) {
            const QString typed = QString::fromUtf8(t);
            a.setFindText(typed);
            if (typed.isEmpty())
                QCOMPARE(a.rows().size(), a.table().rowCount());
            else
                QCOMPARE(a.rows(), byDisplayTexts(a, typed));
        }
    }

    // The model builds the texts in idle time after new rows, with nothing left for the
    // first keystroke to build.
    void modelPreparesInIdleTime()
    {
        GridArrangement a;
        GridModel model(a);
        ResultTable t = sample();
        for (int i = 0; i < 12; ++i)
            t.rows += t.rows;  // a quarter of a million rows: many slices
        model.rearrange([&] {
            a.setColumns(sampleColumns());
            a.setTable(t);
        });
        QVERIFY(!a.prepareFind(0));  // not yet built
        QTRY_VERIFY_WITH_TIMEOUT(a.prepareFind(0), 60000);
        a.setFindText(QStringLiteral("1,2"));
        QCOMPARE(a.rows(), byDisplayTexts(a, QStringLiteral("1,2")));
    }

    // New rows throw away what was built for the old ones.
    void newRowsNewTexts()
    {
        GridArrangement a;
        a.setColumns(sampleColumns());
        a.setTable(sample());
        while (!a.prepareFind(std::numeric_limits<qint64>::max())) {
        }
        ResultTable t = sample();
        for (int r = 0; r < t.rowCount(); ++r)
            t.rows.setCell(r, 2, 987654.0);
        a.setTable(t);
        a.setFindText(QStringLiteral("987,654"));
        QCOMPARE(a.rows(), byDisplayTexts(a, QStringLiteral("987,654")));
        QCOMPARE(a.rows().size(), t.rowCount());
    }
};

QTEST_GUILESS_MAIN(TestGridFind)
#include "test_grid_find.moc"
