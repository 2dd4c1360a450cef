#include "reports/DepositPrint.h"

#include "base/Errors.h"
#include "base/Guard.h"
#include "base/Seam.h"
#include "frame/CellFormat.h"
#include "frame/DateStyle.h"
#include "frame/DocumentFrame.h"
#include "frame/grid/GridExport.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>
#include <QToolBar>

#include <algorithm>
#include <iterator>

namespace zel {

namespace {

// An amount the database does not hold prints blank, not as 0.00.
QString amount(const QVariant &v) { return isEmptyValue(v) ? QString() : formatAmount(v.toDouble()); }

// Turns the walk into the printout's bands.
class PrintSink : public ExportSink {
public:
    explicit PrintSink(QList<DepositPrint::Band> &bands) : bands_(bands) {}
    void columns(const QList<ExportField> &) override
    {
        bands_.append({DepositPrint::Band::Title, {QStringLiteral("รายงาน")}});
        bands_.append(DepositPrint::Band{DepositPrint::Band::Master, {}});
    }
    // The rows come grouped by customer code, then by deposit. A customer starts with a new
    // code or, within one code, where a deposit carries another name than the one before:
    // two codes never share a total, and a deposit written under another name of the
    // customer stands under that name.
    void groupRow(int level, const QString &, const ExportRow &sample) override
    {
        if (level == 0) {
            closeCustomer();
            return;
        }
        const QString name = sample.field(QStringLiteral("ARNAME")).toString();
        if (!open_ || name != name_) {
            closeCustomer();
            open_ = true;
            name_ = name;
            total_ = 0;
            bands_.append({DepositPrint::Band::Customer, {sample.field(QStringLiteral("ArCode")).toString(), name}});
        }
        // The deposit's own amount before tax, not the first month's use.
        bands_.append({DepositPrint::Band::Document,
                       {sample.field(QStringLiteral("DocNO")).toString(),
                        amount(sample.field(QStringLiteral("BeforeTaxAmount"))),
                        amount(sample.field(QStringLiteral("BillBalance")))}});
    }
    void groupEnd(int level) override
    {
        if (level == 0)
            closeCustomer();
    }
    void row(const ExportRow &row) override
    {
        // A deposit never used comes as one row without a month: its header alone.
        const QVariant month = row.field(QStringLiteral("ym"));
        if (isEmptyValue(month))
            return;
        const QVariant net = row.field(QStringLiteral("NetAmount"));
        total_ += net.toDouble();
        bands_.append({DepositPrint::Band::Month, {row.field(QStringLiteral("ym")).toString(), amount(net)}});
        bands_.append(DepositPrint::Band{DepositPrint::Band::Detail, {}});
    }
    void footer(const QList<QVariant> &) override {}
    void finish() override {}

private:
    void closeCustomer()
    {
        if (open_)
            bands_.append({DepositPrint::Band::CustomerTotal, {formatAmount(total_)}});
        open_ = false;
    }
    QList<DepositPrint::Band> &bands_;
    double total_ = 0;
    bool open_ = false;  // a customer's bands are open, its total not yet written
    QString name_;
};

// Band heights in centimetres, as designed; a band with a text on two lines grows.
double bandHeight(DepositPrint::Band::Kind k)
{
    switch (k) {
    case DepositPrint::Band::Title: return 1.2;
    case DepositPrint::Band::Master: return 0.1;
    case DepositPrint::Band::Customer: return 0.9;
    case DepositPrint::Band::Document: return 1.4;
    case DepositPrint::Band::Month: return 0.7;
    case DepositPrint::Band::Detail: return 0.1;
    case DepositPrint::Band::CustomerTotal: return 0.9;
    }
    return 0;
}

constexpr double PageHeadHeight = 0.8;  // cm, at the top of every page
constexpr double PageFootHeight = 0.7;  // cm, at the foot of every page
constexpr double RightEdge = 19.5;      // cm: the printable width of Letter less the margins
constexpr double HeadPoints = 13;

using Placed = DepositPrint::Placed;

// One band's texts and rules, in centimetres from the band's top left; laid out before it
// is placed, so that it goes whole onto a page.
struct BandLayout {
    double height = 0;
    QList<Placed> texts;
    QList<QLineF> rules;
};

class Composer {
public:
    Composer(QPaintDevice &device, double unit, double scale, QString family)
        : device_(device), unit_(unit), scale_(scale), family_(std::move(family))
    {
    }

