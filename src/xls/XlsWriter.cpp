#include "xls/XlsWriter.h"

#include "base/Errors.h"
#include "xls/BiffRecords.h"
#include "xls/XlsCells.h"
#include "xls/XlsFile.h"
#include "xls/XlsSharedStrings.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <vector>

namespace zel {

using namespace biff;

namespace {

constexpr quint32 MaxRows = 65536;  // Excel 97-2003, header row included
constexpr int MaxColumns = 256;
constexpr qsizetype MaxSheetName = 31;
constexpr qsizetype MinBigStream = 4096;  // smaller streams would land in the OLE2 mini stream
// Cell records held in memory before they go on to the spill file.
constexpr qsizetype SpillAt = 1 << 18;

constexpr quint16 FontNormal = 0;
constexpr quint16 FontBold = 5;  // there is no font 4: the fifth FONT record is index 5
constexpr quint16 StyleXfs = 15;
constexpr quint16 XfDefault = 15;
constexpr quint16 FirstCustomFormat = 164;

const QString TextFormat = QStringLiteral("@");
const QString GeneralFormat = QStringLiteral("General");

quint16 builtinFormat(const QString &f)
{
    static const QHash<QString, quint16> ids = {
        {QStringLiteral("General"), 0},
        {QStringLiteral("0"), 1},
        {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3},
        {QStringLiteral("#,##0.00"), 4},
        {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10},
        {QStringLiteral("0.00E+00"), 11},
        {QStringLiteral("@"), 49},
    };
    return ids.value(f, 0xFFFF);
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
    b.u16(200);                // 10 pt in twips
    b.u16(bold ? 0x0001 : 0);  // older readers look for bold here rather than at the weight
    b.u16(0x7FFF);             // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(2);  // swiss family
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
    b.u16(0x20C0);  // default pattern colours
    b.end(at);
}

struct Sheet {
    QString name;
    Buffer body;           // cell records not yet spilled, encoded as rows arrive
    qint64 spillFrom = 0;  // where this sheet's spilled records start in the spill file
    qint64 spilled = 0;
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

}  // namespace

struct XlsWriter::Impl {
    explicit Impl(const QString &p) : path(p), spill(p), sst(p) {}

    QString path;
    bool finished = false;
    SpillFile spill;
    qsizetype heldBefore = 0;  // bytes of the finished sheets' bodies still in memory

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

    void spillBody(Sheet &sh);
    void assemble();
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
    case XlsKind::Date: pattern = dateFormat(false); break;
    case XlsKind::DateTime: pattern = dateFormat(true); break;
    }
    p.xf = xfFor(FontNormal, pattern);
    p.footerXf = xfFor(FontBold, pattern);
    p.textXf = xfFor(FontNormal, TextFormat);
    p.footerTextXf = xfFor(FontBold, TextFormat);
    return p;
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

void XlsWriter::Impl::spillBody(Sheet &sh)
{
    if (sh.spilled == 0)
        sh.spillFrom = spill.size();
    spill.append(sh.body.data(), sh.body.size());
    sh.spilled += sh.body.size();
    sh.body.clear();
}

void XlsWriter::Impl::startPart()
{
    if (!sheets.empty()) {
        // A sheet that went to the spill file goes there whole, and gives its room back.
        Sheet &prev = sheets.back();
        if (prev.spilled > 0) {
            spillBody(prev);
            prev.body = Buffer();
        }
        heldBefore += prev.body.size();
    }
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
        double value = 0;
        bool asNumber = false;
        switch (plan.kind) {
        case XlsKind::Text: break;
        case XlsKind::Number: asNumber = numberOf(v, value); break;
        case XlsKind::Date:
        case XlsKind::DateTime: asNumber = serialOf(v, value); break;
        }
        if (asNumber) {
            number(sh, row, col, footer ? plan.footerXf : plan.xf, value);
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
    // Memory stays bounded by the distinct strings: past the mark, records go to disk.
    if (heldBefore + sh.body.size() > SpillAt)
        spillBody(sh);
}

// The workbook stream: globals (with the shared strings), then each sheet's head, its cell
// records from the spill file and memory, and its tail.
void XlsWriter::Impl::assemble()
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
        const quint16 f = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2
                                                                      : 0;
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
    const quint32 sstPos = quint32(g.size());
    sst.close();
    Buffer gTail;
    sst.writeExtSst(gTail, sstPos);
    gTail.end(gTail.begin(Eof));

    std::vector<Buffer> heads, tails;
    quint32 pos = quint32(g.size() + sst.size() + gTail.size());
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
        pos += quint32(h.size() + s.spilled + s.body.size() + t.size());
    }
    // Zeros after the last EOF keep a small workbook out of the mini stream.
    const qsizetype padding = std::max<qsizetype>(0, MinBigStream - qsizetype(pos));

    writeWorkbookFile(path, [&](const Put &put) {
        put(g.data(), g.size());
        sst.writeTo(put);
        put(gTail.data(), gTail.size());
        for (size_t i = 0; i < sheets.size(); ++i) {
            put(heads[i].data(), heads[i].size());
            spill.copy(sheets[i].spillFrom, sheets[i].spilled, put);
            put(sheets[i].body.data(), sheets[i].body.size());
            put(tails[i].data(), tails[i].size());
        }
        if (padding > 0) {
            const std::vector<char> zeros(size_t(padding), '\0');
            put(zeros.data(), padding);
        }
    });
}

XlsWriter::XlsWriter(const QString &path) : d(std::make_unique<Impl>(path)) {}

// Only the unnamed spill file is written before finish(), so an unfinished writer leaves
// nothing behind.
XlsWriter::~XlsWriter() = default;

void XlsWriter::beginSheet(const QString &name, const QList<XlsColumn> &columns)
{
    d->requireOpen();
    if (columns.size() > MaxColumns)
        throw Error(QStringLiteral("Cannot write the file %1: an Excel 97-2003 sheet holds at most %2 columns, not %3")
                        .arg(QDir::toNativeSeparators(d->path))
                        .arg(MaxColumns)
                        .arg(columns.size()));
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
    d->assemble();
    d->finished = true;
    d->sheets.clear();
}

}  // namespace zel
