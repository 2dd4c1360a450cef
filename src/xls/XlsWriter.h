#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace zel {

// How a column's cells are written.
enum class XlsKind {
    Text,     // always a string cell, even "0012" or "05/05259"
    Number,   // a number cell in the column's number format
    Date,     // a date serial with a date format
    DateTime  // a date-time serial with a date-time format
};

struct XlsColumn {
    QString caption;
    XlsKind kind = XlsKind::Text;
    int widthPixels = 64;
    QString numberFormat = QStringLiteral("#,##0.00");  // Number columns; "0" for whole numbers
};

// Streams one workbook in Excel 97-2003 format (BIFF8 in an OLE2 compound file).
// Cells: an invalid or null QVariant (or an empty string) is an empty cell; otherwise the
// column's kind decides. A value that does not fit its Number, Date or DateTime column is
// written as text rather than lost; text is cut at Excel's 32,767 characters per cell.
// Past 65,536 rows (the header included) a sheet goes on in a further sheet "<name> (2)"
// with the header repeated; the footer follows the last row.
// Rows are encoded as they arrive; past a quarter of a megabyte the cell records go on to an
// unnamed temporary file, and so does the shared-string table as it grows, so memory stays
// within a few megabytes however many rows and strings a workbook holds.
// finish() writes a temporary beside the file and renames it over any old one; through a
// symbolic link the file it points to is replaced and the link stays. A writer destroyed
// unfinished, or a failed finish(), leaves no file behind.
class XlsWriter {
public:
    explicit XlsWriter(const QString &path);
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    void beginSheet(const QString &name, const QList<XlsColumn> &columns);  // header row in bold
    void addRow(const QList<QVariant> &cells);
    void addFooter(const QList<QVariant> &cells);  // after the last row; bold
    void finish();                                 // throws zel::Error when the file cannot be written

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zel