    QFont font(double points, bool bold = false, bool underline = false) const
    {
        QFont f(family_);
        f.setPointSizeF(points * scale_);
        f.setBold(bold);
        f.setUnderline(underline);
        return f;
    }
    double width(const QString &s, const QFont &f) const { return QFontMetricsF(f, &device_).horizontalAdvance(s) / unit_; }
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &device_).height() / unit_; }

    // A fixed text (a caption, a document number): set smaller until it fits its box, but
    // never below the design size less two points.
    void text(BandLayout &b, double x, double y, double w, double h, const QString &s, const QFont &f,
              Qt::Alignment align = Qt::AlignLeft, Placed::Role role = Placed::Fixed) const
    {
        QFont fitted = f;
        const double wide = width(s, f);
        if (wide > w)
            fitted.setPointSizeF(std::max(f.pointSizeF() * w / wide, f.pointSizeF() - 2 * scale_));
        b.texts.append({0, QRectF(x, y, w, h), s, fitted, int(align | Qt::AlignTop), role});
    }

    // A customer name in its box: one line, a little smaller if that is enough, else two
    // lines with the rest elided; never below the design size less two points.
    void name(BandLayout &b, double x, double y, double w, const QString &s, const QFont &f) const
    {
        const double floor = f.pointSizeF() - 2 * scale_;
        for (double pt = f.pointSizeF(); pt >= floor - 1e-9; pt -= 0.5 * scale_) {
            QFont g = f;
            g.setPointSizeF(pt);
            if (width(s, g) <= w) {
                b.texts.append({0, QRectF(x, y, w, lineHeight(g)), s, g, int(Qt::AlignLeft | Qt::AlignTop), Placed::CustomerName});
                b.height = std::max(b.height, y + lineHeight(g));
                return;
            }
        }
        // Two lines at the largest size that holds the whole name, else at the floor, elided.
        QFont g = f;
        QStringList lines;
        for (double pt = f.pointSizeF(); pt >= floor - 1e-9; pt -= 0.5 * scale_) {
            g.setPointSizeF(pt);
            lines = wrapTwo(s, g, w);
            if (lines.join(QString()).remove(u' ') == QString(s).remove(u' '))
                break;
        }
        const double lh = lineHeight(g);
        for (int i = 0; i < lines.size(); ++i)
            b.texts.append({0, QRectF(x, y + i * lh, w, lh), lines[i], g, int(Qt::AlignLeft | Qt::AlignTop), Placed::CustomerName});
        b.height = std::max(b.height, y + lines.size() * lh + 0.1);
    }

