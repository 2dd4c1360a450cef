#pragma once
#include "data/ResultTable.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPagedPaintDevice;
class QWidget;

namespace zel {

// The printed deposit report over the rows of QryBCARDepositReport (one per deposit and
// month of use; a deposit never used has one row without a month): per customer its code and name, per deposit its number, amount before tax
// and the balance the ERP keeps, one line per month of use ("2563-08" and the amount), the
// customer's total. Letter portrait with 10 mm margins. The bands come from the same walk
// as the .xls export, over the rows grouped by customer code and document number.
// Every page states the date range and when it was printed at its top and "หน้า 1/3" at
// its foot; a range without rows prints "ไม่พบข้อมูล" under the title.
class DepositPrint {
public:
    struct Band {
        enum Kind {
            Title,
            Master,
            Customer,
            Document,
            Month,
            Detail,
            CustomerTotal
        } kind;
        QStringList texts;
    };

    // printed: when the printout was made (now when not given).
    explicit DepositPrint(const ResultTable &rows, const QDate &from = {}, const QDate &to = {},
                          const QDateTime &printed = {});

    const QList<Band> &bands() const { return bands_; }

    // Where each text of the printout goes, page by page, in the device's units: what
    // render() paints. A text never runs past its box: a customer name too long for its box
    // takes two lines and is elided on the second, never set below the layout's size less
    // two points; an amount too wide for its box widens it up to its neighbour, else wraps.
    struct Placed {
        int page = 0;  // from 0
        QRectF box;
        QString text;
        QFont font;
        int flags = 0;  // alignment
        enum Role {
            Fixed,
            PageHead,
            PageFoot,
            CustomerName,
            Amount,
            Empty
        } role = Fixed;
    };
    struct Rule {
        int page = 0;
        QLineF line;
    };
    struct Layout {
        int pages = 0;
        double unit = 0;  // device units per centimetre
        QList<Placed> texts;
        QList<Rule> rules;
    };
    Layout layout(QPaintDevice &device) const;
    // The layout's design size of the customer name and amounts, in points, before the
    // font's scale (a font other than AngsanaUPC is set smaller so the captions fit).
    static constexpr double BodyPoints = 16;
    static QPageLayout pageLayout();
    // AngsanaUPC where installed, else a Thai font of fonts-thai-tlwg.
    static QString fontFamily();

    // Paints every page on a printer or PDF writer set up with pageLayout(); gives the
    // number of pages.
    int render(QPagedPaintDevice &device) const;
    // Writes the printout as a PDF file; throws when it cannot be written (no file is left).
    void savePdf(const QString &path) const;
    // The preview window: prints, zooms, pages, sets up the page, saves a PDF.
    void preview(QWidget *parent) const;
    // "บันทึก PDF" of the preview: asks for a file name and writes it.
    void savePdfAs(QWidget *parent) const;

private:
    QList<Band> bands_;
    QDate from_, to_;
    QDateTime printed_;
};

}  // namespace zel
