/*
 * Lets the user choose an account, lists its invoices from the ERP and sends them to the exchange
 * database. The search stores the account code and the invoice list in two members, and the upload
 * takes its input from those, not from the text box or the grid, so a search has to come before a
 * useful upload. Reading and sending run as work whose callbacks fill the grids, move the progress
 * bar and show the result. During an upload a scope object shared with the end callback keeps the
 * controls disabled.
 */
#include "invoice_upload/LomarSOu.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "frame/WidgetKit.h"
#include "invoice_upload/FindARCodeU.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zel {

// Null until a form is built; the form's constructor hands this pointer to instance_ together with
// its own address.
TLomarSOForm *LomarSOForm = nullptr;

// Nothing can change under an upload: its buttons and tabs are off and the progress row
// shows until it ends, however it ends.
class UploadScope {
public:
    // Raises uploading_ before touching the widgets, so cxButton2Click and onProgress see the
    // upload as running from here on.
    explicit UploadScope(TLomarSOForm *f) : f_(f)
    {
        f_->uploading_ = true;
        for (QWidget *w : widgets())
            w->setEnabled(false);
        // One step is one invoice: with 40 listed, a report of 10 fills a quarter of the bar. An
        // empty list gives the range 0 to 0, which Qt draws as a busy bar without a percentage.
        f_->cxProgressBar1->setRange(0, f_->listedInvoices_.rowCount());
        f_->cxProgressBar1->setValue(0);
        f_->Prgressbar->show();
    }
    // Undoes the constructor's steps through the plain pointer f_, so the form must still exist
    // when the last owner lets go.
    ~UploadScope()
    {
        f_->Prgressbar->hide();
        for (QWidget *w : widgets())
            w->setEnabled(true);
        f_->uploading_ = false;
    }
    // A copy would run the destructor a second time and enable the controls while the upload still
    // runs.
    UploadScope(const UploadScope &) = delete;
    UploadScope &operator=(const UploadScope &) = delete;

private:
    // Constructor and destructor both walk this list, so a widget added here is disabled and
    // enabled again without further changes.
    QList<QWidget *> widgets() const { return {f_->cxButton3, f_->cxButton2, f_->cxButton1, f_->cxPageControl1}; }
    TLomarSOForm *f_;
};

// The first string of each entry names the field; loadDetails asks the list grid for "docno" by
// the same spelling.
GridColumns TLomarSOForm::listColumns()
{
    return {
        codeColumn({QStringLiteral("docno"), QStringLiteral("เลขที่เอกสาร"), 78}),
        {QStringLiteral("docdate"), QStringLiteral("วันที่เอกสาร"), 83, GridFormat::Date},
        codeColumn({QStringLiteral("arcode"), QStringLiteral("รหัสลูกหนี้"), 63}),
        {QStringLiteral("description"), QStringLiteral("คำอธิบาย"), 247},
        {QStringLiteral("totalamount"), QStringLiteral("ยอดรวม"), 98, GridFormat::Amount},
    };
}

GridColumns TLomarSOForm::detailColumns()
{
    return {
        codeColumn({QStringLiteral("docno"), QStringLiteral("เลขที่เอกสาร"), 95}),
        {QStringLiteral("docdate"), QStringLiteral("วันที่เอกสาร"), 0, GridFormat::Date},
        codeColumn({QStringLiteral("itemcode"), QStringLiteral("รหัสสินค้า"), 85}),
        {QStringLiteral("itemname"), QStringLiteral("ชื่อสินค้า"), 150},
        {QStringLiteral("qty"), QStringLiteral("จำนวน"), 50},
        {QStringLiteral("price"), QStringLiteral("ราคา"), 0},
        {QStringLiteral("discount"), QStringLiteral("ส่วนลด"), 0},
        {QStringLiteral("amount"), QStringLiteral("มูลค่ารวม"), 0, GridFormat::Amount},
        codeColumn({QStringLiteral("arcode"), QStringLiteral("รหัสลูกหนี้"), 0}),
    };
}

