#include "reports/DepositPrint.h"

#include "base/Errors.h"
#include "base/Guard.h"
#include "base/Seam.h"
#include "frame/CellFormat.h"
#include "frame/DocumentFrame.h"
#include "frame/GridExport.h"

#include <QAction>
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
#include <QToolBar>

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

// Band heights in centimetres.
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

struct Painter {
    QPainter &p;
    double unit;     // device units per centimetre
    double scale;    // of the font sizes, so the font fits the layout's boxes
    QString family;

    QFont font(double points, bool bold = false, bool underline = false) const
    {
        QFont f(family);
        f.setPointSizeF(points * scale);
        f.setBold(bold);
        f.setUnderline(underline);
        return f;
    }
    // A text box at x, y (cm from the band's top left), w × h; never clipped. A text wider than
    // its box is set smaller until it fits, so it neither runs into its neighbour nor loses a mark.
    void text(double top, double x, double y, double w, double h, const QString &s, const QFont &f,
              Qt::Alignment align = Qt::AlignLeft) const
    {
        QFont fitted = f;
        const double wide = QFontMetricsF(f, p.device()).horizontalAdvance(s);
        if (wide > w * unit)
            fitted.setPointSizeF(f.pointSizeF() * qMax(0.5, w * unit / wide));
        p.setFont(fitted);
        p.drawText(QRectF(x * unit, (top + y) * unit, w * unit, h * unit), int(align | Qt::AlignTop) | Qt::TextSingleLine, s);
    }
};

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
    } boxes[] = {{"เลขที่เอกสาร", 2.1}, {"ยอดเงิน", 1.5}, {"คงเหลือ", 1.5}, {"ยอดรวม", 1.5}, {"เดือน", 1.2},
                 {"ยอดเงิน (บาท)", 2.7}};
    for (const auto &b : boxes)
        scale = qMin(scale, b.width * unit / m.horizontalAdvance(QString::fromUtf8(b.text)));
    scale = qMin(scale, 0.7 * unit / m.height());
    return scale;
}

} // namespace

DepositPrint::DepositPrint(const ResultTable &rows)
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

int DepositPrint::render(QPagedPaintDevice &device) const
{
    QPainter p;
    if (!p.begin(&device))
        throw Error(QStringLiteral("ไม่สามารถพิมพ์รายงานได้"));
    p.setPen(Qt::black);
    const double unit = device.logicalDpiY() / 2.54;
    const QString family = fontFamily();
    const Painter d{p, unit, fontScale(family, device, unit), family};
    const double pageHeight = device.height() / unit;
    int pages = 1;
    double y = 0;
    for (const Band &b : bands_) {
        const double h = bandHeight(b.kind);
        if (y + h > pageHeight && y > 0) {
            device.newPage();
            ++pages;
            y = 0;
        }
        const QStringList &t = b.texts;
        switch (b.kind) {
        case Band::Title:
            d.text(y, 8.5, 0.1, 3.3, 0.9, t[0], d.font(20, true));
            break;
        case Band::Customer: {
            const QFont f = d.font(16, true, true);
            d.text(y, 0.5, 0, 1.5, 0.8, t[0], f);
            d.text(y, 2.1, 0, 6.7, 0.8, t[1], f);
            break;
        }
        case Band::Document: {
            const QFont bold = d.font(16, true), plain = d.font(16);
            d.text(y, 1.1, 0, 2.1, 0.7, QStringLiteral("เลขที่เอกสาร"), bold);
            d.text(y, 3.2, 0, 4.4, 0.7, t[0], plain);
            d.text(y, 7.6, 0, 1.5, 0.7, QStringLiteral("ยอดเงิน "), bold);
            d.text(y, 9.4, 0, 4.2, 0.7, t[1], plain);
            d.text(y, 13.8, 0, 1.5, 0.7, QStringLiteral("คงเหลือ"), bold);
            d.text(y, 15.4, 0, 3.2, 0.7, t[2], plain);
            p.drawLine(QPointF(1.0 * unit, (y + 0.7) * unit), QPointF(19.1 * unit, (y + 0.7) * unit));
            d.text(y, 2.0, 0.8, 1.2, 0.6, QStringLiteral("เดือน"), bold, Qt::AlignRight);
            d.text(y, 6.3, 0.8, 2.7, 0.6, QStringLiteral("ยอดเงิน (บาท)"), bold, Qt::AlignRight);
            break;
        }
        case Band::Month: {
            const QFont f = d.font(16);
            d.text(y, 1.7, 0, 2.2, 0.7, t[0], f, Qt::AlignHCenter);
            d.text(y, 5.6, 0, 4.2, 0.7, t[1], f, Qt::AlignHCenter);
            break;
        }
        case Band::CustomerTotal:
            d.text(y, 3.5, 0, 1.5, 0.9, QStringLiteral("ยอดรวม"), d.font(16, true));
            d.text(y, 5.6, 0, 4.2, 0.9, t[0], d.font(16, false, true), Qt::AlignHCenter);
            break;
        case Band::Master:
        case Band::Detail:
            break;
        }
        y += h;
    }
    p.end();
    return pages;
}

void DepositPrint::savePdf(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("ไม่สามารถบันทึกไฟล์ %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(300);
        pdf.setPageLayout(pageLayout());
        pdf.setTitle(QStringLiteral("รายงาน"));
        pdf.setCreator(QStringLiteral("Zel"));
        render(pdf);
    }
    if (!file.commit())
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

} // namespace zel
