#include "xls/XlsWriter.h"

#include "base/Errors.h"
#include "xls/BiffRecords.h"
#include "xls/XlsSharedStrings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zel {

using namespace biff;

namespace {

constexpr quint32 MaxRows = 65536;      // Excel 97-2003, header row included
constexpr int MaxColumns = 256;
constexpr qsizetype MaxCellText = 32767; // Excel's hard limit for the text of one cell
constexpr qsizetype MaxSheetName = 31;
constexpr qsizetype MinBigStream = 4096; // smaller streams would land in the OLE2 mini stream

constexpr quint16 FontNormal = 0;
constexpr quint16 FontBold = 5;  // there is no font 4: the fifth FONT record is index 5
constexpr quint16 StyleXfs = 15;
constexpr quint16 XfDefault = 15;
constexpr quint16 FirstCustomFormat = 164;

const QString DateFormat = QStringLiteral("yyyy-mm-dd");
const QString DateTimeFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
const QString TextFormat = QStringLiteral("@");
const QString GeneralFormat = QStringLiteral("General");

quint16 builtinFormat(const QString &f)
{
    static const QHash<QString, quint16> ids = {
        {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1}, {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3}, {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10}, {QStringLiteral("0.00E+00"), 11}, {QStringLiteral("@"), 49},
    };
    return ids.value(f, 0xFFFF);
}

// The grid's display formats may be Delphi style (",0.00;-,0.00": a comma anywhere asks
// for thousands separators); Excel wants the separator between digit placeholders.
QString excelNumberFormat(const QString &f)
{
    if (f.trimmed().isEmpty())
        return GeneralFormat;
    static const QRegularExpression leadingComma(QStringLiteral("^([^0#.,\"]*),([0#][0#.]*)(.*)$"));
    QStringList sections = f.split(QLatin1Char(';'));
    for (QString &s : sections) {
        const auto m = leadingComma.match(s);
        if (m.hasMatch())
            s = m.captured(1) + QStringLiteral("#,##") + m.captured(2) + m.captured(3);
    }
    return sections.join(QLatin1Char(';'));
}

bool isNumericType(int type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isEmptyCell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isEmpty();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

QString textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

bool numberOf(const QVariant &v, double &d)
{
    bool ok = true;
    if (isNumericType(v.typeId()))
        d = v.toDouble();
    else if (v.typeId() == QMetaType::QString)
        d = v.toString().toDouble(&ok);  // MySQL hands DECIMAL over as text
    else
        return false;
    return ok && std::isfinite(d);
}

// Days since 1899-12-30 plus the time of day as a fraction (the 1900 date system).
bool serialOf(const QVariant &v, double &serial)
{
    QDate date;
    QTime time;
    switch (v.typeId()) {
    case QMetaType::QDate:
        date = v.toDate();
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
        break;
    }
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (dt.isValid()) {
            date = dt.date();
            time = dt.time();
        } else {
            date = QDate::fromString(s, Qt::ISODate);
        }
        break;
    }
    default:
        return false;
    }
    static const QDate first(1900, 1, 1);
    static const QDate epoch(1899, 12, 30);
    static const QDate leapBug(1900, 3, 1);
    if (!date.isValid() || date < first)
        return false;  // no serial before 1900; written as text
    qint64 days = epoch.daysTo(date);
    if (date < leapBug)
        --days;  // Excel counts a 29 February 1900 that never was
    serial = double(days);
    if (time.isValid())
        serial += time.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// RK: a 30-bit integer or the top 30 bits of a double, optionally divided by 100.
bool rkOf(double v, quint32 &rk)
{
    constexpr double Lim = 536870912.0;  // 2^29
    if (v >= -Lim && v < Lim && v == std::floor(v)) {
        rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    const double h = std::round(v * 100.0);
    if (h >= -Lim && h < Lim && h / 100.0 == v) {
        rk = (quint32(qint32(h)) << 2) | 3;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

// Cuts at Excel's cell limit without splitting a surrogate pair.
QString cellText(QString s)
{
    if (s.size() > MaxCellText) {
        qsizetype n = MaxCellText;
        if (s.at(n - 1).isHighSurrogate())
            --n;
        s.truncate(n);
    }
    return s;
}

QString truncated(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

QString sheetBaseName(const QString &name)
{
    QString s = name;
    for (QChar &c : s) {
        static const QString forbidden = QStringLiteral("[]:*?/\\");
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    // Excel refuses names that begin or end with an apostrophe.
    while (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    if (s.trimmed().isEmpty())
        s = QStringLiteral("Sheet1");
    return s;
}

QString osReason(int err)
{
    return QString::fromStdString(std::generic_category().message(err));
}

void bof(Buffer &b, quint16 type)
{
    const auto at = b.begin(Bof);
    b.u16(0x0600);  // BIFF8
    b.u16(type);
    b.u16(0x0DBB);  // build and year as Excel 97 writes them
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x00000006);
    b.end(at);
}

void simple16(Buffer &b, quint16 id, quint16 v)
{
    const auto at = b.begin(id);
    b.u16(v);
    b.end(at);
}

void font(Buffer &b, bool bold)
{
    const auto at = b.begin(Font);
    b.u16(200);     // 10 pt in twips
    b.u16(bold ? 0x0001 : 0);  // older readers look for bold here rather than at the weight
    b.u16(0x7FFF);  // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(2);        // swiss family
    b.u8(0);
    b.u8(0);
    b.shortString(QStringLiteral("Tahoma"));  // has the Thai glyphs
    b.end(at);
}

void xf(Buffer &b, quint16 fontIndex, quint16 format, bool style, quint16 usedAttributes)
{
    const auto at = b.begin(Xf);
    b.u16(fontIndex);
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell has style 0
    b.u8(0x20);                      // bottom aligned
    b.u8(0);
    b.u16(usedAttributes);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);                   // default pattern colours
    b.end(at);
}

struct Sheet {
    QString name;
    Buffer body;          // cell records, encoded as rows arrive
    quint32 rows = 0;     // rows used, the header included
    quint16 columns = 0;  // one past the last column used
    std::vector<quint16> widths;
    std::vector<quint16> columnXfs;
};

struct ColumnPlan {
    XlsKind kind = XlsKind::Text;
    quint16 xf = XfDefault;      // value cells
    quint16 textXf = XfDefault;  // text that turned up in a number or date column
    quint16 footerXf = XfDefault;
    quint16 footerTextXf = XfDefault;
};

struct RkCell {
    quint16 xf;
    quint32 rk;
};

} // namespace

struct XlsWriter::Impl {
    QString path;
    bool finished = false;

    SharedStrings sst;
    std::vector<Sheet> sheets;
    QStringList customFormats;
    QHash<QString, quint16> formatIds;
    std::vector<std::pair<quint16, quint16>> cellXfs;  // font and format of XF 16 onward
    QHash<quint32, quint16> xfIds;

    // The sheet being written; its continuations share name, columns and header.
    QString baseName;
    int part = 0;
    std::vector<ColumnPlan> plans;
    std::vector<quint32> header;  // SST index of each caption, or none
    std::vector<quint16> widths;

    std::vector<RkCell> rkRun;
    quint16 rkFirst = 0;

    quint16 formatId(const QString &pattern);
    quint16 xfFor(quint16 fontIndex, const QString &pattern);
    ColumnPlan planFor(XlsKind kind, const QString &numberFormat);

    bool nameTaken(const QString &name) const;
    QString uniqueName(int n) const;
    void startPart();
    void ensureRoom();
    void encodeRow(const QList<QVariant> &cells, bool footer);
    void flushRk(Sheet &sh, quint16 row);
    void labelSst(Sheet &sh, quint16 row, quint16 col, quint16 xfIndex, const QString &text);
    void number(Sheet &sh, quint16 row, quint16 col, quint16 xfIndex, double v);
    void requireOpen() const;

    Buffer globals(std::vector<Buffer> &heads, std::vector<Buffer> &tails);
    void writeFile(const Buffer &globals, const std::vector<Buffer> &heads,
                   const std::vector<Buffer> &tails, qsizetype padding);
    [[noreturn]] void fail(const QString &reason) const;
};

quint16 XlsWriter::Impl::formatId(const QString &pattern)
{
    const quint16 builtin = builtinFormat(pattern);
    if (builtin != 0xFFFF)
        return builtin;
    auto it = formatIds.constFind(pattern);
    if (it != formatIds.constEnd())
        return it.value();
    const quint16 id = quint16(FirstCustomFormat + customFormats.size());
    customFormats.append(pattern);
    formatIds.insert(pattern, id);
    return id;
}

quint16 XlsWriter::Impl::xfFor(quint16 fontIndex, const QString &pattern)
{
    const quint16 fmt = formatId(pattern);
    if (fontIndex == FontNormal && fmt == 0)
        return XfDefault;
    const quint32 key = (quint32(fontIndex) << 16) | fmt;
    auto it = xfIds.constFind(key);
    if (it != xfIds.constEnd())
        return it.value();
    const quint16 id = quint16(StyleXfs + 1 + cellXfs.size());
    cellXfs.emplace_back(fontIndex, fmt);
    xfIds.insert(key, id);
    return id;
}

ColumnPlan XlsWriter::Impl::planFor(XlsKind kind, const QString &numberFormat)
{
    ColumnPlan p;
    p.kind = kind;
    QString pattern;
    switch (kind) {
    case XlsKind::Text: pattern = TextFormat; break;
    case XlsKind::Number: pattern = excelNumberFormat(numberFormat); break;
    case XlsKind::Date: pattern = DateFormat; break;
    case XlsKind::DateTime: pattern = DateTimeFormat; break;
    }
    p.xf = xfFor(FontNormal, pattern);
    p.footerXf = xfFor(FontBold, pattern);
    p.textXf = xfFor(FontNormal, TextFormat);
    p.footerTextXf = xfFor(FontBold, TextFormat);
    return p;
}

void XlsWriter::Impl::fail(const QString &reason) const
{
    throw Error(QStringLiteral("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

void XlsWriter::Impl::requireOpen() const
{
    if (finished)
        throw Error(QStringLiteral("The workbook %1 is already finished").arg(QDir::toNativeSeparators(path)));
}

bool XlsWriter::Impl::nameTaken(const QString &name) const
{
    for (const Sheet &s : sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "<name>", then "<name> (2)" and so on, shortened to fit Excel's 31 characters.
QString XlsWriter::Impl::uniqueName(int n) const
{
    for (;; ++n) {
        const QString suffix = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
        const QString name = truncated(baseName, MaxSheetName - suffix.size()) + suffix;
        if (!nameTaken(name))
            return name;
    }
}

void XlsWriter::Impl::startPart()
{
    ++part;
    Sheet sh;
    sh.name = uniqueName(part);
    sh.widths = widths;
    for (const ColumnPlan &p : plans)
        sh.columnXfs.push_back(p.xf);
    const quint16 headerXf = xfFor(FontBold, GeneralFormat);
    for (size_t c = 0; c < header.size(); ++c) {
        if (header[c] == quint32(-1))
            continue;
        const auto at = sh.body.begin(LabelSst);
        sh.body.u16(0);
        sh.body.u16(quint16(c));
        sh.body.u16(headerXf);
        sh.body.u32(header[c]);
        sh.body.end(at);
        sst.countUse();
        sh.columns = quint16(c + 1);
    }
    sh.rows = header.empty() ? 0 : 1;
    sheets.push_back(std::move(sh));
}

void XlsWriter::Impl::ensureRoom()
{
    requireOpen();
    if (sheets.empty())
        throw Error(QStringLiteral("No sheet was begun in %1").arg(QDir::toNativeSeparators(path)));
    if (sheets.back().rows >= MaxRows)
        startPart();
}

void XlsWriter::Impl::labelSst(Sheet &sh, quint16 row, quint16 col, quint16 xfIndex, const QString &text)
{
    const quint32 id = sst.index(cellText(text));
    const auto at = sh.body.begin(LabelSst);
    sh.body.u16(row);
    sh.body.u16(col);
    sh.body.u16(xfIndex);
    sh.body.u32(id);
    sh.body.end(at);
}

void XlsWriter::Impl::number(Sheet &sh, quint16 row, quint16 col, quint16 xfIndex, double v)
{
    quint32 rk;
    if (rkOf(v, rk)) {
        // Neighbouring RK cells of a row share one MULRK record.
        if (!rkRun.empty() && col != rkFirst + rkRun.size())
            flushRk(sh, row);
        if (rkRun.empty())
            rkFirst = col;
        rkRun.push_back({xfIndex, rk});
        return;
    }
    flushRk(sh, row);
    const auto at = sh.body.begin(Number);
    sh.body.u16(row);
    sh.body.u16(col);
    sh.body.u16(xfIndex);
    sh.body.f64(v);
    sh.body.end(at);
}

void XlsWriter::Impl::flushRk(Sheet &sh, quint16 row)
{
    if (rkRun.empty())
        return;
    if (rkRun.size() == 1) {
        const auto at = sh.body.begin(Rk);
        sh.body.u16(row);
        sh.body.u16(rkFirst);
        sh.body.u16(rkRun[0].xf);
        sh.body.u32(rkRun[0].rk);
        sh.body.end(at);
    } else {
        const auto at = sh.body.begin(MulRk);
        sh.body.u16(row);
        sh.body.u16(rkFirst);
        for (const RkCell &c : rkRun) {
            sh.body.u16(c.xf);
            sh.body.u32(c.rk);
        }
        sh.body.u16(quint16(rkFirst + rkRun.size() - 1));
        sh.body.end(at);
    }
    rkRun.clear();
}

void XlsWriter::Impl::encodeRow(const QList<QVariant> &cells, bool footer)
{
    Sheet &sh = sheets.back();
    const quint16 row = quint16(sh.rows);
    const qsizetype n = std::min<qsizetype>(cells.size(), MaxColumns);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant &v = cells.at(i);
        if (isEmptyCell(v))
            continue;
        const quint16 col = quint16(i);
        ColumnPlan plan;
        if (size_t(i) < plans.size()) {
            plan = plans[i];
        } else {
            // Past the declared columns: go by the value itself.
            XlsKind kind = XlsKind::Text;
            if (isNumericType(v.typeId()))
                kind = XlsKind::Number;
            else if (v.typeId() == QMetaType::QDate)
                kind = XlsKind::Date;
            else if (v.typeId() == QMetaType::QDateTime)
                kind = XlsKind::DateTime;
            plan = planFor(kind, GeneralFormat);
        }
        double d = 0;
        bool asNumber = false;
        switch (plan.kind) {
        case XlsKind::Text: break;
        case XlsKind::Number: asNumber = numberOf(v, d); break;
        case XlsKind::Date:
        case XlsKind::DateTime: asNumber = serialOf(v, d); break;
        }
        if (asNumber) {
            number(sh, row, col, footer ? plan.footerXf : plan.xf, d);
        } else {
            const QString text = textOf(v);
            if (text.isEmpty())
                continue;
            flushRk(sh, row);
            labelSst(sh, row, col, footer ? plan.footerTextXf : plan.textXf, text);
        }
        sh.columns = std::max<quint16>(sh.columns, quint16(col + 1));
    }
    flushRk(sh, row);
    ++sh.rows;
}

Buffer XlsWriter::Impl::globals(std::vector<Buffer> &heads, std::vector<Buffer> &tails)
{
    Buffer g;
    bof(g, 0x0005);
    simple16(g, CodePage, 1200);  // UTF-16
    {
        const auto at = g.begin(Window1);
        g.u16(0);
        g.u16(0);
        g.u16(0x3A5C);
        g.u16(0x23BE);
        g.u16(0x0038);  // scroll bars and sheet tabs shown
        g.u16(0);
        g.u16(0);
        g.u16(1);
        g.u16(600);
        g.end(at);
    }
    simple16(g, DateMode, 0);  // 1900 date system
    simple16(g, Precision, 1);

    for (int i = 0; i < 4; ++i)
        font(g, false);
    font(g, true);  // index 5
    for (qsizetype i = 0; i < customFormats.size(); ++i) {
        const auto at = g.begin(Format);
        g.u16(quint16(FirstCustomFormat + i));
        g.longString(customFormats[i]);
        g.end(at);
    }
    // The fifteen style XFs Excel expects, then the cells' own.
    for (quint16 i = 0; i < StyleXfs; ++i) {
        const quint16 f = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        xf(g, f, 0, true, i == 0 ? 0 : 0xF400);
    }
    xf(g, FontNormal, 0, false, 0);
    for (const auto &[fontIndex, fmt] : cellXfs)
        xf(g, fontIndex, fmt, false, quint16((fmt ? 0x0400 : 0) | (fontIndex ? 0x0800 : 0)));
    {
        const auto at = g.begin(Style);
        g.u16(0x8000);  // built-in "Normal" on style XF 0
        g.u8(0);
        g.u8(0xFF);
        g.end(at);
    }

    std::vector<qsizetype> offsets;
    for (const Sheet &s : sheets) {
        const auto at = g.begin(BoundSheet);
        offsets.push_back(g.size());
        g.u32(0);
        g.u8(0);  // visible worksheet
        g.u8(0);
        g.shortString(s.name);
        g.end(at);
    }
    sst.writeTo(g, quint32(g.size()));
    g.end(g.begin(Eof));

    quint32 pos = quint32(g.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
        const Sheet &s = sheets[i];
        Buffer &h = heads.emplace_back();
        bof(h, 0x0010);
        for (size_t c = 0; c < s.widths.size(); ++c) {
            const auto at = h.begin(ColInfo);
            h.u16(quint16(c));
            h.u16(quint16(c));
            h.u16(s.widths[c]);
            h.u16(s.columnXfs[c]);
            h.u16(0);
            h.u16(0);
            h.end(at);
        }
        const auto at = h.begin(Dimensions);
        h.u32(0);
        h.u32(s.columns ? s.rows : 0);
        h.u16(0);
        h.u16(s.columns);
        h.u16(0);
        h.end(at);

        Buffer &t = tails.emplace_back();
        const auto w = t.begin(Window2);
        t.u16(i == 0 ? 0x06B6 : 0x00B6);  // grid, headings, zeros; the first sheet selected and shown
        t.u16(0);
        t.u16(0);
        t.u32(64);
        t.u16(0);
        t.u16(0);
        t.u32(0);
        t.end(w);
        t.end(t.begin(Eof));

        g.patch32(offsets[i], pos);
        pos += quint32(h.size() + s.body.size() + t.size());
    }
    return g;
}

namespace {

struct TempFile {
    QString name;
    FILE *fp = nullptr;
    bool keep = false;
    ~TempFile()
    {
        if (fp)
            std::fclose(fp);
        if (!keep && !name.isEmpty())
            QFile::remove(name);
    }
};

FILE *openExclusive(const QString &name)
{
#ifdef Q_OS_WIN
    return _wfopen(reinterpret_cast<const wchar_t *>(name.utf16()), L"wbx");
#else
    return std::fopen(QFile::encodeName(name).constData(), "wbx");
#endif
}

bool replaceFile(const QString &from, const QString &to, int &err)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    err = EACCES;
    return false;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    err = errno;
    return false;
#endif
}

struct GObjectRef {
    gpointer p = nullptr;
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
};

QString gsfReason(GsfOutput *out)
{
    const GError *e = gsf_output_error(out);
    return e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("write error");
}

} // namespace

void XlsWriter::Impl::writeFile(const Buffer &g, const std::vector<Buffer> &heads,
                                const std::vector<Buffer> &tails, qsizetype padding)
{
    static std::once_flag gsfReady;
    std::call_once(gsfReady, [] { gsf_init(); });

    const QFileInfo target(path);
    TempFile tmp;
    const QString base = truncated(target.fileName(), 100);
    for (int attempt = 0; attempt < 100 && !tmp.fp; ++attempt) {
        tmp.name = target.absolutePath() + QStringLiteral("/~") + base + QLatin1Char('.')
                   + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        errno = 0;
        tmp.fp = openExclusive(tmp.name);
        if (!tmp.fp && errno != EEXIST) {
            const int err = errno;
            tmp.name.clear();
            fail(osReason(err));
        }
    }
    if (!tmp.fp)
        fail(osReason(EEXIST));
#ifndef Q_OS_WIN
    // A replaced file keeps its permissions; a new one gets the user's defaults.
    struct stat old;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0)
        ::fchmod(fileno(tmp.fp), old.st_mode & 07777);
#endif

    {
        GObjectRef sink{gsf_output_stdio_new_FILE(QFile::encodeName(tmp.name).constData(), tmp.fp, TRUE)};
        if (!sink.p)
            fail(QStringLiteral("cannot open the output"));
        GObjectRef ole{gsf_outfile_msole_new(GSF_OUTPUT(sink.p))};
        GObjectRef book{gsf_outfile_new_child(GSF_OUTFILE(ole.p), "Workbook", FALSE)};
        GsfOutput *out = GSF_OUTPUT(book.p);
        auto put = [&](const QByteArray &bytes) {
            if (!bytes.isEmpty() && !gsf_output_write(out, size_t(bytes.size()), reinterpret_cast<const guint8 *>(bytes.constData())))
                fail(gsfReason(out));
        };
        put(g.bytes);
        for (size_t i = 0; i < sheets.size(); ++i) {
            put(heads[i].bytes);
            put(sheets[i].body.bytes);
            put(tails[i].bytes);
        }
        // Zeros after the last EOF keep a small workbook out of the mini stream.
        if (padding > 0)
            put(QByteArray(padding, '\0'));
        if (!gsf_output_close(out))
            fail(gsfReason(out));
        if (!gsf_output_close(GSF_OUTPUT(ole.p)))
            fail(gsfReason(GSF_OUTPUT(ole.p)));
        if (!gsf_output_is_closed(GSF_OUTPUT(sink.p)) && !gsf_output_close(GSF_OUTPUT(sink.p)))
            fail(gsfReason(GSF_OUTPUT(sink.p)));
    }

    errno = 0;
    if (std::fflush(tmp.fp) != 0 || std::ferror(tmp.fp))
        fail(osReason(errno ? errno : EIO));
#ifndef Q_OS_WIN
    if (::fsync(fileno(tmp.fp)) != 0)
        fail(osReason(errno));
#endif
    FILE *fp = tmp.fp;
    tmp.fp = nullptr;
    if (std::fclose(fp) != 0)
        fail(osReason(errno));
    int err = 0;
    if (!replaceFile(tmp.name, target.absoluteFilePath(), err))
        fail(osReason(err));
    tmp.keep = true;
}

XlsWriter::XlsWriter(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
}

// Nothing reaches the disk before finish(), so an unfinished writer leaves nothing behind.
XlsWriter::~XlsWriter() = default;

void XlsWriter::beginSheet(const QString &name, const QList<XlsColumn> &columns)
{
    d->requireOpen();
    if (columns.size() > MaxColumns)
        throw Error(QStringLiteral("Cannot write the file %1: an Excel 97-2003 sheet holds at most %2 columns, not %3")
                        .arg(QDir::toNativeSeparators(d->path)).arg(MaxColumns).arg(columns.size()));
    d->baseName = sheetBaseName(name);
    d->part = 0;
    d->plans.clear();
    d->header.clear();
    d->widths.clear();
    for (const XlsColumn &c : columns) {
        d->plans.push_back(d->planFor(c.kind, c.numberFormat));
        const QString caption = cellText(c.caption);
        d->header.push_back(caption.isEmpty() ? quint32(-1) : d->sst.intern(caption));
        // Excel widths are in 1/256 of a digit, about 7 pixels in the default font.
        // 1785 pixels is Excel's widest column, 255 characters.
        const int px = c.widthPixels > 0 ? std::min(c.widthPixels, 1785) : 64;
        d->widths.push_back(quint16(px * 256 / 7));
    }
    d->startPart();
}

void XlsWriter::addRow(const QList<QVariant> &cells)
{
    d->ensureRoom();
    d->encodeRow(cells, false);
}

void XlsWriter::addFooter(const QList<QVariant> &cells)
{
    d->ensureRoom();
    d->encodeRow(cells, true);
}

void XlsWriter::finish()
{
    d->requireOpen();
    if (d->sheets.empty()) {
        d->baseName = sheetBaseName(QString());
        d->startPart();  // Excel wants at least one sheet
    }
    std::vector<Buffer> heads, tails;
    const Buffer g = d->globals(heads, tails);
    qsizetype total = g.size();
    for (size_t i = 0; i < d->sheets.size(); ++i)
        total += heads[i].size() + d->sheets[i].body.size() + tails[i].size();
    d->writeFile(g, heads, tails, std::max<qsizetype>(0, MinBigStream - total));
    d->finished = true;
    d->sheets.clear();
}

} // namespace zel
