#pragma once
// Reading written workbooks back with code that is not the writer's: FreeXL for the cells,
// libgsf plus a plain record walk for what FreeXL does not report (widths, fonts, layout).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

namespace xlstest {

inline QString numberCell(double d) { return QStringLiteral("N:") + QString::number(d, 'g', 17); }
inline QString textCell(const QString &s) { return QStringLiteral("T:") + s; }

// A workbook as FreeXL sees it. A cell reads as "N:<number>", "T:<text>", "D:<date>",
// "DT:<date and time>" or "-" when empty, so a failed comparison shows both sides.
class FreeXlBook {
public:
    explicit FreeXlBook(const QString &path) { rc_ = freexl_open(QFile::encodeName(path).constData(), &h_); }
    ~FreeXlBook()
    {
        if (h_)
            freexl_close(h_);
    }
    FreeXlBook(const FreeXlBook &) = delete;
    FreeXlBook &operator=(const FreeXlBook &) = delete;

    int status() const { return rc_; }
    unsigned info(unsigned short what) const
    {
        unsigned v = 0;
        return freexl_get_info(h_, what, &v) == FREEXL_OK ? v : unsigned(-1);
    }
    int sheetCount() const { return int(info(FREEXL_BIFF_SHEET_COUNT)); }
    QString sheetName(int i) const
    {
        const char *n = nullptr;
        if (freexl_get_worksheet_name(h_, quint16(i), &n) != FREEXL_OK || !n)
            return QStringLiteral("<no name>");
        return QString::fromUtf8(n);
    }
    QStringList sheetNames() const
    {
        QStringList names;
        for (int i = 0; i < sheetCount(); ++i)
            names << sheetName(i);
        return names;
    }
    bool select(int i)
    {
        rows_ = 0;
        columns_ = 0;
        return freexl_select_active_worksheet(h_, quint16(i)) == FREEXL_OK
               && freexl_worksheet_dimensions(h_, &rows_, &columns_) == FREEXL_OK;
    }
    unsigned rows() const { return rows_; }
    unsigned columns() const { return columns_; }

    QString cell(unsigned row, unsigned column) const
    {
        FreeXL_CellValue v;
        const int rc = freexl_get_cell_value(h_, row, quint16(column), &v);
        if (rc != FREEXL_OK)
            return QStringLiteral("<error %1>").arg(rc);
        switch (v.type) {
        case FREEXL_CELL_NULL: return QStringLiteral("-");
        case FREEXL_CELL_INT: return numberCell(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return numberCell(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return textCell(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE: return QStringLiteral("D:") + QString::fromUtf8(v.value.text_value);
        case FREEXL_CELL_DATETIME: return QStringLiteral("DT:") + QString::fromUtf8(v.value.text_value);
        case FREEXL_CELL_TIME: return QStringLiteral("TM:") + QString::fromUtf8(v.value.text_value);
        default: return QStringLiteral("<type %1>").arg(v.type);
        }
    }
    QStringList row(unsigned r) const
    {
        QStringList cells;
        for (unsigned c = 0; c < columns_; ++c)
            cells << cell(r, c);
        return cells;
    }

private:
    const void *h_ = nullptr;
    int rc_ = FREEXL_UNKNOWN;
    unsigned rows_ = 0;
    unsigned short columns_ = 0;
};

struct Record {
    quint16 id;
    qsizetype pos;  // of the header in the stream
    QByteArray data;

    quint16 u16(qsizetype at) const { return quint16(quint8(data[at]) | (quint8(data[at + 1]) << 8)); }
    quint32 u32(qsizetype at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }
};

// The "Workbook" stream of an OLE2 file, as libgsf reads it.
inline QByteArray workbookStream(const QString &path)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    QByteArray bytes;
    GsfInput *file = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!file)
        return bytes;
    GsfInfile *ole = gsf_infile_msole_new(file, nullptr);
    if (ole) {
        if (GsfInput *book = gsf_infile_child_by_name(ole, "Workbook")) {
            const gsf_off_t size = gsf_input_size(book);
            bytes.resize(qsizetype(size));
            if (size > 0 && !gsf_input_read(book, size_t(size), reinterpret_cast<guint8 *>(bytes.data())))
                bytes.clear();
            g_object_unref(book);
        }
        g_object_unref(ole);
    }
    g_object_unref(file);
    return bytes;
}

// Records in stream order, up to the zeros that may pad the end.
inline QList<Record> records(const QByteArray &stream)
{
    QList<Record> out;
    qsizetype pos = 0;
    while (pos + 4 <= stream.size()) {
        Record r;
        r.id = quint16(quint8(stream[pos]) | (quint8(stream[pos + 1]) << 8));
        const int len = quint8(stream[pos + 2]) | (quint8(stream[pos + 3]) << 8);
        if (r.id == 0 && len == 0)
            break;
        r.pos = pos;
        r.data = stream.mid(pos + 4, len);
        out << r;
        pos += 4 + len;
    }
    return out;
}

// The shared strings straight from SST and its CONTINUE records, for strings FreeXL 1.0.6
// cannot read: it resumes a string in the next record only, so one spanning three or more
// records (over about 8,200 Thai or 16,400 Latin characters) is beyond it.
// Returns nothing when the table breaks a rule: a string header cut by a record boundary,
// half a character, or a continued string without its flags byte.
inline QStringList sharedStrings(const QList<Record> &recs)
{
    qsizetype i = 0;
    while (i < recs.size() && recs[i].id != 0x00FC)
        ++i;
    if (i == recs.size())
        return {};
    const quint32 unique = recs[i].u32(4);
    QList<QByteArray> parts = {recs[i].data.mid(8)};
    for (++i; i < recs.size() && recs[i].id == 0x003C; ++i)
        parts << recs[i].data;

    QStringList out;
    int part = 0;
    qsizetype at = 0;
    auto u8 = [&] { return quint8(parts[part][at++]); };
    for (quint32 n = 0; n < unique; ++n) {
        if (at == parts[part].size() && ++part < parts.size())
            at = 0;
        if (part >= parts.size() || at + 3 > parts[part].size())
            return {};
        const int cch = u8() | (u8() << 8);
        bool wide = u8() & 1;
        QString s;
        while (s.size() < cch) {
            if (at == parts[part].size()) {
                if (++part >= parts.size())
                    return {};
                at = 0;
                wide = u8() & 1;
            }
            const qsizetype fit = (parts[part].size() - at) / (wide ? 2 : 1);
            if (fit == 0)
                return {};
            const qsizetype take = std::min<qsizetype>(cch - s.size(), fit);
            for (qsizetype k = 0; k < take; ++k)
                s += wide ? QChar(char16_t(u8() | (u8() << 8))) : QChar(u8());
        }
        out << s;
    }
    return out;
}

}  // namespace xlstest
