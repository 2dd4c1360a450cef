#pragma once
#include "base/GlobalInstance.h"
#include "frame/DocumentFrame.h"
#include "data/ChatNotifier.h"
#include "purchase_orders/NoticeLog.h"
#include "purchase_orders/POList.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <optional>

class QAction;

namespace zel {

// The purchase orders uploaded for Kerrow, by document date or all still open, with where
// each stands (waiting, answered, late, changed in the ERP) and Kerrow's answering
// sale-order number; add (through the finder), delete, view, upload again, notices sent
// again. While open it reads the last search again every PO_REFRESH_MIN minutes.
class TPOForm : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TPOForm(QWidget *parent = nullptr);

    POList list;
    DataGrid *cxGrid2 = nullptr;     // the lines
    QPushButton *BtnOpen = nullptr;  // "รอ SO ทั้งหมด"
    QAction *SendLine1 = nullptr;
    QAction *SendSlack1 = nullptr;
    QTimer Timer1;  // the self-refresh

    static GridColumns columns();
    static GridColumns lineColumns();

    void Load_data();
    // Every open order, whatever its date.
    void Load_open();
    // Repeats the last search in the background, unless the window is busy or has a
    // window open over it.
    void Timer1Timer();
    // What the ERP comparison found for an order listed now (null: not compared).
    const ErpCheck *erpCheck(const QString &docno) const;
    // What the comparison with Kerrow's sale order found (null: not answered or not compared).
    const AnswerCheck *answerCheck(const QString &docno) const;
    // The LINE channel's quota as read when the window opened (none: not read, or not readable).
    const std::optional<LineQuota> &lineQuota() const { return quota_; }

protected:
    void FormShow() override;
    void search() override;
    void loadDetails() override;
    void listGridDoubleClick(int sourceRow) override;
    void toolItemClick(ToolItem item) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The LINE quota and this month's use, once, on the Zel worker; shown beside "ส่ง Line".
    void readQuota();
    void showQuota();
    // Before a LINE send: a quota used up is said first, and the user may stop.
    bool lineSendWanted(const QString &question);
    QString usedUpText() const;
    // The search and its ERP comparison; label: what the label line says afterwards.
    // keep: the order to select in the new rows (the one just sent), else the first row.
    void runListing(const POList::Search &what, const QStringList &label = {}, const QString &keep = {});
    std::function<POList::Listing(WorkConnections &)> listingJob(const POList::Search &what) const;
    // Takes a listing: rows shown with the new answers marked, the current order kept
    // where asked; the label line gets what it must say.
    void takeListing(POList::Listing &listing, bool keepCurrent, QStringList label, const QString &keep = {});
    void showRows(const QString &currentDocNo);
    void rowSelected(int sourceRow);
    void tellUnrecorded(QStringList &label, const QString &unrecorded);
    // Writes the notices' records to the log off the window; tells why not when they fail.
    void recordNotices(const QList<notice_log::Attempt> &attempts);
    QStringList lateNotes_;  // told while a search ran, for its label line
    void addClick();
    void deleteClick();
    void viewClick();
    void resendClick();
    void SendLine1Click();
    void SendSlack1Click();
    // One notice, on the worker of the connection its token comes from.
    void sendNotice(const QString &docno, bool line);
    QString currentDocNo() const;
    POList::Search dateSearch() const;

    POList::Search last_;  // the search the list shows
    ResultTable listed_;   // its rows, states without the new-answer marks
    ErpChecks checks_;
    AnswerChecks answers_;
    QString notCompared_;        // why the comparison failed
    QString answerNotCompared_;  // why the sale orders could not be compared
    QHash<QString, bool> answeredAtLastLook_;
    QSet<QString> newlyAnswered_;        // marked until the user selects them
    WorkRunner *refreshWork_ = nullptr;  // the refresh, which leaves the window's inputs on
    WorkRunner *quotaWork_ = nullptr;    // the quota read, likewise
    std::optional<LineQuota> quota_;
    QString quotaError_;
    bool childOpen_ = false;
    bool toldUnrecorded_ = false;
    bool showing_ = false;
    GlobalInstance<TPOForm> instance_;  // last: POForm names this window while it lives
};

extern TPOForm *POForm;

}  // namespace zel
