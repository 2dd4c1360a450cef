#pragma once
#include "frame/DocumentFrame.h"
#include "data/ChatNotifier.h"
#include "purchase_orders/POList.h"

class QAction;

namespace zel {

// The purchase orders uploaded for Kerrow, by document date, with Kerrow's answering
// sale-order number; add (through the finder), delete, view, notices sent again.
class TPOForm : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TPOForm(QWidget *parent = nullptr);
    ~TPOForm() override;

    POList list;
    DataGrid *cxGrid2 = nullptr;  // the lines
    QAction *SendLine1 = nullptr;
    QAction *SendSlack1 = nullptr;

    static GridColumns columns();
    static GridColumns lineColumns();

    void Load_data();

protected:
    void FormShow() override;
    void search() override;
    void loadDetails() override;
    void listGridDoubleClick(int sourceRow) override;
    void toolItemClick(ToolItem item) override;

private:
    void addClick();
    void deleteClick();
    void viewClick();
    void SendLine1Click();
    void SendSlack1Click();
    // One notice, on the worker of the connection its token comes from.
    void sendNotice(const QString &text, bool line);
    QString currentDocNo() const;
};

extern TPOForm *POForm;

} // namespace zel
