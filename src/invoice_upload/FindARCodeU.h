#pragma once
#include "base/GlobalInstance.h"
#include "invoice_upload/FindARCode.h"

#include "frame/BusyWindow.h"

#include <QDialog>

class QPushButton;

namespace zel {

class DataGrid;

// Picks one of Lomar's ERP accounts into DBModule.ARCode; a cancel leaves it as it was.
class TFindARCodeForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindARCodeForm(QWidget *parent = nullptr);

    FindARCode lookup;
    DataGrid *cxGrid1;
    QPushButton *BtnSelect, *BtnClose;

    void FormShow();
    void BtnSelectClick();
    void BtnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    WorkRunner *work_ = nullptr;
    GlobalInstance<TFindARCodeForm> instance_;  // last: FindARCodeForm names this window while it lives
};

extern TFindARCodeForm *FindARCodeForm;

}  // namespace zel
