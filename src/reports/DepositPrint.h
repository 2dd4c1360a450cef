#pragma once
#include "data/ResultTable.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QWidget;

namespace zel {

// The printed deposit report over the rows of QryBCARDepositReport (one per deposit and
// month of use; a deposit never used has one row without a month): per customer its code and name, per deposit its number, amount before tax
// and the balance the ERP keeps, one line per month of use ("2563-08" and the amount), the
// customer's total. Letter portrait with 10 mm margins. The bands come from the same walk
// as the .xls export, over the rows grouped by customer code and document number.
class DepositPrint {
public:
    struct Band {
        enum Kind { Title, Master, Customer, Document, Month, Detail, CustomerTotal } kind;
        QStringList texts;
    };

    explicit DepositPrint(const ResultTable &rows);

    const QList<Band> &bands() const { return bands_; }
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
};

} // namespace zel