    // An amount in its box, whole: a box too narrow widens (from its alignment's side)
    // within [minX, maxX]; when even that is too narrow the amount wraps after a comma.
    void amount(BandLayout &b, double x, double y, double w, double h, const QString &s, const QFont &f,
                Qt::Alignment align, double minX, double maxX) const
    {
        const double need = width(s, f) + 0.05;
        double left = x, right = x + w;
        if (need > w) {
            if (align & Qt::AlignHCenter) {
                left = std::max(minX, x - (need - w) / 2);
                right = std::min(maxX, left + need);
                left = std::max(minX, right - need);
            } else if (align & Qt::AlignRight) {
                left = std::max(minX, right - need);
            } else {
                right = std::min(maxX, left + need);
            }
        }
        if (width(s, f) <= right - left) {
            b.texts.append({0, QRectF(left, y, right - left, h), s, f, int(align | Qt::AlignTop), Placed::Amount});
            return;
        }
        const QStringList parts = splitAmount(s, f, right - left);
        const double lh = lineHeight(f);
        for (int i = 0; i < parts.size(); ++i)
            b.texts.append({0, QRectF(left, y + i * lh, right - left, lh), parts[i], f, int(align | Qt::AlignTop), Placed::Amount});
        b.height = std::max(b.height, y + parts.size() * lh + 0.1);
    }

private:
    // The first line as the text layout breaks it; the rest on a second line, elided.
    QStringList wrapTwo(const QString &s, const QFont &f, double w) const
    {
        QTextLayout layout(s, f, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(w * unit_);
        layout.endLayout();
        const int cut = first.textStart() + first.textLength();
        const QString line1 = s.left(cut).trimmed();
        const QString rest = s.mid(cut).trimmed();
        if (rest.isEmpty())
            return {line1};
        return {line1, QFontMetricsF(f, &device_).elidedText(rest, Qt::ElideRight, w * unit_)};
    }
    // Lines of an amount no wider than w, each broken after a thousands separator.
    QStringList splitAmount(const QString &s, const QFont &f, double w) const
    {
        QStringList out;
        QString line;
        qsizetype i = 0;
        while (i < s.size()) {
            qsizetype next = s.indexOf(u',', i);
            next = next < 0 ? s.size() : next + 1;
            const QString piece = s.mid(i, next - i);
            if (!line.isEmpty() && width(line + piece, f) > w) {
                out << line;
                line.clear();
            }
            line += piece;
            i = next;
        }
        if (!line.isEmpty())
            out << line;
        return out;
    }

    QPaintDevice &device_;
    double unit_;
    double scale_;
    QString family_;
};

// A Thai font draws a mark shifted (a tone mark lowered over "น", a vowel moved left) with a
// glyph of its own that its character map reaches only from the private-use characters
// U+F700…U+F71A; the PDF's text layer, made from that map, would carry those. The mark each
// stands for, so that the text searches and copies as written.
char16_t thaiOfPrivateUse(char16_t u)
{
    static const char16_t marks[] = {
        0x0E10, 0x0E34, 0x0E35, 0x0E36, 0x0E37,  // F700 ฐ without its tail, F701… vowels shifted left
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C,  // F705… tone marks low and left
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C,  // F70A… tone marks low
        0x0E0D, 0x0E31, 0x0E4D, 0x0E47,          // F70F ญ without its tail, F710… marks shifted left
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C,  // F713… tone marks left
        0x0E38, 0x0E39, 0x0E3A,                  // F718… lower vowels lowered
    };
    if (u < 0xF700)
        return u;
    const std::size_t i = u - 0xF700u;
    return i < std::size(marks) ? marks[i] : u;
}

// The PDF's character maps (ToUnicode, written as plain text) with each private-use code
// replaced by its mark in place: every hex code keeps its length, so no offset moves.
void realThaiInTextLayer(QByteArray &pdf)
{
    qsizetype at = 0;
    while ((at = pdf.indexOf("begincmap", at)) >= 0) {
        const qsizetype end = pdf.indexOf("endcmap", at);
        if (end < 0)
            return;
        for (qsizetype i = pdf.indexOf('<', at); i >= 0 && i + 5 < end; i = pdf.indexOf('<', i + 1)) {
            if (pdf.at(i + 5) != '>')
                continue;
            bool ok = false;
            const uint code = pdf.mid(i + 1, 4).toUInt(&ok, 16);
            const char16_t mark = ok ? thaiOfPrivateUse(char16_t(code)) : char16_t(code);
            if (ok && uint(mark) != code)
                pdf.replace(i + 1, 4, QByteArray::number(uint(mark), 16).rightJustified(4, '0').toUpper());
        }
        at = end;
    }
}

// A font other than AngsanaUPC is set smaller until the fixed captions fit their boxes
// and a line of 16 points fits the 0.7 cm of a month line.
double fontScale(const QString &family, QPaintDevice &device, double unit)
{
    if (family.compare(QStringLiteral("AngsanaUPC"), Qt::CaseInsensitive) == 0)
        return 1.0;
    double scale = 1.0;
    QFont bold(family);
    bold.setPointSizeF(16);
    bold.setBold(true);
    const QFontMetricsF m(bold, &device);
    const struct {
        const char *text;
        double width;
    } boxes[] = {{"เลขที่เอกสาร", 2.1}, {"ยอดเงิน", 1.5}, {"คงเหลือ", 1.5}, {"ยอดรวม", 1.5}, {"เดือน", 1.2}, {"ยอดเงิน (บาท)", 2.7}};
    for (const auto &b : boxes)
        scale = qMin(scale, b.width * unit / m.horizontalAdvance(QString::fromUtf8(b.text)));
    scale = qMin(scale, 0.7 * unit / m.height());
    return scale;
}

}  // namespace

DepositPrint::DepositPrint(const ResultTable &rows, const QDate &from, const QDate &to, const QDateTime &printed)
    : from_(from), to_(to), printed_(printed.isValid() ? printed : QDateTime::currentDateTime())
{
    GridArrangement a;
    a.setColumns({{QStringLiteral("ArCode"), QStringLiteral("รหัสลูกหนี้"), 0, GridFormat::AsStored, {}, GridKind::Text},
                  {QStringLiteral("ARNAME"), QStringLiteral("ลูกหนี้")},
                  {QStringLiteral("DocNO"), QStringLiteral("เลขที่เอกสาร"), 0, GridFormat::AsStored, {}, GridKind::Text},
                  {QStringLiteral("ym"), QStringLiteral("เดือน"), 0, GridFormat::AsStored, {}, GridKind::Text},
                  {QStringLiteral("NetAmount"), QStringLiteral("ยอดเงิน (บาท)"), 0, GridFormat::Amount}});
    a.setTable(rows);
    // By customer code, then by deposit (a new name within a code opens a customer of its
    // own in the sink); the months in the statement's order.
    a.setGrouping({{0}, {2}});
    PrintSink sink(bands_);
    walkGrid(a, {{3, 0}, {4, 0}}, false, sink);
}

