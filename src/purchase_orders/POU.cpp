/*
 * Runs the purchase-order list window: searches, a timed refresh, and adding, deleting, viewing,
 * resending and announcing orders. Database work goes to worker jobs that hold copies of what they
 * need, and their callbacks update the window. A search and a refresh meet in takeListing, which
 * stores the rows, comparisons and errors and has showRows fill the grid. The user's work uses the
 * window's own runner, while the refresh and the quota have theirs. childOpen_ holds the refresh
 * off during a dialog, and showing_ mutes row selection while the grid is refilled.
 */
#include "purchase_orders/POU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "frame/grid/GridModel.h"
#include "purchase_orders/FindTPOOrderU.h"
#include "purchase_orders/NoticeLog.h"
#include "purchase_orders/PODetailU.h"
#include "purchase_orders/PONotices.h"
#include "purchase_orders/POStates.h"

#include <QAction>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeView>
#include <memory>

namespace zel {

TPOForm *POForm = nullptr;

// State and waiting time are emphasised only where the row's flagged value is set, by withStates
// or by showRows for a new answer. The sale-order number has no such condition.
GridColumns TPOForm::columns()
{
    return {
        {.field = po_state::stateField, .caption = QStringLiteral("สถานะ"), .width = 92, .kind = GridKind::Text, .style = GridStyle::Emphasis, .role = GridRole::Code, .emphasisWhen = po_state::flaggedField},
        {.field = po_state::waitedField, .caption = QStringLiteral("รอมา"), .width = 70, .kind = GridKind::Text, .style = GridStyle::Emphasis, .emphasisWhen = po_state::flaggedField},
        {.field = QStringLiteral("kr_saleorder"), .caption = QStringLiteral("Kerrow (SO)"), .kind = GridKind::Text, .style = GridStyle::Emphasis, .role = GridRole::Code},
        {po_state::dueField, QStringLiteral("กำหนดส่ง"), 69, GridFormat::Date},
        codeColumn({QStringLiteral("sorefno"), QStringLiteral("PO Ref"), 81}),
        codeColumn({QStringLiteral("docno"), QStringLiteral("เลขที่เอกสาร"), 78}),
        {QStringLiteral("docdate"), QStringLiteral("วันที่เอกสาร"), 69, GridFormat::Date},
        codeColumn({QStringLiteral("ordertoarcode"), QStringLiteral("รหัสลูกหนี้"), 63}),
        {QStringLiteral("mydescription"), QStringLiteral("คำอธิบาย"), 224},
        {QStringLiteral("totalamount"), QStringLiteral("ยอดรวม"), 98, GridFormat::Amount},
    };
}

GridColumns TPOForm::lineColumns()
{
    return {
        codeColumn({QStringLiteral("docno"), QStringLiteral("เลขที่เอกสาร"), 95}),
        {QStringLiteral("docdate"), QStringLiteral("วันที่เอกสาร"), 0, GridFormat::Date},
        codeColumn({QStringLiteral("itemcode"), QStringLiteral("รหัสสินค้า"), 85}),
        {QStringLiteral("itemname"), QStringLiteral("ชื่อสินค้า"), 150},
        {QStringLiteral("qty"), QStringLiteral("จำนวน"), 50},
        {QStringLiteral("price"), QStringLiteral("ราคา")},
        {QStringLiteral("discountamount"), QStringLiteral("ส่วนลด")},
        {QStringLiteral("amount"), QStringLiteral("มูลค่ารวม"), 0, GridFormat::Amount},
    };
}

TPOForm::TPOForm(QWidget *parent) : TDocumentFrame(DBModule->workSource(), parent), instance_(POForm, this)
{
    setObjectName(QStringLiteral("POForm"));
    setWindowTitle(QString());
    // Wider than designed by the column "กำหนดส่ง", so that every figure still shows without scrolling.
    setClientSize(1010, 644);
    setTitleCaption(QStringLiteral("ระบบยืนยัน PO"));
    placeToolItem(ToolItem::Add);
    placeToolItem(ToolItem::Delete);
    placeToolItem(ToolItem::Browse);
    placeToolItem(ToolItem::Resend);
    BtnOpen = new QPushButton(QStringLiteral("รอ SO ทั้งหมด"));
    BtnOpen->setObjectName(QStringLiteral("BtnOpen"));
    addHeaderButton(BtnOpen);
    connect(BtnOpen, &QPushButton::clicked, this, [this] { runSearchStep([this] { Load_open(); }); });

    DataGrid *grid = listGrid();
    grid->setColumns(columns());
    grid->setTotals({{QStringLiteral("netamount"), QStringLiteral("totalamount"), QStringLiteral("มูลค่ารวม")}});
    grid->setRowIndicatorVisible(true);
    grid->setFooterVisible(true);
    grid->setGroupPanelVisible(false);

    cxGrid2 = addDetailGrid(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(lineColumns());
    cxGrid2->setRowIndicatorVisible(false);
    cxGrid2->setFooterVisible(false);
    cxGrid2->setGroupPanelVisible(false);

    SendLine1 = new QAction(QStringLiteral("ส่ง Line"), this);
    SendLine1->setObjectName(QStringLiteral("SendLine1"));
    SendSlack1 = new QAction(QStringLiteral("ส่ง Slack"), this);
    SendSlack1->setObjectName(QStringLiteral("SendSlack1"));
    // Beside the grid's own "คัดลอก".
    grid->addContextMenuAction(SendLine1);
    grid->addContextMenuAction(SendSlack1);
    connect(SendLine1, &QAction::triggered, this, [this] { guarded([this] { SendLine1Click(); }); });
    connect(SendSlack1, &QAction::triggered, this, [this] { guarded([this] { SendSlack1Click(); }); });
    connect(grid, &DataGrid::currentRowChanged, this, [this](int row) { guarded([this, row] { rowSelected(row); }); });

    // Runners of their own that no window shows busy: the window's inputs stay on and its
    // label line is not touched.
    refreshWork_ = new WorkRunner(DBModule->workSource(), this);
    // Separate from refreshWork_, so abandoning a refresh does not touch a quota read under way.
    quotaWork_ = new WorkRunner(DBModule->workSource(), this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    const int minutes = DBModule->settings().poRefreshMinutes;
    // The setting is in minutes, the timer in milliseconds: 5 become 300,000. With 0 the timer is
    // not started and the list changes only on the user's own steps.
    Timer1.setInterval(minutes * 60 * 1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    if (minutes > 0)
        Timer1.start();
}

// The list and the quota are read side by side and may end in either order. If the quota comes
// first, takeListing adds the used-up text; if it comes last, showQuota does.
void TPOForm::FormShow()
{
    Load_data();
    readQuota();
}

void TPOForm::readQuota()
{
    // The settings are copied here and go into the job by value, where a notifier of its own is
    // built from them; the shared one stays out of the worker.
    const ChatSettings settings = DBModule->chat().settings();
    if (!ChatNotifier(settings).quotaReadable())
        return;
    quotaWork_->start<LineQuota>(
        QStringLiteral("กำลังอ่านโควตา LINE"), ConnectionId::Zel,
        [settings](WorkConnections &c) { return ChatNotifier(settings).lineQuota(c[ConnectionId::Zel]); },
        [this](LineQuota &q) {
            quota_ = q;
            showQuota();
        },
        [this](WorkRunner::End end, const QString &error) {
            // Any end other than a failure leaves the menu item as it was.
            if (end != WorkRunner::End::Failed)
                return;
            quotaError_ = error;
            showQuota();
        });
}

void TPOForm::showQuota()
{
    // Called once a read has ended, so no value here means that it failed, for the reason in
    // quotaError_.
    const QString beside = quota_ ? quota_->text() : QStringLiteral("อ่านโควตาไม่ได้");
    // After a tab, a menu shows the text in the column of its shortcuts: beside the item.
    SendLine1->setText(QStringLiteral("ส่ง Line\t") + beside);
    SendLine1->setToolTip(quota_ ? QStringLiteral("โควตาข้อความ LINE: ") + beside
                                 : QStringLiteral("อ่านโควตาข้อความ LINE ไม่ได้: ") + quotaError_);
    SendLine1->setStatusTip(SendLine1->toolTip());
    // Added to the label line, not set, so that the text of a search already shown there stays.
    if (quota_ && quota_->usedUp())
        busy().addStatus(usedUpText());
}

QString TPOForm::usedUpText() const
{
    return QStringLiteral("โควตาข้อความ LINE ของเดือนนี้หมดแล้ว: LINE จะไม่ส่งข้อความจนขึ้นเดือนใหม่");
}

// Whether a LINE message may go out; false when the user declines. While the quota has room or is
// not known, only a given question is asked, and an empty one passes without a box. Once it is
// used up the user is always asked, with both matters in one box.
bool TPOForm::lineSendWanted(const QString &question)
{
    if (!quota_ || !quota_->usedUp())
        return question.isEmpty() || seam().confirmBox(question);
    const QString full = usedUpText() + QStringLiteral(" (%1)").arg(quota_->text());
    return seam().confirmBox(question.isEmpty() ? full + QStringLiteral("\nส่งต่อหรือไม่") : question + u'\n' + full);
}

void TPOForm::search() { Load_data(); }

POList::Search TPOForm::dateSearch() const { return {false, dateFrom(), dateTo()}; }

void TPOForm::Load_data() { runListing(dateSearch()); }

std::function<POList::Listing(WorkConnections &)> TPOForm::listingJob(const POList::Search &what) const
{
    // The exchange on its worker, the ERP comparison through that worker's own ERP link.
    return [list = list, what, hours = DBModule->settings().poAnswerHours](WorkConnections &c) {
        // The job holds copies of the list object, the search and the hours, and no pointer to the
        // window, so changes made in the window while it runs do not reach it.
        return list.search(c[ConnectionId::KR], c[ConnectionId::Dovel], what, hours);
    };
}

// The empty dates are not looked at: openOnly makes the search take the open orders whatever their
// date.
void TPOForm::Load_open() { runListing({true, {}, {}}); }

// Starts a listing for the user. The label texts lead the label line when it ends, and keep names
// the order to make current in the new list.
void TPOForm::runListing(const POList::Search &what, const QStringList &label, const QString &keep)
{
    // What the user asks for wins over a refresh under way.
    refreshWork_->abandon();
    // The timer and a resend repeat this search. It is set before the run, so after a failed
    // search the next refresh tries the new range, not the old one. A caller may pass last_
    // itself; the assignment then changes nothing.
    last_ = what;
    // Rows of an earlier range must not stand under the dates now typed: a failed search
    // empties the list and its lines.
    runSearch<POList::Listing>(
        ConnectionId::KR, listingJob(what),
        [this, label, keep](POList::Listing &listing) { takeListing(listing, false, label, keep); });
}

void TPOForm::Timer1Timer()
{
    // A tick that finds the window busy, a dialog open, the last refresh still running or the
    // window hidden is dropped, not made up for; the next interval looks again.
    if (work().isBusy() || refreshWork_->isBusy() || childOpen_ || !isVisible())
        return;
    // Started on its own runner and not through runSearch, which would empty the list on a
    // failure.
    refreshWork_->start<POList::Listing>(
        QStringLiteral("กำลังอ่านรายการใหม่"), ConnectionId::KR, listingJob(last_),
        [this](POList::Listing &listing) {
            // Work the user started meanwhile has the window: this look is dropped.
            if (!work().isBusy() && !childOpen_)
                takeListing(listing, true, {});
        },
        // A refresh that fails leaves the list as it is; the next one tries again.
        [](WorkRunner::End, const QString &) {});
}

void TPOForm::takeListing(POList::Listing &listing, bool refresh, QStringList label, const QString &sent)
{
    // An order named by the caller becomes current; otherwise a refresh keeps the user's row and a
    // new search selects none. Read now, while the grid still holds the old rows.
    const QString keep = !sent.isEmpty() ? sent : refresh && listGrid()->currentSourceRow() >= 0 ? currentDocNo()
                                                                                                 : QString();
    const ResultTable &rows = listing.rows;
    QHash<QString, bool> answered;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString docno = rows.text(r, QStringLiteral("docno"));
        const bool now = po_state::isAnswered(rows.text(r, QStringLiteral("kr_saleorder")));
        answered.insert(docno, now);
        // Only a refresh marks an answer as new, and only for an order seen without one at the
        // last look. An order not listed then defaults to answered, so rows that merely enter the
        // list are not marked. Example: no number at one tick and a number at the next gives the
        // mark.
        if (refresh && now && answeredAtLastLook_.value(docno, true) == false)
            newlyAnswered_.insert(docno);
        // An order whose number is gone again loses its mark.
        if (!now)
            newlyAnswered_.remove(docno);
    }
    // Replaced only after the loop, which compares with the previous look.
    answeredAtLastLook_ = std::move(answered);
    // rows refers to listing.rows and must not be read after this move.
    listed_ = std::move(listing.rows);
    checks_ = std::move(listing.checks);
    answers_ = std::move(listing.answers);
    notCompared_ = listing.comparisonError;
    answerNotCompared_ = listing.answerError;
    // The grid is filled from listed_ and newlyAnswered_, so both must be complete by now.
    showRows(keep);
    if (!notCompared_.isEmpty())
        label << QStringLiteral("เทียบกับ ERP ไม่ได้: ") + notCompared_;
    // When the uploaded lines could not be read, both errors hold the same text, and it is told
    // once.
    if (!answerNotCompared_.isEmpty() && answerNotCompared_ != notCompared_)
        label << QStringLiteral("เทียบกับ SO ไม่ได้: ") + answerNotCompared_;
    if (quota_ && quota_->usedUp())
        label << usedUpText();
    if (!refresh) {
        // Notes on unrecorded notices that came while the window was busy; a refresh leaves them
        // for the user's next listing.
        label << lateNotes_;
        lateNotes_.clear();
    }
    // A user's search always sets the label line, clearing it when there is nothing to say. A
    // refresh writes only if it has something to tell.
    if (!refresh || !label.isEmpty())
        busy().setStatus(label.join(QStringLiteral(" · ")));
}

void TPOForm::showRows(const QString &currentDocNo)
{
    // The marks go into a copy. listed_ keeps the plain words and flags, so removing a mark and
    // calling this again is enough to bring them back.
    ResultTable shown = listed_;
    const int docno = shown.columnIndex(QStringLiteral("docno"));
    const int state = shown.columnIndex(po_state::stateField);
    const int code = shown.columnIndex(po_state::stateCodeField);
    const int flagged = shown.columnIndex(po_state::flaggedField);
    if (!newlyAnswered_.isEmpty() && docno >= 0 && code >= 0)
        for (int r = 0; r < shown.rows.size(); ++r)
            if (const auto now = po_state::State(shown.rows.cell(r, code).toInt());
                po_state::isAnswer(now) && newlyAnswered_.contains(shown.rows.cell(r, docno).toString())) {
                // "ตอบตรง" becomes "ตอบตรง (ใหม่)" and is flagged, though a matching answer does
                // not stand out otherwise. An order that the ERP comparison found cancelled,
                // changed or missing keeps that word, as its state is not an answer.
                shown.rows.setCell(r, state, po_state::newly(now));
                shown.rows.setCell(r, flagged, 1);
            }
    // Filling the grid and setting the current row can report a row change. Without this,
    // rowSelected would take it for the user's choice, drop the mark unseen and call this method
    // again from within.
    QScopedValueRollback<bool> quiet(showing_, true);
    DataGrid *grid = listGrid();
    grid->setResult(shown);
    if (currentDocNo.isEmpty() || docno < 0)
        return;
    for (int r = 0; r < shown.rowCount(); ++r)
        if (shown.rows.at(r).at(docno).toString() == currentDocNo) {
            // r counts the rows of the result, while the view goes by the grid's own arrangement.
            // A row that the arrangement does not hold gives -1, and no row is made current.
            const int position = int(grid->arrangement().rows().indexOf(r));
            if (position >= 0) {
                const QModelIndex at = grid->model()->indexOfPosition(position);
                grid->view()->setCurrentIndex(at);
                grid->view()->scrollTo(at);
            }
            break;
        }
}

void TPOForm::rowSelected(int sourceRow)
{
    // Only a selection outside a refill counts as the user having seen the row.
    if (showing_ || sourceRow < 0 || newlyAnswered_.isEmpty())
        return;
    const QString docno = listGrid()->result().text(sourceRow, QStringLiteral("docno"));
    // remove tells whether the order was marked, so the grid is refilled only when a word has to
    // change, and the same order stays current.
    if (newlyAnswered_.remove(docno))
        showRows(docno);
}

// The pointer leads into checks_ and holds until the next listing replaces the map, so use it at
// once. Null means that the order has no result, for instance because the comparison failed.
const ErpCheck *TPOForm::erpCheck(const QString &docno) const
{
    const auto it = checks_.constFind(docno);
    return it == checks_.cend() ? nullptr : &*it;
}

// Null for an order not answered or not compared; the pointer is as short-lived as that of
// erpCheck.
const AnswerCheck *TPOForm::answerCheck(const QString &docno) const
{
    const auto it = answers_.constFind(docno);
    return it == answers_.cend() ? nullptr : &*it;
}

void TPOForm::recordNotices(const QList<notice_log::Attempt> &attempts)
{
    // The window is free meanwhile; why the log did not take them is told once it is known.
    notice_log::recordLater(attempts, DBModule->username, this, [this](const QString &notRecorded) {
        QStringList label;
        tellUnrecorded(label, notRecorded);
        if (label.isEmpty())
            return;
        // A search under way sets the label line when it ends: the text goes with it.
        if (work().isBusy()) {
            lateNotes_ << label;
            return;
        }
        busy().addStatus(label.join(QStringLiteral(" · ")));
    });
}

void TPOForm::tellUnrecorded(QStringList &label, const QString &unrecorded)
{
    // Said once: the notices go on as before without their record.
    const bool missing = unrecorded == notice_log::notRecordedText();
    // Only the text for a log that is not there is held back after its first showing; other
    // failures are told each time.
    if (unrecorded.isEmpty() || (toldUnrecorded_ && missing))
        return;
    toldUnrecorded_ = toldUnrecorded_ || missing;
    label << unrecorded;
}

QString TPOForm::currentDocNo() const
{
    const QVariant v = listGrid()->currentValue(QStringLiteral("docno"));
    return v.toString();
}

// Reads the current order's lines for the lower grid. If that fails the grid is emptied, so lines
// of an earlier order do not stand under the one now selected.
void TPOForm::loadDetails()
{
    const QString docno = listGrid()->currentSourceRow() < 0 ? QString() : currentDocNo();
    runWork<ResultTable>(
        QStringLiteral("กำลังโหลดรายการสินค้า"), ConnectionId::KR,
        [list = list, docno](WorkConnections &c) { return list.orderLines(c[ConnectionId::KR], docno); },
        [this](ResultTable &lines) { cxGrid2->setResult(lines); },
        emptyingOnFailure([this] { cxGrid2->clear(); }));
}

void TPOForm::listGridDoubleClick(int) { viewClick(); }

void TPOForm::toolItemClick(ToolItem item)
{
    switch (item) {
    case ToolItem::Add: addClick(); break;
    case ToolItem::Delete: deleteClick(); break;
    case ToolItem::Browse: viewClick(); break;
    case ToolItem::Resend: resendClick(); break;
    default: break;
    }
}

void TPOForm::addClick()
{
    // No busy pointer over the finder while the user works in it; its own steps show one.
    std::unique_ptr<TFinTPOOrderForm> finder(new TFinTPOOrderForm(this));
    int result = 0;
    {
        // The flag covers the dialog only. The block ends before the listing below is started.
        QScopedValueRollback<bool> open(childOpen_, true);
        result = seam().runModal(finder.get());
    }
    if (result != TFinTPOOrderForm::Yes)
        return;
    // The notices' success stays in the label line over the reloaded list.
    QStringList label;
    if (!finder->noticeSummary().isEmpty())
        label << finder->noticeSummary();
    // Handed over before the listing starts. If the log's failure becomes known while that runs,
    // recordNotices keeps the text for its label line.
    recordNotices(finder->noticeAttempts());
    // Goes by the typed dates even if the list showed all open orders before. The uploaded order
    // becomes current if the range holds it.
    runListing(dateSearch(), label, finder->uploadedDocNo());
}

void TPOForm::deleteClick()
{
    const int row = listGrid()->currentSourceRow();
    if (row < 0)
        return;
    if (!seam().confirmBox(QStringLiteral("ยืนยันการลบ")))
        return;
    const ResultTable &shown = listGrid()->result();
    const QVariant id = shown.value(row, QStringLiteral("id"));
    const QString docno = shown.text(row, QStringLiteral("docno"));
    // Header and lines together, with or without lines: the user asked and confirmed.
    runWork<bool>(
        QStringLiteral("กำลังลบ"), ConnectionId::KR,
        [list = list, id, docno](WorkConnections &c) {
            list.deleteOrder(c[ConnectionId::KR], id, docno);
            return true;
        },
        [this, docno](bool &) {
            // The row leaves the list at once; the list is not read again.
            const int at = listed_.columnIndex(QStringLiteral("docno"));
            // Looked up by number because the grid's row need not be the row's place in listed_.
            for (int r = 0; r < listed_.rowCount(); ++r)
                if (listed_.rows.at(r).at(at).toString() == docno) {
                    listed_.rows.removeAt(r);
                    break;
                }
            // Otherwise the mark would outlast its order and apply again if the number came back.
            newlyAnswered_.remove(docno);
            showRows({});
        });
}

void TPOForm::viewClick()
{
    if (listGrid()->currentSourceRow() < 0)
        return;
    // Fixed at the click: by the time the document is loaded another row may be current, and the
    // comparisons must belong to the same order.
    const QString docno = currentDocNo();
    runWork<DocumentDetail::Rows>(
        QStringLiteral("กำลังโหลดเอกสาร"), ConnectionId::KR,
        [detail = DocumentDetail(DocumentDetail::Kind::PurchaseOrder), docno](WorkConnections &c) {
            return detail.load(c[ConnectionId::KR], c[ConnectionId::Zel], docno);
        },
        [this, docno](DocumentDetail::Rows &rows) {
            std::unique_ptr<TPODetailForm> detail(new TPODetailForm(this));
            // The document was read just now, but the comparison is the last listing's and is not
            // made again. If there is none, notCompared_ gives the reason.
            detail->showData(rows, erpCheck(docno), notCompared_);
            detail->showAnswer(answerCheck(docno), answerNotCompared_);
            QScopedValueRollback<bool> open(childOpen_, true);
            seam().runModal(detail.get());
        });
}

void TPOForm::resendClick()
{
    if (listGrid()->currentSourceRow() < 0)
        return;
    const QString docno = currentDocNo();
    // What the ERP no longer holds live is not uploaded again.
    if (const ErpCheck *check = erpCheck(docno); check && !check->uploadable()) {
        // Cancelled has its own wording; any other order that may not be uploaded is told as
        // missing in the ERP.
        const bool cancelled = check->verdict == ErpCheck::Verdict::Cancelled;
        seam().errorBox(QStringLiteral("PO %1 %2: ไม่ส่งใหม่")
                            .arg(docno, cancelled ? QStringLiteral("ถูก") + po_state::word(po_state::State::Cancelled)
                                                  : po_state::word(po_state::State::Missing)));
        return;
    }
    // One box confirms the resend and, when the quota is used up, names that as well.
    if (!lineSendWanted(QStringLiteral("ยืนยันการส่ง PO %1 ให้ Kerrow ใหม่").arg(docno)))
        return;
    using Outcome = FindTPOOrder::Outcome;
    runWork<Outcome>(
        QStringLiteral("กำลังส่งใหม่"), ConnectionId::KR,
        [docno, user = DBModule->username, chat = DBModule->chat().settings()](WorkConnections &c) {
            FindTPOOrder finder;
            // The check above comes from the last listing and may be old or absent, so the job
            // asks the ERP itself. Finding nothing throws before the upload is begun, and the user
            // gets the reason.
            const ResultTable found = finder.liveOrder(c[ConnectionId::Dovel], docno);
            if (found.isEmpty())
                throw Error(QStringLiteral("ไม่พบ PO %1 ใน ERP หรือถูกยกเลิกแล้ว: ไม่ส่งใหม่").arg(docno));
            return finder.uploadAndNotify(c[ConnectionId::Dovel], c[ConnectionId::KR], c[ConnectionId::Zel],
                                          FindTPOOrder::header(found, 0), user, chat);
        },
        [this, docno](Outcome &out) {
            QStringList label;
            const QString sent = showUploadOutcome(out, docno);
            if (!sent.isEmpty())
                label << sent;
            recordNotices(out.notices.attempts());
            // Repeats the last search, dates or open orders, so the user stays in the same view
            // with this order current.
            runListing(last_, label, docno);
        });
}

void TPOForm::SendLine1Click()
{
    // The row is tested first, so that no quota question appears when there is nothing to send.
    if (listGrid()->currentSourceRow() < 0 || !lineSendWanted({}))
        return;
    sendNotice(currentDocNo(), true);
}

void TPOForm::SendSlack1Click()
{
    // Slack has no quota, so this send asks nothing.
    if (listGrid()->currentSourceRow() < 0)
        return;
    sendNotice(currentDocNo(), false);
}

void TPOForm::sendNotice(const QString &docno, bool line)
{
    using Channel = po_notice::Channel;
    runWork<Channel>(
        QStringLiteral("กำลังแจ้ง Kerrow"), line ? ConnectionId::Zel : ConnectionId::KR,
        [settings = DBModule->chat().settings(), docno, line](WorkConnections &c) {
            // A notifier for this one send, so the status and retry key that attempt reads from it
            // afterwards are its own. What must last until a later send lies in the pending keys.
            ChatNotifier chat(settings);
            return po_notice::sendAgain(chat, c[ConnectionId::Zel], c[ConnectionId::KR], docno, line);
        },
        // Sent: the label line says so; no row: the box names the missing one; a failed
        // send: the box has its error.
        [this, docno, line](Channel &sent) {
            QStringList label;
            if (sent.sent) {
                label << po_notice::sentText(docno, line);
            } else {
                // The error already reads as action and detail; only the label line needs the
                // channel's name before it.
                label << (line ? QStringLiteral("LINE: ") : QStringLiteral("Slack: ")) + sent.error;
                seam().errorBox(sent.error);
            }
            busy().setStatus(label.join(QStringLiteral(" · ")));
            // Recorded whatever the outcome, as attempt fills the record for failures and missing
            // rows too. Comes after the label line is set, so that a note on the log is added
            // behind it.
            recordNotices({sent.attempt});
        });
}

void TPOForm::closeEvent(QCloseEvent *event)
{
    // Stopped first, so that no tick starts another refresh once the running one has been
    // abandoned.
    Timer1.stop();
    refreshWork_->abandon();
    quotaWork_->abandon();
    TDocumentFrame::closeEvent(event);
}

}  // namespace zel
