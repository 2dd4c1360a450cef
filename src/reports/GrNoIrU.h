#pragma once
#include "base/GlobalInstance.h"
#include "frame/DocumentFrame.h"
#include "reports/GrNoIr.h"

namespace zel {

// Goods received in a date range whose value is not yet fully matched by supplier invoices;
// the details tab shows the selected document's receipt lines and the invoice lines against it.
class TGrNoIrForm : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TGrNoIrForm(QWidget *parent = nullptr);

    GrNoIr report;
    DataGrid *cxGrid3;  // the list
    DataGrid *cxGrid1;  // receipt lines of the document
    DataGrid *cxGrid2;  // invoice lines against it

    static GridColumns columns();
    static GridColumns subColumns();
    static GridColumns irColumns();

    // The details last loaded, for the current document of the list (none before the
    // details tab first shows, or when their first statement failed).
    const std::optional<GrNoIr::Details> &details() const { return details_; }

protected:
    void search() override;
    void loadDetails() override;
    void showDetails(GrNoIr::Details details);

private:
    std::optional<GrNoIr::Details> details_;
    GlobalInstance<TGrNoIrForm> instance_;  // last: GrNoIrForm names this window while it lives
};

extern TGrNoIrForm *GrNoIrForm;

}  // namespace zel
