/*
 * Builds the stock balance window: two item code boxes, two search buttons and one list, with the
 * details tab hidden. Both searches end in searchOn and differ only in the connection they name.
 * It checks the codes, copies the inputs into a job and leaves running it and filling the list to
 * runGridSearch. The server and database labels are filled separately by FormShow and do not
 * depend on a search.
 */
#include "reports/ReportBalanceU.h"

#include "base/Guard.h"
#include "data/DBM.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zel {

TReportBalanceForm *ReportBalanceForm = nullptr;

namespace {
// The parent given here owns the label, as Qt deletes children with their parent, so callers need
// not delete it.
QLabel *transparentLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QLineEdit *codeBox(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(121);
    return e;
}
}

// The field names must match the result's. For BalanceQty and netamount, an opening quantity of 10
// with movements of -4 and an average cost of 2.5 gives 6 and 15; without a cost netamount is
// empty.
GridColumns TReportBalanceForm::columns()
{
    return {
        codeColumn({QStringLiteral("Code"), QStringLiteral("รหัส"), 92}),
        {QStringLiteral("Name1"), QStringLiteral("รายการ"), 292},
        codeColumn({QStringLiteral("GroupCode"), QStringLiteral("รหัสกลุ่ม"), 0}),
        {QStringLiteral("GroupName"), QStringLiteral("กลุ่ม"), 83},
        {QStringLiteral("ActiveStatus"), QStringLiteral("สถานะการใช้"), 74, GridFormat::Integer},
        {QStringLiteral("AverageCost"), QStringLiteral("ต้นทุนเฉลี่ย"), 74, GridFormat::Amount},
        codeColumn({QStringLiteral("DefStkUnitCode"), QStringLiteral("หน่วยนับ"), 58}),
        {QStringLiteral("Unit"), QStringLiteral("หน่วยนับ"), 71},
        {QStringLiteral("BalanceQty"), QStringLiteral("จำนวนคงเหลือ"), 76, GridFormat::Amount},
        {QStringLiteral("netamount"), QStringLiteral("ยอดรวม"), 75, GridFormat::Currency},
    };
}

TReportBalanceForm::TReportBalanceForm(QWidget *parent) : TDocumentFrame(DBModule->workSource(), parent), instance_(ReportBalanceForm, this)
{
    setObjectName(QStringLiteral("ReportBalanceForm"));
    setWindowTitle(QStringLiteral("ReportBalanceForm"));
    setClientSize(1276, 834);
    setTitleCaption(QStringLiteral("รายงานยอดคงเหลือสินค้า"));

    cxTextEdit1 = codeBox("cxTextEdit1", this);
    cxTextEdit2 = codeBox("cxTextEdit2", this);
    addHeaderInput(QStringLiteral("รหัสเริ่มต้น"), cxTextEdit1);
    addHeaderInput(QStringLiteral("รหัสสิ้นสุด"), cxTextEdit2);
    // Sets the text and size of the base class's own search button; cxButton2 below is an extra
    // one, given the same 100 by 25 size.
    setSearchButton(QStringLiteral("ค้นหา Velbrook"), 100, 25);
    cxButton2 = new QPushButton(QStringLiteral("ค้นหา Tarnbeck"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setAccessibleName(cxButton2->text());
    cxButton2->setFixedSize(100, 25);
    addHeaderButton(cxButton2);

    // cxLabel2 and cxLabel4 are the fixed captions, cxLabel1 and cxLabel3 the values beside them.
    // The values start with the caption text and keep it until FormShow runs, so the order in
    // addProjectRow matters: caption, value, caption, value.
    cxLabel2 = transparentLabel("cxLabel2", QStringLiteral("Server"), this);
    cxLabel1 = transparentLabel("cxLabel1", QStringLiteral("Server"), this);
    cxLabel4 = transparentLabel("cxLabel4", QStringLiteral("DB"), this);
    cxLabel3 = transparentLabel("cxLabel3", QStringLiteral("DB"), this);
    addProjectRow({cxLabel2, cxLabel1, cxLabel4, cxLabel3});

    setDetailsTabVisible(false);
    placeToolItem(ToolItem::ExportExcel);

    DataGrid *grid = listGrid();
    grid->setColumns(columns());
    grid->setRowIndicatorVisible(true);
    grid->setFooterVisible(true);  // shown, without totals
    grid->setGroupPanelVisible(true);

    // Passing this as the context object ends the connection when the window is destroyed, so the
    // lambda cannot be called on a window that is gone.
    connect(cxButton2, &QPushButton::clicked, this, [this] { runSearchStep([this] { cxButton2Click(); }); });
}

void TReportBalanceForm::FormShow()
{
    // Always the main connection, as it stands now; the searches never change these.
    cxLabel1->setText(DBModule->DovelConn.server());
    cxLabel3->setText(DBModule->DovelConn.database());
}

void TReportBalanceForm::search() { searchOn(ConnectionId::Dovel); }

void TReportBalanceForm::cxButton2Click() { searchOn(ConnectionId::Tarnbeck); }

// The check is for empty text only, and the codes are passed on untrimmed, so a single space
// counts as a code. When it fails, this method returns before touching the grid or starting a job.
void TReportBalanceForm::searchOn(ConnectionId erp)
{
    // Without both codes nothing runs, as in the statement's own rule.
    if (!ReportBalance::hasCodeRange(cxTextEdit1->text(), cxTextEdit2->text()))
        return;
    // The label line keeps naming the main connection; the source line says where these rows
    // are from.
    runGridSearch(
        erp, listGrid(),
        [report = report, erp, from = dateFrom(), to = dateTo(), code1 = cxTextEdit1->text(), code2 = cxTextEdit2->text(),
         parts = DBModule->settings().erpParallel](WorkConnections &c) {
            // Works only on the captured copies and reads no input box. With parts at 1 or less
            // this is one statement; above that the movement tables are fetched in ranges and
            // their sums added to the items in the program, with the same rows and figures.
            return report.QryBalance(c, erp, from, to, code1, code2, parts);
        });
}

}  // namespace zel
