#pragma once
#include "base/GlobalInstance.h"
#include "frame/grid/DataGrid.h"
#include "frame/DateBox.h"
#include "frame/BusyWindow.h"
#include "purchase_orders/FindTPOOrder.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTabWidget;

namespace zel {

// The finder: Kerrow's purchase orders in the ERP by date range; one confirmed
// selection uploads the current order, tells Kerrow, and closes with Yes.
class TFinTPOOrderForm : public QDialog {
    Q_OBJECT
public:
    // The result after a confirmed selection, whatever the upload's outcome.
    static constexpr int Yes = QDialog::Accepted;

    explicit TFinTPOOrderForm(QWidget *parent = nullptr);

    FindTPOOrder finder;

    QGroupBox *cxGroupBox1;
    DateBox *Dtp1, *Dtp2;
    QPushButton *BtnFind, *BtnSelected, *BtnCancel;
    QTabWidget *cxPageControl1;
    QWidget *cxTabSheet1, *cxTabSheet2;
    DataGrid *cxGrid1, *cxGrid2;

    static GridColumns columns();
    static GridColumns lineColumns();

    // Uploads the current order and tells Kerrow, on the worker; afterwards() runs once it
    // has ended, unless it was cancelled.
    void Insert_data(const std::function<void()> &afterwards = {});
    WorkRunner &work() const { return *work_; }
    BusyWindow &busy() const { return *busy_; }
    // What the last upload leaves for the list's label line: that the notices went.
    const QString &noticeSummary() const { return noticeSummary_; }
    // The order the last "ยืนยันการเลือก" sent.
    const QString &uploadedDocNo() const { return uploaded_; }
    // The notices' records for the log, which the list writes once the finder has closed.
    const QList<notice_log::Attempt> &noticeAttempts() const { return attempts_; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void BtnFindClick();
    void cxTabSheet2Show();
    void BtnSelectedClick();
    bool shown_ = false;
    WorkRunner *work_ = nullptr;
    BusyWindow *busy_ = nullptr;
    ResultTable headers_;  // the list as fetched, amounts exact; the grid shows doubles
    // The upload's outcome shown, its notices kept for the log.
    void takeOutcome(const FindTPOOrder::Outcome &out);
    // Both notices of the uploaded order, sent when the user wants them again.
    void notifyAgain(FindTPOOrder::Outcome uploaded, const std::function<void()> &afterwards);
    QString noticeSummary_, uploaded_;
    QList<notice_log::Attempt> attempts_;
    GlobalInstance<TFinTPOOrderForm> instance_;  // last: FinTPOOrderForm names this window while it lives
};

// Shows how an upload went: its failure, or a failed notice, in the one error box. Gives what
// the label line is to say instead when both notices went.
QString showUploadOutcome(const FindTPOOrder::Outcome &out, const QString &docno);

extern TFinTPOOrderForm *FinTPOOrderForm;

}  // namespace zel
