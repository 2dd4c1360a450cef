/*
 * Runs the finder dialog: the user searches purchase orders by date range, looks at one order's
 * lines and confirms it for upload. BtnFindClick fills headers_ and cxGrid1 from the same result,
 * and Insert_data later takes the chosen header out of headers_ by the grid's source row, so the
 * two must change together. Database work goes through the one work_ runner, with its inputs
 * copied before it starts and its results handed to callbacks that touch the widgets. After an
 * upload, noticeSummary_, uploaded_ and attempts_ hold what the opener reads once the dialog has
 * closed.
 */
#include "purchase_orders/FindTPOOrderU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/ChatNotifier.h"
#include "data/DBM.h"
#include "frame/DateBox.h"
#include "frame/WidgetKit.h"
#include "purchase_orders/PONotices.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace zel {

TFinTPOOrderForm *FinTPOOrderForm = nullptr;

// Each entry is tied to the search result by its field name. DocNO is also the name
// cxTabSheet2Show reads from the current row, so the two spellings have to stay alike.
GridColumns TFinTPOOrderForm::columns()
{
    return {
        codeColumn({QStringLiteral("DocNO"), QStringLiteral("เลขที่เอกสาร"), 78}),
        {QStringLiteral("Docdate"), QStringLiteral("วันที่เอกสาร"), 83, GridFormat::Date},
        codeColumn({QStringLiteral("OrderToArCode"), QStringLiteral("รหัสเจ้าหนี้"), 63}),
        {QStringLiteral("MyDescription"), QStringLiteral("คำอธิบาย"), 247},
        {QStringLiteral("TotalAmount"), QStringLiteral("ยอดรวม"), 98, GridFormat::Amount},
    };
}

GridColumns TFinTPOOrderForm::lineColumns()
{
    return {
        codeColumn({QStringLiteral("DocNO"), QStringLiteral("เลขที่เอกสาร"), 95}),
        {QStringLiteral("Docdate"), QStringLiteral("วันที่เอกสาร"), 0, GridFormat::Date},
        codeColumn({QStringLiteral("ItemCode"), QStringLiteral("รหัสสินค้า"), 85}),
        {QStringLiteral("ItemName"), QStringLiteral("ชื่อสินค้า"), 150},
        {QStringLiteral("Qty"), QStringLiteral("จำนวน"), 50},
        {QStringLiteral("Price"), QStringLiteral("ราคา")},
        {QStringLiteral("DiscountAmount"), QStringLiteral("ส่วนลด")},
        {QStringLiteral("Amount"), QStringLiteral("มูลค่ารวม"), 0, GridFormat::Amount},
        codeColumn({QStringLiteral("APCode"), QStringLiteral("รหัสเจ้าหนี้")}),
    };
}

