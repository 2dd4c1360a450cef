/*
 * Builds a window with a list grid and two detail grids, and moves the report object's query
 * results into them. A search clears the list and hands runGridSearch a job holding copies of the
 * report, the dates and the split count. Loading details takes the document number from the list's
 * current row, empties what the last document left and runs both detail statements in one job. Its
 * result reaches showDetails, which keeps it in details_ and fills the grids from there.
 */
#include "reports/GrNoIrU.h"

#include "base/Errors.h"
#include "base/Seam.h"
#include "data/DBM.h"

#include <QBoxLayout>

namespace zel {

// Nothing here assigns it directly: the window's instance_ member takes it by reference and ties
// it to the window's lifetime.
TGrNoIrForm *GrNoIrForm = nullptr;

namespace {
// A detail column headed by its field name; quantities and money as "#,##0.00".
GridColumn detail(const char *field, int width = 0, bool amount = false)
{
    const QString f = QLatin1String(field);
    // The amount flag sets format and kind together: detail("Qty", 40, true) gives Amount and
    // Number, while detail("ItemName", 287) stays AsStored and Auto.
    return {f, f, width, amount ? GridFormat::Amount : GridFormat::AsStored, {}, amount ? GridKind::Number : GridKind::Auto};
}

// A detail column of codes or document numbers.
GridColumn detailCode(const char *field, int width = 0)
{
    return codeColumn(detail(field, width));
}

// Hands back the grid it was given, so the constructor can add, set up and store a detail grid in
// one expression.
DataGrid *stacked(DataGrid *grid, const GridColumns &columns)
{
    grid->setColumns(columns);
    grid->setRowIndicatorVisible(true);
    grid->setFooterVisible(true);  // shown, without totals
    grid->setGroupPanelVisible(false);
    grid->setFixedHeight(278);
    return grid;
}
}  // namespace

GridColumns TGrNoIrForm::columns()
{
    return {
        codeColumn({QStringLiteral("Apcode"), QStringLiteral("รหัสเจ้าหนี้"), 89}),
        {QStringLiteral("NAME1"), QStringLiteral("เจ้าหนี้"), 161},
        codeColumn({QStringLiteral("DocNO"), QStringLiteral("เลขที่เอกสาร"), 110}),
        // Delivered as "yyyy-mm-dd" text, shown and exported as the date it is.
        {QStringLiteral("DocDate"), QStringLiteral("วันที่เอกสาร"), 93, GridFormat::Date, {}, GridKind::Date, GridStyle::Normal, GridRole::Fixed},
        codeColumn({QStringLiteral("ItemCode"), QStringLiteral("รหัสสินค้า"), 88}),
        {QStringLiteral("Name1_1"), QStringLiteral("รายการสินค้า"), 206},
        {QStringLiteral("GRSUM"), QStringLiteral("ยอดรับสินค้า"), 84, GridFormat::Amount},
        {QStringLiteral("IRSUM"), QStringLiteral("ยอดตั้งหนี้"), 83, GridFormat::Amount, QStringLiteral("0")},
        {QStringLiteral("BALANCE"), QStringLiteral("คงเหลือ"), 107, GridFormat::Amount},
    };
}

GridColumns TGrNoIrForm::subColumns()
{
    return {detailCode("ItemCode", 84), detail("ItemName", 287), detail("Qty", 40, true),
            detail("Price", 0, true), detail("DiscountAmount", 0, true), detail("Amount", 0, true),
            detail("NetAmount", 0, true), detail("HomeAmount", 0, true), detail("BalanceAmount", 0, true),
            detailCode("UnitCode"), detailCode("PORefNo", 72), detailCode("IRRefNo", 47)};
}

// DocDate is written out because detail() offers only the as-stored and amount formats. QryBCIR
// does not turn this date into text, as the list query does with its own DocDate.
GridColumns TGrNoIrForm::irColumns()
{
    return {detailCode("DocNo", 69), detailCode("ItemCode", 84), {QStringLiteral("DocDate"), QStringLiteral("DocDate"), 56, GridFormat::DateTime}, detail("Qty", 0, true), detail("Price", 0, true), detail("DiscountWord"), detail("DiscountAmount", 0, true), detail("Amount", 0, true), detail("NetAmount", 0, true), detail("HomeAmount", 0, true), detail("BalanceAmount", 0, true), detailCode("UnitCode")};
}

TGrNoIrForm::TGrNoIrForm(QWidget *parent) : TDocumentFrame(DBModule->workSource(), parent), instance_(GrNoIrForm, this)
{
    setObjectName(QStringLiteral("GrNoIrForm"));
    setWindowTitle(QStringLiteral("GrNoIrForm"));
    setClientSize(1232, 736);
    setTitleCaption(QStringLiteral("รับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ"));
    placeToolItem(ToolItem::ExportExcel);

    // The list grid comes from the base class; cxGrid3 is only another pointer to it.
    cxGrid3 = listGrid();
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3->setColumns(columns());
    cxGrid3->setTotals({{QStringLiteral("GRSUM"), QStringLiteral("GRSUM")},
                        {QStringLiteral("IRSUM"), QStringLiteral("IRSUM")},
                        {QStringLiteral("BALANCE"), QStringLiteral("BALANCE")}});
    cxGrid3->setRowIndicatorVisible(true);
    cxGrid3->setFooterVisible(true);
    cxGrid3->setGroupPanelVisible(true);

    // Both grids have to be added before the stretch: a box layout keeps the order of adding, so a
    // later grid would land below the empty room.
    cxGrid1 = stacked(addDetailGrid(QStringLiteral("cxGrid1")), subColumns());
    cxGrid2 = stacked(addDetailGrid(QStringLiteral("cxGrid2")), irColumns());
    // Both from the top, the room below them left empty.
    if (auto *box = qobject_cast<QBoxLayout *>(detailsPage()->layout()))
        box->addStretch(1);
}

void TGrNoIrForm::search()
{
    cxGrid3->clear();
    // The job works on its own copies, so changing the dates while it runs does not affect it.
    // With erpParallel at 1 the list is one statement; at 4 it may be split into up to four
    // receipt-number ranges.
    runGridSearch(ConnectionId::Dovel, cxGrid3,
                  [report = report, from = dateFrom(), to = dateTo(),
                   parts = DBModule->settings().erpParallel](WorkConnections &c) -> std::optional<ResultTable> {
                      return report.QryBCAPInvoice(c, ConnectionId::Dovel, from, to, parts);
                  });
}

void TGrNoIrForm::loadDetails()
{
    // The list goes by document and item, so several rows can carry the same number and lead to
    // the same details.
    const QString docNo = cxGrid3->currentValue(QStringLiteral("DocNO")).toString();
    cxGrid1->clear();
    cxGrid2->clear();
    // Dropped before the job starts, so details() does not return the previous document's lines if
    // the first statement fails.
    details_.reset();
    // An error of QryBCIR leaves the job as an exception, so there are no details to show; an
    // error of QryBCAPInvoiceSub travels inside Details and is handled in showDetails.
    runWork<GrNoIr::Details>(
        QStringLiteral("กำลังโหลดรายละเอียด"), ConnectionId::Dovel,
        [report = report, docNo](WorkConnections &c) { return report.loadDetails(c[ConnectionId::Dovel], docNo); },
        [this](GrNoIr::Details &details) { showDetails(std::move(details)); });
}

void TGrNoIrForm::showDetails(GrNoIr::Details details)
{
    details_ = std::move(details);
    if (details_->error) {
        try {
            // An exception_ptr gives no direct access to its exception, so it is thrown again to
            // obtain the object errorText needs.
            std::rethrow_exception(details_->error);
        } catch (const std::exception &e) {
            seam().errorBox(errorText(e));
        }
        // What ran before the failure is still shown.
        cxGrid2->setResult(details_->QryBCIR);
        // On this path QryBCAPInvoiceSub is an empty optional and must not be dereferenced;
        // cxGrid1 stays as loadDetails cleared it.
        return;
    }
    cxGrid2->setResult(details_->QryBCIR);
    // With no error set the optional holds a table, since the report's loadDetails fills one or
    // the other.
    cxGrid1->setResult(*details_->QryBCAPInvoiceSub);
}

}  // namespace zel