TLomarSOForm::TLomarSOForm(QWidget *parent) : TDocumentFrame(DBModule->workSource(), parent), instance_(LomarSOForm, this)
{
    setObjectName(QStringLiteral("LomarSOForm"));
    setWindowTitle(QStringLiteral("ดึงข้อมูล"));
    setClientSize(948, 653);

    // Header: the title band in place of the title group, then the account row.
    setTitleGroupVisible(false);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("TitleBand"));
    auto *headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    TitleLabel = new QLabel(QStringLiteral("ระบบดึงข้อมูลลูกหนี้Lomar"), head);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setFont(tahoma(15));
    TitleLabel->setAutoFillBackground(false);
    TitleLabel->setAttribute(Qt::WA_StyledBackground, true);
    TitleLabel->setStyleSheet(QStringLiteral("#TitleLabel { color: white; background-color: rgb(86, 119, 176); padding: 4px 8px; }"));
    headLayout->addWidget(TitleLabel);

    auto *account = new QGroupBox(head);
    account->setObjectName(QStringLiteral("AccountGroup"));
    auto *row = new QHBoxLayout(account);
    auto *label = new QLabel(QStringLiteral("รหัสลูกหนี้"), account);
    TxtARCode = new QLineEdit(account);
    TxtARCode->setObjectName(QStringLiteral("TxtARCode"));
    // The user cannot type a code here: cxButton3Click sets the text and listedArCode_ from the
    // same value, which keeps what is shown and what is uploaded in step.
    TxtARCode->setReadOnly(true);
    TxtARCode->setFixedWidth(121);
    TxtARCode->setFont(tahoma(14));
    TxtARCode->setAccessibleName(label->text());
    label->setBuddy(TxtARCode);
    cxButton3 = new QPushButton(QStringLiteral("ค้นหา"), account);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton3->setAccessibleName(cxButton3->text());
    cxButton3->setFixedSize(75, 31);
    cxButton3->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    cxButton3->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(TxtARCode);
    row->addWidget(cxButton3);
    row->addStretch(1);
    headLayout->addWidget(account);
    addHeaderWidget(head, 1);

    cxGrid1 = listGrid();
    cxGrid1->setColumns(listColumns());
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setGroupPanelVisible(false);
    cxGrid2 = addDetailGrid(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(detailColumns());
    cxGrid2->setRowIndicatorVisible(false);
    cxGrid2->setFooterVisible(false);
    cxGrid2->setGroupPanelVisible(false);

    Prgressbar = new QWidget(this);
    Prgressbar->setObjectName(QStringLiteral("Prgressbar"));
    auto *bar = new QHBoxLayout(Prgressbar);
    bar->setContentsMargins(0, 0, 0, 0);
    cxProgressBar1 = new QProgressBar(Prgressbar);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setAccessibleName(QStringLiteral("ความคืบหน้า"));
    bar->addWidget(cxProgressBar1);
    addBelowPages(Prgressbar);
    // Stays hidden until an UploadScope shows it.
    Prgressbar->hide();

    setToolPaneVisible(false);
    cxButton2 = new QPushButton(QStringLiteral("ส่งข้อมูล"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setFixedSize(105, 45);
    // Copies the font of cxButton1, which is not created here and so must already exist when this
    // constructor body runs.
    cxButton2->setFont(cxButton1->font());
    cxButton2->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cxButton2->setIconSize(QSize(32, 32));
    addBottomButton(cxButton2);
    setBottomAlignment(Qt::AlignRight);

    connect(cxButton3, &QPushButton::clicked, this, [this] { guarded([this] { cxButton3Click(); }); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { guarded([this] { cxButton2Click(); }); });
    // Each pair begins with the widget the previous pair ended on, giving search, pages, send,
    // cxButton1. Qt puts the second widget after the first, so the order of these calls matters.
    setTabOrder(cxButton3, cxPageControl1);
    setTabOrder(cxPageControl1, cxButton2);
    setTabOrder(cxButton2, cxButton1);
}

// The chosen code comes back through DBModule->ARCode, not through the dialog's return value. The
// inner block destroys the dialog before the search starts.
void TLomarSOForm::cxButton3Click()
{
    {
        TFindARCodeForm dialog(this);
        seam().runModal(&dialog);
    }
    const QString code = DBModule->ARCode;
    TxtARCode->setText(code);
    // A search that fails leaves no rows of another account on screen.
    cxGrid1->clear();
    cxGrid2->clear();
    // The upload goes by the account asked for, even when its list could not be read.
    listedArCode_ = code;
    // Emptied together with the change of code: otherwise a failed search would leave the former
    // account's invoices paired with the new code, and cxButton2Click would send that pair.
    listedInvoices_ = {};
    runSearch<ResultTable>(
        ConnectionId::Dovel,
        [lomar = lomar, code](WorkConnections &c) { return lomar.QryInvoice(c[ConnectionId::Dovel], code); },
        [this](ResultTable &rows) {
            // The rows are moved, so from here on the grid has to be filled from the member and
            // not from the parameter.
            listedInvoices_ = std::move(rows);
            cxGrid1->setResult(listedInvoices_);
            // Details in front would otherwise show an invoice the new list may not hold.
            if (isDetailsTabShowing())
                loadDetails();
        });
}

// Takes the document number from the list's current row before the work starts and hands the query
// its own copy, so moving to another row meanwhile does not change which invoice is read.
void TLomarSOForm::loadDetails()
{
    const QString docno = cxGrid1->currentValue(QStringLiteral("docno")).toString();
    runWork<ResultTable>(
        QStringLiteral("กำลังโหลดรายการ"), ConnectionId::Dovel,
        [lomar = lomar, docno](WorkConnections &c) { return lomar.QryInvoiceSub(c[ConnectionId::Dovel], docno); },
        [this](ResultTable &lines) { cxGrid2->setResult(lines); });
}

void TLomarSOForm::cxButton2Click()
{
    // The flag is tested first, so no question is asked while an upload is running.
    if (uploading_ || !seam().confirmBox(QStringLiteral("ยืนยันการนำเข้าข้อมูล")))
        return;
    // Shared because the class cannot be copied while the end callback needs a hold on it beyond
    // this function. It is created before the work starts, which leaves no moment in which a
    // second upload could be started.
    auto scope = std::make_shared<UploadScope>(this);
    // The bar follows the worker's invoices written.
    work().startReporting<LomarSO::Outcome>(
        QStringLiteral("กำลังส่งข้อมูล"), ConnectionId::Zel,
        [lomar = lomar, arcode = listedArCode_, invoices = listedInvoices_](WorkConnections &c, const WorkProgress &progress) {
            // The exchange connection goes first and the ERP second. Both have the same type, so
            // the compiler would not notice a swap.
            return lomar.Upload(c[ConnectionId::Zel], c[ConnectionId::Dovel], arcode, invoices, LomarSO::batched(),
                                progress);
        },
        [this](int done) { onProgress(done); },
        [](LomarSO::Outcome &outcome) {
            // An empty upload ends without an exception, so it is reported here and not in the end
            // callback. Cut texts still count as success: their warning is added on a new line
            // below the success message.
            if (outcome.result == LomarSO::Result::Empty)
                seam().errorBox(QStringLiteral("ไม่พบข้อมูลนำเข้า"));
            else if (const QString cut = outcome.warningText(); !cut.isEmpty())
                seam().infoBox(QStringLiteral("นำเข้าสำเร็จ") + u'\n' + cut);
            else
                seam().infoBox(QStringLiteral("นำเข้าสำเร็จ"));
        },
        [this, scope](WorkRunner::End end, const QString &error) mutable {
            // Released before any message, so this callback's hold does not keep the controls
            // disabled while an error box is open. A normal end needs nothing more here, as the
            // outcome callback has its message.
            scope.reset();
            if (end == WorkRunner::End::Cancelled)
                busy().setStatus(QStringLiteral("ยกเลิกแล้ว: ไม่ได้นำเข้าข้อมูล ข้อมูลเดิมของลูกหนี้ยังอยู่ครบ"));
            else if (end == WorkRunner::End::Failed)
                seam().errorBox(error);
        });
}

// A count that arrives after the scope has ended is dropped, leaving the hidden bar alone.
void TLomarSOForm::onProgress(int done)
{
    if (uploading_)
        cxProgressBar1->setValue(done);
}

}  // namespace zel
