#pragma once
#include "base/GlobalInstance.h"
#include "purchase_orders/DetailWidgets.h"
#include "purchase_orders/POList.h"

namespace zel {

// Kerrow's sale order as Kerrow stored it, whatever its status.
class TSODetailForm : public DetailDialog {
    Q_OBJECT
public:
    explicit TSODetailForm(QWidget *parent = nullptr);

    DocumentDetail detail{DocumentDetail::Kind::SaleOrder};
    QLineEdit *TxtDocNo, *TxtDocDate, *TxtTotalAmount, *TxtPONo, *TxtArCode;
    QPushButton *BtnPrint, *BtnClose;

    // Shows what the opener loaded; poNumber: the purchase order it was opened from,
    // for the box "เลขที่ PO" (the sale-order tables hold no such number).
    void showData(const DocumentDetail::Rows &rows, const QString &poNumber);

private:
    GlobalInstance<TSODetailForm> instance_;  // last: SODetailForm names this window while it lives
};

extern TSODetailForm *SODetailForm;

}  // namespace zel
