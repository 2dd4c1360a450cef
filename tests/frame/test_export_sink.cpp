// The walk from a grid's arrangement to an export sink: what a sink is handed, in order.
#include "base/Errors.h"
#include "frame/grid/GridExport.h"
#include "frame/XlsxExportSink.h"
#include "frame/XlsxReadBack.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// Writes every call down as one line of text.
class RecordingSink : public ExportSink {
public:
    // One entry per call in the order received, so comparing this list checks the sequence of
    // calls as well as their contents.
    QStringList calls;
    void columns(const QList<ExportField> &fields) override
    {
        QStringList c;
        for (const ExportField &f : fields)
            c << f.caption;
        calls << "columns " + c.join(u',');
    }
    void groupRow(int level, const QString &caption, const ExportRow &sample) override
    {
        // The sample's code tells which row the walk passes along with a group: the expected lists
        // want the first one shown, D1 for the group of D1 and D3.
        calls << QStringLiteral("group %1 %2 [%3]").arg(level).arg(caption, sample.field(QStringLiteral("code")).toString());
    }
    void groupEnd(int level) override { calls << QStringLiteral("end %1").arg(level); }
    void row(const ExportRow &row) override
    {
        QStringList c;
        // Text and raw value go side by side, so "1,000.50=1000.5" proves that a sink gets the
        // formatted text and still the number itself.
        for (int k = 0; k < row.size(); ++k)
            c << row.text(k) + u'=' + row.value(k).toString();
        calls << "row " + c.join(u',');
    }
    void footer(const QList<QVariant> &totals) override
    {
        QStringList c;
        // An invalid variant means a column without a total and is written as "-", which keeps it
        // apart from a total that is an empty text.
        for (const QVariant &v : totals)
            c << (v.isValid() ? v.toString() : QStringLiteral("-"));
        calls << "footer " + c.join(u',');
    }
    void finish() override { calls << QStringLiteral("finish"); }
};

