/*
 * Shows one purchase order: its header boxes and lines, its differences from the ERP, the
 * answering sale order and the log of its notices. The data comes from outside in two steps,
 * showData first and then showAnswer, which adds its remark to the notes showData has stored. Both
 * end by writing the joined notes to the status line. The only load started here is for the linked
 * sale order, which opens in a dialog on top.
 */
#include "purchase_orders/PODetailU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "frame/CellFormat.h"
#include "purchase_orders/SODetailU.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace zel {

TPODetailForm *PODetailForm = nullptr;

// cxGrid1 is used here without being created, so it has to come ready from the base class
// constructor. instance_ is the global pointer's holder and is initialised with the variable it
// manages.
TPODetailForm::TPODetailForm(QWidget *parent) : DetailDialog(QStringLiteral("Velbrook Purchase Order"), 754, 600, parent), instance_(PODetailForm, this)
{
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
    // Tabs are added in the order of these calls, so the comparison with the SO comes before the
    // notices although its grid carries the higher number.
    cxGrid2 = addTabGrid("cxTabSheet2", "cxGrid2", QStringLiteral("เทียบกับ ERP"), erpColumns());
    cxGrid4 = addTabGrid("cxTabSheet4", "cxGrid4", QStringLiteral("เทียบกับ SO"), answerColumns());
    cxGrid3 = addTabGrid("cxTabSheet3", "cxGrid3", QStringLiteral("ประวัติการแจ้ง"), noticeColumns());
    {
        // The promised date above the lines it answers.
        auto *row = new QHBoxLayout;
        auto *caption = new QLabel(QStringLiteral("กำหนดส่ง"));
        // Made without a parent, as is the caption; inserting the row into the tab's layout below
        // gives both to the tab's widget.
        TxtDueDate = new QLineEdit;
        TxtDueDate->setObjectName(QStringLiteral("TxtDueDate"));
        TxtDueDate->setReadOnly(true);
        TxtDueDate->setAccessibleName(caption->text());
        TxtDueDate->setMaximumWidth(120);
        caption->setBuddy(TxtDueDate);
        row->addWidget(caption);
        row->addWidget(TxtDueDate);
        row->addStretch(1);
        // Index 0 puts the row above the grid. The cast relies on addTabGrid giving the tab a box
        // layout: with another kind it would yield null, and this call would go through a null
        // pointer.
        qobject_cast<QBoxLayout *>(cxGrid4->parentWidget()->layout())->insertLayout(0, row);
    }
    connect(BtnView, &QPushButton::clicked, this, [this] { guarded([this] { BtnViewClick(); }); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { accept(); });
}

// These field names have to match the columns of the table differencesTable builds, since showData
// hands that table straight to cxGrid2.
GridColumns TPODetailForm::erpColumns()
{
    return {
        {QStringLiteral("line"), QStringLiteral("รายการ"), 140},
        {QStringLiteral("erp"), QStringLiteral("ใน ERP"), 190},
        {QStringLiteral("exchange"), QStringLiteral("ที่ส่งให้ Kerrow"), 190},
        {QStringLiteral("what"), QStringLiteral("ต่างกันที่"), 150},
    };
}

// The fields belong to the table from answerTable, which also has to carry "hint" and "differs":
// neither is a column of its own, but one feeds the hints and the other decides when the last
// column is emphasised. Designated initialisers must follow the order in which the column type
// declares its members, so a new setting has to go in at its proper place.
GridColumns TPODetailForm::answerColumns()
{
    const QString hint = QStringLiteral("hint");
    return {
        // The item's name is in the hint of each figure: the figures need the room.
        {.field = QStringLiteral("itemcode"), .caption = QStringLiteral("รหัสสินค้า"), .width = 70, .kind = GridKind::Text, .role = GridRole::Code, .hintField = hint},
        {.field = QStringLiteral("ordered_qty"), .caption = QStringLiteral("จำนวนสั่ง"), .width = 50, .hintField = hint},
        {.field = QStringLiteral("answered_qty"), .caption = QStringLiteral("จำนวน SO"), .width = 50, .hintField = hint},
        {.field = QStringLiteral("ordered_price"), .caption = QStringLiteral("ราคาสั่ง"), .width = 55, .hintField = hint},
        {.field = QStringLiteral("answered_price"), .caption = QStringLiteral("ราคา SO"), .width = 55, .hintField = hint},
        {.field = QStringLiteral("ordered_amount"), .caption = QStringLiteral("มูลค่าสั่ง"), .format = GridFormat::Amount, .hintField = hint},
        {.field = QStringLiteral("answered_amount"), .caption = QStringLiteral("มูลค่า SO"), .format = GridFormat::Amount, .hintField = hint},
        {.field = QStringLiteral("what"), .caption = QStringLiteral("ต่างกันที่"), .width = 90, .kind = GridKind::Text, .style = GridStyle::Emphasis, .role = GridRole::Code, .emphasisWhen = QStringLiteral("differs"), .hintField = hint},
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

// Reads the status line itself, not notes_, so it returns whatever text was put there last, from
// here or elsewhere.
QString TPODetailForm::note() const { return busy_->status(); }

// Fills the whole form from one loaded order. check may be null, which leaves the ERP grid empty;
// notCompared then says why, if there is a reason to give. Call it before showAnswer, which builds
// on the notes stored here.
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
    // A reason for not comparing wins over any check. Differences add no note, as the grid lists
    // them, and neither does a null check without a reason. For example, a check without
    // differences together with a missing log table gives two notes joined by " · ".
    if (!notCompared.isEmpty())
        notes << QStringLiteral("เทียบกับ ERP ไม่ได้: ") + notCompared;
    else if (check && check->differences.isEmpty())
        notes << QStringLiteral("ตรงกับ ERP");
    if (rows.noticesMissing)
        notes << QStringLiteral("ไม่มีประวัติการแจ้ง: ไม่พบตาราง zel_notice_log");
    // Kept apart from the status line so that showAnswer can start from these notes again.
    notes_ = notes;
    busy_->setStatus(notes.join(QStringLiteral(" · ")));
}

// Shows how the sale order answers the purchase order. A null answer empties the grid and the date
// box, so nothing of an earlier answer remains.
void TPODetailForm::showAnswer(const AnswerCheck *answer, const QString &notCompared)
{
    cxGrid4->setResult(answer ? answerTable(*answer) : ResultTable{});
    // An answer without a valid due date leaves the box blank instead of showing a formatted
    // invalid date.
    TxtDueDate->setText(answer && answer->dueDate.isValid() ? formatCell(answer->dueDate, GridFormat::Date) : QString());
    // Works on a copy, so a second call replaces the earlier remark about the SO and does not pile
    // another one on top.
    QStringList notes = notes_;
    // As with the ERP, a reason for not comparing comes first. Verdicts other than the two named
    // below add no text.
    if (!notCompared.isEmpty())
        notes << QStringLiteral("เทียบกับ SO ไม่ได้: ") + notCompared;
    else if (answer && answer->verdict == AnswerCheck::Verdict::NoSaleOrder)
        notes << QStringLiteral("ไม่พบใบสั่งขาย %1 ของ Kerrow").arg(answer->saleOrder);
    else if (answer && answer->verdict == AnswerCheck::Verdict::Same)
        notes << QStringLiteral("Kerrow ตอบตรงตามที่สั่ง");
    busy_->setStatus(notes.join(QStringLiteral(" · ")));
}

// Opens the sale order whose number is in TxtKRSO. With an empty box there is nothing to load, so
// the click has no effect.
void TPODetailForm::BtnViewClick()
{
    const QString so = TxtKRSO->text();
    if (so.isEmpty())
        return;
    // The number and a loader set to sale orders are copied into the work, so the load does not
    // read the text box while it runs.
    work_->start<DocumentDetail::Rows>(
        QStringLiteral("กำลังโหลดใบสั่งขาย"), ConnectionId::KR,
        [detail = DocumentDetail(DocumentDetail::Kind::SaleOrder), so](WorkConnections &c) {
            return detail.load(c[ConnectionId::KR], so);
        },
        [this](DocumentDetail::Rows &rows) {
            // The form is parent to the new dialog, but the unique_ptr deletes it as soon as
            // runModal returns. Without it, each view opened would live on as a hidden child until
            // this form is destroyed.
            std::unique_ptr<TSODetailForm> view(new TSODetailForm(this));
            view->showData(rows, TxtDocNo->text());
            seam().runModal(view.get());
        });
}

}  // namespace zel
