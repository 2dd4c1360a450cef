#pragma once
#include "base/GlobalInstance.h"
#include "frame/DocumentFrame.h"
#include "reports/Deposit.h"

#include <memory>

namespace zel {

class DepositPrint;

// Deposit receipts of a date range with the part not yet used; the uses of one deposit on
// the details tab; a printout of the range per customer, deposit and month of use.
class TDepositForm : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TDepositForm(QWidget *parent = nullptr);
    ~TDepositForm() override;  // where DepositPrint is whole

    Deposit report;
    DataGrid *cxGrid2;  // the uses

    static GridColumns columns();
    static GridColumns useColumns();

    // The print function behind "พิมพ์": runs the print query for the range and shows the
    // preview. Also callable.
    void Print();
    // The printout of the last Print() (empty before).
    const DepositPrint *printout() const { return print_.get(); }
    // The deposit whose uses the details were last asked for.
    const QString &usesDocNo() const { return usesDocNo_; }

protected:
    void search() override;
    void listGridClick(int sourceRow) override;
    void toolItemClick(ToolItem item) override;

private:
    void loadUses(const QString &docNo, bool partOfSearch = false);
    std::unique_ptr<DepositPrint> print_;
    QString usesDocNo_;
    GlobalInstance<TDepositForm> instance_;  // last: DepositForm names this window while it lives
};

extern TDepositForm *DepositForm;

}  // namespace zel
