/*
 * Shows the deposits of a date range in the upper list and the uses of one deposit in a second
 * grid, and prints the report. A search fills the list, then goes on to load the uses of its
 * current deposit; a click on a row loads the uses of that one. The document number links the two
 * grids. Printing runs a query of its own instead of reusing the list.
 */
#include "reports/DepositU.h"

#include "data/DBM.h"
#include "reports/DepositPrint.h"

namespace zel {

TDepositForm *DepositForm = nullptr;

GridColumns TDepositForm::columns()
{
    return {
        codeColumn({QStringLiteral("ArCode"), QStringLiteral("รหัสลูกหนี้"), 95}),
        {QStringLiteral("ARName"), QStringLiteral("ลูกหนี้"), 168},
        codeColumn({QStringLiteral("DocNO"), QStringLiteral("เลขที่เอกสาร"), 0}),
        {QStringLiteral("beforevat"), QStringLiteral("ยอดเงิน"), 84, GridFormat::Amount},
        {QStringLiteral("sumusage"), QStringLiteral("เงืนคืน"), 83, GridFormat::Amount, QStringLiteral("0")},
        {QStringLiteral("balance"), QStringLiteral("คงเหลือ"), 107, GridFormat::Amount},
    };
}

GridColumns TDepositForm::useColumns()
{
    return {
        // A use at midnight shows its date alone, as the default date display does.
        {QStringLiteral("docdate"), QStringLiteral("วันที่"), 155, GridFormat::DateTime},
        {QStringLiteral("NetAmount"), QStringLiteral("ยอดเงิน"), 246, GridFormat::Currency},
    };
}

TDepositForm::TDepositForm(QWidget *parent) : TDocumentFrame(DBModule->workSource(), parent), instance_(DepositForm, this)
{
    setObjectName(QStringLiteral("DepositForm"));
    setWindowTitle(QStringLiteral("DepositForm"));
    setClientSize(994, 802);
    setTitleCaption(QStringLiteral("รายงานยอดคงเหลือใบรับมัดจำ"));
    // "พิมพ์" stands first in the group, as the items are defined.
    placeToolItem(ToolItem::Print);
    placeToolItem(ToolItem::ExportExcel);

    DataGrid *grid = listGrid();
    grid->setColumns(columns());
    grid->setTotals({{QStringLiteral("beforevat"), QStringLiteral("beforevat")},
                     {QStringLiteral("sumusage"), QStringLiteral("sumusage")},
                     {QStringLiteral("balance"), QStringLiteral("balance")}});
    grid->setRowIndicatorVisible(true);
    grid->setFooterVisible(true);
    grid->setGroupPanelVisible(true);

    // search() and loadUses() use this grid without a check, so it has to exist before either
    // runs.
    cxGrid2 = addDetailGrid(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(useColumns());
    cxGrid2->setRowIndicatorVisible(true);
    cxGrid2->setFooterVisible(true);  // shown, without totals
    cxGrid2->setGroupPanelVisible(false);
}

// Deleting print_ needs DepositPrint as a complete type, which it is here.
TDepositForm::~TDepositForm() = default;

void TDepositForm::search()
{
    listGrid()->clear();
    cxGrid2->clear();
    // The query works on copies of report and the two dates, so it touches no widget.
    runSearch<ResultTable>(
        ConnectionId::Dovel,
        [report = report, from = dateFrom(), to = dateTo()](WorkConnections &c) {
            return report.QryBCARDeposit(c[ConnectionId::Dovel], from, to);
        },
        [this](ResultTable &rows) {
            DataGrid *grid = listGrid();
            grid->setResult(rows);
            // In a list the user has grouped the current row is a group row: then the first
            // deposit the list shows.
            int row = grid->currentSourceRow();
            // These are row numbers of the result, in the order shown: if the list starts with
            // source row 7, row becomes 7, not 0.
            if (row < 0 && !grid->arrangement().rows().isEmpty())
                row = grid->arrangement().rows().first();
            // With no deposits row stays negative and an empty number goes on, which finds no
            // uses.
            loadUses(row < 0 ? QString() : grid->result().text(row, QStringLiteral("DocNO")), true);
        });
}

void TDepositForm::listGridClick(int sourceRow)
{
    loadUses(listGrid()->result().text(sourceRow, QStringLiteral("DocNO")));
}

void TDepositForm::loadUses(const QString &docNo, bool partOfSearch)
{
    // Cleared first, so that the uses of the previous deposit don't stand under the new one if the
    // query fails.
    cxGrid2->clear();
    usesDocNo_ = docNo;
    std::function<ResultTable(WorkConnections &)> uses = [report = report, docNo](WorkConnections &c) {
        return report.QryBCARDepositUse(c[ConnectionId::Dovel], docNo);
    };
    std::function<void(ResultTable &)> show = [this](ResultTable &rows) { cxGrid2->setResult(rows); };
    // The uses of the first deposit belong to the search: when they fail, so does it.
    if (partOfSearch)
        runSearch<ResultTable>(ConnectionId::Dovel, std::move(uses), std::move(show));
    else
        runWork<ResultTable>(QStringLiteral("กำลังโหลดการใช้มัดจำ"), ConnectionId::Dovel, std::move(uses), std::move(show));
}

void TDepositForm::toolItemClick(ToolItem item)
{
    if (item == ToolItem::Print)
        Print();
}

// The report needs a row per deposit and month, which the list doesn't hold. The dates are those
// set when printing starts, not those of the last search.
void TDepositForm::Print()
{
    // Both functions capture the dates now, so the range printed on the pages is the range
    // queried.
    runWork<ResultTable>(
        QStringLiteral("กำลังเตรียมพิมพ์"), ConnectionId::Dovel,
        [report = report, from = dateFrom(), to = dateTo()](WorkConnections &c) {
            return report.QryBCARDepositReport(c[ConnectionId::Dovel], from, to);
        },
        [this, from = dateFrom(), to = dateTo()](ResultTable &rows) {
            // Any printout built before is discarded.
            print_ = std::make_unique<DepositPrint>(rows, from, to);
            print_->preview(this);
        });
}

}  // namespace zel
