#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace zel {

// How a column's cells are written.
enum class XlsKind {
    Text,    // always a string cell, even "0012" or "05/05259"
    Number,  // a number cell in the column's number format
    Date,    // a date serial with a date format
    DateTime // a date-time serial with a date-time format
};

struct XlsColumn {
    QString caption;
    XlsKind kind = XlsKind::Text;
    int widthPixels = 64;
    QString numberFormat = QStringLiteral("#,##0.00");  // Number columns; "0" for whole numbers
};

// Streams one workbook in Excel 97-2003 format (BIFF8 in an OLE2 compound file).
// Cells: an invalid or null QVariant is an empty cell; otherwise the column's kind decides.
// Past 65,536 rows a sheet goes on in a further sheet with the header repeated.
// The file appears under its name only when finish() succeeds; until then it is a
// temporary beside it, removed if the writer is destroyed unfinished.
class XlsWriter {
public:
    explicit XlsWriter(const QString &path);
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    void beginSheet(const QString &name, const QList<XlsColumn> &columns);  // header row in bold
    void addRow(const QList<QVariant> &cells);
    void addFooter(const QList<QVariant> &cells);  // after the last row; bold
    void finish();  // throws zel::Error when the file cannot be written

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zel