QPageLayout DepositPrint::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

QString DepositPrint::fontFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char *f : {"AngsanaUPC", "Kinnari", "Laksaman", "Norasi", "Garuda", "Loma"})
        if (families.contains(QLatin1String(f), Qt::CaseInsensitive))
            return QLatin1String(f);
    return QFont().family();
}

DepositPrint::Layout DepositPrint::layout(QPaintDevice &device) const
{
    Layout out;
    out.unit = device.logicalDpiY() / 2.54;
    const double unit = out.unit;
    const QString family = fontFamily();
    const double scale = fontScale(family, device, unit);
    const Composer c(device, unit, scale, family);
    const double pageHeight = device.height() / unit;
    const double bodyTop = PageHeadHeight, bodyEnd = pageHeight - PageFootHeight;

    int page = 0;
    double y = bodyTop;
    const auto toDevice = [unit](Placed t, int onPage, double top) {
        t.page = onPage;
        t.box = QRectF(t.box.x() * unit, (t.box.y() + top) * unit, t.box.width() * unit, t.box.height() * unit);
        return t;
    };
    // A band goes whole onto a page, with what it keeps with (a customer's heading with its
    // first deposit).
    const auto place = [&](const BandLayout &b, double keptWith) {
        if (y + b.height + keptWith > bodyEnd && y > bodyTop) {
            ++page;
            y = bodyTop;
        }
        for (const Placed &t : b.texts)
            out.texts.append(toDevice(t, page, y));
        for (const QLineF &l : b.rules)
            out.rules.append({page, QLineF(l.x1() * unit, (l.y1() + y) * unit, l.x2() * unit, (l.y2() + y) * unit)});
        y += b.height;
    };

    const bool empty = std::none_of(bands_.begin(), bands_.end(), [](const Band &b) { return b.kind == Band::Customer; });
    const QFont bold = c.font(BodyPoints, true), plain = c.font(BodyPoints);
    QList<std::pair<Band::Kind, BandLayout>> laid;
    for (const Band &band : bands_) {
        BandLayout b;
        b.height = bandHeight(band.kind);
        const QStringList &t = band.texts;
        switch (band.kind) {
        case Band::Title:
            c.text(b, 8.5, 0.1, 3.3, 0.9, t[0], c.font(20, true));
            break;
        case Band::Customer: {
            const QFont f = c.font(BodyPoints, true, true);
            c.text(b, 0.5, 0, 1.5, 0.8, t[0], f);
            c.name(b, 2.1, 0, 6.7, t[1], f);
            break;
        }
        case Band::Document: {
            b.height = 0.7;
            c.text(b, 1.1, 0, 2.1, 0.7, QStringLiteral("เลขที่เอกสาร"), bold);
            c.text(b, 3.2, 0, 4.4, 0.7, t[0], plain);
            c.text(b, 7.6, 0, 1.5, 0.7, QStringLiteral("ยอดเงิน "), bold);
            c.amount(b, 9.4, 0, 4.2, 0.7, t[1], plain, Qt::AlignLeft, 9.4, 13.7);
            c.text(b, 13.8, 0, 1.5, 0.7, QStringLiteral("คงเหลือ"), bold);
            c.amount(b, 15.4, 0, 3.2, 0.7, t[2], plain, Qt::AlignLeft, 15.4, RightEdge);
            // The rule and the column captions go under the amounts, however many lines they took.
            const double under = b.height;
            b.rules.append(QLineF(1.0, under, 19.1, under));
            c.text(b, 2.0, under + 0.1, 1.2, 0.6, QStringLiteral("เดือน"), bold, Qt::AlignRight);
            c.text(b, 6.3, under + 0.1, 2.7, 0.6, QStringLiteral("ยอดเงิน (บาท)"), bold, Qt::AlignRight);
            b.height = under + 0.7;
            break;
        }
        case Band::Month:
            c.text(b, 1.7, 0, 2.2, 0.7, t[0], plain, Qt::AlignHCenter);
            c.amount(b, 5.6, 0, 4.2, 0.7, t[1], plain, Qt::AlignHCenter, 4.0, RightEdge);
            break;
        case Band::CustomerTotal:
            c.text(b, 3.5, 0, 1.5, 0.9, QStringLiteral("ยอดรวม"), bold);
            c.amount(b, 5.6, 0, 4.2, 0.9, t[0], c.font(BodyPoints, false, true), Qt::AlignHCenter, 5.1, RightEdge);
            break;
        case Band::Master:
            // Under the title: a range without rows says so.
            if (empty) {
                c.text(b, 0, 0.1, RightEdge, 0.8, QStringLiteral("ไม่พบข้อมูล"), plain, Qt::AlignHCenter, Placed::Empty);
                b.height = 1.0;
            }
            break;
        case Band::Detail:
            break;
        }
        laid.append({band.kind, std::move(b)});
    }
    for (qsizetype i = 0; i < laid.size(); ++i) {
        const bool heading = laid[i].first == Band::Customer && i + 1 < laid.size();
        place(laid[i].second, heading ? laid[i + 1].second.height : 0.0);
    }
    out.pages = page + 1;

    // Every page: the range and the print time at its top, the page number at its foot.
    const QFont head = c.font(HeadPoints);
    // In the user's date style and era, as the months and every window show them.
    const auto date = [](const QDate &d) { return dateStyle().text(d); };
    const QString range = from_.isValid() && to_.isValid()
                              ? QStringLiteral("ช่วงวันที่ %1 ถึง %2").arg(date(from_), date(to_))
                              : QString();
    const QString printed = QStringLiteral("พิมพ์วันที่ %1 เวลา %2")
                                .arg(date(printed_.date()), printed_.time().toString(QStringLiteral("HH:mm")));
    for (int p = 0; p < out.pages; ++p) {
        BandLayout b;
        if (!range.isEmpty())
            c.text(b, 0, 0, 10, PageHeadHeight, range, head, Qt::AlignLeft, Placed::PageHead);
        c.text(b, 10, 0, RightEdge - 10, PageHeadHeight, printed, head, Qt::AlignRight, Placed::PageHead);
        c.text(b, 10, pageHeight - PageFootHeight, RightEdge - 10, PageFootHeight,
               QStringLiteral("หน้า %1/%2").arg(p + 1).arg(out.pages), head, Qt::AlignRight, Placed::PageFoot);
        for (const Placed &t : b.texts)
            out.texts.append(toDevice(t, p, 0));
    }
    return out;
}

