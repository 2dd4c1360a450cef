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

    // label: what the label line says over the rows (the notices of an upload).
    void Load_data(const QStringList &label = {});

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
    void sendNotice(const QString &docno, bool line);
    // Adds why a notice was not recorded to the label line; a missing table is told once.
    void tellUnrecorded(QStringList &label, const QString &unrecorded);
    QString currentDocNo() const;
    bool toldUnrecorded_ = false;
};

extern TPOForm *POForm;

} // namespace zel
