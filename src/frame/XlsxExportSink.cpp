#include "frame/XlsxExportSink.h"

#include "base/Errors.h"
#include "frame/grid/GridExport.h"
#include "frame/XlsExportSink.h"
#include "xls/XlsCells.h"
#include "xls/WriteFailure.h"
#include "xls/XlsFile.h"
#ifdef Q_OS_WIN
#include "base/WinFiles.h"
#endif

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <cmath>
#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif
#include <vector>

namespace zel {

namespace {

constexpr lxw_row_t SheetRows = LXW_ROW_MAX;  // the header included

QByteArray utf8(const QString &s) { return biff::cellText(s).toUtf8(); }

// A column's own cell formats, plain and bold (footer).
struct SheetFormats {
    lxw_format *plain = nullptr;
    lxw_format *bold = nullptr;
};

// libxlsxwriter prints numbers with printf: on this thread in the C locale while it writes,
// whatever the program's own (a decimal comma would break the file). The Windows build uses
// the library's own locale-free conversion.
class CNumbers {
public:
#ifdef Q_OS_WIN
    CNumbers() = default;
#else
    CNumbers() : old_(c() ? uselocale(c()) : nullptr)
    {}
    ~CNumbers()
    {
        if (old_)
            uselocale(old_);
    }

private:
    static locale_t c()
    {
        static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        return loc;
    }
    locale_t old_;
#endif
};

}  // namespace

struct XlsxExportSink::Impl {
    QString path, sheetName;
    std::unique_ptr<biff::ReplacingFile> file;
    QByteArray fileName, tmpDir;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    int sheets = 0;
    lxw_row_t next = 0;      // the next row of the sheet
    lxw_row_t lastData = 0;  // the filter's last row: the header or the last row of data
    bool filtered = false;   // the sheet's filter is set
    QList<XlsColumn> columns;
    std::vector<SheetFormats> formats;
    lxw_format *boldText = nullptr;  // the header, a footer text

    [[noreturn]] void fail(lxw_error e) const { biff::failWrite(path, QString::fromUtf8(lxw_strerror(e))); }
    void check(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            fail(e);
    }

    void open();
    lxw_format *format(const QString &pattern, bool bold);
    void beginSheet();
    void endSheet();
    lxw_row_t take();  // a row for the next line, in a further sheet when this one is full
    void write(lxw_row_t r, int c, const QVariant &v, bool inBold);
};

void XlsxExportSink::Impl::open()
{
    file = std::make_unique<biff::ReplacingFile>(path);
#ifdef Q_OS_WIN
    // libxlsxwriter takes UTF-8 names of at most MAX_PATH characters.
    fileName = win::shortPath(file->name()).toUtf8();
#else
    fileName = QFile::encodeName(file->name());
#endif
    // libxlsxwriter's row files go to the system's temporary folder (Windows' tmpfile() would
    // put them in the root of the drive).
    tmpDir = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir.isEmpty() ? nullptr : tmpDir.data();
    book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        biff::failWrite(path, QStringLiteral("cannot start the workbook"));
    boldText = format(QString(), true);
}

lxw_format *XlsxExportSink::Impl::format(const QString &pattern, bool bold)
{
    lxw_format *f = workbook_add_format(book);
    if (!f)
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    if (!pattern.isEmpty())
        format_set_num_format(f, pattern.toUtf8().constData());
    if (bold)
        format_set_bold(f);
    return f;
}

void XlsxExportSink::Impl::beginSheet()
{
    ++sheets;
    const QString name = sheets == 1 ? sheetName : QStringLiteral("%1 (%2)").arg(sheetName).arg(sheets);
    sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    if (!sheet)
        biff::failWrite(path, QStringLiteral("cannot add the sheet %1 (temporary folder %2)").arg(name, QDir::tempPath()));
    for (int c = 0; c < columns.size(); ++c)
        check(worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(qMax(1, columns[c].widthPixels)),
                                          nullptr));
    for (int c = 0; c < columns.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), utf8(columns[c].caption).constData(), boldText));
    worksheet_freeze_panes(sheet, 1, 0);
    next = 1;
    lastData = 0;
    filtered = false;
}

void XlsxExportSink::Impl::endSheet()
{
    // Constant-memory mode takes the filter only while its last row is the row being written.
    if (sheet && !columns.isEmpty() && !filtered)
        check(worksheet_autofilter(sheet, 0, 0, lastData, lxw_col_t(columns.size() - 1)));
    filtered = true;
}

