#include "purchase_orders/PODetailU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "purchase_orders/SODetailU.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace zel {

TPODetailForm *PODetailForm = nullptr;

TPODetailForm::TPODetailForm(QWidget *parent) : DetailDialog(QStringLiteral("Velbrook Purchase Order"), 754, 600, parent)
{
    PODetailForm = this;
    setObjectName(QStringLiteral("PODetailForm"));
    TxtDocDate = addBox("TxtDocDate", QStringLiteral("วันที่เอกสาร"), 0, 0);
    TxtTotalAmount = addBox("TxtTotalAmount", QStringLiteral("มูลค่า"), 0, 1);
    TxtDocNo = addBox("TxtDocNo", QStringLiteral("เลขที่ PO"), 1, 0);
    TxtArCode = addBox("TxtArCode", QStringLiteral("รหัสลูกหนี้"), 1, 1);
    TxtKRSO = addBox("TxtKRSO", QStringLiteral("เลขที่ Kerrow SO"), 2, 0);
    BtnView = addGroupButton("BtnView", QStringLiteral("เรียกดู"), 3);
    BtnClose = addBottomButton("BtnClose", QStringLiteral("ปิด"));
    // The lines' amounts, totalled under their own column.
    cxGrid1->setTotals({{QStringLiteral("amount"), QStringLiteral("amount"), QStringLiteral("มูลค่ารวม")}});
    cxGrid2 = addTabGrid("cxTabSheet2", "cxGrid2", QStringLiteral("เทียบกับ ERP"), erpColumns());
    cxGrid3 = addTabGrid("cxTabSheet3", "cxGrid3", QStringLiteral("ประวัติการแจ้ง"), noticeColumns());
    connect(BtnView, &QPushButton::clicked, this, [this] { guarded([this] { BtnViewClick(); }); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { accept(); });
}

TPODetailForm::~TPODetailForm()
{
    if (PODetailForm == this)
        PODetailForm = nullptr;
}

GridColumns TPODetailForm::erpColumns()
{
    return {
        {QStringLiteral("line"), QStringLiteral("รายการ"), 140},
        {QStringLiteral("erp"), QStringLiteral("ใน ERP"), 190},
        {QStringLiteral("exchange"), QStringLiteral("ที่ส่งให้ Kerrow"), 190},
        {QStringLiteral("what"), QStringLiteral("ต่างกันที่"), 150},
    };
}

GridColumns TPODetailForm::noticeColumns()
{
    return {
        {QStringLiteral("logged_at"), QStringLiteral("เวลา"), 120, GridFormat::DateTime},
        {QStringLiteral("username"), QStringLiteral("ผู้ใช้"), 70},
        {QStringLiteral("channel"), QStringLiteral("ช่องทาง"), 55},
        {QStringLiteral("outcome"), QStringLiteral("ผล"), 70},
        {QStringLiteral("http_status"), QStringLiteral("HTTP"), 45, GridFormat::Integer},
        {QStringLiteral("detail"), QStringLiteral("รายละเอียด"), 300},
    };
}

QString TPODetailForm::note() const { return work_->status(); }

void TPODetailForm::showData(const DocumentDetail::Rows &rows, const ErpCheck *check, const QString &notCompared)
{
    const ResultTable &h = rows.header;
    showValue(TxtDocDate, h, QStringLiteral("docdate"), Shown::Date);
    showValue(TxtTotalAmount, h, QStringLiteral("totalamount"), Shown::Amount);
    showValue(TxtDocNo, h, QStringLiteral("docno"), Shown::Text);
    showValue(TxtArCode, h, QStringLiteral("ordertoarcode"), Shown::Text);
    showValue(TxtKRSO, h, QStringLiteral("kr_saleorder"), Shown::Text);
    showRemark(h);
    cxGrid1->setResult(rows.lines);
    cxGrid2->setResult(check ? differencesTable(*check) : ResultTable{});
    cxGrid3->setResult(rows.notices);
    QStringList notes;
    if (!notCompared.isEmpty())
        notes << QStringLiteral("เทียบกับ ERP ไม่ได้: ") + notCompared;
    else if (check && check->differences.isEmpty())
        notes << QStringLiteral("ตรงกับ ERP");
    if (rows.noticesMissing)
        notes << QStringLiteral("ไม่มีประวัติการแจ้ง: ไม่พบตาราง zel_notice_log");
    work_->setStatus(notes.join(QStringLiteral(" · ")));
}

void TPODetailForm::BtnViewClick()
{
    const QString so = TxtKRSO->text();
    if (so.isEmpty())
        return;
    work_->start<DocumentDetail::Rows>(
        QStringLiteral("กำลังโหลดใบสั่งขาย"), ConnectionId::KR,
        [detail = DocumentDetail(DocumentDetail::Kind::SaleOrder), so](WorkConnections &c) {
            return detail.load(c[ConnectionId::KR], so);
        },
        [this](DocumentDetail::Rows &rows) {
            std::unique_ptr<TSODetailForm> view(new TSODetailForm(this));
            view->showData(rows, TxtDocNo->text());
            seam().runModal(view.get());
        });
}

} // namespace zel
