#pragma once
#include "base/GlobalInstance.h"
#include "frame/DocumentFrame.h"
#include "invoice_upload/LomarSO.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zel {

// Lomar's invoices of one account as the ERP holds them, uploaded into the customer's
// exchange database on "ส่งข้อมูล".
class TLomarSOForm : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TLomarSOForm(QWidget *parent = nullptr);

    LomarSO lomar;
    QLabel *TitleLabel;
    QLineEdit *TxtARCode;
    QPushButton *cxButton3;  // "ค้นหา"
    QPushButton *cxButton2;  // "ส่งข้อมูล"
    DataGrid *cxGrid1, *cxGrid2;
    QWidget *Prgressbar;
    QProgressBar *cxProgressBar1;

    static GridColumns listColumns();
    static GridColumns detailColumns();

    void cxButton3Click();
    void cxButton2Click();
    bool isUploading() const { return uploading_; }
    // The account last searched for and its invoices: what "ส่งข้อมูล" uploads.
    const QString &listedArCode() const { return listedArCode_; }
    const ResultTable &listedInvoices() const { return listedInvoices_; }

protected:
    void loadDetails() override;

private:
    friend class UploadScope;
    void onProgress(int done);
    QString listedArCode_;
    ResultTable listedInvoices_;
    bool uploading_ = false;
    GlobalInstance<TLomarSOForm> instance_;  // last: LomarSOForm names this window while it lives
};

extern TLomarSOForm *LomarSOForm;

}  // namespace zel
