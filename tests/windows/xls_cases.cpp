// Workbooks written by one build and read back by FreeXL on Linux: the Windows build's
// structured-storage container is checked by the same independent reader as libgsf's.
//   xls_cases write DIR   writes every case into DIR (on either system)
//   xls_cases check DIR   reads each back with FreeXL and compares it cell by cell (Linux)
//   xls_cases dump FILE   prints a workbook's cells as FreeXL reads them (Linux)
// The .xlsx export through the walk is written the same way and read back by openpyxl.
#include "base/Errors.h"
#include "frame/grid/GridArrangement.h"
#include "frame/grid/GridExport.h"
#include "frame/XlsxExportSink.h"
#include "xls/XlsWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <functional>

#ifndef Q_OS_WIN
#include "../frame/XlsxReadBack.h"
#include "../xls/XlsReadBack.h"
#endif

using zel::XlsColumn;
using zel::XlsKind;

namespace {

// Rows that one BIFF8 sheet can hold, the header among them, so 65,535 are left for data.
constexpr int SheetRows = 65536;
const QString Thai1 = QStringLiteral("ปูนซีเมนต์ผสม ตราเสือ ๕๐ กก.");
const QString Thai2 = QStringLiteral("เหล็กเส้นกลม ขนาด ๑๒ มม. (ยาว ๑๐ เมตร)");

XlsColumn column(const QString &caption, XlsKind kind, int width = 64, const QString &format = QStringLiteral("#,##0.00"))
{
    XlsColumn c;
    c.caption = caption;
    c.kind = kind;
    c.widthPixels = width;
    c.numberFormat = format;
    return c;
}

// T() and N() must spell a cell exactly as FreeXlBook::cell() does, because check() compares the
// strings and nothing else.
QString T(const QString &s) { return QStringLiteral("T:") + s; }
// Seventeen significant digits keep any two different doubles apart, and a whole number prints
// alike from an int or a double: 10 gives "N:10" either way.
QString N(double d) { return QStringLiteral("N:") + QString::number(d, 'g', 17); }

// Appends whole units until the text is long enough, then cuts it to length UTF-16 units, so the
// end may fall inside a unit. The unit must not be empty, or the loop would not end.
QString repeated(const QString &unit, int length)
{
    QString s;
    while (s.size() < length)
        s += unit;
    return s.left(length);
}

// One workbook: what goes in, and each sheet as FreeXL must read it ("T:", "N:", "D:", "DT:", "-").
struct Sheet {
    QString name;
    // Row 0 is the header and a footer comes last. Each row needs an entry for every column, "-"
    // for an empty cell, because FreeXlBook::row() reads the full width of the sheet.
    QList<QStringList> rows;
};
struct Case {
    QString file;  // relative to the folder
    // Runs between the writer's construction and finish(); write() makes both of those calls, so a
    // case adds sheets and rows only.
    std::function<void(zel::XlsWriter &)> fill;
    // A function rather than a list, so the expected cells are built when check() asks for them;
    // write() never calls it.
    std::function<QList<Sheet>()> expected;
    QString before;  // a file already there that the workbook replaces
};

// A folder path past Windows' old 260-character limit, and a Thai name of 80 letters
// (240 bytes in UTF-8, within what a Linux file system takes for the Wine side).
QString deepFolder()
{
    // Each part has 59 characters, 19 of label and 40 of filler, so five of them with four slashes
    // make 299 before DIR and the file name are added. A part takes 171 bytes in UTF-8, within the
    // 255 Linux allows for one name.
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        parts << QStringLiteral("โฟลเดอร์ระดับที่-%1-").arg(i + 1) + repeated(QStringLiteral("ก"), 40);
    return parts.join(QLatin1Char('/'));
}

QList<Case> cases()
{
    QList<Case> all;

    const QList<XlsColumn> tableColumns = {
        column(QStringLiteral("รหัสสินค้า"), XlsKind::Text, 90),
        column(QStringLiteral("ชื่อสินค้า"), XlsKind::Text, 200),
        column(QStringLiteral("จำนวน"), XlsKind::Number, 60, QStringLiteral("0")),
        column(QStringLiteral("ยอดเงิน"), XlsKind::Number, 100),
        column(QStringLiteral("วันที่เอกสาร"), XlsKind::Date, 80),
        column(QStringLiteral("เวลาบันทึก"), XlsKind::DateTime, 130),
    };
    // Captures the columns by value: the lambda is stored in the returned cases and runs after
    // cases() has ended, when a reference to its locals would dangle.
    const auto table = [tableColumns](zel::XlsWriter &w) {
        w.beginSheet(QStringLiteral("รายการเอกสาร"), tableColumns);
        w.addRow({"0012", Thai1, 10, 1500.25, QDate(2024, 1, 31), QDateTime(QDate(2024, 1, 31), QTime(9, 5, 0))});
        // An invalid QVariant stands for an empty cell and must come back as "-", not as zero or
        // an empty text.
        w.addRow({"05/05259", Thai2, QVariant(), -250.0, QVariant(), QDateTime(QDate(2024, 2, 1), QTime(17, 30, 15))});
        // The amount is handed over as text in a Number column and is expected back as the number
        // 2452.25.
        w.addRow({"10-KR-0001", Thai1, 5, "2452.25", QDate(2024, 3, 1), QVariant()});
        // The totals are plain values given here: 10 + 5 = 15, and 1500.25 - 250 + 2452.25 =
        // 3702.5.
        w.addFooter({QStringLiteral("รวม"), QVariant(), 15, 3702.5, QVariant(), QVariant()});
    };
    const auto tableSheet = [] {
        return QList<Sheet>{{QStringLiteral("รายการเอกสาร"),
                             {{T(QStringLiteral("รหัสสินค้า")), T(QStringLiteral("ชื่อสินค้า")), T(QStringLiteral("จำนวน")),
                               T(QStringLiteral("ยอดเงิน")), T(QStringLiteral("วันที่เอกสาร")), T(QStringLiteral("เวลาบันทึก"))},
                              {"T:0012", T(Thai1), N(10), N(1500.25), "D:2024-01-31", "DT:2024-01-31 09:05:00"},
                              {"T:05/05259", T(Thai2), "-", N(-250), "-", "DT:2024-02-01 17:30:15"},
                              {"T:10-KR-0001", T(Thai1), N(5), N(2452.25), "D:2024-03-01", "-"},
                              {T(QStringLiteral("รวม")), "-", N(15), N(3702.5), "-", "-"}}}};
    };
    // The same workbook goes out under four paths, so a failure in just one of them points at the
    // path and not at the cells.
    all.append({QStringLiteral("table.xls"), table, tableSheet, {}});
    all.append({QStringLiteral("รายงานยอดคงเหลือสินค้า ๒๕๖๗.xls"), table, tableSheet, {}});
    // 76 Thai letters and ".xls" make a name of 80 characters; with the folder in front, the path
    // below DIR is 380 characters long.
    all.append({deepFolder() + QLatin1Char('/') + repeated(QStringLiteral("รายงานรับสินค้า"), 76) + QStringLiteral(".xls"),
                table,
                tableSheet,
                {}});
    all.append({QStringLiteral("replaced.xls"), table, tableSheet, QStringLiteral("an older file, not a workbook")});

    // Past one sheet's 65,536 rows the rows go on in a second sheet, header repeated, none lost.
    constexpr int dataRows = 65537;
    all.append({QStringLiteral("แถวเกินหนึ่งแผ่น.xls"),
                [](zel::XlsWriter &w) {
                    w.beginSheet(QStringLiteral("Data"), {column(QStringLiteral("ลำดับ"), XlsKind::Number, 60, QStringLiteral("0")),
                                                          column(QStringLiteral("รายการ"), XlsKind::Text)});
                    // Numbering from 1 puts the row's own number in both columns, so a lost,
                    // doubled or swapped row shows in the comparison.
                    for (int i = 1; i <= dataRows; ++i)
                        w.addRow({i, QStringLiteral("แถว %1").arg(i)});
                    w.addFooter({QVariant(), QStringLiteral("รวม")});
                },
                [] {
                    const QStringList header = {T(QStringLiteral("ลำดับ")), T(QStringLiteral("รายการ"))};
                    QList<Sheet> sheets = {{QStringLiteral("Data"), {header}}, {QStringLiteral("Data (2)"), {header}}};
                    // Below the first header there is room for rows 1 to 65,535; rows 65,536 and
                    // 65,537 go to the second sheet. With its own header and the footer that sheet
                    // has four rows.
                    for (int i = 1; i <= dataRows; ++i)
                        sheets[i < SheetRows ? 0 : 1].rows << QStringList{N(i), T(QStringLiteral("แถว %1").arg(i))};
                    sheets[1].rows << QStringList{"-", T(QStringLiteral("รวม"))};
                    return sheets;
                },
                {}});

    // Shared strings long enough to go on in CONTINUE records.
    all.append({QStringLiteral("strings.xls"),
                [](zel::XlsWriter &w) {
                    w.beginSheet(QStringLiteral("S"), {column(QStringLiteral("ข้อความ"), XlsKind::Text)});
                    // With at most 8,224 data bytes to a record, the short strings, about 10,900
                    // bytes with their headers, already reach the second one. The 8,000 bytes of
                    // Thai that follow cross one boundary, and so do the 12,000 of ASCII. Neither
                    // spans three records, which FreeXL could not read; keep that in mind when
                    // changing a length.
                    for (int i = 0; i < 1500; ++i)
                        w.addRow({QStringLiteral("s%1").arg(i)});
                    w.addRow({repeated(Thai1, 4000)});
                    w.addRow({repeated(QStringLiteral("0123456789"), 12000)});
                },
                [] {
                    Sheet s{QStringLiteral("S"), {{T(QStringLiteral("ข้อความ"))}}};
                    for (int i = 0; i < 1500; ++i)
                        s.rows << QStringList{T(QStringLiteral("s%1").arg(i))};
                    s.rows << QStringList{T(repeated(Thai1, 4000))} << QStringList{T(repeated(QStringLiteral("0123456789"), 12000))};
                    return QList<Sheet>{s};
                },
                {}});
    return all;
}

// .xlsx: a Thai name in a Thai folder, a path past Windows' old 260-character limit, and one
// that replaces an older file.
const QStringList XlsxFiles = {QStringLiteral("โฟลเดอร์รายงาน/รายงานยอดคงเหลือสินค้า ๒๕๖๗.xlsx"),
                               deepFolder() + QStringLiteral("/รายงานยอดคงเหลือสินค้า.xlsx"), QStringLiteral("replaced.xlsx")};

// Fills a grid with the data of the .xls table less the time column. The fields are tied to their
// captions, formats and the total by name, so "amount" must be spelled alike in the table, the
// columns and the totals.
void xlsxGrid(zel::GridArrangement &a)
{
    using zel::GridFormat;
    zel::ResultTable t;
    t.columns = {{QStringLiteral("code"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("name"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("qty"), QMetaType(QMetaType::Int)},
                 {QStringLiteral("amount"), QMetaType(QMetaType::Double)},
                 {QStringLiteral("day"), QMetaType(QMetaType::QDate)}};
    t.rows = {{QStringLiteral("0012"), Thai1, 10, 1500.25, QDate(2024, 1, 31)},
              {QStringLiteral("05/05259"), Thai2, QVariant(), -250.0, QVariant()},
              {QStringLiteral("10-KR-0001"), Thai1, 5, 2452.25, QDate(2024, 3, 1)}};
    a.setColumns({{QStringLiteral("code"), QStringLiteral("รหัสสินค้า"), 90},
                  {QStringLiteral("name"), QStringLiteral("ชื่อสินค้า"), 200},
                  {QStringLiteral("qty"), QStringLiteral("จำนวน"), 60, GridFormat::Integer},
                  {QStringLiteral("amount"), QStringLiteral("ยอดเงิน"), 100, GridFormat::Amount},
                  {QStringLiteral("day"), QStringLiteral("วันที่เอกสาร"), 80, GridFormat::Date}});
    // Only the amount has a total, so the last row that checkXlsx() expects is empty but for
    // 3702.5.
    a.setTotals({{QStringLiteral("amount"), QStringLiteral("amount")}});
    a.setTable(t);
}
// The second values are the widths xlsxGrid() gives the same columns, in the same order; a column
// added there needs an entry here.
const QList<zel::ExportColumn> XlsxColumns = {{0, 90}, {1, 200}, {2, 60}, {3, 100}, {4, 80}};

// Returns the number of files that failed. The try block lies inside the loop, so one zel::Error
// is reported and the remaining files are still written.
int writeXlsx(const QString &dir)
{
    int failed = 0;
    for (const QString &file : XlsxFiles) {
        const QString path = dir + QLatin1Char('/') + file;
        try {
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                throw zel::Error(QStringLiteral("cannot make the folder of ") + path);
            // Matches just the last entry of XlsxFiles, as the other two begin with a folder. The
            // QFile goes out of scope with this block, so the old text is flushed and closed
            // before the export replaces it.
            if (file.startsWith(QStringLiteral("replaced"))) {
                QFile old(path);
                if (!old.open(QIODevice::WriteOnly | QIODevice::Truncate) || old.write("an older file") < 0)
                    throw zel::Error(QStringLiteral("cannot write the old file ") + path);
            }
            zel::GridArrangement grid;
            xlsxGrid(grid);
            zel::exportXlsx(grid, XlsxColumns, true, path);
            std::printf("written: %s\n", qPrintable(file));
        } catch (const zel::Error &e) {
            std::printf("FAIL write %s: %s\n", qPrintable(file), qPrintable(e.text()));
            ++failed;
        }
    }
    return failed;
}

// Writes the .xls cases in the manner of writeXlsx(), counting failures and going on after each.
int write(const QString &dir)
{
    int failed = 0;
    for (const Case &c : cases()) {
        const QString path = dir + QLatin1Char('/') + c.file;
        try {
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                throw zel::Error(QStringLiteral("cannot make the folder of ") + path);
            if (!c.before.isEmpty()) {
                QFile old(path);
                if (!old.open(QIODevice::WriteOnly | QIODevice::Truncate) || old.write(c.before.toUtf8()) < 0)
                    throw zel::Error(QStringLiteral("cannot write the old file ") + path);
            }
            // The order matters: the writer is made once the folder and any old file are in place,
            // and the workbook takes its name at finish(). If fill() throws, finish() is skipped
            // and the case counts as failed.
            zel::XlsWriter w(path);
            c.fill(w);
            w.finish();
            // The deep path would fill several lines, so its last 60 characters are printed; a
            // shorter name is printed whole.
            std::printf("written: %s\n", qPrintable(c.file.right(60)));
        } catch (const zel::Error &e) {
            std::printf("FAIL write %s: %s\n", qPrintable(c.file), qPrintable(e.text()));
            ++failed;
        }
    }
    return failed;
}

#ifndef Q_OS_WIN
// Leftovers of a write beside a workbook: a temporary file must not stay.
QStringList temporariesBeside(const QString &path)
{
    QStringList left;
    // QDir::Hidden is needed because entryList() otherwise leaves out names that begin with a dot.
    for (const QString &f : QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden))
        if (f.startsWith(QLatin1Char('~')) || f.endsWith(QStringLiteral(".tmp")))
            left << QStringLiteral("a temporary file is left: ") + f;
    return left;
}

int check(const QString &dir)
{
    int failed = 0;
    for (const Case &c : cases()) {
        const QString path = dir + QLatin1Char('/') + c.file;
        const QString name = c.file.right(60);
        QStringList problems;
        xlstest::FreeXlBook book(path);
        // Nothing else can be asked of a book that did not open, so the status comes first.
        if (book.status() != FREEXL_OK) {
            problems << QStringLiteral("FreeXL cannot open it (%1)").arg(book.status());
        } else {
            // info() gives unsigned(-1) when FreeXL refuses the question, so that too ends up as a
            // mismatch here.
            if (book.info(FREEXL_BIFF_VERSION) != unsigned(FREEXL_BIFF_VER_8))
                problems << QStringLiteral("not BIFF8");
            const QList<Sheet> want = c.expected();
            QStringList names;
            for (const Sheet &s : want)
                names << s.name;
            if (book.sheetNames() != names)
                problems << QStringLiteral("sheets %1 instead of %2").arg(book.sheetNames().join(u'|'), names.join(u'|'));
            // Sheets are compared by position, which makes sense only after the names agree. Any
            // earlier problem keeps this loop from starting, and one found inside it stops the
            // loop before the next sheet.
            for (int s = 0; s < want.size() && problems.isEmpty(); ++s) {
                // select() must run before rows(), since it reads the sheet's dimensions; if it
                // fails, the message shows the 0 rows it left behind.
                if (!book.select(s) || book.rows() != unsigned(want[s].rows.size())) {
                    problems << QStringLiteral("sheet %1: %2 rows instead of %3").arg(s + 1).arg(book.rows()).arg(want[s].rows.size());
                    break;
                }
                for (int r = 0; r < want[s].rows.size(); ++r) {
                    const QStringList got = book.row(unsigned(r));
                    if (got != want[s].rows[r]) {
                        // Rows count from 0, the header. Each side is cut to 200 characters, as a
                        // cell of strings.xls alone can hold 12,000.
                        problems << QStringLiteral("sheet %1 row %2: %3 instead of %4")
                                        .arg(s + 1)
                                        .arg(r)
                                        .arg(got.join(u'|').left(200), want[s].rows[r].join(u'|').left(200));
                        break;
                    }
                }
            }
        }
        // Nothing but the workbook is left in its folder: no temporary beside it.
        problems << temporariesBeside(path);
        if (problems.isEmpty()) {
            std::printf("PASS %s\n", qPrintable(name));
        } else {
            std::printf("FAIL %s: %s\n", qPrintable(name), qPrintable(problems.join(QStringLiteral("; "))));
            ++failed;
        }
    }
    return failed;
}

int checkXlsx(const QString &dir)
{
    // Each cell reads as its value, then its number format, then "bold" where it applies: "N:10 0"
    // is the number 10 in format "0". The rows are the header, three of data and the total.
    const QStringList want = {
        QStringLiteral("T:รหัสสินค้า bold | T:ชื่อสินค้า bold | T:จำนวน bold | T:ยอดเงิน bold | T:วันที่เอกสาร bold"),
        QStringLiteral("T:0012 | T:%1 | N:10 0 | N:1500.25 #,##0.00 | D:2024-01-31 yyyy-mm-dd").arg(Thai1),
        QStringLiteral("T:05/05259 | T:%1 | - | N:-250 #,##0.00 | -").arg(Thai2),
        QStringLiteral("T:10-KR-0001 | T:%1 | N:5 0 | N:2452.25 #,##0.00 | D:2024-03-01 yyyy-mm-dd").arg(Thai1),
        QStringLiteral("- | - | - | N:3702.5 #,##0.00 bold | -"),
    };
    int failed = 0;
    for (const QString &file : XlsxFiles) {
        const QString path = dir + QLatin1Char('/') + file;
        QStringList problems;
        const QJsonObject book = zel::test::readXlsx(path);
        if (book.contains(QStringLiteral("error"))) {
            problems << QStringLiteral("openpyxl cannot read it: ") + book.value(QStringLiteral("error")).toString();
        } else {
            const QJsonObject sheet = zel::test::xlsxSheet(book);
            const QStringList got = zel::test::xlsxRows(sheet);
            if (got != want)
                problems << QStringLiteral("rows %1 instead of %2").arg(got.join(u'/'), want.join(u'/'));
            // Freezing at A2 keeps the rows above row 2, that is the header, in place.
            if (sheet.value(QStringLiteral("freeze")).toString() != QStringLiteral("A2"))
                problems << QStringLiteral("header not frozen");
            // Five columns are A to E, and the header with three data rows ends at row 4; the
            // total in row 5 must stay outside the filter, or it would be sorted and hidden with
            // the data.
            if (sheet.value(QStringLiteral("filter")).toString() != QStringLiteral("A1:E4"))
                problems << QStringLiteral("filter ") + sheet.value(QStringLiteral("filter")).toString();
        }
        problems << temporariesBeside(path);
        if (problems.isEmpty()) {
            std::printf("PASS %s\n", qPrintable(file));
        } else {
            std::printf("FAIL %s: %s\n", qPrintable(file), qPrintable(problems.join(QStringLiteral("; "))));
            ++failed;
        }
    }
    return failed;
}

// Every sheet's cells as FreeXL reads them, one row a line, cells apart by '|'.
int dump(const QString &path)
{
    xlstest::FreeXlBook book(path);
    if (book.status() != FREEXL_OK) {
        std::printf("FreeXL cannot open %s (%d)\n", qPrintable(path), book.status());
        return 1;
    }
    for (int s = 0; s < book.sheetCount(); ++s) {
        if (!book.select(s))
            return 1;
        std::printf("sheet %s: %u rows\n", qPrintable(book.sheetName(s)), book.rows());
        for (unsigned r = 0; r < book.rows(); ++r)
            std::printf("%s\n", qPrintable(book.row(r).join(u'|')));
    }
    return 0;
}
#endif

}  // namespace

// Exit codes: 0 when all went well, 1 when a case failed or a dump broke off, 2 for a wrong
// command line.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: xls_cases write|check DIR | dump FILE\n");
        return 2;
    }
    // The sum is taken before the ?: is applied, so both writers run and a failure in either gives
    // 1. Neither needs the other's files.
    if (args[1] == QLatin1String("write"))
        return write(args[2]) + writeXlsx(args[2]) ? 1 : 0;
#ifndef Q_OS_WIN
    if (args[1] == QLatin1String("check"))
        return check(args[2]) + checkXlsx(args[2]) ? 1 : 0;
    if (args[1] == QLatin1String("dump"))
        return dump(args[2]);
#endif
    // On Windows "check" and "dump" end here as well, because their branches are not compiled
    // there.
    std::fprintf(stderr, "unknown command %s\n", qPrintable(args[1]));
    return 2;
}