ResultTable table()
{
    ResultTable t;
    t.columns = {{QStringLiteral("code"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("cust"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("amount"), QMetaType(QMetaType::Double)}};
    // The rows are out of order in code, customer and amount, so an unsorted or ungrouped walk
    // cannot match by accident. D1 has a null amount, to see where it sorts and that the total
    // leaves it out.
    t.rows = {{QStringLiteral("D2"), QStringLiteral("ข"), 1000.5},
              {QStringLiteral("D1"), QStringLiteral("ก"), QVariant()},
              {QStringLiteral("D3"), QStringLiteral("ก"), -2.0}};
    return t;
}

// Column index and width, the indexes and widths being those of the setColumns() call in
// fillRows(); the two have to change together.
const QList<ExportColumn> AllFour = {{0, 70}, {1, 150}, {2, 80}, {3, 90}};

// n rows of a code, a Thai name, a date and an amount.
void fillRows(GridArrangement &a, int n)
{
    ResultTable t;
    t.columns = {{QStringLiteral("code"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("name"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("day"), QMetaType(QMetaType::QDate)},
                 {QStringLiteral("amount"), QMetaType(QMetaType::Double)}};
    // Row 0 is 000000, 1 January 2026, 0.25. The date starts over after 365 rows, and the quarter
    // is exact in binary, so the column's sum can be compared without a tolerance.
    for (int r = 0; r < n; ++r)
        t.rows.append({QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0')), QStringLiteral("สินค้า %1").arg(r),
                       QDate(2026, 1, 1).addDays(r % 365), r + 0.25});
    a.setColumns({{QStringLiteral("code"), QStringLiteral("รหัส"), 70},
                  {QStringLiteral("name"), QStringLiteral("ชื่อ"), 150},
                  {QStringLiteral("day"), QStringLiteral("วันที่"), 80, GridFormat::Date},
                  {QStringLiteral("amount"), QStringLiteral("ยอด"), 90, GridFormat::Amount}});
    a.setTotals({{QStringLiteral("amount"), QStringLiteral("amount")}});
    a.setTable(std::move(t));
}

void exportRows(int n, bool withFooter, const QString &path)
{
    GridArrangement a;
    fillRows(a, n);
    exportXlsx(a, AllFour, withFooter, path);
}

}  // namespace

// The walk is checked against RecordingSink, with no file involved; the .xlsx sink is checked by
// writing real workbooks into a temporary folder and reading them back through readXlsx().
class TestExportSink : public QObject {
    Q_OBJECT
private slots:
    // The expected texts have a comma for thousands and a point for decimals, so the default
    // locale is fixed rather than taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void walk_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<bool>("withFooter");
        QTest::addColumn<QStringList>("expected");
        // Ascending by amount gives null, -2, 1000.5, that is D1, D3, D2. The footer is 1000.5 - 2
        // = 998.5 and has a place for the code column too, though that has no total.
        QTest::newRow("flat, sorted, footer")
            << false << true
            << QStringList{"columns ยอด,รหัส", "row 0=0,D1=D1", "row -2.00=-2,D3=D3", "row 1,000.50=1000.5,D2=D2",
                           "footer 998.5,-", "finish"};
        // Sorting by amount holds inside the groups. Each group is closed by its own end before
        // the next one opens, and finish() still comes last when there is no footer.
        QTest::newRow("grouped by customer, no footer")
            << true << false
            << QStringList{"columns ยอด,รหัส", "group 0 ลูกค้า: ก [D1]", "row 0=0,D1=D1", "row -2.00=-2,D3=D3", "end 0",
                           "group 0 ลูกค้า: ข [D2]", "row 1,000.50=1000.5,D2=D2", "end 0", "finish"};
    }
    void walk()
    {
        QFETCH(bool, grouped);
        QFETCH(bool, withFooter);
        QFETCH(QStringList, expected);
        GridArrangement a;
        a.setColumns({{QStringLiteral("code"), QStringLiteral("รหัส")},
                      {QStringLiteral("cust"), QStringLiteral("ลูกค้า")},
                      {QStringLiteral("amount"), QStringLiteral("ยอด"), 80, GridFormat::Amount, QStringLiteral("0")}});
        a.setTotals({{QStringLiteral("amount"), QStringLiteral("amount")}});
        a.setTable(table());
        a.setSort(2, Qt::AscendingOrder);
        if (grouped)
            a.setGrouping({{1}});
        RecordingSink sink;
        // Visual order: the amount first, the customer column left out. An empty amount sorts first
        // and goes out as its fixed text "0", as a number.
        walkGrid(a, {{2, 80}, {0, 60}}, withFooter, sink);
        QCOMPARE(sink.calls, expected);
    }

    // Past the 65,536 rows of an .xls sheet the .xlsx keeps one sheet.
    void xlsxHoldsEveryRowOnOneSheet()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int n = 70000;
        const QString path = dir.filePath(QStringLiteral("many.xlsx"));
        exportRows(n, true, path);
        // Hidden files are listed as well, so a temporary file left beside the workbook would fail
        // the comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"many.xlsx"});
        const QJsonObject book = test::readXlsx(path, true);
        QCOMPARE(book.value("error").toString(), QString());
        const QJsonArray sheets = book.value("sheets").toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets.at(0).toObject();
        // One caption row, the n data rows and one totals row: 70,002.
        QCOMPARE(sheet.value("rows").toInt(), 1 + n + 1);
        const QJsonArray first = sheet.value("first").toArray();
        QCOMPARE(test::xlsxRow(first.at(1)),
                 QStringLiteral("T:000000 | T:สินค้า 0 | D:2026-01-01 yyyy-mm-dd | N:0.25 #,##0.00"));
        // The sum of r + 0.25 for r from 0 to n - 1: 2,449,965,000 + 17,500 = 2,449,982,500. The
        // conversion to double comes before the product because 70,000 * 69,999 does not fit a
        // 32-bit int.
        const double total = double(n) * (n - 1) / 2 + 0.25 * n;
        QCOMPARE(test::xlsxRow(sheet.value("last")),
                 QStringLiteral("- | - | - | N:%1 #,##0.00 bold").arg(QString::number(total, 'g', 15)));
    }

    void xlsxFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A folder that is not there: the error names the file.
        const QString missing = dir.filePath(QStringLiteral("ไม่มี/report.xlsx"));
        try {
            exportRows(3, true, missing);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("report.xlsx")), qPrintable(e.text()));
        }
        // An export left unfinished leaves the old file as it was and nothing beside it.
        const QString old = dir.filePath(QStringLiteral("report.xlsx"));
        {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        {
            // The block ends the sink's life after columns() and without finish(), which is how an
            // export broken off halfway looks to the file.
            GridArrangement a;
            fillRows(a, 3);
            XlsxExportSink sink(old);
            sink.columns(exportFields(a, AllFour));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"});
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        // Closed before the next export, since on Windows an open file can keep another from
        // taking its place.
        f.close();
        // A finished one replaces it.
        exportRows(3, false, old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"});
        // The caption row and three data rows; no footer was asked for.
        QCOMPARE(test::xlsxRows(test::xlsxSheet(test::readXlsx(old))).size(), 4);
    }
};

// Runs on a QCoreApplication, so the test needs no display; a widget could not be created here.
QTEST_GUILESS_MAIN(TestExportSink)
#include "test_export_sink.moc"