int DepositPrint::render(QPagedPaintDevice &device) const
{
    QPainter p;
    if (!p.begin(&device))
        throw Error(QStringLiteral("ไม่สามารถพิมพ์รายงานได้"));
    p.setPen(Qt::black);
    const Layout l = layout(device);
    for (int page = 0; page < l.pages; ++page) {
        if (page > 0)
            device.newPage();
        for (const Rule &r : l.rules)
            if (r.page == page)
                p.drawLine(r.line);
        for (const Placed &t : l.texts) {
            if (t.page != page)
                continue;
            p.setFont(t.font);
            // The layout made every box wide enough: nothing is clipped.
            p.drawText(t.box, t.flags | Qt::TextSingleLine | Qt::TextDontClip, t.text);
        }
    }
    p.end();
    return l.pages;
}

void DepositPrint::savePdf(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("ไม่สามารถบันทึกไฟล์ %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setPageLayout(pageLayout());
        pdf.setTitle(QStringLiteral("รายงาน"));
        pdf.setCreator(QStringLiteral("Zel"));
        render(pdf);
    }
    realThaiInTextLayer(bytes);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("ไม่สามารถบันทึกไฟล์ %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

void DepositPrint::savePdfAs(QWidget *parent) const
{
    QString path = askSaveFileName(parent, QStringLiteral("SavePdfDialog"), QStringLiteral("PDF file (*.pdf)"),
                                   QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".pdf");
    BusyCursor busy;
    savePdf(path);
}

void DepositPrint::preview(QWidget *parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout());
    printer.setDocName(QStringLiteral("รายงาน"));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("frxReport1Preview"));
    dialog.setWindowTitle(QStringLiteral("รายงาน"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter *target) { guarded([&] { render(*target); }); });
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(1.0);
    }
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *save = bar->addAction(QStringLiteral("บันทึก PDF"));
        save->setObjectName(QStringLiteral("SavePdf"));
        QObject::connect(save, &QAction::triggered, &dialog, [this, &dialog] { guarded([&] { savePdfAs(&dialog); }); });
    }
    seam().runModal(&dialog);
}

}  // namespace zel