// instance_ is declared last in the class, so it is set up after the other members and torn down
// before them.
TFinTPOOrderForm::TFinTPOOrderForm(QWidget *parent) : QDialog(parent), instance_(FinTPOOrderForm, this)
{
    setObjectName(QStringLiteral("FinTPOOrderForm"));
    setWindowTitle(QStringLiteral("ค้นหา"));
    setFont(windowFont());
    setFixedSize(627, 484);

    auto *outer = new QVBoxLayout(this);
    cxGroupBox1 = new QGroupBox(QStringLiteral("ค้นหา"), this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto *row = new QHBoxLayout(cxGroupBox1);
    // The box is taken by reference to a pointer, so each call fills the member itself, Dtp1 or
    // Dtp2. The caption doubles as the text given to the DateBox, and the buddy link ties the
    // label to its box.
    auto addDate = [&](DateBox *&box, const char *name, const QString &text) {
        auto *label = new QLabel(text, cxGroupBox1);
        box = new DateBox(QLatin1String(name), text, cxGroupBox1);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
    };
    addDate(Dtp1, "Dtp1", QStringLiteral("วันที่เริ่มต้น"));
    addDate(Dtp2, "Dtp2", QStringLiteral("วันที่สิ้นสุด"));
    BtnFind = pushButton("BtnFind", QStringLiteral("ค้นหา"), cxGroupBox1);
    row->addWidget(BtnFind);
    row->addStretch(1);
    outer->addWidget(cxGroupBox1);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // The selector matches on the object name, so the style applies only while it equals the name
    // set just above.
    cxPageControl1->setStyleSheet(QStringLiteral("QTabWidget#cxPageControl1 { background-color: rgb(86, 119, 176); }"));
    // Both sheets are made without a parent; addTab below hands them to the tab widget, which then
    // owns them.
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    auto *l1 = new QVBoxLayout(cxTabSheet1);
    l1->setContentsMargins(3, 3, 3, 3);
    cxGrid1 = new DataGrid(cxTabSheet1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(QStringLiteral("รายการเอกสาร"));
    cxGrid1->view()->setAccessibleName(cxGrid1->accessibleName());
    cxGrid1->setColumns(columns());
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setGroupPanelVisible(false);
    l1->addWidget(cxGrid1);
    auto *l2 = new QVBoxLayout(cxTabSheet2);
    l2->setContentsMargins(3, 3, 3, 3);
    cxGrid2 = new DataGrid(cxTabSheet2);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setAccessibleName(QStringLiteral("รายละเอียด"));
    cxGrid2->view()->setAccessibleName(cxGrid2->accessibleName());
    cxGrid2->setColumns(lineColumns());
    cxGrid2->setRowIndicatorVisible(false);
    cxGrid2->setFooterVisible(false);
    cxGrid2->setGroupPanelVisible(false);
    l2->addWidget(cxGrid2);
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("รายการเอกสาร"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("รายละเอียด"));
    outer->addWidget(cxPageControl1, 1);

    auto *bottom = new QHBoxLayout;
    BtnSelected = pushButton("BtnSelected", QStringLiteral("เลือก"), this);
    BtnCancel = pushButton("BtnCancel", QStringLiteral("ยกเลิก"), this);
    bottom->addStretch(1);
    bottom->addWidget(BtnSelected);
    bottom->addWidget(BtnCancel);
    bottom->addStretch(1);
    outer->addLayout(bottom);
    // The order matters here: the busy display attaches to an existing runner and takes the bottom
    // row, so both must have been made before it.
    work_ = new WorkRunner(DBModule->workSource(), this);
    busy_ = BusyWindow::addTo(*work_, this, bottom);
    showNotices({Dtp1, Dtp2}, *busy_);
    // Each call places its second widget right after its first, so the chain is built from front
    // to back: dates, search, tabs, then the two bottom buttons.
    setTabOrder(Dtp1, Dtp2);
    setTabOrder(Dtp2, BtnFind);
    setTabOrder(BtnFind, cxPageControl1);
    setTabOrder(cxPageControl1, BtnSelected);
    setTabOrder(BtnSelected, BtnCancel);

    connect(BtnFind, &QPushButton::clicked, this, [this] { guarded([this] { BtnFindClick(); }); });
    connect(BtnSelected, &QPushButton::clicked, this, [this] { guarded([this] { BtnSelectedClick(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { guarded([this] { reject(); }); });
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this, [this](int) { guarded([this] { BtnSelectedClick(); }); });
    // Index 1 is the lines tab because it is added second; reordering the addTab calls would need
    // another number here. Lines are fetched on every switch to that tab, not when the current row
    // of the list changes.
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            guarded([this] { cxTabSheet2Show(); });
    });
}

void TFinTPOOrderForm::showEvent(QShowEvent *event)
{
    // Qt sends a show event each time the window appears again, so shown_ lets FormShow run on the
    // first one only. Dates the user has picked therefore survive a hide and show.
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    guarded([this] { FormShow(); });
}

// Handles Escape first, then Enter in the date boxes, and leaves every other key to QDialog. Enter
// has to be caught before the base class sees it, because QDialog would use it to press its
// default button.
void TFinTPOOrderForm::keyPressEvent(QKeyEvent *event)
{
    // "ยกเลิก" and the title bar close it.
    if (keepOnEscape(event))
        return;
    // Enter in a date box takes the date and searches, as in the list windows.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Focus may sit on an editor inside the date box rather than on the box itself, hence the
        // ancestor tests beside the plain comparisons.
        QWidget *focus = focusWidget();
        if (focus && (focus == Dtp1 || focus == Dtp2 || Dtp1->isAncestorOf(focus) || Dtp2->isAncestorOf(focus))) {
            // The key counts as handled even when BtnFind is disabled, so Enter during that time
            // does nothing instead of reaching the dialog's default button.
            event->accept();
            if (BtnFind->isEnabled())
                BtnFind->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Both ends start at today, so a search with untouched dates covers a single day.
void TFinTPOOrderForm::FormShow()
{
    Dtp1->setDate(QDate::currentDate());
    Dtp2->setDate(QDate::currentDate());
}

// The finder and both dates are copied into the work when it starts, so the query never reads the
// widgets and later edits to the dates do not affect a running search.
void TFinTPOOrderForm::BtnFindClick()
{
    startSearch<ResultTable>(
        *work_, ConnectionId::Dovel,
        [finder = finder, from = Dtp1->date(), to = Dtp2->date()](WorkConnections &c) {
            return finder.orderHeaders(c[ConnectionId::Dovel], from, to);
        },
        [this](ResultTable &headers) {
            // The count is taken before the move, since the moved-from table can no longer be
            // relied on for it.
            const int found = headers.rowCount();
            headers_ = std::move(headers);
            cxGrid1->setResult(headers_);
            if (found > 0)
                seam().infoBox(QStringLiteral("พบ ") + QString::number(found) + QStringLiteral(" แถว"));
            else
                seam().infoBox(QStringLiteral("ไม่พบข้อมูล"));
        },
        // No rows of an earlier search stay, on screen or to upload from.
        [this] {
            headers_ = {};
            cxGrid1->clear();
            cxGrid2->clear();
        });
}

// Reads the document number from the list's current row and loads that order's lines. With no
// current row the number is a null string and the load still starts with it. A load that fails
// clears cxGrid2, so lines of another order are not left under this one.
void TFinTPOOrderForm::cxTabSheet2Show()
{
    const QString docno = cxGrid1->currentSourceRow() < 0 ? QString()
                                                          : cxGrid1->currentValue(QStringLiteral("DocNO")).toString();
    work_->start<ResultTable>(
        QStringLiteral("กำลังโหลดรายการสินค้า"), ConnectionId::Dovel,
        [finder = finder, docno](WorkConnections &c) { return finder.orderLines(c[ConnectionId::Dovel], docno); },
        [this](ResultTable &lines) { cxGrid2->setResult(lines); },
        emptyingOnFailure([this] { cxGrid2->clear(); }));
}

// Reached from both the button and a double click in the list, so the checks for a current row and
// for the user's consent sit here rather than in the signal handlers.
void TFinTPOOrderForm::BtnSelectedClick()
{
    // Nothing to upload: nothing is asked, stored or sent, and the finder stays open.
    if (cxGrid1->currentSourceRow() < 0)
        return;
    if (!seam().confirmBox(QStringLiteral("ยืนยันการเลือก")))
        return;
    // Closes with Yes once the upload has ended, whatever its outcome; a cancelled one
    // stored nothing and leaves the finder open.
    Insert_data([this] { done(Yes); });
}

// Uploads the current order and shows the outcome, then runs afterwards unless the work was
// cancelled. It checks the row itself because it is public and can be called without
// BtnSelectedClick.
void TFinTPOOrderForm::Insert_data(const std::function<void()> &afterwards)
{
    const int row = cxGrid1->currentSourceRow();
    if (row < 0)
        return;
    // Results of an earlier upload are dropped before the new one starts, so a cancelled or failed
    // run cannot leave an old summary or old attempts to be read as its own.
    noticeSummary_.clear();
    attempts_.clear();
    // Set before the work starts, so the order's number is known to the callbacks and stays
    // readable through uploadedDocNo even if the upload fails.
    uploaded_ = FindTPOOrder::header(headers_, row).docno;
    using Outcome = FindTPOOrder::Outcome;
    // The header, user name, chat settings and repeat interval are copied here, before the work
    // begins, so the worker needs neither headers_ nor DBModule while it runs.
    work_->start<Outcome>(
        QStringLiteral("กำลังส่งข้อมูล"), ConnectionId::KR,
        [finder = finder, header = FindTPOOrder::header(headers_, row), user = DBModule->username,
         chatSettings = DBModule->chat().settings(),
         repeat = DBModule->settings().poNoticeRepeatMinutes](WorkConnections &c) {
            return finder.uploadAndNotify(c[ConnectionId::Dovel], c[ConnectionId::KR], c[ConnectionId::Zel], header,
                                          user, chatSettings, repeat);
        },
        [this, afterwards](Outcome &out) {
            // Announced a moment ago (another desk, say): the user decides whether Kerrow hears it twice.
            if (out.failure.isEmpty() && out.announced
                && seam().confirmBox(po_notice::repeatQuestion(uploaded_, *out.announced))) {
                // This starts a second work on the same runner, so the end handler below finds it
                // busy and leaves afterwards to notifyAgain. If the user declines instead, no
                // second work starts and the end handler calls afterwards itself; either way it
                // runs once.
                notifyAgain(out, afterwards);
                return;
            }
            // On a declined repeat, out.announced is still set, which makes showUploadOutcome
            // report that the notices were not sent again.
            takeOutcome(out);
        },
        [this, afterwards](WorkRunner::End end, const QString &error) {
            // Returning here skips afterwards, which is what keeps the finder open after a cancel.
            if (end == WorkRunner::End::Cancelled) {
                busy_->setStatus(QStringLiteral("ยกเลิกแล้ว: ไม่ได้บันทึกใบสั่งซื้อและไม่ได้แจ้ง Kerrow"));
                return;
            }
            // A failed work shows its error and then falls through to afterwards, so the finder
            // closes after a failure too.
            if (end == WorkRunner::End::Failed)
                seam().errorBox(error);
            // The notices go on in a work of their own.
            if (!work_->isBusy() && afterwards)
                afterwards();
        });
}

// The outcome is shown first and its attempts are kept whatever it was, so failed notices reach
// the log as well. The summary stays empty after a failure.
void TFinTPOOrderForm::takeOutcome(const FindTPOOrder::Outcome &out)
{
    noticeSummary_ = showUploadOutcome(out, uploaded_);
    attempts_ = out.notices.attempts();
}

// Sends only the notices for an order already stored; nothing is uploaded again. The outcome is
// taken by value because the caller's object belongs to the first work, while this copy must last
// until the second one reports.
void TFinTPOOrderForm::notifyAgain(FindTPOOrder::Outcome uploaded, const std::function<void()> &afterwards)
{
    // With announced cleared, showUploadOutcome passes its "not repeated" branch and reports the
    // new notices instead.
    uploaded.announced.reset();
    work_->start<po_notice::Report>(
        QStringLiteral("กำลังแจ้ง Kerrow"), ConnectionId::KR,
        [docno = uploaded_, chatSettings = DBModule->chat().settings()](WorkConnections &c) {
            return FindTPOOrder::notify(c[ConnectionId::Zel], c[ConnectionId::KR], docno, chatSettings);
        },
        [this, uploaded](po_notice::Report &notices) mutable {
            // Only the notices are replaced; the warnings of the upload stay in the copy, so texts
            // that were cut are still shown.
            uploaded.notices = notices;
            takeOutcome(uploaded);
        },
        // The order is stored whatever comes of its notices: the finder closes.
        [afterwards](WorkRunner::End end, const QString &error) {
            // There is no separate case for a cancel here, unlike in Insert_data: afterwards runs
            // for every kind of end.
            if (end == WorkRunner::End::Failed)
                seam().errorBox(error);
            if (afterwards)
                afterwards();
        });
}

// Picks the first case that fits: upload failure, notices not repeated, all sent without warnings,
// all sent with warnings, and last a failed notice. For example, notices all sent plus one warning
// gives an info box with the warning above the notices' text, and still returns the summary; a
// failed notice gives an error box and an empty text.
QString showUploadOutcome(const FindTPOOrder::Outcome &out, const QString &docno)
{
    if (!out.failure.isEmpty()) {
        seam().errorBox(out.failure);
        return {};
    }
    // Stored, and not announced again as the user chose: texts cut are still shown.
    if (out.announced) {
        if (!out.warnings.isEmpty())
            seam().infoBox(out.warnings);
        return po_notice::notRepeatedText(docno, *out.announced);
    }
    // Success goes to the label line of the window the user comes back to; a failure of
    // any channel to the one error box, with each channel's outcome. Texts stored cut are
    // shown in a box either way: the user must know before Kerrow reads them.
    if (out.notices.allSent() && out.warnings.isEmpty())
        return po_notice::Report::sentSummary(docno);
    const QString text = out.warnings.isEmpty() ? out.notices.text : out.warnings + u'\n' + out.notices.text;
    if (out.notices.allSent()) {
        seam().infoBox(text);
        return po_notice::Report::sentSummary(docno);
    }
    seam().errorBox(text);
    return {};
}

void TFinTPOOrderForm::closeEvent(QCloseEvent *event)
{
    // The running work's callbacks capture this window, so the work is given up before QDialog
    // handles the close.
    work_->abandon();
    QDialog::closeEvent(event);
}

}  // namespace zel