lxw_row_t XlsxExportSink::Impl::take()
{
    if (next >= SheetRows) {
        endSheet();
        beginSheet();
    }
    return next++;
}

void XlsxExportSink::Impl::write(lxw_row_t r, int c, const QVariant &v, bool inBold)
{
    if (biff::isEmptyCell(v))
        return;
    const XlsColumn &col = columns.at(c);
    lxw_format *f = inBold ? formats[size_t(c)].bold : formats[size_t(c)].plain;
    double value = 0;
    if (col.kind == XlsKind::Number && biff::numberOf(v, value) && std::isfinite(value)) {
        check(worksheet_write_number(sheet, r, lxw_col_t(c), value, f));
        return;
    }
    if ((col.kind == XlsKind::Date || col.kind == XlsKind::DateTime) && biff::serialOf(v, value)) {
        check(worksheet_write_number(sheet, r, lxw_col_t(c), value, f));
        return;
    }
    // A value that does not fit its column stands as text rather than being lost.
    const QByteArray text = utf8(biff::textOf(v));
    if (!text.isEmpty())
        check(worksheet_write_string(sheet, r, lxw_col_t(c), text.constData(), inBold ? boldText : nullptr));
}

XlsxExportSink::XlsxExportSink(const QString &path, const QString &sheetName) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->sheetName = sheetName;
}

XlsxExportSink::~XlsxExportSink()
{
    // Unfinished: the workbook is dropped unwritten and its temporary goes with the file.
    if (d->book)
        lxw_workbook_free(d->book);
}

void XlsxExportSink::columns(const QList<ExportField> &fields)
{
    [[maybe_unused]] const CNumbers numbers;
    d->columns.clear();
    d->formats.clear();
    d->open();
    for (const ExportField &f : fields) {
        const XlsColumn x = sheetColumn(f);
        d->columns.append(x);
        QString pattern;
        switch (x.kind) {
        case XlsKind::Text: break;
        case XlsKind::Number: pattern = biff::excelNumberFormat(x.numberFormat); break;
        case XlsKind::Date: pattern = biff::dateFormat(false); break;
        case XlsKind::DateTime: pattern = biff::dateFormat(true); break;
        }
        const bool general = pattern.isEmpty() || pattern == QStringLiteral("General");
        d->formats.push_back({general ? nullptr : d->format(pattern, false), d->format(general ? QString() : pattern, true)});
    }
    d->beginSheet();
}

void XlsxExportSink::groupRow(int, const QString &caption, const ExportRow &)
{
    [[maybe_unused]] const CNumbers numbers;
    const lxw_row_t r = d->take();
    d->lastData = r;
    const QByteArray text = utf8(caption);
    if (!text.isEmpty())
        d->check(worksheet_write_string(d->sheet, r, 0, text.constData(), nullptr));
}

void XlsxExportSink::row(const ExportRow &row)
{
    [[maybe_unused]] const CNumbers numbers;
    const lxw_row_t r = d->take();
    d->lastData = r;
    for (int k = 0; k < row.size() && k < d->columns.size(); ++k)
        d->write(r, k, d->columns[k].kind == XlsKind::Text ? QVariant(row.text(k)) : row.value(k), false);
}

void XlsxExportSink::footer(const QList<QVariant> &totals)
{
    [[maybe_unused]] const CNumbers numbers;
    // The filter covers the rows, not the totals below them.
    d->endSheet();
    const lxw_row_t r = d->take();
    const QList<QVariant> cells = footerCells(totals, d->columns);
    for (int k = 0; k < cells.size() && k < d->columns.size(); ++k)
        d->write(r, k, cells[k], true);
}

void XlsxExportSink::finish()
{
    [[maybe_unused]] const CNumbers numbers;
    if (!d->book)
        columns({});
    d->endSheet();
    lxw_workbook *book = d->book;
    d->book = nullptr;
    d->check(workbook_close(book));
    d->file->commit();
}

void exportXlsx(const GridArrangement &grid, const QList<ExportColumn> &columns, bool withFooter, const QString &path)
{
    XlsxExportSink sink(path);
    walkGrid(grid, columns, withFooter, sink);
}

}  // namespace zel
