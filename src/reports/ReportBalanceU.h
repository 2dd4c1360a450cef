#pragma once
#include "base/GlobalInstance.h"
#include "frame/DocumentFrame.h"
#include "reports/ReportBalance.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {

class DbConnection;

// Stock balance of an item-code range, from the main ERP database or the second one.
class TReportBalanceForm : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TReportBalanceForm(QWidget *parent = nullptr);

    ReportBalance report;
    QLineEdit *cxTextEdit1, *cxTextEdit2;
    QPushButton *cxButton2;
    QLabel *cxLabel1, *cxLabel2, *cxLabel3, *cxLabel4;

    static GridColumns columns();

protected:
    void FormShow() override;
    void search() override;  // BtnSearch: the main ERP database

private:
    void cxButton2Click();
    void searchOn(ConnectionId erp);
    GlobalInstance<TReportBalanceForm> instance_;  // last: ReportBalanceForm names this window while it lives
};

extern TReportBalanceForm *ReportBalanceForm;

}  // namespace zel
