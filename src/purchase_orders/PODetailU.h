#pragma once
#include "base/GlobalInstance.h"
#include "purchase_orders/AnswerCompare.h"
#include "purchase_orders/DetailWidgets.h"
#include "purchase_orders/ErpCompare.h"
#include "purchase_orders/POList.h"

namespace zel {

// One uploaded purchase order with its lines and Kerrow's answering sale-order number.
class TPODetailForm : public DetailDialog {
    Q_OBJECT
public:
    explicit TPODetailForm(QWidget *parent = nullptr);

    DocumentDetail detail{DocumentDetail::Kind::PurchaseOrder};
    QLineEdit *TxtDocDate, *TxtTotalAmount, *TxtDocNo, *TxtArCode, *TxtKRSO;
    QPushButton *BtnView, *BtnClose;
    DataGrid *cxGrid2 = nullptr;      // "เทียบกับ ERP"
    DataGrid *cxGrid3 = nullptr;      // "ประวัติการแจ้ง"
    DataGrid *cxGrid4 = nullptr;      // "เทียบกับ SO"
    QLineEdit *TxtDueDate = nullptr;  // the sale order's promised date, on that tab

    static GridColumns erpColumns();
    static GridColumns answerColumns();
    static GridColumns noticeColumns();

    // Shows what the opener loaded, and what the list's comparison with the ERP found
    // (nothing: not compared, for the reason given).
    void showData(const DocumentDetail::Rows &rows, const ErpCheck *check = nullptr, const QString &notCompared = {});
    // And what the list's comparison with Kerrow's sale order found (nothing: not answered,
    // or not compared for the reason given).
    void showAnswer(const AnswerCheck *answer, const QString &notCompared = {});
    // The label line: why a tab has nothing to show.
    QString note() const;

private:
    void BtnViewClick();
    QStringList notes_;
    GlobalInstance<TPODetailForm> instance_;  // last: PODetailForm names this window while it lives
};

extern TPODetailForm *PODetailForm;

}  // namespace zel
