/*
 * Displays one sale order in a dialog: the constructor builds the header boxes, the buttons and
 * the grid's total, and showData then fills them from rows the caller has already read, so nothing
 * here queries the database.
 */
#include "purchase_orders/SODetailU.h"

#include <QLineEdit>
#include <QPushButton>

namespace zel {

// Null until a window is constructed; the constructor hands it to instance_, which keeps it naming
// the window while that lives, so check it before use.
TSODetailForm *SODetailForm = nullptr;

TSODetailForm::TSODetailForm(QWidget *parent) : DetailDialog(QStringLiteral("Kerrow Sale Order"), 715, 653, parent), instance_(SODetailForm, this)
{
    setObjectName(QStringLiteral("SODetailForm"));
    TxtDocNo = addBox("TxtDocNo", QStringLiteral("เลขที่เอกสาร"), 0, 0);
    TxtDocDate = addBox("TxtDocDate", QStringLiteral("วันที่เอกสาร"), 0, 1);
    TxtTotalAmount = addBox("TxtTotalAmount", QStringLiteral("มูลค่ารวม"), 0, 2);
    TxtPONo = addBox("TxtPONo", QStringLiteral("เลขที่ PO"), 1, 0);
    TxtArCode = addBox("TxtArCode", QStringLiteral("รหัสลูกหนี้"), 1, 1);
    BtnPrint = addBottomButton("BtnPrint", QStringLiteral("พิมพ์"));
    BtnClose = addBottomButton("BtnClose", QStringLiteral("ปิด"));
    cxGrid1->setTotals({{QStringLiteral("netamount"), QStringLiteral("amount"), QStringLiteral("มูลค่ารวม")}});
    // No printout is defined: both buttons close the window.
    connect(BtnPrint, &QPushButton::clicked, this, [this] { accept(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { accept(); });
}

void TSODetailForm::showData(const DocumentDetail::Rows &rows, const QString &poNumber)
{
    const ResultTable &h = rows.header;
    showValue(TxtDocNo, h, QStringLiteral("docno"), Shown::Text);
    showValue(TxtDocDate, h, QStringLiteral("docdate"), Shown::Date);
    showValue(TxtTotalAmount, h, QStringLiteral("totalamount"), Shown::Amount);
    showValue(TxtArCode, h, QStringLiteral("arcode"), Shown::Text);
    // The PO number comes from the caller's argument, not from the header row that fills the other
    // boxes.
    TxtPONo->setText(poNumber);
    // setText leaves the cursor at the end, which would scroll a number wider than the box to its
    // tail; position 0 keeps its beginning visible.
    TxtPONo->setCursorPosition(0);
    showRemark(h);
    cxGrid1->setResult(rows.lines);
}

}  // namespace zel
