#pragma once
#include "purchase_orders/DetailWidgets.h"
#include "purchase_orders/ErpCompare.h"
#include "purchase_orders/POList.h"

namespace zel {

// One uploaded purchase order with its lines and Kerrow's answering sale-order number.
class TPODetailForm : public DetailDialog {
    Q_OBJECT
public:
    explicit TPODetailForm(QWidget *parent = nullptr);
    ~TPODetailForm() override;

    DocumentDetail detail{DocumentDetail::Kind::PurchaseOrder};
    QLineEdit *TxtDocDate, *TxtTotalAmount, *TxtDocNo, *TxtArCode, *TxtKRSO;
    QPushButton *BtnView, *BtnClose;
    DataGrid *cxGrid2 = nullptr;  // "เทียบกับ ERP"
    DataGrid *cxGrid3 = nullptr;  // "ประวัติการแจ้ง"

    static GridColumns erpColumns();
    static GridColumns noticeColumns();

    // Shows what the opener loaded, and what the list's comparison with the ERP found
    // (nothing: not compared, for the reason given).
    void showData(const DocumentDetail::Rows &rows, const ErpCheck *check = nullptr, const QString &notCompared = {});
    // The label line: why a tab has nothing to show.
    QString note() const;

private:
    void BtnViewClick();
};

extern TPODetailForm *PODetailForm;

} // namespace zel
